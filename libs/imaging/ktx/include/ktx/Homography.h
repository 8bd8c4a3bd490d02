#pragma once
// The projective mapping of the unit square onto a quadrilateral, and back.

namespace ktx {

class Homography {
 public:
  // From the four corners (x, y) that (0, 0), (1, 0), (1, 1) and (0, 1) go
  // to. false when they do not span a plane (three or four in a line).
  bool FromCorners(const double (&corners)[4][2]);
  // Unit-square point (s, t) to the quadrilateral.
  void ToQuad(double s, double t, double& x, double& y) const;
  // Quadrilateral point to the unit square; false where the mapping has no
  // value (on its line at infinity).
  bool ToSource(double x, double y, double& s, double& t) const;

  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;

 private:
  double A_ = 0, B_ = 0, C_ = 0, D_ = 0, E_ = 0, F_ = 0, G_ = 0, H_ = 0, I_ = 0;
};

}  // namespace ktx
