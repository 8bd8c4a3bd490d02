/*
 * Writes an image as a complete GIF stream, from signature to trailer. WriteGif checks depth, size
 * and palette before the first byte goes out, derives the table size and LZW code size, and emits
 * the blocks in file order. WriteImageData then pulls rows from the source in stored order,
 * expands packed bits to one index per byte and feeds them to one LzwEncoder. A failure midway
 * leaves the bytes already written in the output, so the caller must discard them.
 */
#include "GifWriter.h"

#include <cstring>
#include <vector>

#include "GifError.h"
#include "GifOutput.h"
#include "KSSGifsa/GifErrors.h"
#include "LzwEncoder.h"
#include "platform/ByteOrder.h"

namespace gif {
namespace {

// Its false becomes the 0 that WriteGif returns on failure.
bool Fail4(int code, int place) { return Fail(code, kGroupWriter, place); }

// Smallest power of two from 2 to 256 that holds `entries`.
int TableBitsFor(size_t entries) {
  // Five entries take 3 bits, a table of 8; none, one or two entries stay at 1 bit, a table of 2.
  int bits = 1;
  while ((size_t{1} << bits) < entries && bits < 8) ++bits;
  return bits;
}

bool WriteImageData(GifOutput& out, RowSource& source, int minCodeSize, bool interlace,
                    int (*cb)()) {
  const int width = source.Width();
  const int height = source.Height();
  const bool packed = source.BitsPerPixel() == 1;
  if (!out.Byte(static_cast<uint8_t>(minCodeSize))) return Fail4(GIFERR_WRITE, 21);
  LzwEncoder encoder(out, minCodeSize, kGroupWriter);
  if (!encoder.Start()) return false;
  std::vector<uint8_t> row(static_cast<size_t>(width) + 10);
  std::vector<uint8_t> pixels(packed ? static_cast<size_t>(width) : 0);
  const uint32_t limit = 1u << minCodeSize;
  RowOrder order(height, interlace);
  for (int y = order.Next(); y >= 0; y = order.Next()) {
    // Asked before the row is fetched, so a stop leaves this row unread and unencoded.
    if (cb && cb() == 0) return Fail4(GIFERR_STOPPED, 241);
    if (!source.GetRow(y, row.data())) return Fail4(GIFERR_READ, 3);
    const uint8_t* px = row.data();
    if (packed) {
      // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
      for (int x = 0; x < width; ++x)
        pixels[static_cast<size_t>(x)] = (row[static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
      px = pixels.data();
    } else {
      // An index beyond the colour table would make codes the decoder
      // cannot tell from control codes: refuse it.
      uint8_t highest = 0;
      for (int x = 0; x < width; ++x) highest = px[x] > highest ? px[x] : highest;
      if (highest >= limit) return Fail4(GIFERR_DEPTH, 3);
    }
    if (!encoder.Encode(px, static_cast<size_t>(width))) return false;
  }
  if (!encoder.Finish()) return false;
  // The encoder writes only blocks that hold data; this zero length ends the chain for the
  // decoder.
  if (!out.Byte(0)) return Fail4(GIFERR_WRITE, 23);
  return true;
}

}  // namespace

bool ImageRowSource::GetRow(int y, uint8_t* row) {
  if (y < 0 || y >= image_.height) return false;
  std::memcpy(row, image_.Row(y), image_.RowBytes());
  return true;
}

uint64_t WriteGif(GifOutput& out, RowSource& source, std::span<const Rgb> palette,
                  const GifWriteOptions& options, int (*cb)()) {
  const int bpp = source.BitsPerPixel();
  const int width = source.Width();
  const int height = source.Height();
  if (bpp != 1 && bpp != 8) return Fail4(GIFERR_DEPTH, 2);
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
    return Fail4(GIFERR_DEPTH, 2);
  // A table of more than 256 entries cannot be stated in a GIF file.
  if (palette.size() > 256) return Fail4(GIFERR_DEPTH, 2);

  // A 1-bit image gets a table of two entries however long the palette is; ColourTable cuts the
  // rest.
  const int tableBits = bpp == 1 ? 1 : TableBitsFor(palette.size());
  const size_t tableEntries = size_t{1} << tableBits;
  // GIF requires a minimum code size of at least 2, even for two colours, so the clear code is
  // then 4 and not 2.
  const int minCodeSize = tableBits == 1 ? 2 : tableBits;
  // Both size fields of the header store the bits less one: 256 entries give v = 7 and a flag byte
  // of 0xF7.
  const uint8_t v = static_cast<uint8_t>(tableBits - 1);

  // The result is a difference, so an output that already holds bytes still yields this image's
  // own length.
  const uint64_t start = out.Count();
  uint8_t header[13] = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0,
                        static_cast<uint8_t>(0x80 | (v << 4) | v), 0, 0};
  platform::StoreLE16(&header[6], static_cast<uint16_t>(width));
  platform::StoreLE16(&header[8], static_cast<uint16_t>(height));
  if (!out.Write(header, 13)) return Fail4(GIFERR_WRITE, 9);
  if (!out.ColourTable(palette, tableEntries)) return Fail4(GIFERR_WRITE, 15);
  if (options.transparent != -1) {
    const uint8_t gce[8] = {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00,
                            static_cast<uint8_t>(options.transparent & 0xFF), 0x00};
    if (!out.Write(gce, 8)) return Fail4(GIFERR_WRITE, 1);
  }
  if (!options.comment.empty()) {
    const uint8_t intro[2] = {0x21, 0xFE};
    if (!out.Write(intro, 2) ||
        !out.SubBlocks(reinterpret_cast<const uint8_t*>(options.comment.data()),
                       options.comment.size()))
      return Fail4(GIFERR_WRITE, 1);
  }
  uint8_t descriptor[10] = {0x2C, 0, 0, 0, 0, 0, 0, 0, 0,
                            static_cast<uint8_t>(options.interlace ? 0x40 : 0x00)};
  platform::StoreLE16(&descriptor[5], static_cast<uint16_t>(width));
  platform::StoreLE16(&descriptor[7], static_cast<uint16_t>(height));
  if (!out.Write(descriptor, 10)) return Fail4(GIFERR_WRITE, 10);
  // The error is already recorded at this point, so only the 0 is passed on.
  if (!WriteImageData(out, source, minCodeSize, options.interlace, cb)) return 0;
  if (!out.Byte(0x3B)) return Fail4(GIFERR_WRITE, 11);
  return out.Count() - start;
}

}  // namespace gif
