// Writing a block list as a GIF file, frame by frame, with optional lossy
// LZW encoding. The file is replaced only once it has been written whole.
//
// Level 0 encodes every frame exactly. Above it a pixel may be traded for a
// near colour of the palette the frame is drawn with: its local palette, or
// the global one (never the palette of an earlier frame).

#include <cstring>
#include <memory>
#include <vector>

#include "AniGif.h"
#include "GifError.h"
#include "GifOutput.h"
#include "KSSGifsa/GifErrors.h"
#include "LzwEncoder.h"
#include "NeighbourTable.h"

namespace gif {
namespace {

// Table size field of a colour count: a power of two from 2 to 256, else -1.
int TableSizeField(LONG colours) {
  // 16 colours give 3, because 1 << 4 is 16; counts such as 1 or 17 match no step and give -1.
  for (int s = 0; s < 8; ++s)
    if (colours == (1 << (s + 1))) return s;
  return -1;
}

// Here the slot is a memory address of four-byte entries: red, green, blue and one byte that is
// skipped. A table of 256 colours needs 1024 readable bytes.
std::vector<Rgb> Colours(GIFSLOT table, int n) {
  std::vector<Rgb> out(static_cast<size_t>(n));
  const auto* p = reinterpret_cast<const uint8_t*>(table);
  for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = Rgb{p[4 * i], p[4 * i + 1], p[4 * i + 2]};
  return out;
}

// Turns records into file bytes. They have to arrive in list order, because the global palette and
// the transparent index are remembered from earlier records and used for later frames.
class AniWriter {
 public:
  AniWriter(GifOutput& out, int level, ANIGIFPROC proc, void* user)
      : out_(out), proc_(proc), user_(user), lossy_(level > 0) {
    // The table already exists at this point: its member initialiser runs before the constructor
    // body.
    neighbours_->Reset(level);
  }
  // 1 when written, 0 when a frame could not be encoded, else -code.
  int Record(void* record);

 private:
  int Error(int code, int place) {
    Fail(code, kGroupAnimated, place);
    return -code;
  }
  bool Bytes(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
      if (!out_.Byte(b)) return false;
    return true;
  }
  bool Table(GIFSLOT table, int n) { return out_.ColourTable(Colours(table, n), static_cast<size_t>(n)); }
  int Control(const GIFCONTROL& c, int introPlace);
  int Screen(const GIFSCREEN& s);
  int Image(const GIFIMAGE& img);
  int Frame(const GIFIMAGE& img);
  // Writes the payload of a text, comment or application block; place tells the three apart in the
  // error record. The slot must hold a memory address, although the indexer leaves a file position
  // in the same field, so it has to be replaced before the record gets here. An empty payload is
  // an error.
  int Data(GIFSLOT data, LONG length, int place) {
    if (length <= 0 || !data) return Error(GIFERR_WRITE, place);
    if (!out_.SubBlocks(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(length)))
      return Error(GIFERR_WRITE, place);
    return 1;
  }

  GifOutput& out_;
  ANIGIFPROC proc_;
  void* user_;
  const bool lossy_;
  std::unique_ptr<NeighbourTable> neighbours_ = std::make_unique<NeighbourTable>();
  std::vector<Rgb> global_;  // the global palette, for frames without their own
  int transparent_ = -1;     // of the last graphic control extension written
};

// Errors use three places counted from introPlace: 3 to 5 before an image, 9 to 11 before a text.
int AniWriter::Control(const GIFCONTROL& c, int introPlace) {
  if (!Bytes({0x21, 0xF9})) return Error(GIFERR_WRITE, introPlace);
  // Packs the fields the way Indexer::Extension unpacks them: transparent with disposal 2 gives 1
  // | 8 = 9.
  const uint8_t packed = static_cast<uint8_t>((c.bTransparent & 1) | ((c.bUserInput & 1) << 1) |
                                              ((c.nDisposal & 7) << 2));
  if (!Bytes({0x04, packed}) || !out_.Word(static_cast<uint16_t>(c.nDelay)) ||
      !out_.Byte(static_cast<uint8_t>(c.nTransparent)))
    return Error(GIFERR_WRITE, introPlace + 1);
  if (!out_.Byte(0)) return Error(GIFERR_WRITE, introPlace + 2);
  // Limited to one byte, as in the file; -1 stands for no transparent colour.
  transparent_ = c.bTransparent ? (c.nTransparent & 0xFF) : -1;
  return 1;
}

int AniWriter::Screen(const GIFSCREEN& s) {
  // The address decides whether a table is written; bColourTable is not consulted.
  const bool palette = s.colourTable != 0;
  int size = TableSizeField(s.nColours);
  // A table needs a colour count the size field can express. Without a table the field has no
  // effect, so a count that does not fit becomes 0.
  if (palette && size < 0) return Error(GIFERR_WRITE, 2);
  if (size < 0) size = 0;
  // For example, 256 unsorted colours with resolution 7 and a table give 7 | 0x70 | 0x80 = 0xF7.
  const uint8_t packed = static_cast<uint8_t>(size | ((s.bSorted & 1) << 3) |
                                              ((s.nColourResolution & 7) << 4) | (palette ? 0x80 : 0));
  if (!out_.Write("GIF89a", 6) || !out_.Word(static_cast<uint16_t>(s.nWidth)) ||
      !out_.Word(static_cast<uint16_t>(s.nHeight)) ||
      !Bytes({packed, static_cast<uint8_t>(s.nBackground), static_cast<uint8_t>(s.nAspect)}))
    return Error(GIFERR_WRITE, 1);
  if (palette) {
    // Kept for lossy encoding of later frames that bring no palette; it stays empty when the
    // screen has none.
    global_ = Colours(s.colourTable, s.nColours);
    if (!Table(s.colourTable, s.nColours)) return Error(GIFERR_WRITE, 2);
  }
  return 1;
}

// Keeps the order the format asks for: control extension, image descriptor, local table, then
// pixel data. Returns 1, 0 when Frame refuses or fails, or a negated code.
int AniWriter::Image(const GIFIMAGE& img) {
  if (img.control.nFlags & 1) {
    const int r = Control(img.control, 3);
    if (r != 1) return r;
  }
  const bool palette = img.colourTable != 0;
  const int size = palette ? TableSizeField(img.nColours) : 0;
  if (size < 0) return Error(GIFERR_WRITE, 8);
  // An unsorted, interlaced frame with 16 local colours gives 0x40 | 0x80 | 3 = 0xC3.
  const uint8_t packed = static_cast<uint8_t>(((img.bInterlace & 1) << 6) | ((img.bSorted & 1) << 5) |
                                              (palette ? (0x80 | size) : 0));
  if (!out_.Byte(0x2C)) return Error(GIFERR_WRITE, 6);
  if (!out_.Word(static_cast<uint16_t>(img.nLeft)) || !out_.Word(static_cast<uint16_t>(img.nTop)) ||
      !out_.Word(static_cast<uint16_t>(img.nWidth)) || !out_.Word(static_cast<uint16_t>(img.nHeight)) ||
      !out_.Byte(packed))
    return Error(GIFERR_WRITE, 7);
  if (palette && !Table(img.colourTable, img.nColours)) return Error(GIFERR_WRITE, 8);
  if (lossy_) {
    // Neighbours among the colours this frame is drawn with; the transparent
    // colour is never traded.
    if (palette) {
      neighbours_->SetColours(Colours(img.colourTable, img.nColours));
      neighbours_->Build(img.nColours, transparent_, true);
    } else {
      neighbours_->SetColours(global_);
      neighbours_->Build(static_cast<int>(global_.size()), transparent_, false);
    }
  }
  return Frame(img);
}

// Writes the code size, the LZW data and the closing zero block of one frame. Its failures go
// through Fail, whose false becomes 0, not a negated code.
int AniWriter::Frame(const GIFIMAGE& img) {
  int m = img.nBits;
  // A depth of 0 means the caller left it open, so the image type decides.
  if (m == 0) m = img.nImageType == GIF_TYPE_16 ? 4 : (img.nImageType == 1024 ? 3 : 8);
  // GIF has no LZW code size below 2, so one-bit pictures are written with 2.
  if (img.nImageType == GIF_TYPE_BW || m == 1) m = 2;
  if (m < 2 || m > 8) return Fail(GIFERR_DEPTH, kGroupAnimated, 2);
  const int width = img.nWidth, height = img.nHeight;
  const size_t rowLength = static_cast<size_t>(img.nRowLength);
  const auto* pixels = reinterpret_cast<const uint8_t*>(img.pixels);
  // Rows may be padded, so nRowLength can exceed the width but not fall short of it.
  if (width <= 0 || height <= 0 || !pixels || img.nRowLength < width)
    return Fail(GIFERR_DEPTH, kGroupAnimated, 2);

  // Strips only pace the progress reports: the encoder state carries over.
  size_t limit = static_cast<size_t>(height) * rowLength;
  // With 600 rows of 1000 bytes, 131071 / 1000 gives 131 rows per strip, and progress is reported
  // at rows 1, 132, 263 and so on.
  if (limit > 131071) limit = 131071;
  // A padded row can be longer than the cap. Without this line rowsPerStrip would be 0 and the
  // modulo below would divide by zero.
  if (limit < rowLength) limit = rowLength;
  int rowsPerStrip = static_cast<int>(limit / rowLength);
  if (rowsPerStrip > height) rowsPerStrip = height;

  if (!out_.Byte(static_cast<uint8_t>(m))) return Fail(GIFERR_WRITE, kGroupAnimated, 4);
  LzwEncoder encoder(out_, m, kGroupAnimated, lossy_ ? neighbours_.get() : nullptr);
  if (!encoder.Start()) return 0;
  const uint8_t highest = static_cast<uint8_t>((1u << m) - 1);
  RowOrder order(height, img.bInterlace != 0);
  for (int done = 0; done < height; ++done) {
    // The callback's result is ignored here; a caller can stop the writing before or after a
    // record, not inside a frame.
    if (done % rowsPerStrip == 0 && proc_) {
      int progress = 99;
      proc_(done + 1, GIFPHASE_PROGRESS, &progress, user_);
    }
    // done just counts rows; order says which row comes next, so the pixels in memory stay in
    // normal order for interlaced frames too.
    const uint8_t* row = pixels + rowLength * static_cast<size_t>(order.Next());
    // Values from 1 << m upwards are LZW control or string codes and must not appear as pixels:
    // with m = 4 the highest pixel is 15 and 16 is the clear code. With m = 8 no byte can exceed
    // the limit.
    for (int x = 0; x < width; ++x)
      if (row[x] > highest) return Fail(GIFERR_DEPTH, kGroupAnimated, 3);
    if (!encoder.Encode(row, static_cast<size_t>(width))) return Fail(GIFERR_WRITE, kGroupAnimated, 5);
  }
  if (!encoder.Finish()) return Fail(GIFERR_WRITE, kGroupAnimated, 5);
  // The zero-length block that ends the image data.
  if (!out_.Byte(0)) return Fail(GIFERR_WRITE, kGroupAnimated, 6);
  return 1;
}

// The first LONG of a record is its kind and decides which type the rest is read as. Unknown kinds
// write nothing and count as success.
int AniWriter::Record(void* record) {
  const LONG kind = *static_cast<const LONG*>(record);
  switch (kind) {
    case GIFBLOCK_SCREEN: return Screen(*static_cast<const GIFSCREEN*>(record));
    case GIFBLOCK_IMAGE: return Image(*static_cast<const GIFIMAGE*>(record));
    case GIFBLOCK_TEXT: {
      const auto& t = *static_cast<const GIFTEXT*>(record);
      if (t.control.nFlags & 1) {
        const int r = Control(t.control, 9);
        if (r != 1) return r;
      }
      if (!Bytes({0x21, 0x01})) return Error(GIFERR_WRITE, 12);
      if (!out_.Byte(0x0C) || !out_.Word(static_cast<uint16_t>(t.nLeft)) ||
          !out_.Word(static_cast<uint16_t>(t.nTop)) || !out_.Word(static_cast<uint16_t>(t.nGridWidth)) ||
          !out_.Word(static_cast<uint16_t>(t.nGridHeight)) ||
          !Bytes({static_cast<uint8_t>(t.nCellWidth), static_cast<uint8_t>(t.nCellHeight),
                  static_cast<uint8_t>(t.nForeground), static_cast<uint8_t>(t.nBackground)}))
        return Error(GIFERR_WRITE, 13);
      return Data(t.data, t.nLength, 14);
    }
    case GIFBLOCK_COMMENT: {
      const auto& c = *static_cast<const GIFCOMMENT*>(record);
      if (!Bytes({0x21, 0xFE})) return Error(GIFERR_WRITE, 15);
      return Data(c.data, c.nLength, 16);
    }
    case GIFBLOCK_APP: {
      const auto& a = *static_cast<const GIFAPPBLOCK*>(record);
      if (!Bytes({0x21, 0xFF})) return Error(GIFERR_WRITE, 17);
      // 0x0B is the length of the fixed part, 8 + 3 bytes.
      if (!out_.Byte(0x0B) || !out_.Write(a.szIdentifier, 8) || !out_.Write(a.szAuthCode, 3))
        return Error(GIFERR_WRITE, 18);
      return Data(a.data, a.nLength, 19);
    }
    case GIFBLOCK_TRAILER:
      return out_.Byte(0x3B) ? 1 : Error(GIFERR_WRITE, 20);
    default:
      return 1;
  }
}

}  // namespace

// Runs the records through one AniWriter and puts the file in place at the end. Returns the
// callback's last result, or 1 without a callback; 0 or less means nothing was committed.
int WriteAnimatedGif(const char* path, CHUNKLIST* list, int lossyLevel, ANIGIFPROC proc,
                     void* user) {
  AtomicOutput out;
  if (!path || !*path || !out.Open(path)) {
    Fail(GIFERR_OPEN_ANIMATED, kGroupAnimated, 1);
    return -GIFERR_OPEN_ANIMATED;
  }
  AniWriter writer(out, lossyLevel, proc, user);
  int result = 1;
  const DWORD count = list ? list->dwCount : 0;
  for (DWORD i = 0; i < count; ++i) {
    void* record = list->ppItems[i];
    const LONG kind = *static_cast<const LONG*>(record);
    // Relies on the numeric order of the kinds. The trailer lies outside this range, so the
    // callback does not see it.
    const bool called = kind >= GIFBLOCK_SCREEN && kind <= GIFBLOCK_APP;
    if (called && proc) {
      // The callback gets the record itself, not a copy, so what it fills in here is what Record
      // reads next.
      result = proc(static_cast<int>(i), GIFPHASE_BEFORE, record, user);
      if (result < 1) return result;  // stopped: the old file stays as it was
    }
    const int r = writer.Record(record);
    // Leaving without Commit gives up the new file, whatever has been written so far.
    if (r != 1) return r;
    if (called && proc) {
      result = proc(static_cast<int>(i), GIFPHASE_AFTER, record, user);
      if (result < 1) return result;
    }
  }
  if (!out.Commit()) {
    Fail(GIFERR_WRITE, kGroupAnimated, 20);
    return -GIFERR_WRITE;
  }
  return result;
}

}  // namespace gif
