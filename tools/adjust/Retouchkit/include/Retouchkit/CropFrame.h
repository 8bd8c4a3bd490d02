#pragma once
// The crop panel's frame without a display: a rectangle with eight handles
// over the preview that the mouse draws anew, moves, or resizes by a handle,
// kept inside its bounds (the picture's area in the preview box) and, when
// asked, at a fixed width-to-height ratio. The window feeds it the press,
// the moves, the release or a cancel, and draws what Rect() says.

#include <array>

#include "platform/WinTypes.h"

namespace retouch {

class CropFrame {
 public:
  enum State { kNone = 0, kDrawing = 1, kFramed = 2 };
  // Hit codes: 0-3 the corners (top-left, top-right, bottom-right,
  // bottom-left), 4-7 the middles of the top, right, bottom and left
  // edges, 8 inside, -1 nowhere.
  static constexpr int kInside = 8;
  static constexpr int kHandleHalf = 4;

  void SetRect(const RECT& r) { m_rect = r; }
  const RECT& Rect() const { return m_rect; }
  // The rectangle with left <= right and top <= bottom.
  RECT Normalised() const;
  int GetState() const { return m_state; }
  void SetState(int state) { m_state = state; }
  void SetBounds(const RECT& b) { m_bounds = b; }
  const RECT& Bounds() const { return m_bounds; }
  // The ratio is replaced only when fixed.
  void SetRatio(bool fixed, double ratio);
  bool FixedRatio() const { return m_fixedRatio; }
  double Ratio() const { return m_ratio; }

  // The eight 8 x 8 handle squares of the (normalised) rectangle.
  std::array<RECT, 8> Handles() const;
  // Handles first, in order; -1 without a frame.
  int HitTest(POINT p) const;

  // The button went down at p: a press outside a frame removes it (a
  // following move draws a new one). false while the frame is off.
  bool Press(POINT p);
  // The pointer moved with the button down; true when the rectangle
  // changed.
  bool Move(POINT p);
  // The button came up at p: a new frame is done (an empty one is none),
  // a move or resize takes its last step.
  void Release(POINT p);
  // The right button during a drag: the frame as it was at the press.
  void Cancel();
  bool Tracking() const { return m_tracking; }

  bool enabled = true;

 private:
  POINT Held(POINT p) const;
  void Resize(POINT p);
  void ResizeFixed(POINT p);

  int m_state = kNone;
  RECT m_rect{0, 0, 0, 0};
  RECT m_bounds{0, 0, 0, 0};
  bool m_fixedRatio = false;
  double m_ratio = 1.0;
  int m_hit = -1;
  int m_grabX = 0, m_grabY = 0;
  POINT m_press{0, 0};
  RECT m_pressRect{0, 0, 0, 0};
  int m_pressState = kNone;
  bool m_tracking = false;
};

// The crop rectangle between picture and preview coordinates, the preview
// being the picture scaled down by sx and sy (truncating toward zero).
RECT ImageToPreview(const RECT& r, float sx, float sy);
// The back way, held inside the W x H picture.
RECT PreviewToImage(const RECT& r, float sx, float sy, int W, int H);

}  // namespace retouch
