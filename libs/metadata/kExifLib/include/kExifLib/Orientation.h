#pragma once
// The EXIF orientation tag (1 to 8) as the turn or flip that shows a picture
// stored that way upright, and the algebra of those eight transforms. Every
// place that shows, scales or turns a picture goes through these, so that
// thumbnails, the viewer and lossless rotation agree on what "upright" is.
//
// The transforms are numbered as TurboJPEG numbers its lossless transforms
// (TJXOP_*), so a Turn can be handed to tjTransform as it is.

namespace kexif {

enum Turn : int {
  kTurnNone = 0,
  kTurnFlipH,       // mirror left to right
  kTurnFlipV,       // mirror top to bottom
  kTurnTranspose,   // mirror about the top-left to bottom-right diagonal
  kTurnTransverse,  // mirror about the top-right to bottom-left diagonal
  kTurn90,          // a quarter turn clockwise
  kTurn180,
  kTurn270,         // a quarter turn anticlockwise
};

// What shows a picture whose orientation tag holds `orientation` upright;
// values outside 1 to 8 (and a missing tag) mean upright already.
constexpr Turn TurnForOrientation(int orientation) {
  switch (orientation) {
    case 2: return kTurnFlipH;
    case 3: return kTurn180;
    case 4: return kTurnFlipV;
    case 5: return kTurnTranspose;
    case 6: return kTurn90;
    case 7: return kTurnTransverse;
    case 8: return kTurn270;
    default: return kTurnNone;
  }
}

// True when the turned picture's width is the stored picture's height.
constexpr bool TurnSwapsSides(Turn t) { return t == kTurnTranspose || t == kTurnTransverse || t == kTurn90 || t == kTurn270; }

namespace detail {
// Each transform as a matrix {a, b, c, d} on (x, y), y pointing down:
// (x, y) goes to (a x + b y, c x + d y).
struct Matrix {
  int a, b, c, d;
};
constexpr Matrix kMatrices[8] = {
    {1, 0, 0, 1}, {-1, 0, 0, 1}, {1, 0, 0, -1}, {0, 1, 1, 0},
    {0, -1, -1, 0}, {0, -1, 1, 0}, {-1, 0, 0, -1}, {0, 1, -1, 0},
};
}  // namespace detail

// The transform that does `first` and then `second`.
constexpr Turn ComposeTurns(Turn first, Turn second) {
  const detail::Matrix& f = detail::kMatrices[first];
  const detail::Matrix& s = detail::kMatrices[second];
  const detail::Matrix r{s.a * f.a + s.b * f.c, s.a * f.b + s.b * f.d, s.c * f.a + s.d * f.c,
                         s.c * f.b + s.d * f.d};
  for (int i = 0; i < 8; ++i) {
    const detail::Matrix& m = detail::kMatrices[i];
    if (m.a == r.a && m.b == r.b && m.c == r.c && m.d == r.d) return static_cast<Turn>(i);
  }
  return kTurnNone;
}

// Where pixel (x, y) of a stored picture `width` x `height` lands in the
// turned picture.
constexpr void TurnPoint(Turn t, int width, int height, int x, int y, int* outX, int* outY) {
  const detail::Matrix& m = detail::kMatrices[t];
  const int tx = m.a * x + m.b * y, ty = m.c * x + m.d * y;
  // The turned picture starts at (0, 0): add back what the matrix made negative.
  const int shiftX = (m.a < 0 ? width - 1 : 0) + (m.b < 0 ? height - 1 : 0);
  const int shiftY = (m.c < 0 ? width - 1 : 0) + (m.d < 0 ? height - 1 : 0);
  *outX = tx + shiftX;
  *outY = ty + shiftY;
}

}  // namespace kexif
