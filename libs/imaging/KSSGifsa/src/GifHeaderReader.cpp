/*
 * Reads a GIF from its start to the first image descriptor and derives size, depth, image type,
 * palette and the positions of table and pixels. Extensions on the way supply the transparent
 * index and the comment. The palette comes last, because its size and position depend on the
 * descriptor, and it can still change the image type. A failure is recorded and gives false, with
 * the header possibly half filled.
 */
#include <array>

#include "GifError.h"
#include "GifInput.h"
#include "GifReader.h"
#include "KSSGifsa/GifErrors.h"
#include "platform/ByteOrder.h"

namespace gif {
namespace {

constexpr size_t kCommentLimit = 1000;  // the comment field holds less than this

bool Fail2(int code, int place) { return Fail(code, kGroupHeader, place); }

// Maps table bits to the depths 1, 4 and 8: 3 becomes 4, and 5 becomes 8.
int RoundDepth(int bits) {
  if (bits == 1) return 1;
  if (bits <= 4) return 4;
  return 8;
}

// Reads one extension starting at its introducer. Every extension empties the
// comment; a comment extension fills it again.
bool ReadExtension(GifInput& in, GifHeader& h) {
  std::array<uint8_t, 3> head{};
  if (in.Read(head.data(), 3) != 3) return Fail2(GIFERR_READ, 14);
  const uint8_t label = head[1];
  int n = head[2];
  h.comment.clear();
  size_t total = 0;
  std::array<uint8_t, 256> block{};
  while (n > 0) {
    // Bytes a short block lacks then read as zero, not as leftovers of the previous block.
    block.fill(0);
    if (in.Read(block.data(), static_cast<size_t>(n)) != static_cast<size_t>(n))
      return Fail2(GIFERR_READ, 14);
    if (label == 0xF9) {
      // The length byte is not part of block, so the transparent index is at 3.
      if (block[0] & 1) h.transparent = block[3];
    } else if (label == 0xFE) {
      total += static_cast<size_t>(n);
      // Blocks are kept or dropped whole: three of 255 bytes make 765 and stay, a fourth makes
      // 1020 and is left out.
      if (total < kCommentLimit) {
        for (int i = 0; i < n && block[static_cast<size_t>(i)] != 0; ++i)
          h.comment.push_back(static_cast<char>(block[static_cast<size_t>(i)]));
      }
    }
    n = in.ReadByte();
    if (n < 0) return Fail2(GIFERR_READ, 14);
  }
  return true;
}

bool ReadPalette(GifInput& in, GifHeader& h) {
  const size_t c = static_cast<size_t>(h.tableEntries);
  std::vector<uint8_t> raw(3 * c);
  if (!in.Seek(h.tablePos) || in.Read(raw.data(), raw.size()) != raw.size())
    return Fail2(GIFERR_PALETTE, 13);
  h.palette.resize(c);
  // Grey means that entry i is (i, i, i) throughout; tables of two entries are handled separately
  // below.
  bool ramp = c != 2;
  for (size_t i = 0; i < c; ++i) {
    Rgb e{raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]};
    h.palette[i] = e;
    if (e.r != i || e.g != i || e.b != i) ramp = false;
  }
  // Taken before a two-entry palette is normalised below, so it keeps the colour from the file.
  if (h.transparent >= 0 && static_cast<size_t>(h.transparent) < c) {
    h.hasTransparentColour = true;
    h.transparentColour = h.palette[static_cast<size_t>(h.transparent)];
  }
  if (c == 2) {
    auto sum = [](const Rgb& e) { return e.r + e.g + e.b; };
    const int s0 = sum(h.palette[0]), s1 = sum(h.palette[1]);
    // A sum of 0 is black and 765 = 3 x 255 is white; anything else needs a real two-colour
    // palette.
    if ((s0 != 0 && s0 != 765) || (s1 != 0 && s1 != 765)) {
      h.twoColour = true;
    } else {
      auto luma = [](const Rgb& e) { return (299 * e.r + 587 * e.g + 114 * e.b + 500) / 1000; };
      // Remembers that entry 1 was the darker one, since the next lines overwrite the palette with
      // black and white.
      h.inverted = luma(h.palette[1]) < luma(h.palette[0]);
      h.palette[0] = Rgb{0, 0, 0};
      h.palette[1] = Rgb{255, 255, 255};
    }
  }
  h.grey = ramp;
  return true;
}

}  // namespace

bool ReadGifHeader(GifInput& in, GifHeader& h) {
  h = GifHeader{};
  std::array<uint8_t, 13> screen{};
  if (!in.Seek(0) || in.Read(screen.data(), 13) != 13) return Fail2(GIFERR_READ, 0);
  if (screen[0] != 'G' || screen[1] != 'I' || screen[2] != 'F') return Fail2(GIFERR_NOT_GIF, 1);
  const bool global = screen[10] & 0x80;
  const int globalBits = (screen[10] & 7) + 1;
  if (global && !in.Skip(3u * (1u << globalBits))) return Fail2(GIFERR_READ, 2);

  std::array<uint8_t, 10> block{};
  int place = 2;
  for (;;) {
    if (in.Read(block.data(), 10) != 10) return Fail2(GIFERR_READ, place);
    place = 3;
    if (block[0] == 0x21) {
      // Ten bytes fit an image descriptor with its separator, but an extension can be shorter, so
      // it is read again from its introducer.
      if (!in.Seek(in.Tell() - 10) || !ReadExtension(in, h)) return false;
      continue;
    }
    if (block[0] == 0x3B) return Fail2(GIFERR_NO_IMAGE, 4);
    if (block[0] != 0x2C) return Fail2(GIFERR_NOT_GIF, 5);
    break;
  }

  h.width = platform::LoadLE16(&block[5]);
  h.height = platform::LoadLE16(&block[7]);
  if (h.width == 0 || h.height == 0) return Fail2(GIFERR_NOT_GIF, 8);
  if (!CheckPictureSize(h.width, h.height, kGroupHeader, 9)) return false;
  const uint8_t packed = block[9];
  h.interlaced = packed & 0x40;
  int bits;
  // A local table takes precedence over the global one. With 4 bits it has 16 entries, so the
  // pixel data starts 48 bytes after tablePos.
  if (packed & 0x80) {
    bits = (packed & 7) + 1;
    h.tablePos = in.Tell();
    h.dataPos = h.tablePos + 3u * (1u << bits);
  } else if (global) {
    bits = globalBits;
    // The global table directly follows the 13-byte screen descriptor.
    h.tablePos = 13;
    h.dataPos = in.Tell();
  } else {
    return Fail2(GIFERR_NOT_GIF, 7);
  }
  h.tableEntries = 1 << bits;
  h.tableBits = RoundDepth(bits);
  // Only one-bit tables give packed pixels; 16-colour images also take a byte per pixel.
  h.bitsPerPixel = h.tableBits == 1 ? 1 : 8;
  h.imageType = h.tableBits == 1 ? kTypeBW : (h.tableBits == 4 ? kTypeColour16 : kTypeColour256);
  // This seeks back to the table, so afterwards the input need not stand at dataPos.
  if (!ReadPalette(in, h)) return false;
  if (h.grey) h.imageType = kTypeGrey;
  // Two colours other than black and white need palette indexes, hence 8 bits in place of 1.
  if (h.twoColour) {
    h.imageType = kTypeColour256;
    h.bitsPerPixel = 8;
  }
  return true;
}

}  // namespace gif
