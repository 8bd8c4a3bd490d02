/*
 * Reads an animated GIF into memory and composes its frames in turn on one RGB canvas. LoadGif
 * indexes the file to count its images, then has AniGifAction hand each block to Deliver, which
 * fills the object's own members through a Loader. After a good load the frames are cut to the
 * screen and Rewind prepares the canvas. From then on each Step undoes the shown frame as its
 * disposal asks, draws the next one and returns the rectangle that the caller has to copy.
 */
#include "CAnimation.h"

#include <algorithm>
#include <cstring>

#include "KSSGifsa/KSSGifsa.h"

namespace inview {

// Delays up to 25 ms become one sleep of at least 5 ms, so 0 gives {1, 5}. Longer ones become
// steps of 25 ms, where a remainder of 5 or more adds a step: 100 gives 120 / 25 = 4 steps, 30
// gives 50 / 25 = 2.
FrameSleep SleepForDelay(int delayMs) {
  if (delayMs <= kFrameSleepStepMs) return {1, std::max(delayMs, kMinFrameDelayMs)};
  return {(delayMs + 20) / kFrameSleepStepMs, kFrameSleepStepMs};
}

namespace {

struct Loader {
  CAnimation* self;
  const std::function<bool()>* stop;
  uint32_t table[256];
  std::vector<AnimationFrame>* frames;
  std::vector<COLORREF>* global;
  int* screenW;
  int* screenH;
  int* background;
  uint64_t memory = 0;
  bool failed = false;   // refused (memory) or stopped: nothing is kept
  size_t complete = 0;   // frames delivered whole
};

// The count is clamped to 256, the size of the Loader's table, so a larger one cannot read past
// it. The bytes of an entry are taken in memory order as red, green and blue.
std::vector<COLORREF> TableColours(const uint32_t* table, int count) {
  std::vector<COLORREF> out(static_cast<size_t>(std::clamp(count, 0, 256)));
  for (size_t i = 0; i < out.size(); ++i) {
    const auto* b = reinterpret_cast<const uint8_t*>(&table[i]);
    out[i] = RGB(b[0], b[1], b[2]);
  }
  return out;
}

// Callback for ANIGIF_DELIVER. In the phase before a block it supplies the buffers to fill, in the
// phase after it copies the results out. The stop test runs on every call, and a stop sets
// `failed`, so LoadGif keeps nothing.
int Deliver(int, int phase, void* record, void* user) {
  auto* l = static_cast<Loader*>(user);
  if (*l->stop && (*l->stop)()) {
    l->failed = true;
    return 0;
  }
  const LONG kind = *static_cast<LONG*>(record);
  if (kind == GIFBLOCK_SCREEN) {
    auto* s = static_cast<GIFSCREEN*>(record);
    if (phase == GIFPHASE_BEFORE) {
      std::memset(l->table, 0, sizeof l->table);
      if (s->bColourTable) s->colourTable = reinterpret_cast<GIFSLOT>(l->table);
    } else if (phase == GIFPHASE_AFTER) {
      *l->screenW = s->nWidth;
      *l->screenH = s->nHeight;
      *l->background = s->nBackground;
      if (s->bColourTable) *l->global = TableColours(l->table, s->nColours);
    }
    return 1;
  }
  if (kind != GIFBLOCK_IMAGE) return 1;
  auto* img = static_cast<GIFIMAGE*>(record);
  if (phase == GIFPHASE_BEFORE) {
    // An empty image returns 0 without setting `failed`, so LoadGif may still keep the frames
    // completed before it.
    if (img->nWidth <= 0 || img->nHeight <= 0) return 0;
    const uint64_t bytes = static_cast<uint64_t>(img->nWidth) * static_cast<uint64_t>(img->nHeight);
    l->memory += bytes;
    // The total runs over all frames and is tested before the pixels are allocated. With frames of
    // 1000 x 1000 pixels, 536 fit into the 512 MiB and the next one is refused.
    if (l->memory > kAnimationMemoryLimit) {
      l->failed = true;
      return 0;
    }
    AnimationFrame f;
    f.left = img->nLeft;
    f.top = img->nTop;
    f.width = img->nWidth;
    f.height = img->nHeight;
    f.pixels.assign(static_cast<size_t>(bytes), 0);
    l->frames->push_back(std::move(f));
    std::memset(l->table, 0, sizeof l->table);
    if (img->bColourTable) img->colourTable = reinterpret_cast<GIFSLOT>(l->table);
    // The address comes from the stored frame, because the pixels of `f` were moved away. A row
    // length equal to the width leaves no padding, which DrawFrame relies on.
    img->pixels = reinterpret_cast<GIFSLOT>(l->frames->back().pixels.data());
    img->nRowLength = img->nWidth;
    return 1;
  }
  if (phase != GIFPHASE_AFTER || l->frames->empty()) return 1;
  AnimationFrame& f = l->frames->back();
  ++l->complete;
  f.interlaced = img->bInterlace != 0;
  if (img->bColourTable) f.palette = TableColours(l->table, img->nColours);
  // Without this flag the frame keeps its defaults: delay 0, disposal 0 and transparent -1, which
  // no palette index equals. GIF delays count hundredths of a second, so 10 becomes 100 ms.
  if (img->control.nFlags & 1) {
    f.delayMs = std::max<LONG>(img->control.nDelay, 0) * 10;
    f.disposal = img->control.nDisposal;
    f.transparent = img->control.bTransparent ? img->control.nTransparent : -1;
  }
  return 1;
}

}  // namespace

bool CAnimation::LoadGif(const std::string& path, const std::function<bool()>& stop) {
  frames_.clear();
  global_.clear();
  screenW_ = screenH_ = 0;
  ANIGIFPARAM param{};
  if (path.size() >= sizeof param.szPath) return false;
  if (AniGifAction(&param, ANIGIF_INDEX, reinterpret_cast<INT_PTR>(path.c_str()), 0) < 1) {
    AniGifAction(&param, ANIGIF_FREE, 0, 0);
    return false;
  }
  int images = 0;
  const int count = param.pList ? static_cast<int>(ChunkAction(param.pList, CHUNK_COUNT, 0, 0)) : 0;
  for (int i = 0; i < count; ++i) {
    const auto* item = reinterpret_cast<const LONG*>(ChunkAction(param.pList, CHUNK_ITEM, i, 0));
    if (item && *item == GIFBLOCK_IMAGE) ++images;
  }
  bool ok = false;
  if (images > 1) {
    Loader l{this, &stop, {}, &frames_, &global_, &screenW_, &screenH_, &backgroundIndex_};
    ok = AniGifAction(&param, ANIGIF_DELIVER, reinterpret_cast<INT_PTR>(&Deliver),
                      reinterpret_cast<INT_PTR>(&l)) >= 1 &&
         !l.failed;
    // A file cut short (a download that stopped) still plays the frames
    // that arrived whole, when there are several.
    if (!ok && !l.failed && l.complete >= 2) {
      // The frame that was begun but not finished is dropped: with five begun and four complete,
      // four remain.
      frames_.resize(l.complete);
      ok = true;
    }
  }
  AniGifAction(&param, ANIGIF_FREE, 0, 0);
  const uint64_t canvasBytes = static_cast<uint64_t>(std::max(screenW_, 0)) *
                               static_cast<uint64_t>(std::max(screenH_, 0)) * 3;
  // The canvas takes three bytes a pixel and has its own limit check: 20000 x 10000 needs
  // 600,000,000 bytes and is refused. Clearing the frames makes a later Step return an empty
  // rectangle.
  if (!ok || frames_.size() < 2 || screenW_ <= 0 || screenH_ <= 0 ||
      canvasBytes > kAnimationMemoryLimit) {
    frames_.clear();
    return false;
  }
  // On a screen 100 wide, a frame at left 90 with width 30 gets the area 90 to 100. One wholly
  // outside gets an empty area, and the drawing loops then do nothing.
  for (AnimationFrame& f : frames_) {
    // Frames reaching beyond the logical screen are cut to it.
    f.area.left = std::clamp(f.left, 0, screenW_);
    f.area.top = std::clamp(f.top, 0, screenH_);
    f.area.right = std::clamp<LONG>(static_cast<LONG>(f.left) + f.width, 0, screenW_);
    f.area.bottom = std::clamp<LONG>(static_cast<LONG>(f.top) + f.height, 0, screenH_);
  }
  background_ = backgroundIndex_ >= 0 && static_cast<size_t>(backgroundIndex_) < global_.size()
                    ? global_[static_cast<size_t>(backgroundIndex_)]
                    : 0;
  Rewind();
  return true;
}

// Clearing `saved_` makes the size test in Step fail, so a canvas of an earlier run is not
// restored. With `current_` at -1 the next Step draws frame 0 and disposes of nothing.
void CAnimation::Rewind() {
  canvas_.assign(static_cast<size_t>(screenW_) * static_cast<size_t>(screenH_) * 3, 0);
  FillArea(RECT{0, 0, screenW_, screenH_}, background_);
  saved_.clear();
  current_ = -1;
  firstPass_ = true;
}

// There is no bounds check here: the rectangle must lie within the canvas, as the clamped frame
// areas do.
void CAnimation::FillArea(const RECT& r, COLORREF colour) {
  const uint8_t c[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
  for (LONG y = r.top; y < r.bottom; ++y) {
    uint8_t* d = canvas_.data() + (static_cast<size_t>(y) * screenW_ + r.left) * 3;
    for (LONG x = r.left; x < r.right; ++x, d += 3) std::memcpy(d, c, 3);
  }
}

// Pixels are stored uncut, so source positions count from the frame's own corner and not from
// `area`: with left -5 the first visible pixel is s[5]. An index beyond the palette is drawn
// black.
void CAnimation::DrawFrame(const AnimationFrame& f) {
  const std::vector<COLORREF>& pal = f.palette.empty() ? global_ : f.palette;
  for (LONG y = f.area.top; y < f.area.bottom; ++y) {
    const uint8_t* s = f.pixels.data() + static_cast<size_t>(y - f.top) * f.width;
    uint8_t* d = canvas_.data() + (static_cast<size_t>(y) * screenW_ + f.area.left) * 3;
    for (LONG x = f.area.left; x < f.area.right; ++x, d += 3) {
      const int index = s[x - f.left];
      if (index == f.transparent) continue;
      const COLORREF c = static_cast<size_t>(index) < pal.size() ? pal[static_cast<size_t>(index)] : 0;
      d[0] = GetRValue(c);
      d[1] = GetGValue(c);
      d[2] = GetBValue(c);
    }
  }
}

namespace {
// An empty rectangle yields the other one unchanged; otherwise RECT{} would stretch the result to
// the canvas origin.
RECT Union(const RECT& a, const RECT& b) {
  if (a.right <= a.left || a.bottom <= a.top) return b;
  if (b.right <= b.left || b.bottom <= b.top) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}
}  // namespace

RECT CAnimation::Step() {
  if (frames_.empty()) return RECT{};
  RECT changed{};
  if (current_ >= 0) {
    const AnimationFrame& shown = frames_[static_cast<size_t>(current_)];
    if (shown.disposal == 2) {
      FillArea(shown.area, background_);
      changed = shown.area;
    } else if (shown.disposal == 3 && saved_.size() == canvas_.size()) {
      canvas_ = saved_;
      changed = shown.area;
    }
  }
  int next = current_ + 1;
  if (next >= FrameCount()) {
    next = 0;
    firstPass_ = false;
  }
  const AnimationFrame& f = frames_[static_cast<size_t>(next)];
  // Saved after the previous frame's disposal and before this frame is drawn, so that the next
  // Step can restore exactly this state.
  if (f.disposal == 3) saved_ = canvas_;
  DrawFrame(f);
  current_ = next;
  return Union(changed, f.area);
}

}  // namespace inview
