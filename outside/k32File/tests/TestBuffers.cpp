#include "TestBuffers.h"

#include <algorithm>
#include <cstdlib>

namespace k32test {

HBUF32 BufferFromBytes(int bits, int width, int height, const std::vector<uint8_t>& bytes) {
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, bits, width, height, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  buf32MergeMem(b, 0, 0, bytes.data(), width, height);
  return b;
}

HBUF32 BufferFromPicture(const vmbtest::Picture& p) {
  return BufferFromBytes(p.channels * 8, p.width, p.height, p.pixels);
}

Shape ShapeOf(HBUF32 b) {
  BUFINFO info{};
  if (!buf32GetInfo(b, &info)) return {};
  return {info.width, info.height, static_cast<int>(info.bitsPerPixel)};
}

std::vector<uint8_t> BufferBytes(HBUF32 b) {
  const Shape s = ShapeOf(b);
  const size_t stride = s.bits == 1 ? (static_cast<size_t>(s.width) + 7) / 8
                                    : static_cast<size_t>(s.width) * s.bits / 8;
  std::vector<uint8_t> bytes(stride * s.height);
  if (!bytes.empty()) buf32GetMem(b, 0, 0, s.width, s.height, bytes.data());
  return bytes;
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

}  // namespace k32test
