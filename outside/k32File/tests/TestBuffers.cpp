/*
 * Turns unpadded pixel rows into buffers and buffers back into such rows, so that tests can
 * compare pictures byte by byte. It also writes multi-page TIFF files from raw samples.
 */
#include "TestBuffers.h"

#include <algorithm>
#include <cstdlib>

#include <tiffio.h>

namespace k32test {

// The caller owns the result, which is null when allocation fails. The size of bytes isn't
// checked, so it must hold all the rows.
HBUF32 BufferFromBytes(int bits, int width, int height, const std::vector<uint8_t>& bytes) {
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, bits, width, height, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  buf32MergeMem(b, 0, 0, bytes.data(), width, height);
  return b;
}

HBUF32 BufferFromPicture(const vmbtest::Picture& p) {
  return BufferFromBytes(p.channels * 8, p.width, p.height, p.pixels);
}

// A failed query gives a zero shape, from which BufferBytes returns an empty vector.
Shape ShapeOf(HBUF32 b) {
  BUFINFO info{};
  if (!buf32GetInfo(b, &info)) return {};
  return {info.width, info.height, static_cast<int>(info.bitsPerPixel)};
}

std::vector<uint8_t> BufferBytes(HBUF32 b) {
  const Shape s = ShapeOf(b);
  // One-bit rows round up to whole bytes: 10 pixels take 2 bytes, while 10 pixels of 24 bits take
  // 30.
  const size_t stride = s.bits == 1 ? (static_cast<size_t>(s.width) + 7) / 8
                                    : static_cast<size_t>(s.width) * s.bits / 8;
  std::vector<uint8_t> bytes(stride * s.height);
  if (!bytes.empty()) buf32GetMem(b, 0, 0, s.width, s.height, bytes.data());
  return bytes;
}

bool WriteTiffPages(const std::filesystem::path& path, const std::vector<TiffPage>& pages) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  bool ok = true;
  for (const TiffPage& p : pages) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, p.samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bits);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The whole page is one strip, so the single write to strip 0 below covers it.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.height);
    if (p.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
    const tmsize_t bytes = static_cast<tmsize_t>(p.width) * p.height * p.samples * p.bits / 8;
    // After a failure ok stays false and skips further writes, but the file is still closed.
    ok = ok && TIFFWriteEncodedStrip(t, 0, const_cast<void*>(p.data), bytes) == bytes &&
         TIFFWriteDirectory(t);
  }
  TIFFClose(t);
  return ok;
}

// 256 exceeds the largest possible byte difference, 255, so a size mismatch can't pass as a close
// match.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

}  // namespace k32test
