// Reading every frame of a GIF file through the animated-GIF block
// interface: the blocks are decoded into memory held here, then each image
// becomes a 24-bit picture with a transparency mask.

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "GifReencode.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/TextCodec.h"

namespace gvt {
namespace {

// Largest frame decoded: a GIF side is at most 65,535 pixels, but a frame
// this large would be a picture of 4 GB of indices.
constexpr size_t kMaxFramePixels = size_t{1} << 28;

// One delivered block with the memory its data went to.
struct Block {
  // Tells which one of the three records below is filled.
  LONG kind = 0;
  GIFSCREEN screen{};
  GIFIMAGE image{};
  GIFAPPBLOCK app{};
  // The memory whose addresses are put into the record: colour tables at 4 bytes an entry, one
  // index byte a pixel, and the data of a loop block.
  std::vector<BYTE> table, pixels, data;
};

// Collects the blocks in file order. A block waits in pending between its two phases and joins the
// list only once its data has been read.
struct Reading {
  std::vector<std::unique_ptr<Block>> blocks;
  std::unique_ptr<Block> pending;
  bool failed = false;  // the reason is recorded already
};

bool IsLoopBlock(const GIFAPPBLOCK& a) {
  // The lengths are bounded because the 8- and 3-character fields need not end in a zero.
  return platform::EqualsNoCaseAscii(std::string_view(a.szIdentifier, strnlen(a.szIdentifier, 8)),
                                     "NETSCAPE") &&
         platform::EqualsNoCaseAscii(std::string_view(a.szAuthCode, strnlen(a.szAuthCode, 3)),
                                     "2.0") &&
         a.nLength == 3;
}

// Gives the block the memory its data is read into.
bool Prepare(Block& b, void* record) {
  // Runs before the data is read and writes the addresses into the library's own record, which is
  // where the reader looks for them.
  switch (b.kind) {
    case GIFBLOCK_SCREEN: {
      auto& s = *static_cast<GIFSCREEN*>(record);
      if (s.bColourTable) {
        // The clamp bounds the allocation whatever count the file gives: at most 256 entries, or
        // 1024 bytes.
        b.table.assign(size_t{4} * static_cast<size_t>(std::clamp(s.nColours, 2, 256)), 0);
        s.colourTable = reinterpret_cast<GIFSLOT>(b.table.data());
      }
      return true;
    }
    case GIFBLOCK_IMAGE: {
      auto& img = *static_cast<GIFIMAGE*>(record);
      if (img.bColourTable) {
        b.table.assign(size_t{4} * static_cast<size_t>(std::clamp(img.nColours, 2, 256)), 0);
        img.colourTable = reinterpret_cast<GIFSLOT>(b.table.data());
      }
      const size_t pixels = static_cast<size_t>(img.nWidth) * static_cast<size_t>(img.nHeight);
      // The sides are checked as signed numbers, so a product formed from a negative side is
      // refused before it sizes anything.
      if (img.nWidth <= 0 || img.nHeight <= 0 || pixels > kMaxFramePixels) return false;
      b.pixels.assign(pixels, 0);
      img.pixels = reinterpret_cast<GIFSLOT>(b.pixels.data());
      // Steps of one byte and rows without padding put pixel (x, y) at y * nWidth + x, as
      // MakeFrame expects.
      img.nPixelStep = 1;
      img.nRowLength = img.nWidth;
      return true;
    }
    case GIFBLOCK_APP: {
      auto& a = *static_cast<GIFAPPBLOCK*>(record);
      // Other application blocks get no memory, as only the loop count is used later.
      if (IsLoopBlock(a)) {
        b.data.assign(4, 0);
        a.data = reinterpret_cast<GIFSLOT>(b.data.data());
      }
      return true;
    }
    default:
      return true;
  }
}

// Callback of the delivery, called before and after the data of each block. It answers 1 to go on
// and -1 after a failure, which it has then already recorded. Out of memory is caught here so that
// no exception passes through the library that calls it.
int DeliverBlock(int, int phase, void* record, void* user) {
  auto& r = *static_cast<Reading*>(user);
  // Each record starts with its kind, so it can be read before the record's type is known.
  const LONG kind = *static_cast<const LONG*>(record);
  if (kind != GIFBLOCK_SCREEN && kind != GIFBLOCK_IMAGE && kind != GIFBLOCK_APP) return 1;
  try {
    if (phase == GIFPHASE_BEFORE) {
      r.pending = std::make_unique<Block>();
      r.pending->kind = kind;
      if (!Prepare(*r.pending, record)) {
        GifFail(kGifErrMemory, 20, 4);
        r.failed = true;
        return -1;
      }
    } else if (phase == GIFPHASE_AFTER && r.pending) {
      // Copied only now that the record is complete. Moving the pointer does not move the block,
      // so the addresses in the copy still lead to its own vectors.
      Block& b = *r.pending;
      if (kind == GIFBLOCK_SCREEN) b.screen = *static_cast<const GIFSCREEN*>(record);
      if (kind == GIFBLOCK_IMAGE) b.image = *static_cast<const GIFIMAGE*>(record);
      if (kind == GIFBLOCK_APP) b.app = *static_cast<const GIFAPPBLOCK*>(record);
      r.blocks.push_back(std::move(r.pending));
    }
  } catch (const std::bad_alloc&) {
    GifFail(kGifErrMemory, 20, 5);
    r.failed = true;
    return -1;
  }
  return 1;
}

// An index beyond the table gives black instead of a read past the end: with 2 entries (8 bytes),
// index 1 is found and index 2 is black. The fourth byte of an entry is ignored.
Rgb TableColour(const std::vector<BYTE>& table, int index) {
  const size_t at = size_t{4} * static_cast<size_t>(index);
  if (index < 0 || at + 3 > table.size()) return {0, 0, 0};
  return {table[at], table[at + 1], table[at + 2]};
}

bool FrameFailed() {
  GifFail(kGifErrMemory, 43, 12);
  return false;
}

// The frame of one image: its indices through its table as a 24-bit
// picture, and a mask when its transparent index is in use.
bool MakeFrame(const Block& b, const std::vector<BYTE>& global, GifFrame& f) {
  const GIFIMAGE& img = b.image;
  // The image's own table takes precedence over the global one; with neither, the indices have no
  // colours and the file counts as unreadable.
  const std::vector<BYTE>& table = img.bColourTable ? b.table : global;
  if (table.empty()) {
    GifFail(kGifErrUnreadable, 43, 11);
    return false;
  }
  f.width = img.nWidth;
  f.height = img.nHeight;
  const size_t pixels = b.pixels.size();
  std::vector<BYTE> rgb(pixels * 3);
  for (size_t i = 0; i < pixels; ++i) {
    const Rgb c = TableColour(table, b.pixels[i]);
    std::memcpy(&rgb[3 * i], c.data(), 3);
  }
  HBUF32 h = nullptr;
  if (!buf32Alloc(&h, 24, f.width, f.height, BUF32_KIND_STRIPS, nullptr)) return FrameFailed();
  // The frame owns the buffer from here, so the failures below need no cleanup.
  f.picture.reset(h);
  if (!buf32MergeMem(h, 0, 0, rgb.data(), f.width, f.height)) return FrameFailed();

  const bool control = (img.control.nFlags & 1) != 0;
  if (control && img.control.bTransparent) {
    // The mask holds 1 for opaque and 0 for transparent. It is kept only if the transparent index
    // really occurs, since any mask costs the reduced palette an entry.
    std::vector<BYTE> mask(pixels, 1);
    bool any = false;
    for (size_t i = 0; i < pixels; ++i)
      if (b.pixels[i] == static_cast<BYTE>(img.control.nTransparent)) {
        mask[i] = 0;
        any = true;
      }
    if (any) {
      HBUF32 m = nullptr;
      if (!buf32Alloc(&m, 8, f.width, f.height, BUF32_KIND_STRIPS, nullptr)) return FrameFailed();
      f.mask.reset(m);
      if (!buf32MergeMem(m, 0, 0, mask.data(), f.width, f.height)) return FrameFailed();
    }
  }
  f.left = img.nLeft;
  f.top = img.nTop;
  f.interlace = img.bInterlace;
  // Without a control record the frame gets a delay of 25 and disposal 0.
  f.delay = control ? img.control.nDelay : 25;
  f.disposal = control ? img.control.nDisposal : 0;
  return true;
}

// Releases the library's index of the file on every way out of ReadGifFrames.
struct IndexedFile {
  ANIGIFPARAM param{};
  ~IndexedFile() { AniGifAction(&param, ANIGIF_FREE, 0, 0); }
};

}  // namespace

// Indexes the file, has its blocks delivered into memory, then turns the images into frames. The
// caller gets all frames or none: a failure midway clears those already made.
bool ReadGifFrames(const char* path, GifSource& source) {
  IndexedFile file;
  if (AniGifAction(&file.param, ANIGIF_INDEX, reinterpret_cast<INT_PTR>(path), 0) < 1 ||
      !file.param.pList) {
    GifFail(kGifErrUnreadable, 43, 11);
    return false;
  }
  Reading reading;
  if (AniGifAction(&file.param, ANIGIF_DELIVER, reinterpret_cast<INT_PTR>(&DeliverBlock),
                   reinterpret_cast<INT_PTR>(&reading)) < 1) {
    // The callback's own reason is more precise and must not be overwritten.
    if (!reading.failed) GifFail(kGifErrUnreadable, 43, 11);
    return false;
  }
  const Block* screen = nullptr;
  for (const auto& b : reading.blocks)
    if (b->kind == GIFBLOCK_SCREEN) {
      screen = b.get();
      break;
    }
  if (!screen) {
    GifFail(kGifErrUnreadable, 43, 11);
    return false;
  }
  source.screen = screen->screen;
  // The address leads into memory that goes away with reading, so it must not reach the caller.
  source.screen.colourTable = 0;
  const std::vector<BYTE> noTable;
  // A named empty table lets the reference bind without a copy and makes the background black when
  // there is no global table.
  const std::vector<BYTE>& global = screen->screen.bColourTable ? screen->table : noTable;
  source.background = TableColour(global, screen->screen.nBackground);
  try {
    for (const auto& b : reading.blocks) {
      // Sub-block 1 carries the count with its low byte first: 44 and 1 give 300. If there are
      // several such blocks, the last one counts.
      if (b->kind == GIFBLOCK_APP && IsLoopBlock(b->app) && b->data[0] == 1)
        source.loopCount = b->data[1] | b->data[2] << 8;
      if (b->kind != GIFBLOCK_IMAGE) continue;
      source.frames.emplace_back();
      if (!MakeFrame(*b, global, source.frames.back())) {
        source.frames.clear();
        return false;
      }
    }
  } catch (const std::bad_alloc&) {
    GifFail(kGifErrMemory, 43, 12);
    source.frames.clear();
    return false;
  }
  if (source.frames.empty()) {
    GifFail(kGifErrUnreadable, 43, 11);
    return false;
  }
  return true;
}

}  // namespace gvt
