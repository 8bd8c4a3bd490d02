// Black-body colours: Planck's law weighed with the CIE 1931 colour
// matching functions (their multi-lobe Gaussian fit) every 5 nm from 380 to
// 780 nm, turned into linear sRGB and normalised to the largest channel.

#include "k32RawAdjust/ColorTemperature.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rawadj {
namespace {

double Lobe(double x, double mu, double s1, double s2) {
  const double t = (x - mu) / (x < mu ? s1 : s2);
  return std::exp(-0.5 * t * t);
}

struct Cmf {
  double x, y, z;
};

Cmf Match(double nm) {
  return {1.056 * Lobe(nm, 599.8, 37.9, 31.0) + 0.362 * Lobe(nm, 442.0, 16.0, 26.7) -
              0.065 * Lobe(nm, 501.1, 20.4, 26.2),
          0.821 * Lobe(nm, 568.8, 46.9, 40.5) + 0.286 * Lobe(nm, 530.9, 16.3, 31.1),
          1.217 * Lobe(nm, 437.0, 11.8, 36.0) + 0.681 * Lobe(nm, 459.0, 26.0, 13.8)};
}

TempColor BlackBody(double kelvin, const std::vector<Cmf>& cmf) {
  double X = 0, Y = 0, Z = 0;
  for (size_t i = 0; i < cmf.size(); ++i) {
    const double m = (380.0 + 5.0 * i) * 1e-9;
    const double p = 1.0 / (std::pow(m, 5) * (std::exp(1.4387769e-2 / (m * kelvin)) - 1.0));
    X += p * cmf[i].x;
    Y += p * cmf[i].y;
    Z += p * cmf[i].z;
  }
  double r = 3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z;
  double g = -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z;
  double b = 0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z;
  // Nothing in the range goes below 0 in sRGB; keep it so for safety.
  r = std::max(r, 1e-6), g = std::max(g, 1e-6), b = std::max(b, 1e-6);
  const double top = std::max({r, g, b});
  return {static_cast<float>(r / top), static_cast<float>(g / top), static_cast<float>(b / top)};
}

}  // namespace

const TempColor* ColorTemperatureTable() {
  static const std::vector<TempColor> table = [] {
    std::vector<Cmf> cmf;
    for (int nm = 380; nm <= 780; nm += 5) cmf.push_back(Match(nm));
    std::vector<TempColor> t(kTempEntries);
    for (int k = 0; k < kTempEntries; ++k) t[k] = BlackBody(2000.0 + 10.0 * k, cmf);
    return t;
  }();
  return table.data();
}

int TempIndex(int kelvin) { return std::clamp(kelvin / 10 - 200, 0, kTempEntries - 1); }

}  // namespace rawadj
