#pragma once
// Where a view shows its picture: the zoom model (actual size, whole-number
// enlargement and reduction up to 16, a free fit scale), the layout of the
// picture in the client area, the zoom commands with their anchor point,
// scrolling, and the mapping between client and picture coordinates. No
// window: the view feeds it sizes and asks it for rectangles.

#include <optional>

#include "platform/WinTypes.h"

namespace inview {

// Zoom modes.
constexpr int ZOOM_ACTUAL = 0;
constexpr int ZOOM_ENLARGED = 1;
constexpr int ZOOM_REDUCED = 2;
constexpr int ZOOM_FACTOR_LIMIT = 16;

// Zoom command numbers (mouse clicks and the host's zoom commands).
constexpr int ZOOMCMD_ACTUAL = 6192;
constexpr int ZOOMCMD_IN = 6193;
constexpr int ZOOMCMD_ENLARGE_FIRST = 6194;  // enlarge by command - 6192
constexpr int ZOOMCMD_ENLARGE_LAST = 6208;
constexpr int ZOOMCMD_OUT = 6209;
constexpr int ZOOMCMD_REDUCE_FIRST = 6210;   // reduce by command - 6208
constexpr int ZOOMCMD_REDUCE_LAST = 6224;

// Scroll directions and amounts.
enum class ScrollDir { Horizontal, Vertical };
enum class ScrollAmount { LineBack, LineForward, PageBack, PageForward };

// What a zoom change asks of the window besides repainting.
enum class ZoomOutcome { Unchanged, Changed, Beep };

inline LONG RectWidth(const RECT& r) { return r.right - r.left; }
inline LONG RectHeight(const RECT& r) { return r.bottom - r.top; }

class ViewLayout {
 public:
  // The picture and its zoom limits (largest enlargement at most 16, largest
  // reduction as a negative number); animated pictures stay at actual size.
  void SetPicture(int width, int height, int maxEnlarge, int maxReduce, bool animated);
  // The client area's size and the screen's border metric.
  void SetClient(int width, int height) { clientW_ = width; clientH_ = height; }
  void SetBorder(int bx, int by) { borderX_ = bx; borderY_ = by; }

  // Chooses fit for a new picture: fit-small when the picture is smaller
  // than the client area both ways, else fit-large; then ComputeZoom. The
  // initial zoom is applied (SetZoomFactor without keeping the centre)
  // unless fitted or animated.
  void Prepare(bool fitLarge, bool fitSmall, int initialZoom, int& zoomOption);

  // Whole-number zoom from the fit flag and the library's zoom option, which
  // is lowered or raised to the picture's limits and written back.
  void ComputeZoom(int& zoomOption);
  void Layout();

  void SetZoomFactor(int n, bool keepCentre);
  // `cursor`: the mouse in client coordinates when it lies in the client
  // area. On a change, `anchorClient` receives where the anchor now lies.
  ZoomOutcome ZoomCommand(int command, std::optional<POINT> cursor, POINT* anchorClient = nullptr);
  ZoomOutcome ZoomToRect(RECT clientRect);
  // how: 1 set, 2 clear, 0 toggle. 0 when clearing a view not in fit mode.
  int ToggleFit(int how, int& zoomOption);
  bool PreviousZoom(int& zoomOption);

  // Scroll steps and the limit of the scroll position after a layout change.
  void UpdateScrollSteps();
  // Moves the scroll position; answers the change (0 when none).
  POINT Scroll(ScrollDir dir, ScrollAmount amount);
  // Scrolls to a position (clamped); answers the change.
  POINT ScrollTo(POINT position);
  // The quarter-turn rotation of the picture: new size, back to the start.
  void Rotated(int width, int height);

  POINT ClientToPicture(POINT p) const;
  POINT PictureToClient(POINT p) const;
  RECT ClientToPicture(const RECT& r) const;
  RECT PictureToClient(const RECT& r) const;

  bool CanScrollH() const { return dispW_ > RectWidth(picRect_); }
  bool CanScrollV() const { return dispH_ > RectHeight(picRect_); }
  bool WholeVisible() const { return !CanScrollH() && !CanScrollV(); }
  // The rectangle where the picture shows: the fit rectangle in fit mode
  // (with a zoom mode other than actual size), else the picture rectangle.
  RECT ShownRect() const { return fit_ && mode_ != ZOOM_ACTUAL ? fitRect_ : picRect_; }
  bool FitDrawn() const { return fit_ && mode_ != ZOOM_ACTUAL; }

  int Mode() const { return mode_; }
  int Factor() const { return factor_; }
  bool Fit() const { return fit_; }
  int ScrollFlags() const { return scrollFlags_; }
  RECT PicRect() const { return picRect_; }
  RECT FitRect() const { return fitRect_; }
  int DisplayedWidth() const { return dispW_; }
  int DisplayedHeight() const { return dispH_; }
  float FitScale() const { return fitScale_; }
  float DisplayScale() const { return dispScale_; }
  POINT ScrollPos() const { return scroll_; }
  POINT LineStep() const { return line_; }
  POINT PageStep() const { return page_; }
  int VisibleWidth() const;
  int VisibleHeight() const;
  int PictureWidth() const { return picW_; }
  int PictureHeight() const { return picH_; }
  bool Animated() const { return animated_; }

 private:
  void RememberZoom();
  void DisplayedSize();
  POINT AnchorAt(POINT client) const;
  void ScrollToAnchor(POINT anchor);
  void CentreOnScroll();

  int picW_ = 0, picH_ = 0;
  int maxEnlarge_ = ZOOM_FACTOR_LIMIT, maxReduce_ = -100;
  bool animated_ = false;
  int clientW_ = 0, clientH_ = 0;
  int borderX_ = 1, borderY_ = 1;

  int mode_ = ZOOM_ACTUAL;
  int factor_ = 1;
  bool fit_ = false;
  int scrollFlags_ = 0;
  RECT picRect_{};
  RECT fitRect_{};
  int dispW_ = 0, dispH_ = 0;
  float fitScale_ = 1.0f;
  float dispScale_ = 1.0f;
  POINT scroll_{};
  POINT line_{1, 1};
  POINT page_{1, 1};

  struct Remembered {
    int mode = ZOOM_ACTUAL;
    int factor = 1;
    bool fit = false;
  };
  std::optional<Remembered> previous_;
};

// Zoom limits of a picture: the largest enlargement (at most 16; negative
// when a side exceeds 32767 pixels) and the largest reduction (negative).
int MaxEnlargement(int width, int height);
int MaxReduction(int width, int height);

}  // namespace inview
