// Reads the first image of arbitrary bytes as a GIF file.

#include <cstddef>
#include <cstdint>
#include <span>

#include "GifInput.h"
#include "GifReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gif::MemoryInput in(std::span<const uint8_t>(data, size));
  gif::GifHeader header;
  if (!gif::ReadGifHeader(in, header)) return 0;
  // Keep the target picture small; the decoder itself never grows with it.
  if (static_cast<uint64_t>(header.width) * static_cast<uint64_t>(header.height) > (1u << 22)) return 0;
  gif::IndexedImage image;
  gif::ReadGifImage(in, header, image, nullptr);
  return 0;
}
