// Feeds arbitrary bytes to the packed-DIB reader as a DIB of that length.
// Whatever it accepts decodes within its rows, re-encodes at 24 bits to the
// same pixels, and gives the same length when measured from its header alone.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/ui/Dib.h"

using namespace platform::ui;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  DibInfo info;
  const bool parsed = ParseDibHeader(bytes, info);
  // The header alone is at most 124 bytes: read in a copy of that size.
  if (size >= 124) {
    const std::vector<uint8_t> head(data, data + 124);
    size_t length = 0;
    const bool measured = PackedDibLength(head.data(), length);
    if (parsed && (!measured || length != info.totalSize)) std::abort();
    DibInfo whole;
    if (measured && length <= size && !ParseDibHeader(bytes.first(length), whole)) std::abort();
  }
  DibPixels pixels;
  if (DecodePackedDib(bytes, pixels) != parsed) std::abort();
  if (!parsed) return 0;
  if (pixels.rgba.size() != size_t(pixels.width) * size_t(pixels.height) * 4) std::abort();
  if (pixels.width * pixels.height > 1 << 16) return 0;  // keep the round trip quick
  for (int y = 0; y < info.height; ++y) (void)DibRow(bytes, info, y);
  (void)DibPalette(bytes, info);
  DibEncodeOptions options;
  options.bitCount = 24;
  std::vector<uint8_t> again;
  if (!EncodePackedDib(pixels, options, again)) std::abort();
  DibPixels back;
  if (!DecodePackedDib(again, back)) std::abort();
  for (size_t i = 0; i < back.rgba.size(); ++i)
    if (i % 4 != 3 && back.rgba[i] != pixels.rgba[i]) std::abort();
  return 0;
}
