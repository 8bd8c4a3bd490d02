#pragma once
// Where the writers put their bytes: nowhere (counting only), memory, or a
// file replaced atomically. Every output counts the bytes it was given.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "GifTypes.h"
#include "platform/ByteOrder.h"

namespace platform {
class AtomicFileWriter;
}

namespace gif {

class GifOutput {
 public:
  virtual ~GifOutput() = default;
  bool Write(const void* data, size_t n) {
    if (!Put(data, n)) return false;
    count_ += n;
    return true;
  }
  bool Write(std::span<const uint8_t> bytes) { return Write(bytes.data(), bytes.size()); }
  bool Byte(uint8_t b) { return Write(&b, 1); }
  bool Word(uint16_t v) {
    uint8_t b[2];
    platform::StoreLE16(b, v);
    return Write(b, 2);
  }
  // Data as sub-blocks of at most 255 bytes, each after its length, then a
  // zero length byte. Empty data writes only the zero length byte.
  bool SubBlocks(const uint8_t* data, size_t n);
  // A colour table of `entries` entries (missing palette entries are black).
  bool ColourTable(std::span<const Rgb> palette, size_t entries);
  uint64_t Count() const { return count_; }

 protected:
  virtual bool Put(const void* data, size_t n) = 0;

 private:
  uint64_t count_ = 0;
};

class CountingOutput final : public GifOutput {
 protected:
  bool Put(const void*, size_t) override { return true; }
};

class MemoryOutput final : public GifOutput {
 public:
  std::vector<uint8_t> bytes;

 protected:
  bool Put(const void* data, size_t n) override;
};

// Writes a new content for a file; the old file stays whole until Commit().
class AtomicOutput final : public GifOutput {
 public:
  AtomicOutput();
  ~AtomicOutput() override;  // abandons an uncommitted file
  bool Open(const std::filesystem::path& target);
  bool Commit();

 protected:
  bool Put(const void* data, size_t n) override;

 private:
  bool FlushBuffer();
  std::unique_ptr<platform::AtomicFileWriter> writer_;
  std::vector<uint8_t> buffer_;  // small writes gathered into large ones
};

}  // namespace gif
