/*
 * Converts rows of pixels between the stored image types and a common row of four 16-bit channels,
 * so that two codecs can turn one type into another by way of that row. Init must succeed first:
 * it fixes the type, copies the palette's colours and builds the nearest-colour search from them.
 * Decode then widens stored pixels, looking indexes up in those colours, and Encode narrows
 * channels back with rounding. CanEncode tells whether an indexed type has colours to choose from,
 * and should be asked before Encode.
 */
#include "RowCodec.h"

#include <cstring>

#include "k32Base/k32Base.h"
#include "k32Base/k32Palette.h"
#include "platform/LastError.h"

namespace k32cvt {

namespace {

// Multiplying by 257 repeats the byte in both halves: 200 (0xC8) becomes 0xC8C8, and 255 becomes
// exactly 65535.
uint16_t Wide(unsigned v8) { return static_cast<uint16_t>(v8 * 257); }
// Adding half the divisor rounds to the nearest level, which makes this undo Wide: 51400 gives 200
// again.
BYTE Narrow(uint16_t v) { return static_cast<BYTE>((v * 255u + 32767u) / 65535u); }
uint16_t Load16(const BYTE* p) {
  uint16_t v;
  // Copying bytes avoids a 16-bit access through a pointer that may not be aligned.
  std::memcpy(&v, p, 2);
  return v;
}
void Store16(BYTE* p, uint16_t v) { std::memcpy(p, &v, 2); }
// Luminance of a pixel, 16 bits.
uint16_t Luma(const uint16_t* p) {
  // The weights add up to 1000, so white stays 65535, and the largest sum still fits 32 bits.
  return static_cast<uint16_t>((299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u);
}

}  // namespace

int BitsForType(DWORD type) {
  switch (type) {
    case IMGTYPE_RGBA32: return 32;
    case IMGTYPE_RGB24: return 24;
    case IMGTYPE_INDEX8: case IMGTYPE_INDEX4: case IMGTYPE_GREY8: return 8;
    case IMGTYPE_RGB16: case IMGTYPE_RGB16B: case IMGTYPE_GREY16: return 16;
    case IMGTYPE_BILEVEL: return 1;
    case IMGTYPE_RGB48: return 48;
    case IMGTYPE_RGBA64: return 64;
    default: return 0;
  }
}

DWORD TypeForBits(int bits, bool hasPalette) {
  switch (bits) {
    case 1: return IMGTYPE_BILEVEL;
    // Only at this depth does the palette decide; 16 bits is read as RGB16, so a GREY16 buffer
    // needs its type given.
    case 8: return hasPalette ? IMGTYPE_INDEX8 : IMGTYPE_GREY8;
    case 16: return IMGTYPE_RGB16;
    case 24: return IMGTYPE_RGB24;
    case 32: return IMGTYPE_RGBA32;
    case 48: return IMGTYPE_RGB48;
    case 64: return IMGTYPE_RGBA64;
    default: return 0;
  }
}

bool RowCodec::Init(DWORD type, HPALETTE palette) {
  if (!BitsForType(type)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  type_ = type;
  colours_.clear();
  if (palette) {
    colours_.resize(256);
    // The vector is at full size while the entries are written, then shrinks to the number
    // returned.
    colours_.resize(static_cast<size_t>(pal32GetEntries(palette, 0, 256, colours_.data())));
    // Cutting before nearest_ is built keeps Encode from choosing an index above 15 for a 4-bit
    // type.
    if (type == IMGTYPE_INDEX4 && colours_.size() > 16) colours_.resize(16);
  }
  nearest_ = k32common::NearestColour(colours_);
  return true;
}

bool RowCodec::CanEncode() const {
  return (type_ != IMGTYPE_INDEX4 && type_ != IMGTYPE_INDEX8) || !colours_.empty();
}

void RowCodec::Decode(const BYTE* row, int width, uint16_t* rgba) const {
  for (int x = 0; x < width; ++x) {
    uint16_t* o = rgba + 4 * static_cast<size_t>(x);
    // Types without a fourth channel leave it 0; RGBA32 and RGBA64 overwrite it below.
    o[3] = 0;
    switch (type_) {
      case IMGTYPE_BILEVEL:
      case IMGTYPE_INDEX4:
      case IMGTYPE_INDEX8: {
        // Bilevel pixels start at the top bit, so x = 1 reads bit 6. INDEX4 takes a whole byte a
        // pixel here, like INDEX8.
        const unsigned index =
            type_ == IMGTYPE_BILEVEL ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x];
        if (index < colours_.size()) {
          const COLORREF c = colours_[index];
          o[0] = Wide(GetRValue(c));
          o[1] = Wide(GetGValue(c));
          o[2] = Wide(GetBValue(c));
        } else {
          // Without a colour for the index, it becomes a grey spread over 0..255: bilevel 1 gives
          // 255, 4-bit 14 gives 238.
          const unsigned grey = type_ == IMGTYPE_BILEVEL ? index * 255
                                : type_ == IMGTYPE_INDEX4 ? (index & 15) * 17
                                                          : index;
          o[0] = o[1] = o[2] = Wide(grey);
        }
        break;
      }
      case IMGTYPE_GREY8: o[0] = o[1] = o[2] = Wide(row[x]); break;
      case IMGTYPE_GREY16: o[0] = o[1] = o[2] = Load16(row + 2 * x); break;
      case IMGTYPE_RGB16:
      case IMGTYPE_RGB16B: {
        const uint16_t v = Load16(row + 2 * x);
        // This rounds down, yet Encode's rounding recovers the value: 24 becomes 50736, which goes
        // back to 24.
        o[0] = static_cast<uint16_t>(((v >> 10) & 31) * 65535u / 31u);
        o[1] = static_cast<uint16_t>(((v >> 5) & 31) * 65535u / 31u);
        o[2] = static_cast<uint16_t>((v & 31) * 65535u / 31u);
        break;
      }
      case IMGTYPE_RGB24:
        for (int c = 0; c < 3; ++c) o[c] = Wide(row[3 * x + c]);
        break;
      case IMGTYPE_RGBA32:
        for (int c = 0; c < 4; ++c) o[c] = Wide(row[4 * x + c]);
        break;
      case IMGTYPE_RGB48:
        for (int c = 0; c < 3; ++c) o[c] = Load16(row + 6 * x + 2 * c);
        break;
      case IMGTYPE_RGBA64:
        for (int c = 0; c < 4; ++c) o[c] = Load16(row + 8 * x + 2 * c);
        break;
      default: break;
    }
  }
}

void RowCodec::Encode(const uint16_t* rgba, int width, BYTE* row) {
  for (int x = 0; x < width; ++x) {
    const uint16_t* p = rgba + 4 * static_cast<size_t>(x);
    switch (type_) {
      case IMGTYPE_BILEVEL: {
        const BYTE m = static_cast<BYTE>(0x80u >> (x % 8));
        // One bit changes and its neighbours stay, so bits past the width keep what the caller's
        // row held. Grey 128 widens to 32896 and sets the bit; 127 widens to 32639 and clears it.
        row[x / 8] = Luma(p) >= 0x8000 ? static_cast<BYTE>(row[x / 8] | m)
                                       : static_cast<BYTE>(row[x / 8] & ~m);
        break;
      }
      case IMGTYPE_INDEX4:
      case IMGTYPE_INDEX8: row[x] = nearest_.Find(Narrow(p[0]), Narrow(p[1]), Narrow(p[2])); break;
      case IMGTYPE_GREY8: row[x] = Narrow(Luma(p)); break;
      case IMGTYPE_GREY16: Store16(row + 2 * x, Luma(p)); break;
      case IMGTYPE_RGB16:
      case IMGTYPE_RGB16B: {
        auto five = [](uint16_t v) { return static_cast<unsigned>((v * 31u + 32767u) / 65535u); };
        Store16(row + 2 * x, static_cast<uint16_t>((five(p[0]) << 10) | (five(p[1]) << 5) |
                                                   five(p[2])));
        break;
      }
      case IMGTYPE_RGB24:
        for (int c = 0; c < 3; ++c) row[3 * x + c] = Narrow(p[c]);
        break;
      case IMGTYPE_RGBA32:
        for (int c = 0; c < 4; ++c) row[4 * x + c] = Narrow(p[c]);
        break;
      case IMGTYPE_RGB48:
        for (int c = 0; c < 3; ++c) Store16(row + 6 * x + 2 * c, p[c]);
        break;
      case IMGTYPE_RGBA64:
        for (int c = 0; c < 4; ++c) Store16(row + 8 * x + 2 * c, p[c]);
        break;
      default: break;
    }
  }
}

}  // namespace k32cvt
