#pragma once
// Trapezoid (keystone) correction. A projective matrix is nine doubles in
// row-major order in the row-vector convention [x y z] = [u v 1] M:
//   a d g
//   b e h
//   c f i
// Points are normalised to the unit square (column / (w - 1), row / (h - 1)).

#include <cstdint>

// What a fit did, for callers that want to know.
struct TrapezoidFitInfo {
  int iterations = 0;
  double s = 1.0, t = 1.0;       // the side and top/bottom edge scales found
  double pctX = 0, pctY = 0;     // the width and height growth they give
};

// The projective map of the unit square onto the quadrilateral whose corners
// (x, y) are the images of (0,0), (1,0), (1,1) and (0,1), in that order.
// false, with m untouched, when the corners span no plane (three in a line)
// or the result is not finite.
bool SquareToQuad(const double (&corners)[4][2], double (&m)[9]);

// The inverse of m applied to the normalised point (u, v), scaled to pixels
// of a w x h image. 0, or 1 when the denominator is not positive (the point
// lies on or behind the inverse map's horizon) or not a number.
int QuadToSquarePoint(const double (&m)[9], double u, double v, int32_t w, int32_t h,
                      double& column, double& row);

// c = a b for 3 x 3 row-major matrices.
void MultiplyMatrix3(const double (&a)[9], const double (&b)[9], double (&c)[9]);

// Searches the two edge scales whose correction grows the picture as asked:
// the side amount e (signed percent; > 0 narrows the right edge towards the
// reference row, < 0 the left) steers the height growth, the top/bottom
// amount f (> 0 the bottom edge towards the reference column, < 0 the top)
// the width growth. refX and refY in percent of the width and height. 0 with
// m set, or 1 when no valid correction is found.
int FitTrapezoid(double refX, double refY, int32_t w, int32_t h, double e, double f,
                 double (&m)[9], TrapezoidFitInfo* info = nullptr);
