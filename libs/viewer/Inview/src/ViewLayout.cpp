/*
 * Keeps the zoom, the scroll position and the rectangles of one picture in step with each other. A
 * zoom change sets mode_ and factor_, DisplayedSize turns them into a size in screen pixels,
 * Layout places the rectangles and works out the scales, and UpdateScrollSteps clamps the scroll
 * position; each step reads what the one before it stored. Anchor points are held in picture
 * coordinates and must be taken before the mode changes, because the mapping uses the current
 * state. While fit_ is set with a mode other than actual size, fitRect_ and fitScale_ govern the
 * mapping instead of factor_.
 */
#include "ViewLayout.h"

#include <algorithm>
#include <cmath>

namespace inview {
namespace {

constexpr int kSideLimit = 32767;  // the longest side a view can draw at once
constexpr int kReductionLimit = 100;
constexpr int kFitMargin = 8;      // the fitted picture keeps this much room

// Rounds up, so a partly filled last pixel still counts: 1001 by 2 gives 501. A divisor of 0 or
// less gives back a.
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : a; }

}  // namespace

// The side that reaches kSideLimit first decides: 10000 x 5000 allows 3. When a side is over the
// limit the quotient is 0 and the answer turns into a reduction, so 70000 x 100 gives -2.
int MaxEnlargement(int width, int height) {
  if (width <= 0 || height <= 0) return ZOOM_FACTOR_LIMIT;
  const int e = std::min({kSideLimit / width, kSideLimit / height, ZOOM_FACTOR_LIMIT});
  if (e > 0) return e;
  return -std::min(std::max(width / kSideLimit, height / kSideLimit), kReductionLimit);
}

// The shorter side keeps at least one pixel: 50 x 2000 gives -50. The answer is never above -1.
int MaxReduction(int width, int height) {
  return -std::max(1, std::min({width, height, kReductionLimit}));
}

void ViewLayout::SetPicture(int width, int height, int maxEnlarge, int maxReduce, bool animated) {
  picW_ = std::max(width, 0);
  picH_ = std::max(height, 0);
  maxEnlarge_ = maxEnlarge;
  maxReduce_ = maxReduce;
  animated_ = animated;
  // A zoom remembered for the picture before must not be brought back on this one. Nothing is laid
  // out here; that waits for Prepare or ComputeZoom.
  previous_.reset();
}

int ViewLayout::VisibleWidth() const { return std::max(clientW_ - 2 * borderX_, 0); }
int ViewLayout::VisibleHeight() const { return std::max(clientH_ - 2 * borderY_, 0); }

void ViewLayout::Prepare(bool fitLarge, bool fitSmall, int initialZoom, int& zoomOption) {
  const bool smaller = picW_ < clientW_ && picH_ < clientH_;
  fit_ = smaller ? fitSmall : fitLarge;
  scroll_ = {0, 0};
  ComputeZoom(zoomOption);
  if (!fit_ && !animated_) SetZoomFactor(initialZoom, false);
  // SetZoomFactor has just remembered the interim zoom, which PreviousZoom must not return to.
  previous_.reset();
}

// Actual size takes the multiplying branch too, so factor_ has to be 1 in that mode.
void ViewLayout::DisplayedSize() {
  if (mode_ == ZOOM_REDUCED) {
    dispW_ = CeilDiv(picW_, factor_);
    dispH_ = CeilDiv(picH_, factor_);
  } else {
    dispW_ = picW_ * factor_;
    dispH_ = picH_ * factor_;
  }
}

void ViewLayout::ComputeZoom(int& p) {
  const int availW = std::max(VisibleWidth(), 1);
  const int availH = std::max(VisibleHeight(), 1);
  if (p == 0) {
    if (fit_) {
      // The smallest whole reduction at which both sides fit: 3000 x 2000 in 1000 x 800 needs 3
      // both ways. The picture's own limit may hold it lower.
      int f = std::max(CeilDiv(picH_, availH), CeilDiv(picW_, availW));
      f = std::min(f, -maxReduce_);
      if (f > 1) {
        mode_ = ZOOM_REDUCED;
        factor_ = f;
      } else {
        // Enlargement by 1 rather than actual size, since FitDrawn is false for actual size and
        // the fit rectangle would not be used.
        mode_ = ZOOM_ENLARGED;
        factor_ = 1;
      }
    } else {
      mode_ = ZOOM_ACTUAL;
      factor_ = 1;
    }
  } else if (p == 1) {
    mode_ = ZOOM_ACTUAL;
    factor_ = 1;
  } else if (p > 1) {
    // Lowered to what this picture allows, but never below actual size: a
    // huge picture must not turn the library's enlargement into a reduction.
    if (maxEnlarge_ < p) p = std::max(maxEnlarge_, 1);
    // An option of 5 with a limit of 3 becomes 3; with a limit of -2 it becomes 1, which is actual
    // size.
    mode_ = p > 1 ? ZOOM_ENLARGED : ZOOM_ACTUAL;
    factor_ = p;
  } else {
    // Reduction by 1 would change nothing, so -1 counts as 2, unless the picture's limit of -1
    // brings it back.
    if (p == -1) p = -2;
    if (p < maxReduce_) p = maxReduce_;
    mode_ = ZOOM_REDUCED;
    factor_ = -p;
  }
  // This overrides the mode only; the option stays as limited above.
  if (animated_) {
    mode_ = ZOOM_ACTUAL;
    factor_ = 1;
  }
  DisplayedSize();
  Layout();
}

void ViewLayout::Layout() {
  if (clientW_ <= 0 || clientH_ <= 0) {
    if (clientW_ <= 0 && clientH_ <= 0) return;  // a single point: keep what was
    // With just one side empty both rectangles shrink to the client area, while the scroll flags
    // and scales keep their last values.
    picRect_ = fitRect_ = RECT{0, 0, std::max(clientW_, 0), std::max(clientH_, 0)};
    return;
  }
  const RECT shrunk{borderX_, borderY_, clientW_ - borderX_, clientH_ - borderY_};
  const int visW = VisibleWidth();
  const int visH = VisibleHeight();
  // Bit 2 says the width overflows, bit 1 the height. The coordinate mappings test the same bits
  // to choose between the scroll position and the rectangle's corner.
  scrollFlags_ = (dispW_ > visW ? 2 : 0) | (dispH_ > visH ? 1 : 0);
  if (scrollFlags_ == 3) {
    picRect_ = shrunk;
  } else {
    // An axis with room to spare is centred, one that overflows fills the visible length: 500 in
    // 800 starts 150 in, 1000 starts at the border and is cut to 800.
    picRect_.left = shrunk.left + std::max((visW - dispW_) / 2, 0);
    picRect_.top = shrunk.top + std::max((visH - dispH_) / 2, 0);
    picRect_.right = picRect_.left + std::min(dispW_, visW);
    picRect_.bottom = picRect_.top + std::min(dispH_, visH);
  }
  if (scrollFlags_ == 3) {
    fitRect_ = shrunk;
  } else {
    // The largest rectangle of the picture's proportions inside the margin, whatever the picture's
    // own size, so small pictures grow. For 2000 x 1000 in a visible 808 x 608 the limits are 800
    // x 600; the width decides and the result is 800 x 400.
    const double limitW = visW - kFitMargin;
    const double limitH = visH - kFitMargin;
    const double r = picH_ > 0 ? static_cast<double>(picW_) / picH_ : 1.0;
    int fw, fh;
    if (limitH * r < limitW) {
      fw = std::max(static_cast<int>(limitH * r), 1);
      fh = std::max(static_cast<int>(fw / r), 1);
    } else {
      fh = std::max(static_cast<int>(limitW / r), 1);
      fw = std::max(static_cast<int>(fh * r), 1);
    }
    fitRect_.left = (visW - fw + 1) / 2;
    fitRect_.top = (visH - fh + 1) / 2;
    fitRect_.right = fitRect_.left + fw;
    fitRect_.bottom = fitRect_.top + fh;
  }
  const int fw = std::max<int>(RectWidth(fitRect_), 1);
  const int fh = std::max<int>(RectHeight(fitRect_), 1);
  // Picture pixels for one fitted pixel: 2000 over 800 gives 2.5, and dispScale_ is then 0.4. Of
  // the two ratios the smaller is taken, so points inside the fit rectangle do not map past the
  // picture's edge.
  fitScale_ = std::min(static_cast<float>(picW_) / fw, static_cast<float>(picH_) / fh);
  if (fit_ && fitScale_ > 0.0f)
    dispScale_ = 1.0f / fitScale_;
  else
    dispScale_ = picW_ > 0 ? static_cast<float>(dispW_) / picW_ : 1.0f;
}

// Holds one step only and must run before mode_, factor_ or fit_ change.
void ViewLayout::RememberZoom() { previous_ = Remembered{mode_, factor_, fit_}; }

POINT ViewLayout::AnchorAt(POINT client) const { return ClientToPicture(client); }

// Stores the anchor's place in the displayed picture, not yet a valid scroll position;
// CentreOnScroll moves it back by half the view and clamps it. An anchor at 500 enlarged by 3
// gives 1500, and with 800 visible the view starts at 1100. Needs the new mode_ and factor_.
void ViewLayout::ScrollToAnchor(POINT anchor) {
  if (mode_ == ZOOM_ENLARGED) {
    scroll_ = {anchor.x * factor_, anchor.y * factor_};
  } else if (mode_ == ZOOM_REDUCED) {
    scroll_ = {CeilDiv(anchor.x, factor_), CeilDiv(anchor.y, factor_)};
  }
}

// Takes its limits from picRect_, so Layout has to run first.
void ViewLayout::CentreOnScroll() {
  const int maxX = std::max<int>(dispW_ - RectWidth(picRect_), 0);
  const int maxY = std::max<int>(dispH_ - RectHeight(picRect_), 0);
  scroll_.x = std::clamp<LONG>(scroll_.x - VisibleWidth() / 2, 0, maxX);
  scroll_.y = std::clamp<LONG>(scroll_.y - VisibleHeight() / 2, 0, maxY);
}

// Values of -1, 0 and 1 all give enlargement by 1. The factor is capped by ZOOM_FACTOR_LIMIT
// alone. Without keepCentre the view starts at the top left.
void ViewLayout::SetZoomFactor(int n, bool keepCentre) {
  RememberZoom();
  const POINT anchor = AnchorAt(POINT{clientW_ / 2, clientH_ / 2});
  fit_ = false;
  if (n < -1) {
    mode_ = ZOOM_REDUCED;
    factor_ = -n;
  } else {
    mode_ = ZOOM_ENLARGED;
    factor_ = std::max(n, 1);
  }
  factor_ = std::min(factor_, ZOOM_FACTOR_LIMIT);
  DisplayedSize();
  ScrollToAnchor(anchor);
  Layout();
  if (keepCentre)
    CentreOnScroll();
  else
    scroll_ = {0, 0};
  UpdateScrollSteps();
}

ZoomOutcome ViewLayout::ZoomCommand(int command, std::optional<POINT> cursor, POINT* anchorClient) {
  if (animated_) return ZoomOutcome::Unchanged;
  // The anchor is taken where the user sees it, before the zoom changes.
  const POINT anchor = AnchorAt(cursor ? *cursor : POINT{clientW_ / 2, clientH_ / 2});
  // Worked out in locals, so that a command answered with Beep leaves the view as it was.
  int mode = mode_;
  int factor = factor_;
  // A fitted view steps from a whole factor near its scale: 2.5 picture pixels a pixel counts as
  // reduced by 3, so zooming in gives 2 and zooming out 4. A scale of 0.4 counts as enlarged by 3.
  if (fit_) {
    if (fitScale_ > 1.0f) {
      mode = ZOOM_REDUCED;
      factor = static_cast<int>(fitScale_) + 1;
    } else {
      mode = ZOOM_ENLARGED;
      factor = 1 + static_cast<int>(1.0f / fitScale_);
    }
  }
  const int reduceLimit = -maxReduce_;
  if (command == ZOOMCMD_IN) {
    if (mode == ZOOM_ACTUAL || (mode == ZOOM_REDUCED && factor == 1)) {
      if (maxEnlarge_ <= 1) return ZoomOutcome::Beep;
      mode = ZOOM_ENLARGED;
      factor = 2;
    } else if (mode == ZOOM_ENLARGED) {
      if (factor + 1 > maxEnlarge_) return ZoomOutcome::Beep;
      ++factor;
    } else if (factor == 2) {
      factor = 1;  // still "reduced", which shows the actual size
    } else {
      --factor;
    }
  } else if (command == ZOOMCMD_OUT) {
    if (mode == ZOOM_ACTUAL || (mode == ZOOM_ENLARGED && factor == 1)) {
      if (maxReduce_ >= -1) return ZoomOutcome::Beep;
      mode = ZOOM_REDUCED;
      factor = 2;
    } else if (mode == ZOOM_ENLARGED) {
      factor = factor == 2 ? 1 : factor - 1;
    } else {
      if (factor + 1 > std::min(reduceLimit, ZOOM_FACTOR_LIMIT)) return ZoomOutcome::Beep;
      ++factor;
    }
  } else if (command >= ZOOMCMD_ENLARGE_FIRST && command <= ZOOMCMD_ENLARGE_LAST) {
    const int n = command - ZOOMCMD_ACTUAL;
    if (n > maxEnlarge_) return ZoomOutcome::Beep;
    mode = ZOOM_ENLARGED;
    factor = n;
  } else if (command >= ZOOMCMD_REDUCE_FIRST && command <= ZOOMCMD_REDUCE_LAST) {
    const int n = command - (ZOOMCMD_OUT - 1);
    if (n > reduceLimit) return ZoomOutcome::Beep;
    mode = ZOOM_REDUCED;
    factor = n;
  } else {
    // Other numbers, the actual-size command among them, end at factor 1. Outside fit the mode
    // stays, so an enlarged view becomes enlarged by 1 and still scrolls to its anchor.
    factor = 1;
    if (fit_) mode = ZOOM_ACTUAL;
  }
  RememberZoom();
  fit_ = false;
  mode_ = mode;
  factor_ = std::min(factor, ZOOM_FACTOR_LIMIT);
  DisplayedSize();
  if (mode_ != ZOOM_ACTUAL) ScrollToAnchor(anchor);
  Layout();
  CentreOnScroll();
  UpdateScrollSteps();
  // Mapped last, because it depends on the new rectangles and the final scroll position.
  if (anchorClient) *anchorClient = PictureToClient(anchor);
  return ZoomOutcome::Changed;
}

ZoomOutcome ViewLayout::ZoomToRect(RECT r) {
  // A rectangle this small counts as a click and zooms in one step; with no cursor passed, the
  // anchor is the centre of the client area.
  if (RectWidth(r) <= 4 || RectHeight(r) <= 4) return ZoomCommand(ZOOMCMD_IN, std::nullopt);
  const POINT anchor = AnchorAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  const RECT pr = ClientToPicture(r);
  if (RectWidth(pr) <= 0 || RectHeight(pr) <= 0) return ZoomOutcome::Unchanged;
  // The largest scale at which the whole rectangle stays visible. For 300 x 200 picture pixels in
  // 800 x 600 it is about 2.67, cut to enlargement by 2.
  const float s = std::min(static_cast<float>(VisibleWidth()) / RectWidth(pr),
                           static_cast<float>(VisibleHeight()) / RectHeight(pr));
  int mode, factor;
  if (s > 1.0f) {
    mode = ZOOM_ENLARGED;
    factor = std::min(static_cast<int>(s), std::max(maxEnlarge_, 1));
  } else {
    mode = ZOOM_REDUCED;
    factor = static_cast<int>(1.0f / s);
    // The reduction is rounded up so that nothing is cut off: a scale of 0.4 gives 2 first, and
    // since 0.4 x 2 is below 1 it becomes 3.
    if (s * factor < 1.0f) ++factor;
  }
  factor = std::min(factor, ZOOM_FACTOR_LIMIT);
  // A fitted view only zooms into the rectangle when that shows it larger.
  const float scale = mode == ZOOM_ENLARGED ? static_cast<float>(factor) : 1.0f / factor;
  if (fit_ && scale <= dispScale_) return ZoomOutcome::Unchanged;
  RememberZoom();
  fit_ = false;
  mode_ = mode;
  factor_ = factor;
  DisplayedSize();
  ScrollToAnchor(anchor);
  Layout();
  CentreOnScroll();
  UpdateScrollSteps();
  return ZoomOutcome::Changed;
}

int ViewLayout::ToggleFit(int how, int& zoomOption) {
  // Asking for the state the view already has returns early, so the remembered zoom is not
  // overwritten.
  if (how == 1 && fit_) return 1;
  if (how == 2 && !fit_) return 0;
  RememberZoom();
  fit_ = how == 1 ? true : how == 2 ? false : !fit_;
  scroll_ = {0, 0};
  // fit_ must be set by now, as an option of 0 takes its mode from it.
  ComputeZoom(zoomOption);
  UpdateScrollSteps();
  return 1;
}

bool ViewLayout::PreviousZoom(int& zoomOption) {
  if (!previous_) return false;
  // Copied because the calls below remember the current zoom over it. Calling this again therefore
  // goes back, switching between two zooms.
  const Remembered prev = *previous_;
  if (prev.fit) {
    if (!fit_) ToggleFit(1, zoomOption);
    return true;
  }
  if (fit_ || mode_ != prev.mode || factor_ != prev.factor)
    SetZoomFactor(prev.mode == ZOOM_REDUCED ? -prev.factor : prev.factor, true);
  return true;
}

// A line is a twentieth of the visible length, at least 1, and a page the whole of it: 40 and 800
// for a width of 800. An axis that no longer overflows returns to 0.
void ViewLayout::UpdateScrollSteps() {
  const int w = RectWidth(picRect_);
  const int h = RectHeight(picRect_);
  if (dispW_ > w && w > 0) {
    line_.x = std::max(w / 20, 1);
    page_.x = w;
    scroll_.x = std::clamp<LONG>(scroll_.x, 0, dispW_ - w);
  } else {
    scroll_.x = 0;
  }
  if (dispH_ > h && h > 0) {
    line_.y = std::max(h / 20, 1);
    page_.y = h;
    scroll_.y = std::clamp<LONG>(scroll_.y, 0, dispH_ - h);
  } else {
    scroll_.y = 0;
  }
}

POINT ViewLayout::Scroll(ScrollDir dir, ScrollAmount amount) {
  const bool h = dir == ScrollDir::Horizontal;
  if (h ? !CanScrollH() : !CanScrollV()) return POINT{0, 0};
  LONG& pos = h ? scroll_.x : scroll_.y;
  const LONG line = h ? line_.x : line_.y;
  const LONG page = h ? page_.x : page_.y;
  // page_ is the visible length, so this is the last position that still fills the view. At 180 of
  // 200, a line of 40 moves only 20, and 20 is what is answered.
  const LONG limit = std::max<LONG>((h ? dispW_ : dispH_) - page, 0);
  const LONG before = pos;
  switch (amount) {
    case ScrollAmount::LineBack: pos = std::max<LONG>(pos - line, 0); break;
    case ScrollAmount::LineForward: pos = std::min<LONG>(pos + line, limit); break;
    case ScrollAmount::PageBack: pos = std::max<LONG>(pos - page, 0); break;
    case ScrollAmount::PageForward: pos = std::min<LONG>(pos + page, limit); break;
  }
  return h ? POINT{pos - before, 0} : POINT{0, pos - before};
}

POINT ViewLayout::ScrollTo(POINT position) {
  const POINT before = scroll_;
  scroll_.x = CanScrollH() ? std::clamp<LONG>(position.x, 0, dispW_ - RectWidth(picRect_)) : 0;
  scroll_.y = CanScrollV() ? std::clamp<LONG>(position.y, 0, dispH_ - RectHeight(picRect_)) : 0;
  return POINT{scroll_.x - before.x, scroll_.y - before.y};
}

void ViewLayout::Rotated(int width, int height) {
  picW_ = width;
  picH_ = height;
  // Actual size keeps its position, which UpdateScrollSteps clamps to the new size. Mode and
  // factor stay in every case.
  if (mode_ != ZOOM_ACTUAL) scroll_ = {0, 0};
  DisplayedSize();
  Layout();
  UpdateScrollSteps();
}

// On an axis that overflows the scroll position is added, otherwise the rectangle's start is taken
// off; then the scale is undone. Enlarged by 3 and scrolled to 100, client 50 is picture 50.
// Nothing is clamped, so points outside the picture give coordinates outside it.
POINT ViewLayout::ClientToPicture(POINT p) const {
  const RECT ref = ShownRect();
  LONG x = (scrollFlags_ & 2) ? p.x + scroll_.x : p.x - ref.left;
  LONG y = (scrollFlags_ & 1) ? p.y + scroll_.y : p.y - ref.top;
  if (FitDrawn()) {
    x = static_cast<LONG>(x * fitScale_);
    y = static_cast<LONG>(y * fitScale_);
  } else if (mode_ == ZOOM_REDUCED) {
    x *= factor_;
    y *= factor_;
  } else if (mode_ == ZOOM_ENLARGED) {
    x /= factor_;
    y /= factor_;
  }
  return POINT{x, y};
}

// Applies the steps of ClientToPicture in reverse order. Whole-number division loses the
// remainder, so a round trip can differ: reduced by 3, picture 31 comes back as 30.
POINT ViewLayout::PictureToClient(POINT p) const {
  LONG x = p.x, y = p.y;
  if (FitDrawn()) {
    x = static_cast<LONG>(x / fitScale_);
    y = static_cast<LONG>(y / fitScale_);
  } else if (mode_ == ZOOM_REDUCED) {
    x /= factor_;
    y /= factor_;
  } else if (mode_ == ZOOM_ENLARGED) {
    x *= factor_;
    y *= factor_;
  }
  const RECT ref = ShownRect();
  x = (scrollFlags_ & 2) ? x - scroll_.x : x + ref.left;
  y = (scrollFlags_ & 1) ? y - scroll_.y : y + ref.top;
  return POINT{x, y};
}

RECT ViewLayout::ClientToPicture(const RECT& r) const {
  const POINT a = ClientToPicture(POINT{r.left, r.top});
  const POINT b = ClientToPicture(POINT{r.right, r.bottom});
  return RECT{a.x, a.y, b.x, b.y};
}

RECT ViewLayout::PictureToClient(const RECT& r) const {
  // A fitted view answers its whole rectangle, whatever part was asked for.
  if (FitDrawn()) return fitRect_;
  const POINT a = PictureToClient(POINT{r.left, r.top});
  POINT far{r.right, r.bottom};
  // Rounds the far edge up, so a partly covered pixel is included: reduced by 4, an edge at 9
  // lands on 3 rather than 2.
  if (mode_ == ZOOM_REDUCED) far = POINT{far.x + factor_ - 1, far.y + factor_ - 1};
  const POINT b = PictureToClient(far);
  return RECT{a.x, a.y, b.x, b.y};
}

}  // namespace inview
