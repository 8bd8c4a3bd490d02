/*
 * Holds pictures as memory rasters and moves them in and out of k32 buffers. CImageBase keeps
 * packed byte rows, CdbImage keeps the samples as doubles from 0 to 1 for arithmetic, and the CIpp
 * classes keep padded rows or work on memory lent by a caller. AllocByBuf sizes an image from a
 * buffer and fills it, the pixels are worked on in place, and MergeToBuf writes them back to a
 * buffer of exactly the same size. The size fields can be set although an allocation failed, so
 * m_pMem is what tells whether there are pixels.
 */
#include "kpibase/ImageBase.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "k32Base/k32Base.h"

namespace {

// Bytes of a w x h raster of `pixelBytes`-byte pixels, or 0 when the
// numbers are not positive or the product does not fit.
size_t RasterBytes(int width, int height, long long pixelBytes) {
  // One line must fit an int, because m_nBytesPerLine is one, and the whole raster must fit half
  // the range of size_t. A 50000 x 50000 raster of 3 bytes has lines of 150000 and a total of
  // 7500000000 bytes, which passes only where size_t has 64 bits.
  if (width <= 0 || height <= 0 || pixelBytes <= 0) return 0;
  const long long line = static_cast<long long>(width) * pixelBytes;
  if (line > std::numeric_limits<int>::max()) return 0;
  const long long total = line * height;
  if (total > std::numeric_limits<long long>::max() / 2 ||
      static_cast<unsigned long long>(total) > std::numeric_limits<size_t>::max() / 2)
    return 0;
  return static_cast<size_t>(total);
}

HBUF32 Buf(void* buffer) { return static_cast<HBUF32>(buffer); }

// Unlocks a buffer on every way out.
struct BufLock {
  HBUF32 buffer;
  bool locked;
  // When the lock is refused, locked stays false: the destructor then leaves the buffer alone, and
  // the caller must give up before touching rows.
  BufLock(HBUF32 b, int mode) : buffer(b), locked(buf32Lock(b, mode, nullptr) != FALSE) {}
  ~BufLock() {
    if (locked) buf32Unlock(buffer);
  }
};

// Rows of the padded images: each row starts on a 32-byte boundary.
constexpr size_t kRowAlign = 32;

}  // namespace

// ---- CImageBase --------------------------------------------------------------

CImageBase::~CImageBase() { ReleaseBlock(); }

// Frees without asking who owns the memory, so an image on lent memory must clear m_pMem before
// this runs, as CIppImageBase::Free does.
void CImageBase::ReleaseBlock() {
  std::free(m_pMem);
  m_pMem = nullptr;
}

int CImageBase::Alloc(int width, int height, int bytesPerPixel) {
  m_nWidth = width;
  m_nHeight = height;
  m_nBytesPerPixel = bytesPerPixel;
  const size_t bytes = RasterBytes(width, height, bytesPerPixel);
  // The int product cannot overflow here, since RasterBytes has already refused lines longer than
  // an int.
  m_nBytesPerLine = bytes ? width * bytesPerPixel : 0;
  // Rows held before are released rather than lost.
  ReleaseBlock();
  if (!bytes) return 0;
  m_pMem = static_cast<unsigned char*>(std::calloc(bytes, 1));
  return m_pMem ? 1 : 0;
}

// Only the memory goes; width, height and line length keep their last values.
void CImageBase::Free() { ReleaseBlock(); }

// No pixels are copied: the pointers change places, so an address taken earlier now lies in the
// other image.
void CImageBase::Swap(CImageBase& other) {
  std::swap(m_nWidth, other.m_nWidth);
  std::swap(m_nHeight, other.m_nHeight);
  std::swap(m_nBytesPerPixel, other.m_nBytesPerPixel);
  std::swap(m_nBytesPerLine, other.m_nBytesPerLine);
  std::swap(m_pMem, other.m_pMem);
}

unsigned char* CImageBase::GetPointAddr(int x, int y) const {
  // x may equal the width, which gives the end of the row. With 10 x 4 pixels of 3 bytes, (10, 0)
  // is offset 30, where row 1 starts, but (10, 3) is offset 120, just past the raster, and must
  // not be read.
  if (!m_pMem || x < 0 || y < 0 || x > m_nWidth || y >= m_nHeight) return nullptr;
  if (static_cast<long long>(x) * m_nBytesPerPixel > m_nBytesPerLine) return nullptr;
  return m_pMem + static_cast<size_t>(x) * static_cast<size_t>(m_nBytesPerPixel) +
         static_cast<size_t>(y) * static_cast<size_t>(m_nBytesPerLine);
}

// A null buffer or a failed size query leaves the old picture in place. Later failures leave no
// memory, while the size fields already hold the buffer's numbers.
int CImageBase::AllocByBuf(void* buffer) {
  if (!buffer) return 0;
  int width = 0, height = 0, bpp = 0;
  if (!buf32GetWHU(Buf(buffer), &width, &height, &bpp)) return 0;
  if (!Alloc(width, height, bpp)) {
    Free();
    return 0;
  }
  BufLock lock(Buf(buffer), BUF32_LOCK_READ);
  bool ok = lock.locked;
  // buf32GetMem is given no line length, so it can fill the raster in one call only when rows are
  // packed; padded rows are read one by one.
  if (ok && m_nBytesPerLine == width * bpp) {
    ok = buf32GetMem(Buf(buffer), 0, 0, width, height, m_pMem) != FALSE;
  } else {
    for (int row = 0; ok && row < height; ++row)
      ok = buf32Line(Buf(buffer), row, BUF32_LINE_READ, GetPointAddr(0, row)) != FALSE;
  }
  if (!ok) {
    Free();
    return 0;
  }
  return 1;
}

int CImageBase::MergeToBuf(void* buffer) {
  if (!buffer || !m_pMem) return 0;
  int width = 0, height = 0, bpp = 0;
  // The buffer must hold exactly this raster, or rows would run past it.
  if (!buf32GetWHU(Buf(buffer), &width, &height, &bpp) || width != m_nWidth ||
      height != m_nHeight || bpp != m_nBytesPerPixel)
    return 0;
  BufLock lock(Buf(buffer), BUF32_LOCK_WRITE);
  if (!lock.locked) return 0;
  if (m_nBytesPerLine == width * bpp)
    return buf32MergeMem(Buf(buffer), 0, 0, m_pMem, width, height) ? 1 : 0;
  for (int row = 0; row < height; ++row) {
    if (!buf32Line(Buf(buffer), row, BUF32_LINE_WRITE, GetPointAddr(0, row))) return 0;
  }
  return 1;
}

// alpha is the share of the other image, and the result replaces this one. The conversion drops
// the fraction: 0.25 of 200 over 100 gives 125, and 0.5 of 101 over 100 gives 100.
int CImageBase::Merge(CImageBase& other, double alpha) {
  if (!(alpha >= 0.0)) alpha = 0.0;  // below 0, or not a number
  if (alpha >= 1.0) alpha = 1.0;
  if (m_nWidth != other.m_nWidth || m_nHeight != other.m_nHeight) return 0;
  // Rows of another pixel size would be read past their end.
  if (m_nBytesPerPixel != other.m_nBytesPerPixel || !m_pMem || !other.m_pMem) return 0;
  const size_t rowBytes = static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nBytesPerPixel);
  for (int y = 0; y < m_nHeight; ++y) {
    unsigned char* dst = GetPointAddr(0, y);
    const unsigned char* src = other.GetPointAddr(0, y);
    for (size_t j = 0; j < rowBytes; ++j)
      dst[j] = static_cast<unsigned char>(alpha * src[j] + (1.0 - alpha) * dst[j]);
  }
  return 1;
}

// ---- CdbImage ----------------------------------------------------------------

int CdbImage::Alloc(int width, int height, int channels) {
  if (channels <= 0 || channels > std::numeric_limits<int>::max() / 8) return 0;
  // The base class is told 8 bytes for each channel so that the memory and m_nBytesPerLine suit
  // doubles; afterwards m_nBytesPerPixel is set back to the channel count, which MergeToBuf
  // compares with the buffer. For 10 pixels of 3 channels the line is 240 bytes and
  // m_nBytesPerPixel is 3.
  const int ok = CImageBase::Alloc(width, height, channels * 8);
  m_nBytesPerPixel = channels;
  return ok;
}

int CdbImage::AllocByBuf(void* buffer) {
  if (!buffer) return 0;
  int width = 0, height = 0, channels = 0;
  if (!buf32GetWHU(Buf(buffer), &width, &height, &channels)) return 0;
  if (!Alloc(width, height, channels)) {
    Free();
    return 0;
  }
  const size_t rowSamples = static_cast<size_t>(width) * static_cast<size_t>(channels);
  std::vector<unsigned char> row(rowSamples);
  BufLock lock(Buf(buffer), BUF32_LOCK_READ);
  if (!lock.locked) {
    Free();
    return 0;
  }
  for (int y = 0; y < height; ++y) {
    if (!buf32Line(Buf(buffer), y, BUF32_LINE_READ, row.data())) {
      Free();
      return 0;
    }
    double* out = GetMem() + static_cast<size_t>(y) * rowSamples;
    // The factor is 1/255, so 0 becomes 0.0 and 255 becomes 1.0.
    for (size_t i = 0; i < rowSamples; ++i) out[i] = row[i] * 0.00392156862745098;
  }
  return 1;
}

int CdbImage::MergeToBuf(void* buffer) {
  if (!buffer || !m_pMem) return 0;
  int width = 0, height = 0, bpp = 0;
  if (!buf32GetWHU(Buf(buffer), &width, &height, &bpp) || width != m_nWidth ||
      height != m_nHeight || bpp != m_nBytesPerPixel)
    return 0;
  const size_t rowSamples = static_cast<size_t>(width) * static_cast<size_t>(bpp);
  std::vector<unsigned char> row(rowSamples);
  BufLock lock(Buf(buffer), BUF32_LOCK_READWRITE);
  if (!lock.locked) return 0;
  for (int y = 0; y < height; ++y) {
    const double* in = GetMem() + static_cast<size_t>(y) * rowSamples;
    for (size_t i = 0; i < rowSamples; ++i) {
      // Adding 0.5 makes the later cut to an integer round to nearest: 0.5 becomes 128.0 and is
      // stored as 128, and a byte that AllocByBuf has scaled comes back unchanged.
      const double v = in[i] * 255.0 + 0.5;
      // Out-of-range and not-a-number samples are clamped before the
      // conversion, which would otherwise be undefined.
      row[i] = !(v >= 1.0) ? 0 : v >= 255.0 ? 255 : static_cast<unsigned char>(static_cast<int>(v));
    }
    if (!buf32Line(Buf(buffer), y, BUF32_LINE_WRITE, row.data())) {
      Free();
      return 0;
    }
  }
  return 1;
}

double* CdbImage::GetPointAddr(int x, int y) const {
  if (!m_pMem || x < 0 || y < 0) return nullptr;
  const long long index = static_cast<long long>(y) * m_nWidth + x;
  const long long samples = static_cast<long long>(m_nWidth) * m_nHeight * m_nBytesPerPixel;
  if (index >= samples) return nullptr;
  return GetMem() + index;
}

double* CdbImage::GetPointAddr2(int x, int y) const {
  // Reflects a coordinate at either edge. With n = 10, -1 becomes 1 and 10 becomes 9, so the last
  // column is repeated and the first is not. One reflection is enough because the caller lets
  // through only -9 to 19.
  auto mirror = [](int c, int n) {
    if (c < 0) c = -c;
    if (c >= n) c = 2 * n - c - 1;
    return c;
  };
  if (!m_pMem || x <= -m_nWidth || x >= 2 * m_nWidth || y <= -m_nHeight || y >= 2 * m_nHeight)
    return nullptr;
  return GetPointAddr(mirror(x, m_nWidth), mirror(y, m_nHeight));
}

// Beyond the reach of the reflection the sample counts as 0.0, so the filters below need no edge
// tests of their own.
double CdbImage::Sample(int x, int y) const {
  const double* p = GetPointAddr2(x, y);
  return p ? *p : 0.0;
}

// The four direct neighbours minus four times the centre: 0 on an even area, and -4 on a single
// 1.0 among zeros.
double CdbImage::Diff_Laplacian(int x, int y) const {
  return Sample(x, y - 1) + Sample(x + 1, y) + Sample(x - 1, y) + Sample(x, y + 1) -
         4.0 * Sample(x, y);
}

double CdbImage::Diff_NineNeighbor(int x, int y) const {
  const double l4 = Diff_Laplacian(x, y);
  const double d = Sample(x + 1, y + 1) + Sample(x - 1, y - 1) + Sample(x + 1, y - 1) +
                   Sample(x - 1, y + 1) - 4.0 * Sample(x, y);
  constexpr double w1 = 0.33333333333333337;  // bits 0x3FD5555555555556
  constexpr double w2 = 0.3333333333333333;   // bits 0x3FD5555555555555
  return d * w1 + l4 * w2;
}

// ---- CIppImageBase -----------------------------------------------------------

CIppImageBase::~CIppImageBase() { Free(); }

// Only notes the sizes and claims ownership; the rows come from AllocRows, which relies on these
// fields.
int CIppImageBase::Alloc(int width, int height, int bytesPerPixel) {
  m_nWidth = width;
  m_nHeight = height;
  m_nBytesPerPixel = bytesPerPixel;
  m_bOwnMem = 1;
  return 1;
}

// Lent memory is dropped, not freed. The pointer must end up null either way, as the base
// destructor frees whatever it still finds there.
void CIppImageBase::Free() {
  if (m_pMem && m_bOwnMem) ReleaseBlock();
  m_pMem = nullptr;
}

int CIppImageBase::AllocRows(int rowBytes) {
  if (RasterBytes(m_nWidth, m_nHeight, 1) == 0 || rowBytes <= 0) return 0;
  // Rounds the row up to a multiple of 32: 30 bytes take 32, and 33 take 64. m_pMem is overwritten
  // below, so earlier memory must be freed before the call.
  const size_t step = (static_cast<size_t>(rowBytes) + kRowAlign - 1) / kRowAlign * kRowAlign;
  if (step > static_cast<size_t>(std::numeric_limits<int>::max()) ||
      RasterBytes(static_cast<int>(step), m_nHeight, 1) == 0)
    return 0;
  m_pMem = static_cast<unsigned char*>(std::calloc(step * static_cast<size_t>(m_nHeight), 1));
  m_nBytesPerLine = m_pMem ? static_cast<int>(step) : 0;
  return m_pMem ? 1 : 0;
}

int CIppImageBase::CloneRows(const CIppImageBase& source, int rowBytes) {
  if (!m_pMem || !source.m_pMem || rowBytes > m_nBytesPerLine || rowBytes > source.m_nBytesPerLine)
    return 0;
  // Each side advances by its own line length, since a source on attached memory may be padded
  // differently; the padding itself is not copied.
  for (int y = 0; y < m_nHeight; ++y) {
    std::memcpy(m_pMem + static_cast<size_t>(y) * m_nBytesPerLine,
                source.m_pMem + static_cast<size_t>(y) * source.m_nBytesPerLine,
                static_cast<size_t>(rowBytes));
  }
  return 1;
}

// The caller keeps ownership and must keep the memory alive until Free, DetachMem or the next
// attach.
void CIppImageBase::AttachMem(void* memory, int width, int height, int bytesPerPixel,
                              int bytesPerLine) {
  Free();
  m_pMem = static_cast<unsigned char*>(memory);
  m_nWidth = width;
  m_nHeight = height;
  m_nBytesPerPixel = bytesPerPixel;
  m_nBytesPerLine = bytesPerLine;
  m_bOwnMem = 0;
}

// Rows this image allocated now belong to the caller, who has to release them with std::free;
// attached memory simply goes back.
void* CIppImageBase::DetachMem() {
  void* memory = m_pMem;
  m_pMem = nullptr;
  m_nWidth = m_nHeight = m_nBytesPerPixel = m_nBytesPerLine = 0;
  m_bOwnMem = 0;
  return memory;
}

// The row length comes from the class's own Sample and kChannels; the bytesPerPixel argument is
// merely stored. Clone frees its own rows before it reads the source, so the source must be
// another image.
#define KPIBASE_IPP_IMAGE_IMPL(ClassName)                                              \
  int ClassName::Alloc(int width, int height, int bytesPerPixel) {                     \
    Free();                                                                            \
    CIppImageBase::Alloc(width, height, bytesPerPixel);                                \
    const long long rowBytes = static_cast<long long>(width) * sizeof(Sample) * kChannels; \
    if (width <= 0 || rowBytes > std::numeric_limits<int>::max()) return 0;           \
    return AllocRows(static_cast<int>(rowBytes));                                      \
  }                                                                                    \
  int ClassName::Clone(ClassName& source) {                                            \
    Free();                                                                            \
    if (!Alloc(source.m_nWidth, source.m_nHeight, source.m_nBytesPerPixel)) return 0;  \
    return CloneRows(source, static_cast<int>(source.m_nWidth * sizeof(Sample) * kChannels)); \
  }

KPIBASE_IPP_IMAGE_IMPL(CIppImage_8u_C1)
KPIBASE_IPP_IMAGE_IMPL(CIppImage_8u_C3)
KPIBASE_IPP_IMAGE_IMPL(CIppImage_16u_C1)
KPIBASE_IPP_IMAGE_IMPL(CIppImage_16u_C3)
KPIBASE_IPP_IMAGE_IMPL(CIppImage_16s_C1)
KPIBASE_IPP_IMAGE_IMPL(CIppImage_16s_C3)
KPIBASE_IPP_IMAGE_IMPL(CIppImage_32f_C1)
#undef KPIBASE_IPP_IMAGE_IMPL
