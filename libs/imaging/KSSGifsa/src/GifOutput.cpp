/*
 * Frames GIF data and carries it to memory or to a file. SubBlocks and ColourTable go through
 * Write, which counts bytes only after Put accepts them. AtomicOutput needs Open first, then
 * gathers writes in buffer_, and its Commit flushes the remainder before asking the file writer to
 * commit.
 */
#include "GifOutput.h"

#include <cstring>

#include "platform/AtomicFile.h"

namespace gif {

bool GifOutput::SubBlocks(const uint8_t* data, size_t n) {
  while (n > 0) {
    // 600 bytes become blocks of 255, 255 and 90; exactly 255 make one block before the closing
    // zero.
    const size_t len = n < 255 ? n : 255;
    if (!Byte(static_cast<uint8_t>(len)) || !Write(data, len)) return false;
    data += len;
    n -= len;
  }
  return Byte(0);
}

bool GifOutput::ColourTable(std::span<const Rgb> palette, size_t entries) {
  std::vector<uint8_t> table(3 * entries, 0);
  for (size_t i = 0; i < entries && i < palette.size(); ++i) {
    table[3 * i] = palette[i].r;
    table[3 * i + 1] = palette[i].g;
    table[3 * i + 2] = palette[i].b;
  }
  return Write(table);
}

bool MemoryOutput::Put(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + n);
  return true;
}

AtomicOutput::AtomicOutput() : writer_(std::make_unique<platform::AtomicFileWriter>()) {}
AtomicOutput::~AtomicOutput() = default;

bool AtomicOutput::Open(const std::filesystem::path& target) {
  std::error_code ec;
  return writer_->Open(target, ec);
}

bool AtomicOutput::Commit() {
  std::error_code ec;
  return FlushBuffer() && writer_->Commit(ec);
}

bool AtomicOutput::FlushBuffer() {
  if (buffer_.empty()) return true;
  const bool ok = writer_->Write(buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

bool AtomicOutput::Put(const void* data, size_t n) {
  constexpr size_t kChunk = 1 << 16;
  const auto* p = static_cast<const uint8_t*>(data);
  buffer_.insert(buffer_.end(), p, p + n);
  // True may mean only that the bytes are buffered; a write error can surface in a later Put or in
  // Commit.
  return buffer_.size() < kChunk || FlushBuffer();
}

}  // namespace gif
