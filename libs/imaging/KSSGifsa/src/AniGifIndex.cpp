// Indexing a GIF file into block records without touching pixel data.

#include <array>
#include <cstring>

#include "AniGif.h"
#include "GifError.h"
#include "KSSGifsa/GifErrors.h"
#include "platform/ByteOrder.h"

namespace gif {
namespace {

// A read counts as failed only when it yields nothing; what the end of the
// file cuts short stays zero.
bool ReadSome(GifInput& in, void* target, size_t n) {
  // Clearing first gives missing bytes a defined value: a file of 10 bytes leaves the flags byte
  // of the screen descriptor at zero, which reads as no colour table.
  std::memset(target, 0, n);
  return in.Read(target, n) > 0;
}

// Moves forward, stopping at the end of the data.
void SkipClamped(GifInput& in, uint64_t n) {
  if (!in.Skip(n)) in.Seek(in.Size());
}

// Skips a run of sub-blocks and returns the total of their lengths.
uint64_t SkipSubBlocks(GifInput& in) {
  uint64_t total = 0;
  // The run ends at a zero length byte, or at the negative value that marks the end of the data.
  for (int n = in.ReadByte(); n > 0; n = in.ReadByte()) {
    // Measuring by position counts what the file really holds when the last block is cut short.
    // Length bytes stay out of the sum: blocks of 5 and 3 bytes give 8.
    const uint64_t before = in.Tell();
    SkipClamped(in, static_cast<uint64_t>(n));
    total += in.Tell() - before;
  }
  return total;
}

// Walks the file once, front to back, and appends a record for each block it keeps. It owns the
// list until Release, so an error halfway through frees the partial list in the destructor.
class Indexer {
 public:
  explicit Indexer(GifInput& in) : in_(in) {}
  ~Indexer() {
    if (list_) ChunkAction(list_, CHUNK_DESTROY, 0, 0);
  }
  int Run(LONG* status);
  CHUNKLIST* Release() {
    CHUNKLIST* l = list_;
    list_ = nullptr;
    return l;
  }

 private:
  int Error(int code, int place) {
    Fail(code, kGroupAnimated, place);
    return -code;
  }
  // The list copies the bytes it is given, so records built on the stack can be passed.
  bool Append(const void* record, size_t size) {
    return ChunkAction(list_, CHUNK_APPEND, static_cast<INT_PTR>(size), reinterpret_cast<INT_PTR>(record)) != 0;
  }
  int Image();
  int Extension();

  GifInput& in_;
  CHUNKLIST* list_ = nullptr;
  // The graphic control read last, waiting for the image or text it belongs to. Bit 0 of nFlags
  // tells whether it is still unused.
  GIFCONTROL control_{};
};

// Returns 1 or a negated error code. *status becomes 1 as soon as the signature fits, and stays so
// if a later block fails.
int Indexer::Run(LONG* status) {
  std::array<uint8_t, 13> h{};
  if (!ReadSome(in_, h.data(), 13)) return Error(GIFERR_READ, 2);
  if (h[0] != 'G' || h[1] != 'I' || h[2] != 'F') return Error(GIFERR_NOT_GIF, 3);
  *status = 1;

  GIFSCREEN screen{};
  screen.nKind = GIFBLOCK_SCREEN;
  screen.nWidth = platform::LoadLE16(&h[6]);
  screen.nHeight = platform::LoadLE16(&h[8]);
  screen.bColourTable = (h[10] & 0x80) ? 1 : 0;
  // The three-bit field n stands for 2^(n+1) colours: 0 gives 2 and 7 gives 256. The count is
  // filled in even when there is no table.
  screen.nColours = 1 << ((h[10] & 7) + 1);
  screen.bSorted = (h[10] >> 3) & 1;
  screen.nColourResolution = (h[10] >> 4) & 7;
  screen.nBackground = h[11];
  screen.nAspect = h[12];
  if (screen.bColourTable) {
    // The slot receives a file position, not a memory address; the table itself is skipped.
    screen.colourTable = in_.Tell();
    SkipClamped(in_, 3u * static_cast<uint64_t>(screen.nColours));
  }
  // ChunkAction raises the capacity of 10 to its minimum of 16 and keeps the growth step of 10.
  list_ = reinterpret_cast<CHUNKLIST*>(ChunkAction(nullptr, CHUNK_CREATE, 10, 10));
  if (!list_ || !Append(&screen, sizeof screen)) return Error(GIFERR_NO_MEMORY, 4);

  for (;;) {
    const int b = in_.ReadByte();
    int r = 1;
    // The end of the data counts as a trailer, so a list that is returned ends with a trailer
    // record even if the file lacks one.
    if (b < 0 || b == 0x3B) {
      GIFTRAILER trailer{GIFBLOCK_TRAILER};
      return Append(&trailer, sizeof trailer) ? 1 : Error(GIFERR_NO_MEMORY, 4);
    }
    // Bytes that start no known block leave r at 1 and are passed over one at a time.
    if (b == 0x2C) r = Image();
    else if (b == 0x21) r = Extension();
    if (r != 1) return r;
  }
}

int Indexer::Image() {
  std::array<uint8_t, 9> d{};
  if (!ReadSome(in_, d.data(), 9)) return Error(GIFERR_READ, 6);
  GIFIMAGE img{};
  img.nKind = GIFBLOCK_IMAGE;
  img.nLeft = platform::LoadLE16(&d[0]);
  img.nTop = platform::LoadLE16(&d[2]);
  img.nWidth = platform::LoadLE16(&d[4]);
  img.nHeight = platform::LoadLE16(&d[6]);
  // The caller gives memory for the whole frame: refuse what no one can hold.
  if (!CheckPictureSize(img.nWidth, img.nHeight, kGroupAnimated, 21)) return -GIFERR_NO_MEMORY;
  img.bInterlace = (d[8] >> 6) & 1;
  img.bSorted = (d[8] >> 5) & 1;
  // A control serves one block. The record takes a copy with the flag still set, then the flag is
  // cleared so that the next image or text does not inherit it.
  img.control = control_;
  control_.nFlags &= ~1;
  img.bColourTable = (d[8] & 0x80) ? 1 : 0;
  img.nColours = 1 << ((d[8] & 7) + 1);
  if (img.bColourTable) {
    img.colourTable = in_.Tell();
    SkipClamped(in_, 3u * static_cast<uint64_t>(img.nColours));
  }
  // This is the position of the code size byte, one before the first sub-block.
  img.pixels = in_.Tell();
  const int m = in_.ReadByte();
  if (m < 0) return Error(GIFERR_READ, 7);
  // The LZW code size chooses both depth and type: 4 gives 4 bits and 16 colours, 8 falls to the
  // default and gives 8 bits and 256 colours.
  switch (m) {
    case 1: img.nBits = 1; img.nImageType = GIF_TYPE_BW; break;
    case 2: img.nBits = 1; img.nImageType = GIF_TYPE_256; break;
    case 4: img.nBits = 4; img.nImageType = GIF_TYPE_16; break;
    default: img.nBits = m; img.nImageType = GIF_TYPE_256; break;
  }
  // An image without a single data byte fails the whole index, whereas data cut short after some
  // bytes is accepted.
  if (SkipSubBlocks(in_) == 0) return Error(GIFERR_READ, 8);
  return Append(&img, sizeof img) ? 1 : Error(GIFERR_NO_MEMORY, 4);
}

// Run has already taken the introducer, so the label comes next. Returns 1 to go on, with or
// without a new record, or a negated error code.
int Indexer::Extension() {
  const int label = in_.ReadByte();
  if (label < 0) return Error(GIFERR_READ, 9);
  switch (label) {
    case 0xF9: {
      std::array<uint8_t, 5> c{};
      if (!ReadSome(in_, c.data(), 5)) return Error(GIFERR_READ, 10);
      // A fresh value, so that nothing of an earlier control that was never used survives.
      control_ = GIFCONTROL{};
      control_.nFlags = 1;
      // c[0] is the block length, so the packed flags are in c[1]. A value of 0x09 means
      // transparent, no user input and disposal 2.
      control_.bTransparent = c[1] & 1;
      control_.bUserInput = (c[1] >> 1) & 1;
      control_.nDisposal = (c[1] >> 2) & 7;
      control_.nDelay = platform::LoadLE16(&c[2]);
      control_.nTransparent = c[4];
      // Takes the terminator that closes the control block.
      if (in_.ReadByte() < 0) return Error(GIFERR_READ, 11);
      return 1;
    }
    case 0x01: {
      std::array<uint8_t, 13> t{};
      if (!ReadSome(in_, t.data(), 13)) return Error(GIFERR_READ, 12);
      GIFTEXT text{};
      text.nKind = GIFBLOCK_TEXT;
      text.nLeft = platform::LoadLE16(&t[1]);
      text.nTop = platform::LoadLE16(&t[3]);
      text.nGridWidth = platform::LoadLE16(&t[5]);
      text.nGridHeight = platform::LoadLE16(&t[7]);
      text.nCellWidth = t[9];
      text.nCellHeight = t[10];
      text.nForeground = t[11];
      text.nBackground = t[12];
      text.control = control_;
      control_.nFlags &= ~1;
      // Points at the first sub-block's length byte, while nLength below counts the text without
      // length bytes. A buffer for the raw run would therefore have to be larger than nLength.
      text.data = in_.Tell();
      const uint64_t total = SkipSubBlocks(in_);
      if (total == 0) return Error(GIFERR_READ, 13);
      text.nLength = static_cast<LONG>(total);
      return Append(&text, sizeof text) ? 1 : Error(GIFERR_NO_MEMORY, 4);
    }
    case 0xFE: {
      GIFCOMMENT comment{};
      comment.nKind = GIFBLOCK_COMMENT;
      comment.data = in_.Tell();
      const uint64_t total = SkipSubBlocks(in_);
      // A comment with no bytes at all ends the indexing with an error.
      if (total == 0) return Error(GIFERR_READ, 14);
      comment.nLength = static_cast<LONG>(total);
      return Append(&comment, sizeof comment) ? 1 : Error(GIFERR_NO_MEMORY, 4);
    }
    case 0xFF: {
      std::array<uint8_t, 12> a{};
      if (!ReadSome(in_, a.data(), 12)) return Error(GIFERR_READ, 15);
      GIFAPPBLOCK app{};
      app.nKind = GIFBLOCK_APP;
      std::memcpy(app.szIdentifier, &a[1], 8);
      std::memcpy(app.szAuthCode, &a[9], 3);
      app.data = in_.Tell();
      // The identifier and code fill 11 bytes. With a shorter first block the record is still
      // appended, with nLength 0, and its sub-blocks are not walked.
      if (a[0] >= 11) {
        const uint64_t total = SkipSubBlocks(in_);
        if (total == 0) return Error(GIFERR_READ, 16);
        app.nLength = static_cast<LONG>(total);
      }
      return Append(&app, sizeof app) ? 1 : Error(GIFERR_NO_MEMORY, 4);
    }
    default:
      // Unknown extensions leave no record. The total is ignored because an empty one is no error
      // here.
      SkipSubBlocks(in_);
      return 1;
  }
}

}  // namespace

// Gives 0 for an unknown kind, which a caller can use as a validity test.
size_t BlockRecordSize(LONG kind) {
  switch (kind) {
    case GIFBLOCK_SCREEN: return sizeof(GIFSCREEN);
    case GIFBLOCK_IMAGE: return sizeof(GIFIMAGE);
    case GIFBLOCK_TEXT: return sizeof(GIFTEXT);
    case GIFBLOCK_COMMENT: return sizeof(GIFCOMMENT);
    case GIFBLOCK_APP: return sizeof(GIFAPPBLOCK);
    case GIFBLOCK_TRAILER: return sizeof(GIFTRAILER);
    default: return 0;
  }
}

// *list is written only on success; otherwise the indexer destroys what it had gathered when it
// goes out of scope.
int IndexAnimatedGif(GifInput& in, CHUNKLIST** list, LONG* status) {
  Indexer indexer(in);
  const int r = indexer.Run(status);
  if (r == 1) *list = indexer.Release();
  return r;
}

}  // namespace gif
