/*
 * Holds the colours and the two textures, background and thumb, that windows are painted with. A
 * texture comes in as a packed DIB, is measured by DibLength and copied by CopyDib; the background
 * is then repeated by PrepareTiledBack into one larger DIB. The getters answer pointers into the
 * stored vectors, which hold only until the next texture is set or the tiled image is rebuilt. The
 * colour flags merely hide a texture from the getters, so clearing a flag brings it back.
 */
#include "appcommon/ColorScheme.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "k32Comm/ErrorRecord.h"

namespace {

constexpr COLORREF kClassicButtonText = 0x000000;
constexpr COLORREF kClassicButtonFace = 0xF0F0F0;
constexpr int kOutOfMemory = 1001;   // common library's text
constexpr int kOutOfMemoryPlace = 16313;
// Larger textures than this are refused: a skin is a small tile.
constexpr long kMaxTextureSide = 32767;

const BITMAPINFOHEADER* Header(const std::vector<uint8_t>& block) {
  return block.empty() ? nullptr : reinterpret_cast<const BITMAPINFOHEADER*>(block.data());
}

bool ValidDepth(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// A negative height marks a DIB stored from the top row down; its size is the number of rows.
long AbsHeight(const BITMAPINFOHEADER* h) { return h->biHeight < 0 ? -long{h->biHeight} : h->biHeight; }

// The bytes a sensible header says its block has, 0 when it makes no sense.
size_t DibLength(const BITMAPINFOHEADER* h) {
  if (h->biSize < 40 || h->biSize > 124 || !ValidDepth(h->biBitCount)) return 0;
  if (h->biWidth <= 0 || h->biWidth > kMaxTextureSide || h->biHeight == 0 ||
      AbsHeight(h) > kMaxTextureSide)
    return 0;
  // Caps the colour table at 1024 bytes, as GetDibHeaderSize multiplies this field by 4.
  if (h->biClrUsed > 256) return 0;
  // For 8 bits, 10 by 4 pixels and biClrUsed 0 this is 40 + 1024 for header and table, plus 4 rows
  // of 12 bytes: 1112.
  return CColorScheme::GetDibHeaderSize(h) + CColorScheme::GetDibRowSize(h) * AbsHeight(h);
}

void RecordOutOfMemory() { c32SetDLLErrInfo(nullptr, kOutOfMemory, 0, 0, kOutOfMemoryPlace, 0); }

// Copies pixel column run [0, pixels) of `src` to `dst` starting at pixel `at`.
void CopyPixels(const uint8_t* src, uint8_t* dst, long at, long pixels, int bits) {
  if (bits >= 8) {
    const size_t bpp = bits / 8;
    std::memcpy(dst + at * bpp, src, pixels * bpp);
    return;
  }
  // Below 8 bits the leftmost pixel sits in the highest bits of its byte. With 4 bits and at = 3,
  // source pixel 0 is read with shift 4 and lands in dst byte 1 with shift 0.
  const int perByte = 8 / bits;
  const unsigned mask = (1u << bits) - 1;
  for (long p = 0; p < pixels; ++p) {
    const int sshift = 8 - bits * (1 + static_cast<int>(p % perByte));
    const unsigned v = (src[p / perByte] >> sshift) & mask;
    const long q = at + p;
    const int dshift = 8 - bits * (1 + static_cast<int>(q % perByte));
    uint8_t& d = dst[q / perByte];
    // Clears just this pixel's bits first, so that its neighbours in the same byte survive.
    d = static_cast<uint8_t>((d & ~(mask << dshift)) | (v << dshift));
  }
}

}  // namespace

CColorScheme::CColorScheme() : CColorScheme(kClassicButtonText, kClassicButtonFace) {}

CColorScheme::CColorScheme(COLORREF buttonText, COLORREF buttonFace)
    : m_crText(buttonText), m_crThumb(buttonFace) {}

CColorScheme& CColorScheme::Instance() {
  static CColorScheme scheme;
  return scheme;
}

size_t CColorScheme::GetDibHeaderSize(const BITMAPINFOHEADER* header) {
  if (!header) return 0;
  size_t entries = 0;
  // biClrUsed ends at byte 36, so a shorter header does not have it. When it is 0, up to 8 bits
  // imply a full table: 4 bits give 16 entries, 64 bytes.
  if (header->biSize >= 36 && header->biClrUsed != 0) {
    entries = header->biClrUsed;
  } else if (header->biBitCount <= 8) {
    entries = size_t{1} << header->biBitCount;
  }
  return header->biSize + 4 * entries;
}

size_t CColorScheme::GetDibRowSize(const BITMAPINFOHEADER* header) {
  if (!header || header->biWidth <= 0) return 0;
  // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which take 16 bytes.
  const uint64_t bits = uint64_t(header->biWidth) * header->biBitCount;
  return static_cast<size_t>(((bits + 31) / 32) * 4);
}

bool CColorScheme::CopyDib(std::span<const uint8_t> dib, std::vector<uint8_t>& out) {
  // Emptied before any check, so a refused DIB also removes the texture held before.
  out.clear();
  out.shrink_to_fit();
  if (dib.size() < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  // The bytes may start at any address, so the fields are read from an aligned copy.
  std::memcpy(&h, dib.data(), sizeof h);
  const size_t length = DibLength(&h);
  if (length == 0 || length > dib.size()) return false;
  try {
    out.assign(dib.begin(), dib.begin() + length);
  } catch (const std::bad_alloc&) {
    RecordOutOfMemory();
    return false;
  }
  return true;
}

namespace {
std::span<const uint8_t> TrustedBlock(HGLOBAL dib) {
  // The handle brings no length, so the size comes from the header alone; the caller must pass a
  // block that holds all its header declares.
  if (!dib) return {};
  const auto* h = static_cast<const BITMAPINFOHEADER*>(dib);
  const size_t length = DibLength(h);
  if (length == 0) return {};
  return {static_cast<const uint8_t*>(dib), length};
}
}  // namespace

void CColorScheme::SetBackTexture(HGLOBAL dib) { SetBackTexture(TrustedBlock(dib)); }
void CColorScheme::SetThumbTexture(HGLOBAL dib) { SetThumbTexture(TrustedBlock(dib)); }

void CColorScheme::SetBackTexture(std::span<const uint8_t> dib) {
  // The tiled image belongs to the old texture. Without this, PrepareTiledBack would find it large
  // enough and keep it.
  m_tiled.clear();
  m_tiled.shrink_to_fit();
  m_covered = RECT{0, 0, 0, 0};
  if (CopyDib(dib, m_back)) PrepareTiledBack(m_screen);
}

void CColorScheme::SetThumbTexture(std::span<const uint8_t> dib) { CopyDib(dib, m_thumb); }

const BITMAPINFOHEADER* CColorScheme::GetBackTexture() const {
  return m_bUseBackColor ? nullptr : Header(m_back);
}

const BITMAPINFOHEADER* CColorScheme::GetTiledBackTexture() const {
  return m_bUseBackColor ? nullptr : Header(m_tiled);
}

const BYTE* CColorScheme::GetTiledBackBits() const {
  const BITMAPINFOHEADER* h = GetTiledBackTexture();
  return h ? m_tiled.data() + GetDibHeaderSize(h) : nullptr;
}

const BITMAPINFOHEADER* CColorScheme::GetThumbTexture() const {
  return m_bUseThumbColor ? nullptr : Header(m_thumb);
}

const BYTE* CColorScheme::GetThumbTextureBits() const {
  const BITMAPINFOHEADER* h = GetThumbTexture();
  return h ? m_thumb.data() + GetDibHeaderSize(h) : nullptr;
}

// Answers 1 when m_tiled covers the size of rect. Only width and height count: a rectangle
// elsewhere that is no larger reuses the image.
BOOL CColorScheme::PrepareTiledBack(const RECT& rect) {
  const BITMAPINFOHEADER* tex = Header(m_back);
  if (!tex) return 0;
  const long wantW = std::max<long>(0, long{rect.right} - rect.left);
  const long wantH = std::max<long>(0, long{rect.bottom} - rect.top);
  if (!m_tiled.empty() && long{m_covered.right} - m_covered.left >= wantW &&
      long{m_covered.bottom} - m_covered.top >= wantH)
    return 1;
  // If the build fails below, m_tiled is left empty, so the test above cannot mistake this
  // rectangle for covered.
  m_covered = rect;
  m_tiled.clear();
  m_tiled.shrink_to_fit();

  const long texW = tex->biWidth;
  const long texH = AbsHeight(tex);
  // The extra tile covers the remainder: 1000 pixels with a 300-pixel texture give 4 tiles, 1200
  // pixels. An exact multiple gets one spare tile.
  const long across = wantW / texW + 1;
  const long down = wantH / texH + 1;
  BITMAPINFOHEADER h = *tex;
  h.biWidth = static_cast<LONG>(texW * across);
  // Keeps the texture's sign, so both images store their rows in the same direction and can be
  // copied in stored order.
  h.biHeight = static_cast<LONG>(texH * down * (tex->biHeight < 0 ? -1 : 1));
  const size_t headerSize = GetDibHeaderSize(tex);
  const size_t texRow = GetDibRowSize(tex);
  const size_t newRow = GetDibRowSize(&h);
  const uint64_t image = uint64_t(newRow) * texH * down;
  // biSizeImage has 32 bits and could not hold a larger length.
  if (image > 0xFFFFFFFFu) return 0;
  h.biSizeImage = static_cast<DWORD>(image);
  try {
    m_tiled.assign(headerSize + image, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::memcpy(m_tiled.data(), &h, sizeof h);
  // The changed fields lie in the part just written; any longer header and the colour table come
  // from the texture unchanged.
  std::memcpy(m_tiled.data() + sizeof h, m_back.data() + sizeof h, headerSize - sizeof h);
  const uint8_t* src = m_back.data() + headerSize;
  uint8_t* dst = m_tiled.data() + headerSize;
  for (long ty = 0; ty < down; ++ty) {
    for (long r = 0; r < texH; ++r) {
      uint8_t* row = dst + (ty * texH + r) * newRow;
      for (long tx = 0; tx < across; ++tx) {
        // Positions are in pixels because a tile may begin inside a byte: at 1 bit and 10 pixels
        // wide, the second starts at bit 2 of byte 1.
        CopyPixels(src + r * texRow, row, tx * texW, texW, tex->biBitCount);
      }
    }
  }
  return 1;
}
