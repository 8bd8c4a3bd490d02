// Arbitrary bytes as the head of a video elementary stream and as GOPs.

#include <cstddef>
#include <cstdint>
#include <span>

#include "kdvdrec/mux/GopScanner.h"
#include "kdvdrec/mux/MuxPacks.h"

using namespace kdvdrec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  SequenceHeaderCopy copy;
  ReadSequenceHeaderCopy(bytes, &copy);
  GopBoundary boundary;
  GopScanState state;
  // Offers prefixes of 0, 97, 194 and more bytes with one scan state kept between calls, like a
  // stream arriving in pieces.
  for (std::size_t have = 0; have < size; have += 97)
    if (FindGopBoundary(bytes.first(have), 10, &boundary, &state)) break;
  FindGopBoundary(bytes, 12, &boundary);
  PacketizedGop gop;
  // The low bits of the size pick the variant: size 7 sets both arguments, size 4 neither.
  PacketizeGop(bytes, static_cast<int>(size & 1), size & 2, 21132, 3600, &gop);
  return 0;
}
