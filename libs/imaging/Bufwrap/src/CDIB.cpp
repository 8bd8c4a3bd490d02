/*
 * Holds a device-independent bitmap as one memory block, made of the header, a colour table for
 * low depths and then the pixel rows, and copies, converts and resizes it. Operations that replace
 * the block build the new one separately where the old one is still needed as source, then free
 * the old and take over the pointer. The recorded size goes with the pointer; it is 0 when a block
 * was filled in from elsewhere, and the size is then worked out from the header.
 */
#include "Bufwrap/CDIB.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Bufwrap/CBuf.h"
#include "DibPixels.h"
#include "ErrorPlaces.h"
#include "FitSize.h"
#include "Resampler.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/ByteOrder.h"

using namespace bufwrap;

namespace {

constexpr long kEFail = static_cast<long>(0x80004005u);

BYTE* Bytes(void* dib) { return static_cast<BYTE*>(dib); }

// Start of the pixel rows: after the header and, for 8 bits and fewer, the
// colour table.
BYTE* Rows(void* dib) { return Bytes(dib) + kDibHeaderSize + DibTableBytes(Bytes(dib)); }

}  // namespace

void CDIB::Free() {
  std::free(m_hDIB);
  m_hDIB = nullptr;
  m_size = 0;
}

void CDIB::Alloc(int width, int height, int bits) {
  Free();
  if (width < 0 || height < 0 || bits < 0) return;
  size_t bytes = kDibHeaderSize;
  // The width is rounded up to four pixels rather than four bytes, which covers the padded row at
  // whole-byte depths: a 24-bit row of 5 pixels gets 24 bytes and needs 16. Below 8 bits only the
  // header is allocated.
  if (bits >= 8) bytes += size_t((width + 3) & ~3) * size_t(bits >> 3) * size_t(height);
  m_hDIB = std::calloc(1, bytes);
  if (!m_hDIB) return;
  m_size = bytes;
  BYTE* h = Bytes(m_hDIB);
  // Fields are stored at their fixed offsets in the bitmap header: size, width, height, planes and
  // bits per pixel. The zeroed allocation leaves the compression field at 0, meaning plain rows.
  platform::StoreLE32(h, kDibHeaderSize);
  platform::StoreLE32(h + 4, static_cast<uint32_t>(width));
  platform::StoreLE32(h + 8, static_cast<uint32_t>(height));
  platform::StoreLE16(h + 12, 1);
  platform::StoreLE16(h + 14, static_cast<uint16_t>(bits));
}

// Gives zeroed memory without a header, so the caller has to copy or write one before the block
// counts as valid.
void CDIB::Alloc(unsigned long bytes) {
  Free();
  m_hDIB = std::calloc(1, bytes ? bytes : 1);
  if (m_hDIB) m_size = bytes;
}

size_t CDIB::GetSize() const {
  if (!m_hDIB) return 0;
  return m_size ? m_size : DibTotalBytes(Bytes(m_hDIB));
}

void CDIB::GetWHU(int* width, int* height, int* bits) const {
  // Without a block the outputs are left untouched, which is why callers start them at 0.
  if (!m_hDIB) return;
  if (width) *width = DibWidth(Bytes(m_hDIB));
  if (height) *height = DibHeight(Bytes(m_hDIB));
  if (bits) *bits = DibBits(Bytes(m_hDIB));
}

int CDIB::IsValid() const {
  if (!m_hDIB) return 0;
  const BYTE* h = Bytes(m_hDIB);
  return DibWidth(h) && DibHeight(h) && DibBits(h) ? 1 : 0;
}

int CDIB::DupBuf(CDIB* dst) {
  if (!dst) return 0;
  dst->Free();
  const size_t size = GetSize();
  if (!size) return 0;
  dst->Alloc(static_cast<unsigned long>(size));
  if (!dst->m_hDIB) return 0;
  std::memcpy(dst->m_hDIB, m_hDIB, size);
  return 1;
}

int CDIB::CopyFrom(const BYTE* header) {
  if (!header) return 0;
  // The old block goes first, so header must not point into this object's own bitmap.
  Free();
  // The whole DIB as its header gives it, with the true row stride and the
  // colour table, so that the copy is never read past the source's end nor
  // left short.
  const size_t size = DibTotalBytes(header);
  if (!size) return 0;
  Alloc(static_cast<unsigned long>(size));
  if (!m_hDIB) return 0;
  std::memcpy(m_hDIB, header, size);
  return 1;
}

int CDIB::Convert16_555To24() {
  if (!m_hDIB) return 0;
  if (DibBits(Bytes(m_hDIB)) == 24) return 1;
  CDIB wide;
  wide.Alloc(DibWidth(Bytes(m_hDIB)), DibHeight(Bytes(m_hDIB)), 24);
  if (!wide.IsValid()) return 0;
  // The conversion writes to a separate bitmap, so a failure leaves this one unchanged.
  if (!ConvertDibPixels(Bytes(m_hDIB), Bytes(wide.m_hDIB))) return 0;
  Free();
  m_hDIB = wide.m_hDIB;
  m_size = wide.m_size;
  // Ownership has moved here; clearing the pointer keeps wide from freeing the block when it goes
  // out of scope.
  wide.m_hDIB = nullptr;
  return 1;
}

int CDIB::ConvertToNBit(int bits) {
  if (!m_hDIB) return 0;
  const BYTE* source = Bytes(m_hDIB);
  const int sourceBits = DibBits(source);
  if (sourceBits == bits) return 1;
  const int width = DibWidth(source);
  const int height = std::abs(DibHeight(source));
  // Rows of the target are rounded up to whole bytes, then to four.
  const size_t stride = DibStride(width, bits);
  // 256 entries of four bytes each.
  const size_t table = bits == 8 ? 1024 : 0;
  const size_t size = kDibHeaderSize + table + stride * size_t(height);
  auto* target = static_cast<BYTE*>(std::calloc(1, size));
  if (!target) {
    c32SetDLLErrInfo(nullptr, kErrMemory, 2, kSourceBuffer, 1, 3);
    return 0;
  }
  // The copied header keeps the source's width, its height with sign, and its resolution; the
  // fields that depend on depth are rewritten below.
  std::memcpy(target, source, kDibHeaderSize);
  platform::StoreLE16(target + 14, static_cast<uint16_t>(bits));
  platform::StoreLE32(target + 16, 0);  // plain rows
  platform::StoreLE32(target + 20, static_cast<uint32_t>(stride * size_t(height)));
  platform::StoreLE32(target + 32, bits == 8 ? 256 : 0);
  bool done = false;
  // Each pixel keeps its first three bytes and drops the fourth. Rows are copied in stored order,
  // so the sign of the height still fits.
  if (sourceBits == 32 && bits == 24) {
    const size_t sourceStride = DibStride(width, 32);
    const BYTE* in = source + kDibHeaderSize;
    BYTE* out = target + kDibHeaderSize;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        std::memcpy(out + size_t(y) * stride + size_t(x) * 3, in + size_t(y) * sourceStride + size_t(x) * 4, 3);
    done = true;
  } else {
    done = ConvertDibPixels(source, target);
  }
  if (!done) {
    std::free(target);
    c32SetDLLErrInfo(nullptr, kErrConversion, 2, kSourceBuffer, 1, 4);
    return 0;
  }
  // source points into the old block, so it can be freed only now that the pixels are converted.
  Free();
  m_hDIB = target;
  m_size = size;
  return 1;
}

long CDIB::ConvertFromAIK(void* buffer, int width, int height) {
  if (!buffer) return kEFail;
  // Wraps the caller's handle without copying it. No return may be added before the wrapper is
  // detached at the end, or it would still hold the caller's buffer on leaving.
  CBuf picture(buffer);
  int w = 0, h = 0, bytes = 0;
  picture.GetWHU(&w, &h, &bytes);
  Free();
  if (w == width && h == height) {
    // The block is written straight into m_hDIB and m_size stays 0, so GetSize goes by the header.
    picture.BufToDIB(&m_hDIB, nullptr);
  } else {
    CBuf fitted;
    if (picture.ResizeFit(width, height, &fitted, 2, 1)) fitted.BufToDIB(&m_hDIB, nullptr);
    fitted.Free();
  }
  picture = nullptr;  // the caller keeps its buffer
  return 0;
}

// dst must not be this object, because its block is replaced while the source is still being read;
// the in-place form passes a temporary for that reason.
int CDIB::Resize(int width, int height, CDIB* dst, int method) {
  if (!dst || !m_hDIB) return 0;
  const BYTE* source = Bytes(m_hDIB);
  const int bits = DibBits(source);
  if (bits == 8) {
    // An 8-bit target carries the source's colour table before its rows.
    dst->Free();
    const size_t table = DibTableBytes(source);
    // For a 10 x 6 target with a full table this is the header plus 1024 plus 6 rows of 12 bytes.
    const size_t size = kDibHeaderSize + table + DibStride(width, 8) * size_t(std::max(height, 0));
    dst->Alloc(static_cast<unsigned long>(size));
    if (!dst->m_hDIB) return 0;
    std::memcpy(dst->m_hDIB, source, kDibHeaderSize + table);
    platform::StoreLE32(Bytes(dst->m_hDIB) + 4, static_cast<uint32_t>(width));
    platform::StoreLE32(Bytes(dst->m_hDIB) + 8, static_cast<uint32_t>(height));
    // The copied image size belongs to the old dimensions; 0 is allowed for plain rows.
    platform::StoreLE32(Bytes(dst->m_hDIB) + 20, 0);
  } else {
    dst->Alloc(width, height, bits);
  }
  if (!dst->IsValid()) return 0;
  if (bits != 8 && bits != 24) return 0;
  const int channels = bits / 8;
  const int sw = DibWidth(source);
  const int sh = std::abs(DibHeight(source));
  if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0) return 0;
  ResampleRows(Rows(m_hDIB), sw, sh, DibStride(sw, bits), Rows(dst->m_hDIB),
               width, height, DibStride(width, bits), channels, InterpolationOf(method));
  return 1;
}

int CDIB::Resize(int width, int height, int method) {
  CDIB result;
  const int done = Resize(width, height, &result, method);
  // The old bitmap is given up only for a valid result, so a failed resize leaves it in place.
  if (done && result.IsValid()) {
    Free();
    m_hDIB = result.m_hDIB;
    m_size = result.m_size;
    result.m_hDIB = nullptr;
  }
  return done;
}

int CDIB::ResizeFit(int maxWidth, int maxHeight, CDIB* dst, int method) {
  int w = 0, h = 0;
  // With no bitmap both sizes stay 0, and Resize then returns 0.
  GetWHU(&w, &h, nullptr);
  const SIZE fit = FitSize(w, h, maxWidth, maxHeight);
  return Resize(fit.cx, fit.cy, dst, method);
}

int CDIB::ResizeFit(int maxWidth, int maxHeight, int method) {
  int w = 0, h = 0;
  GetWHU(&w, &h, nullptr);
  const SIZE fit = FitSize(w, h, maxWidth, maxHeight);
  return Resize(fit.cx, fit.cy, method);
}
