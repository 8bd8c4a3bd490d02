// Feeds arbitrary bytes to the header scan as the first bytes, the last
// bytes and the whole stream of a file, so that the stream walk, the packet
// copies and the header parsers all see them.

#include <cstddef>
#include <cstdint>

#include "mpegcore/MpegInfo.h"

namespace {

struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
};

std::unique_ptr<kvmpeg2::CByteSource> Open(void* ctx, std::int64_t start) {
  const auto* b = static_cast<const Bytes*>(ctx);
  if (start < 0 || static_cast<std::size_t>(start) > b->size) return nullptr;
  return std::make_unique<kvmpeg2::CMemorySource>(
      std::span(b->data + start, b->size - static_cast<std::size_t>(start)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes bytes{data, size};
  kvmpeg2::ScanSource src;
  src.head = std::span(data, size < 20480 ? size : 20480);
  src.tail = std::span(data, size);
  src.fileSize = static_cast<std::int64_t>(size);
  src.mp3Extension = size && (data[0] & 1);
  src.open = &Open;
  src.ctx = &bytes;
  kvmpeg2::MPEGINFO info;
  kvmpeg2::ScanHeaders(src, info);
  kvmpeg2::MPEGINFO parsed;
  kvmpeg2::ParseSequenceHeader(std::span(data, size), parsed);
  parsed.audioType = size ? data[0] % 5 : 0;
  kvmpeg2::ParseAudioHeader(std::span(data, size), parsed);
  kvmpeg2::DSTIMECODE tc;
  kvmpeg2::FindGopTimeCode(std::span(data, size), tc);
  return 0;
}
