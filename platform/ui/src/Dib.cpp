// Packed DIBs, read and written field by field; display-free.
#include "platform/ui/Dib.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <map>

namespace platform::ui {
namespace {

// Guards the size of the decoded picture (1 GiB of RGBA).
constexpr uint64_t kMaxPixels = uint64_t{1} << 28;

uint32_t Rd32(std::span<const uint8_t> b, size_t at) { return platform::LoadLE32(&b[at]); }
uint16_t Rd16(std::span<const uint8_t> b, size_t at) { return platform::LoadLE16(&b[at]); }

bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

// A refusal of something well formed that is not read here (compressed rows
// of a kind not expanded); every other refusal is damage.
bool Unsupported(DibFault* fault, std::string* error, const char* text) {
  if (fault) *fault = DibFault::kUnsupported;
  return Fail(error, text);
}

bool MaskIsContiguous(uint32_t m) {
  if (m == 0) return true;
  uint32_t shifted = m >> std::countr_zero(m);
  return (shifted & (shifted + 1)) == 0;
}

// BITMAPINFOHEADER and its longer versions (V2, V3, V4, V5).
bool KnownHeaderSize(uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

constexpr uint32_t kCoreHeaderSize = 12;       // BITMAPCOREHEADER (OS/2 1.x)
constexpr uint32_t kLargestFileHeader = 1024;  // longer info headers are damage

// How much of the DIB the span must hold: the header and masks only, also
// the palette, or also the rows.
enum class Extent { kHeader, kPalette, kAll };

// Reads and checks the fields of the info header at the start of `b` (its
// size already checked against `b`): sides, depth, compression and colour
// masks. `file` admits what .bmp files of other writers hold: the 12-byte
// core header and alpha bit fields. Run-length rows are accepted here with
// their depth and row order checked; the callers decide whether they expand
// them. `afterHeader` is where the palette starts (after masks that follow a
// 40-byte header).
bool ReadFields(std::span<const uint8_t> b, uint32_t hs, bool file, DibInfo& info,
                size_t& afterHeader, std::string* error, DibFault* fault) {
  BITMAPINFOHEADER& h = info.header;
  h.biSize = hs;
  if (hs == kCoreHeaderSize) {
    h.biWidth = Rd16(b, 4);
    h.biHeight = Rd16(b, 6);
    h.biPlanes = Rd16(b, 8);
    h.biBitCount = Rd16(b, 10);
    h.biCompression = BI_RGB;
  } else {
    h.biWidth = static_cast<LONG>(Rd32(b, 4));
    h.biHeight = static_cast<LONG>(Rd32(b, 8));
    h.biPlanes = Rd16(b, 12);
    h.biBitCount = Rd16(b, 14);
    h.biCompression = Rd32(b, 16);
    h.biSizeImage = Rd32(b, 20);
    h.biXPelsPerMeter = static_cast<LONG>(Rd32(b, 24));
    h.biYPelsPerMeter = static_cast<LONG>(Rd32(b, 28));
    h.biClrUsed = Rd32(b, 32);
    h.biClrImportant = Rd32(b, 36);
  }

  if (h.biPlanes != 1) return Fail(error, "DIB with more than one plane");
  if (h.biWidth <= 0) return Fail(error, "DIB width not positive");
  if (h.biHeight == 0 || h.biHeight == std::numeric_limits<LONG>::min())
    return Fail(error, "DIB height invalid");
  info.width = h.biWidth;
  info.topDown = h.biHeight < 0;
  info.height = info.topDown ? -h.biHeight : h.biHeight;
  if (uint64_t(info.width) * uint64_t(info.height) > kMaxPixels) return Fail(error, "DIB too large");
  info.bitCount = h.biBitCount;
  switch (info.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return Fail(error, "unsupported DIB bit depth");
  }
  info.compression = h.biCompression;
  const bool alphaFields = file && info.compression == BI_ALPHABITFIELDS;
  const bool bitFields = info.compression == BI_BITFIELDS || alphaFields;
  if (info.compression == BI_RLE8 || info.compression == BI_RLE4) {
    if (info.bitCount != (info.compression == BI_RLE8 ? 8 : 4))
      return Fail(error, "run-length DIB of the wrong depth");
    // Runs and deltas go up from the bottom row; there is no top-down form.
    if (info.topDown) return Fail(error, "top-down run-length DIB");
  } else if (!bitFields && info.compression != BI_RGB) {
    return Unsupported(fault, error, "unknown DIB compression");
  }
  if (bitFields && info.bitCount != 16 && info.bitCount != 32)
    return Fail(error, "bit fields need 16 or 32 bits");

  afterHeader = hs;
  if (bitFields) {
    // Inside a V2 or longer header, or right after a 40-byte one.
    const size_t maskWords = alphaFields ? 4 : 3;
    if (hs == kBitmapInfoHeaderSize) {
      if (b.size() < hs + 4 * maskWords) return Fail(error, "DIB shorter than its colour masks");
      afterHeader = hs + 4 * maskWords;
    } else if (hs < 40 + 4 * maskWords) {
      return Fail(error, "DIB header too short for its colour masks");
    }
    for (size_t i = 0; i < maskWords; ++i) info.masks[i] = Rd32(b, 40 + 4 * i);
    if (hs >= 56) info.masks[3] = Rd32(b, 52);
    uint32_t all = 0;
    for (uint32_t m : info.masks) {
      if (!MaskIsContiguous(m)) return Fail(error, "DIB colour mask not contiguous");
      if (m & all) return Fail(error, "DIB colour masks overlap");
      all |= m;
    }
    if (info.bitCount == 16 && (all >> 16)) return Fail(error, "DIB colour mask wider than the pixel");
    if (!(info.masks[0] | info.masks[1] | info.masks[2])) return Fail(error, "DIB colour masks empty");
    // Alpha bit fields are bit fields with an alpha mask.
    info.compression = BI_BITFIELDS;
  } else if (info.bitCount == 16) {
    info.masks[0] = 0x7C00;
    info.masks[1] = 0x03E0;
    info.masks[2] = 0x001F;
  } else if (info.bitCount == 32) {
    info.masks[0] = 0x00FF0000;
    info.masks[1] = 0x0000FF00;
    info.masks[2] = 0x000000FF;
  }
  info.stride = static_cast<size_t>(((uint64_t(info.width) * info.bitCount + 31) / 32) * 4);
  return true;
}

bool IsRle(const DibInfo& info) { return info.compression == BI_RLE8 || info.compression == BI_RLE4; }

// A packed DIB: a header of a size Windows writes, a whole palette, then the
// rows (or, with `rle`, the run-length stream of the header's image size).
bool ParseHeader(std::span<const uint8_t> b, DibInfo& info, Extent extent, bool rle,
                 std::string* error, DibFault* fault) {
  info = DibInfo{};
  if (fault) *fault = DibFault::kDamaged;
  if (b.size() < 4) return Fail(error, "DIB shorter than its header");
  uint32_t hs = Rd32(b, 0);
  if (!KnownHeaderSize(hs)) return Fail(error, "unknown DIB header size");
  if (b.size() < hs) return Fail(error, "DIB shorter than its header");
  size_t afterHeader = 0;
  if (!ReadFields(b, hs, false, info, afterHeader, error, fault)) return false;
  if (IsRle(info) && !rle) return Unsupported(fault, error, "run-length DIBs are expanded only from files");
  const BITMAPINFOHEADER& h = info.header;

  uint64_t entries = h.biClrUsed;
  if (info.bitCount <= 8) {
    uint64_t max = uint64_t{1} << info.bitCount;
    if (entries == 0) entries = max;
    if (entries > max) return Fail(error, "DIB palette larger than its depth");
  }
  info.paletteEntries = static_cast<size_t>(entries);
  info.paletteOffset = afterHeader;
  uint64_t bitsOffset = uint64_t{afterHeader} + entries * 4;
  if (extent != Extent::kHeader && bitsOffset > b.size())
    return Fail(error, "DIB shorter than its palette");
  // Measured from the header alone, a palette past 4 GiB is damage.
  if (bitsOffset > std::numeric_limits<uint32_t>::max()) return Fail(error, "DIB palette too large");
  info.bitsOffset = static_cast<size_t>(bitsOffset);
  const uint64_t data = IsRle(info) ? uint64_t{h.biSizeImage} : uint64_t(info.stride) * uint64_t(info.height);
  uint64_t total = bitsOffset + data;
  info.totalSize = static_cast<size_t>(total);
  if (extent == Extent::kAll && total > b.size()) return Fail(error, "DIB shorter than its rows");
  return true;
}

// Where row y, counted from the top, is stored.
size_t RowOffset(const DibInfo& info, int y) {
  const int stored = info.topDown ? y : info.height - 1 - y;
  return info.bitsOffset + size_t(stored) * info.stride;
}

void PutPixel(std::vector<uint8_t>& rgba, size_t at, uint8_t r, uint8_t g, uint8_t bl, uint8_t a) {
  rgba[at] = r;
  rgba[at + 1] = g;
  rgba[at + 2] = bl;
  rgba[at + 3] = a;
}

}  // namespace

bool ParseDibHeader(std::span<const uint8_t> packed, DibInfo& info, std::string* error,
                    DibFault* fault) {
  return ParseHeader(packed, info, Extent::kAll, false, error, fault);
}

bool PackedDibLength(const uint8_t* dib, size_t& length, std::string* error, DibFault* fault) {
  length = 0;
  if (fault) *fault = DibFault::kDamaged;
  if (!dib) return Fail(error, "no DIB");
  // The header size comes first; a known one holds the compression field.
  uint32_t hs = Rd32({dib, 4}, 0);
  if (!KnownHeaderSize(hs)) return Fail(error, "unknown DIB header size");
  size_t extent = hs;
  if (hs == 40 && Rd32({dib, 40}, 16) == BI_BITFIELDS) extent += 12;
  DibInfo info;
  if (!ParseHeader({dib, extent}, info, Extent::kHeader, false, error, fault)) return false;
  length = info.totalSize;
  return true;
}

std::span<const uint8_t> DibRow(std::span<const uint8_t> packed, const DibInfo& info, int y) {
  return packed.subspan(RowOffset(info, y), info.stride);
}

std::span<uint8_t> DibRow(std::span<uint8_t> packed, const DibInfo& info, int y) {
  return packed.subspan(RowOffset(info, y), info.stride);
}

std::vector<RGBQUAD> DibPalette(std::span<const uint8_t> b, const DibInfo& info) {
  std::vector<RGBQUAD> palette(info.paletteEntries);
  for (size_t i = 0; i < palette.size(); ++i) {
    size_t at = info.paletteOffset + i * 4;
    palette[i] = {b[at], b[at + 1], b[at + 2], b[at + 3]};
  }
  return palette;
}

unsigned DibPaletteIndex(std::span<const uint8_t> row, int bitCount, int x) {
  switch (bitCount) {
    case 8: return row[size_t(x)];
    case 4: return (row[size_t(x) / 2] >> ((x & 1) ? 0 : 4)) & 0x0F;
    default: return (row[size_t(x) / 8] >> (7 - (x & 7))) & 1;
  }
}

DibMaskChannel::DibMaskChannel(uint32_t mask) : mask_(mask) {
  if (mask) {
    shift_ = std::countr_zero(mask);
    bits_ = std::popcount(mask);
  }
}

uint8_t DibMaskChannel::Decode(uint32_t pixel) const {
  if (!bits_) return 0;
  uint32_t v = (pixel & mask_) >> shift_;
  if (bits_ >= 8) return static_cast<uint8_t>(v >> (bits_ - 8));
  uint32_t max = (1u << bits_) - 1;
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

uint32_t DibMaskChannel::Encode(uint8_t c) const {
  if (!bits_) return 0;
  uint32_t v;
  if (bits_ >= 8) {
    v = uint32_t{c} << (bits_ - 8);
  } else {
    uint32_t max = (1u << bits_) - 1;
    v = (uint32_t{c} * max + 127) / 255;
  }
  return (v << shift_) & mask_;
}

bool DecodePackedDib(std::span<const uint8_t> b, DibPixels& out, std::string* error) {
  DibInfo info;
  if (!ParseHeader(b, info, Extent::kAll, false, error, nullptr)) return false;
  out = DibPixels{};
  out.width = info.width;
  out.height = info.height;
  out.rgba.assign(size_t(info.width) * info.height * 4, 0);
  const int w = info.width;
  const int bpp = info.bitCount;
  const std::vector<RGBQUAD> palette = DibPalette(b, info);
  const DibMaskChannel red(info.masks[0]), green(info.masks[1]), blue(info.masks[2]),
      alpha(info.masks[3]);
  // 32-bit DIBs without an alpha mask keep alpha in the fourth byte when any
  // pixel uses it; a DIB whose fourth bytes are all 0 is opaque.
  bool alphaByte = false;
  if (bpp == 32 && info.compression == BI_RGB) {
    for (int y = 0; y < info.height && !alphaByte; ++y) {
      const auto row = DibRow(b, info, y);
      for (int x = 0; x < w; ++x)
        if (row[size_t(x) * 4 + 3]) {
          alphaByte = true;
          break;
        }
    }
  }
  bool hasAlphaMask = info.masks[3] != 0;
  out.hasAlpha = alphaByte || hasAlphaMask;

  for (int y = 0; y < info.height; ++y) {
    const auto row = DibRow(b, info, y);
    size_t dst = size_t(y) * w * 4;
    for (int x = 0; x < w; ++x, dst += 4) {
      if (bpp <= 8) {
        const unsigned index = DibPaletteIndex(row, bpp, x);
        // An index past the palette shows black rather than reading on.
        if (index < palette.size()) {
          const RGBQUAD& q = palette[index];
          PutPixel(out.rgba, dst, q.rgbRed, q.rgbGreen, q.rgbBlue, 255);
        } else {
          PutPixel(out.rgba, dst, 0, 0, 0, 255);
        }
      } else if (bpp == 24) {
        const uint8_t* p = row.data() + size_t(x) * 3;
        PutPixel(out.rgba, dst, p[2], p[1], p[0], 255);
      } else {
        uint32_t v = bpp == 16 ? uint32_t{Rd16(row, size_t(x) * 2)} : Rd32(row, size_t(x) * 4);
        uint8_t a = 255;
        if (hasAlphaMask)
          a = alpha.Decode(v);
        else if (alphaByte)
          a = static_cast<uint8_t>(v >> 24);
        PutPixel(out.rgba, dst, red.Decode(v), green.Decode(v), blue.Decode(v), a);
      }
    }
  }
  return true;
}

bool LayOutPackedDib(int width, int height, const DibEncodeOptions& opt, size_t paletteEntries,
                     DibInfo& info, std::string* error) {
  info = DibInfo{};
  const int bpp = opt.bitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return Fail(error, "unsupported DIB bit depth");
  if (width <= 0 || height <= 0) return Fail(error, "empty picture");
  if (uint64_t(width) * uint64_t(height) > kMaxPixels) return Fail(error, "picture too large");
  if (paletteEntries > (bpp <= 8 ? size_t{1} << bpp : 0))
    return Fail(error, "palette larger than the depth");
  const bool bitfields = bpp == 16 && opt.bitfields565;
  info.width = width;
  info.height = height;
  info.topDown = opt.topDown;
  info.bitCount = bpp;
  info.compression = bitfields ? BI_BITFIELDS : BI_RGB;
  if (bitfields) {
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
  } else if (bpp == 16) {
    info.masks[0] = 0x7C00;
    info.masks[1] = 0x03E0;
    info.masks[2] = 0x001F;
  } else if (bpp == 32) {
    info.masks[0] = 0x00FF0000;
    info.masks[1] = 0x0000FF00;
    info.masks[2] = 0x000000FF;
  }
  info.paletteEntries = paletteEntries;
  info.paletteOffset = kBitmapInfoHeaderSize + (bitfields ? 12 : 0);
  info.bitsOffset = info.paletteOffset + paletteEntries * 4;
  info.stride = ((size_t(width) * bpp + 31) / 32) * 4;
  const size_t imageSize = info.stride * size_t(height);
  info.totalSize = info.bitsOffset + imageSize;
  BITMAPINFOHEADER& h = info.header;
  h.biSize = kBitmapInfoHeaderSize;
  h.biWidth = width;
  h.biHeight = opt.topDown ? -height : height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bpp);
  h.biCompression = info.compression;
  h.biSizeImage = static_cast<DWORD>(imageSize);
  h.biClrUsed = static_cast<DWORD>(paletteEntries);
  return true;
}

bool WritePackedDibHeader(const DibInfo& info, std::span<const RGBQUAD> palette,
                          std::span<uint8_t> packed) {
  if (packed.size() < info.totalSize || palette.size() != info.paletteEntries ||
      info.paletteOffset < kBitmapInfoHeaderSize)
    return false;
  std::vector<uint8_t> head;
  head.reserve(info.bitsOffset);
  const BITMAPINFOHEADER& h = info.header;
  platform::AppendLE32(head, static_cast<uint32_t>(kBitmapInfoHeaderSize));
  platform::AppendLE32(head, static_cast<uint32_t>(h.biWidth));
  platform::AppendLE32(head, static_cast<uint32_t>(h.biHeight));
  platform::AppendLE16(head, h.biPlanes);
  platform::AppendLE16(head, h.biBitCount);
  platform::AppendLE32(head, h.biCompression);
  platform::AppendLE32(head, h.biSizeImage);
  platform::AppendLE32(head, static_cast<uint32_t>(h.biXPelsPerMeter));
  platform::AppendLE32(head, static_cast<uint32_t>(h.biYPelsPerMeter));
  platform::AppendLE32(head, h.biClrUsed);
  platform::AppendLE32(head, h.biClrImportant);
  if (info.compression == BI_BITFIELDS)
    for (int i = 0; i < 3; ++i) platform::AppendLE32(head, info.masks[i]);
  head.resize(info.paletteOffset, 0);
  for (const RGBQUAD& q : palette) {
    head.push_back(q.rgbBlue);
    head.push_back(q.rgbGreen);
    head.push_back(q.rgbRed);
    head.push_back(0);
  }
  std::copy(head.begin(), head.end(), packed.begin());
  // Row padding and the bits of 1- and 4-bit rows start out zero.
  std::fill(packed.begin() + static_cast<ptrdiff_t>(head.size()),
            packed.begin() + static_cast<ptrdiff_t>(info.totalSize), uint8_t{0});
  return true;
}

bool EncodePackedDib(const DibPixels& px, const DibEncodeOptions& opt, std::vector<uint8_t>& out,
                     std::string* error) {
  out.clear();
  const int bpp = opt.bitCount;
  DibInfo info;
  // The layout checks the depth and the size before the pixels are looked at.
  if (!LayOutPackedDib(px.width, px.height, opt, 0, info, error)) return false;
  if (px.rgba.size() != size_t(px.width) * px.height * 4) return Fail(error, "pixel buffer size wrong");

  std::vector<RGBQUAD> palette;
  std::map<uint32_t, uint8_t> indexOf;
  auto key = [](const uint8_t* p) { return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; };
  if (bpp <= 8) {
    size_t max = size_t{1} << bpp;
    if (!opt.palette.empty()) {
      if (opt.palette.size() > max) return Fail(error, "palette larger than the depth");
      palette = opt.palette;
    } else {
      for (size_t i = 0; i < px.rgba.size(); i += 4) {
        uint32_t k = key(&px.rgba[i]);
        if (indexOf.count(k)) continue;
        if (palette.size() == max) return Fail(error, "more colours than the depth can hold");
        indexOf[k] = static_cast<uint8_t>(palette.size());
        palette.push_back({px.rgba[i + 2], px.rgba[i + 1], px.rgba[i], 0});
      }
    }
  }
  auto nearest = [&](const uint8_t* p) -> uint8_t {
    uint32_t k = key(p);
    auto it = indexOf.find(k);
    if (it != indexOf.end()) return it->second;
    int best = 0;
    long bestDist = std::numeric_limits<long>::max();
    for (size_t i = 0; i < palette.size(); ++i) {
      long dr = long(p[0]) - palette[i].rgbRed, dg = long(p[1]) - palette[i].rgbGreen,
           db = long(p[2]) - palette[i].rgbBlue;
      long d = dr * dr + dg * dg + db * db;
      if (d < bestDist) {
        bestDist = d;
        best = static_cast<int>(i);
      }
    }
    indexOf[k] = static_cast<uint8_t>(best);
    return static_cast<uint8_t>(best);
  };

  if (!LayOutPackedDib(px.width, px.height, opt, palette.size(), info, error)) return false;
  out.resize(info.totalSize);
  WritePackedDibHeader(info, palette, out);
  const DibMaskChannel red(info.masks[0]), green(info.masks[1]), blue(info.masks[2]);
  for (int y = 0; y < px.height; ++y) {
    uint8_t* row = DibRow(std::span(out), info, y).data();
    const uint8_t* src = px.rgba.data() + size_t(y) * px.width * 4;
    for (int x = 0; x < px.width; ++x, src += 4) {
      switch (bpp) {
        case 1: row[x / 8] |= static_cast<uint8_t>((nearest(src) & 1) << (7 - (x & 7))); break;
        case 4: row[x / 2] |= static_cast<uint8_t>((nearest(src) & 0x0F) << ((x & 1) ? 0 : 4)); break;
        case 8: row[x] = nearest(src); break;
        case 16: {
          const uint32_t v = red.Encode(src[0]) | green.Encode(src[1]) | blue.Encode(src[2]);
          platform::StoreLE16(row + size_t(x) * 2, static_cast<uint16_t>(v));
          break;
        }
        case 24:
          row[x * 3] = src[2];
          row[x * 3 + 1] = src[1];
          row[x * 3 + 2] = src[0];
          break;
        default:
          row[x * 4] = src[2];
          row[x * 4 + 1] = src[1];
          row[x * 4 + 2] = src[0];
          row[x * 4 + 3] = px.hasAlpha ? src[3] : 0;
          break;
      }
    }
  }
  return true;
}

bool PackedDibFromFile(std::span<const uint8_t> file, std::vector<uint8_t>& packed,
                       std::string* error) {
  packed.clear();
  // The file is read under the rules of every .bmp reader; the packed DIB
  // then holds what ParseDibHeader reads: a header of a size Windows writes,
  // the colour table that the file has, and plain rows.
  BmpFileInfo f;
  if (!ParseBmpFile(file, file.size(), f, error)) return false;
  const DibInfo& d = f.dib;
  const uint32_t hs = d.header.biSize;
  const size_t afterHeader = d.paletteOffset - kBitmapFileHeaderSize;
  const uint32_t stored = f.coreHeader ? BI_RGB : Rd32(file, kBitmapFileHeaderSize + 16);
  std::vector<uint8_t> head;
  if (KnownHeaderSize(hs) && stored != BI_ALPHABITFIELDS) {
    head.assign(file.begin() + kBitmapFileHeaderSize,
                file.begin() + static_cast<ptrdiff_t>(kBitmapFileHeaderSize + afterHeader));
  } else {
    // Core, OS/2 2.x and alpha bit-field headers become a 40-byte header,
    // or a 56-byte one that holds an alpha mask.
    const bool fields = d.compression == BI_BITFIELDS;
    const bool alpha = fields && d.masks[3] != 0;
    platform::AppendLE32(head, alpha ? 56 : static_cast<uint32_t>(kBitmapInfoHeaderSize));
    platform::AppendLE32(head, static_cast<uint32_t>(d.width));
    platform::AppendLE32(head, static_cast<uint32_t>(d.topDown ? -d.height : d.height));
    platform::AppendLE16(head, 1);
    platform::AppendLE16(head, static_cast<uint16_t>(d.bitCount));
    platform::AppendLE32(head, d.compression);
    platform::AppendLE32(head, d.header.biSizeImage);
    platform::AppendLE32(head, static_cast<uint32_t>(d.header.biXPelsPerMeter));
    platform::AppendLE32(head, static_cast<uint32_t>(d.header.biYPelsPerMeter));
    platform::AppendLE32(head, 0);
    platform::AppendLE32(head, 0);
    if (fields)
      for (int i = 0; i < (alpha ? 4 : 3); ++i) platform::AppendLE32(head, d.masks[i]);
  }
  // biClrUsed counts the entries that follow (a deep picture's table, a
  // mere hint, is left out).
  platform::StoreLE32(&head[32], static_cast<uint32_t>(d.paletteEntries));
  for (const RGBQUAD& q : BmpFilePalette(file, f)) {
    head.push_back(q.rgbBlue);
    head.push_back(q.rgbGreen);
    head.push_back(q.rgbRed);
    head.push_back(0);
  }
  const size_t rows = d.stride * size_t(d.height);
  const std::span<const uint8_t> data = file.subspan(d.bitsOffset, static_cast<size_t>(f.dataSize));
  packed = std::move(head);
  const size_t bitsOffset = packed.size();
  if (IsRle(d)) {
    packed.resize(bitsOffset + rows);
    if (!ExpandDibRle(data, d, std::span(packed).subspan(bitsOffset), error)) {
      packed.clear();
      return false;
    }
    platform::StoreLE32(&packed[16], BI_RGB);
    platform::StoreLE32(&packed[20], static_cast<uint32_t>(rows));
  } else {
    packed.insert(packed.end(), data.begin(), data.end());
  }
  return true;
}

bool ExpandDibRle(std::span<const uint8_t> stream, const DibInfo& info, std::span<uint8_t> rows,
                  std::string* error) {
  if (!IsRle(info) || info.topDown || info.width <= 0 || info.height <= 0)
    return Fail(error, "not a run-length DIB");
  if (rows.size() != info.stride * size_t(info.height)) return Fail(error, "row buffer size wrong");
  std::fill(rows.begin(), rows.end(), uint8_t{0});
  const bool four = info.compression == BI_RLE4;
  const size_t width = size_t(info.width), height = size_t(info.height);
  // x and y (stored rows, from the bottom) only grow; a pixel outside the
  // picture (a run past the row's end, a delta past the last row) is
  // dropped, so nothing is written outside `rows`.
  size_t x = 0, y = 0;
  auto put = [&](size_t at, unsigned index) {
    if (at >= width || y >= height) return;
    uint8_t* row = rows.data() + y * info.stride;
    if (four) {
      const unsigned shift = (at & 1) ? 0 : 4;
      row[at / 2] = static_cast<uint8_t>((row[at / 2] & ~(0x0F << shift)) | ((index & 0x0F) << shift));
    } else {
      row[at] = static_cast<uint8_t>(index);
    }
  };
  // The pixels a run covers inside the row.
  auto inside = [&](size_t count) { return x < width ? std::min(count, width - x) : size_t{0}; };

  size_t at = 0;
  while (stream.size() - at >= 2) {
    const size_t count = stream[at];
    const uint8_t value = stream[at + 1];
    at += 2;
    if (count) {
      // An encoded run: one index, or two alternating 4-bit indexes.
      const size_t n = inside(count);
      for (size_t i = 0; i < n; ++i) put(x + i, four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
      x += count;
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of picture
        return true;
      case 2:  // delta: right and up
        if (stream.size() - at < 2) return Fail(error, "run-length delta cut short");
        x += stream[at];
        y += stream[at + 1];
        at += 2;
        break;
      default: {
        // An absolute run of `value` indexes, padded to a 16-bit boundary.
        const size_t count = value;
        const size_t bytes = four ? (count + 1) / 2 : count;
        const size_t padded = bytes + (bytes & 1);
        if (stream.size() - at < padded) return Fail(error, "run-length data cut short");
        const uint8_t* src = stream.data() + at;
        const size_t n = inside(count);
        for (size_t i = 0; i < n; ++i)
          put(x + i, four ? ((i & 1) ? src[i / 2] & 0x0F : src[i / 2] >> 4) : src[i]);
        x += count;
        at += padded;
        break;
      }
    }
  }
  // Some writers end the last row without the end-of-picture mark; a stream
  // that stops before the last row is cut short.
  if (y >= height || (y + 1 == height && x >= width)) return true;
  return Fail(error, "run-length data cut short");
}

bool ParseBmpFile(std::span<const uint8_t> head, uint64_t fileSize, BmpFileInfo& out,
                  std::string* error, DibFault* fault) {
  out = BmpFileInfo{};
  if (fault) *fault = DibFault::kDamaged;
  if (head.size() > fileSize) head = head.first(static_cast<size_t>(fileSize));
  if (head.size() < kBitmapFileHeaderSize + 4 || head[0] != 'B' || head[1] != 'M')
    return Fail(error, "not a bitmap file");
  const uint32_t offBits = Rd32(head, 10);
  const std::span<const uint8_t> b = head.subspan(kBitmapFileHeaderSize);
  const uint32_t hs = Rd32(b, 0);
  if (hs != kCoreHeaderSize && (hs < kBitmapInfoHeaderSize || hs > kLargestFileHeader))
    return Fail(error, "unknown DIB header size");
  if (b.size() < hs) return Fail(error, "bitmap file shorter than its header");
  DibInfo& info = out.dib;
  size_t afterHeader = 0;
  if (!ReadFields(b, hs, true, info, afterHeader, error, fault)) return false;
  out.coreHeader = hs == kCoreHeaderSize;
  out.paletteEntrySize = out.coreHeader ? 3 : 4;

  // Offsets from here on count from the start of the file.
  const uint64_t paletteAt = kBitmapFileHeaderSize + uint64_t{afterHeader};
  if (offBits < paletteAt || offBits > fileSize) return Fail(error, "bitmap rows outside the file");
  info.paletteOffset = static_cast<size_t>(paletteAt);
  if (info.bitCount <= 8) {
    const uint64_t most = uint64_t{1} << info.bitCount;
    uint64_t entries = info.header.biClrUsed;
    if (entries == 0 || entries > most) entries = most;
    // A short table (some writers leave part of it out) is read as far as
    // it goes before the rows and inside `head`.
    const uint64_t room = std::min<uint64_t>(offBits, head.size()) > paletteAt
                              ? std::min<uint64_t>(offBits, head.size()) - paletteAt
                              : 0;
    entries = std::min(entries, room / out.paletteEntrySize);
    if (entries == 0) return Fail(error, "indexed bitmap without colours");
    info.paletteEntries = static_cast<size_t>(entries);
  }
  info.bitsOffset = offBits;
  const uint64_t rest = fileSize - offBits;
  if (IsRle(info)) {
    out.dataSize = info.header.biSizeImage && info.header.biSizeImage < rest ? info.header.biSizeImage : rest;
    if (out.dataSize == 0) return Fail(error, "run-length bitmap without data");
  } else {
    out.dataSize = uint64_t(info.stride) * uint64_t(info.height);
    if (out.dataSize > rest) return Fail(error, "bitmap file shorter than its rows");
  }
  info.totalSize = static_cast<size_t>(offBits + out.dataSize);
  return true;
}

std::vector<RGBQUAD> BmpFilePalette(std::span<const uint8_t> head, const BmpFileInfo& info) {
  std::vector<RGBQUAD> palette(info.dib.paletteEntries);
  for (size_t i = 0; i < palette.size(); ++i) {
    const uint8_t* e = head.data() + info.dib.paletteOffset + i * info.paletteEntrySize;
    palette[i] = {e[0], e[1], e[2], 0};
  }
  return palette;
}

bool FileFromPackedDib(std::span<const uint8_t> packed, std::vector<uint8_t>& file,
                       std::string* error) {
  file.clear();
  DibInfo info;
  if (!ParseHeader(packed, info, Extent::kAll, false, error, nullptr)) return false;
  uint64_t size = kBitmapFileHeaderSize + uint64_t{info.totalSize};
  if (size > std::numeric_limits<uint32_t>::max()) return Fail(error, "bitmap too large for a file");
  file.push_back('B');
  file.push_back('M');
  platform::AppendLE32(file, static_cast<uint32_t>(size));
  platform::AppendLE16(file, 0);
  platform::AppendLE16(file, 0);
  platform::AppendLE32(file, static_cast<uint32_t>(kBitmapFileHeaderSize + info.bitsOffset));
  file.insert(file.end(), packed.begin(), packed.begin() + static_cast<ptrdiff_t>(info.totalSize));
  return true;
}

bool CopyPackedDib(const void* dib, std::vector<uint8_t>& out) {
  if (!dib) return false;
  const auto* bytes = static_cast<const uint8_t*>(dib);
  size_t length = 0;
  if (!PackedDibLength(bytes, length)) return false;
  DibInfo info;
  if (!ParseDibHeader(std::span<const uint8_t>(bytes, length), info)) return false;
  out.assign(bytes, bytes + length);
  return true;
}

}  // namespace platform::ui
