// Writing the reduced frames as a GIF file through the animated-GIF block
// interface: the screen with the common colour table, a looping block for
// animations, one image a frame and the trailer.

#include <cstring>
#include <limits>
#include <vector>

#include "GifReencode.h"

namespace gvt {
namespace {

// Owns the chunk list, so every early return of the writer destroys it. The destructor skips a
// list that could not be created.
struct List {
  CHUNKLIST* list = nullptr;
  ~List() {
    if (list) ChunkAction(list, CHUNK_DESTROY, 0, 0);
  }
  bool Append(const void* record, size_t size) {
    return ChunkAction(list, CHUNK_APPEND, static_cast<INT_PTR>(size),
                       reinterpret_cast<INT_PTR>(record)) != 0;
  }
};

// Keeps the frames' pictures locked while the list points into them.
struct Locks {
  // Handles borrowed from the frames, entered only after a successful lock, so that each is
  // unlocked exactly once.
  std::vector<HBUF32> held;
  ~Locks() {
    for (HBUF32 h : held) buf32Unlock(h);
  }
};

// Squared distance over the three channels; the strict comparison keeps the lowest index on ties.
// For {250, 0, 0}, black is 62,500 away and red 25, so red's index wins. An empty table gives 0.
int Nearest(const std::vector<Rgb>& table, const Rgb& colour) {
  int best = std::numeric_limits<int>::max(), index = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    int d = 0;
    for (int c = 0; c < 3; ++c) {
      const int diff = int(table[i][c]) - int(colour[c]);
      d += diff * diff;
    }
    if (d < best) {
      best = d;
      index = static_cast<int>(i);
    }
  }
  return index;
}

int AlwaysGoOn(int, int, void*, void*) { return 1; }

}  // namespace

bool WriteGifFrames(const char* path, const GifSource& source, const GifColours& colours) {
  if (!path || !*path || strnlen(path, MAX_PATH) >= MAX_PATH || source.frames.empty()) {
    GifFail(kGifErrArguments, 376, 1);
    return false;
  }
  const auto frames = static_cast<INT_PTR>(source.frames.size());
  List list;
  // At most frames + 3 records follow: the screen, the looping block, one per frame and the
  // trailer.
  list.list = reinterpret_cast<CHUNKLIST*>(ChunkAction(nullptr, CHUNK_CREATE, frames + 5, 0));
  if (!list.list) {
    GifFail(kGifErrMemory, 376, 2);
    return false;
  }

  // Four bytes an entry: three of colour and a fourth left 0. The screen record holds this table's
  // address, so the vector must outlive the write at the end.
  std::vector<BYTE> table(colours.table.size() * 4, 0);
  for (size_t i = 0; i < colours.table.size(); ++i) std::memcpy(&table[4 * i], colours.table[i].data(), 3);
  GIFSCREEN screen = source.screen;
  screen.nKind = GIFBLOCK_SCREEN;
  screen.bColourTable = 1;
  screen.nColours = static_cast<LONG>(colours.table.size());
  screen.colourTable = reinterpret_cast<GIFSLOT>(table.data());
  screen.bSorted = 0;
  // The source background is kept as a colour because its old index means nothing in the new
  // table.
  screen.nBackground = Nearest(colours.table, source.background);
  // The field holds the bits a primary colour has, less one.
  screen.nColourResolution = colours.bits - 1;
  if (!list.Append(&screen, sizeof screen)) {
    GifFail(kGifErrMemory, 376, 3);
    return false;
  }

  // Declared outside the branch because the looping record points at it until the file is written.
  // The count goes in low byte first: 300 becomes 0x2C, 0x01. Only three of the four bytes are
  // passed on.
  BYTE loop[4] = {1, 0, 0, 0};
  if (source.frames.size() >= 2) {
    // An animation plays as often as its source did, else for ever.
    const int count = source.loopCount >= 0 ? source.loopCount : 0;
    loop[1] = static_cast<BYTE>(count & 0xFF);
    loop[2] = static_cast<BYTE>(count >> 8);
    GIFAPPBLOCK app{};
    app.nKind = GIFBLOCK_APP;
    std::memcpy(app.szIdentifier, "NETSCAPE", 8);
    std::memcpy(app.szAuthCode, "2.0", 3);
    app.data = reinterpret_cast<GIFSLOT>(loop);
    app.nLength = 3;
    if (!list.Append(&app, sizeof app)) {
      GifFail(kGifErrMemory, 376, 4);
      return false;
    }
  }

  // Declared after `list`, so it is destroyed first: the pictures are unlocked and then the list
  // goes. During the write both are still in place.
  Locks locks;
  for (const GifFrame& f : source.frames) {
    BYTE* pixels = nullptr;
    if (!buf32Lock(f.picture.get(), BUF32_LOCK_READWRITE, &pixels)) {
      GifFail(kGifErrMemory, 376, 6);
      return false;
    }
    locks.held.push_back(f.picture.get());
    GIFIMAGE img{};
    img.nKind = GIFBLOCK_IMAGE;
    img.nLeft = f.left;
    img.nTop = f.top;
    img.nWidth = f.width;
    img.nHeight = f.height;
    img.bInterlace = f.interlace ? 1 : 0;
    img.control.nFlags = 1;
    img.control.nDisposal = f.disposal;
    img.control.nDelay = f.delay;
    // An opaque frame carries -1, which must not reach the file as an index; the flag and the
    // index are both written as 0 instead.
    img.control.bTransparent = f.transparent >= 0 ? 1 : 0;
    img.control.nTransparent = f.transparent >= 0 ? f.transparent : 0;
    img.nImageType = colours.imageType;
    img.nColours = static_cast<LONG>(colours.table.size());
    img.pixels = reinterpret_cast<GIFSLOT>(pixels);
    img.nBits = colours.bits;
    // The indices take one byte each whatever `nBits` says, so a row of f.width pixels is
    // described as f.width bytes, also for a table of 2 or 16 colours.
    img.nPixelStep = 1;
    img.nRowLength = f.width;
    if (!list.Append(&img, sizeof img)) {
      GifFail(kGifErrMemory, 376, 6);
      return false;
    }
  }
  const GIFTRAILER trailer{GIFBLOCK_TRAILER};
  if (!list.Append(&trailer, sizeof trailer)) {
    GifFail(kGifErrMemory, 376, 7);
    return false;
  }

  ANIGIFPARAM param{};
  std::memcpy(param.szPath, path, strnlen(path, MAX_PATH) + 1);
  param.pList = list.list;
  param.nLossy = 0;
  // The records refer to the colour table, the loop bytes and the locked pixels by address, so
  // this call has to come before any of those locals go out of scope.
  if (AniGifAction(&param, ANIGIF_WRITE, reinterpret_cast<INT_PTR>(&AlwaysGoOn), 0) < 1) {
    GifFail(kGifErrMemory, 376, 8);
    return false;
  }
  return true;
}

}  // namespace gvt
