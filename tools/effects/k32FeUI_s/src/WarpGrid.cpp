#include "k32FeUI_s/WarpGrid.h"

#include <algorithm>
#include <cmath>

namespace k32feui {
namespace {

int Divisions(int gridSize) { return gridSize == kWarpFine ? 10 : gridSize == kWarpLarge ? 4 : 7; }

double CellSize(int width, int height, int gridSize) {
  return double(std::max(width, height)) / Divisions(gridSize);
}

int ShortSideLines(int side, double cell) {
  const int whole = int(side / cell);
  int lines = int(side / cell + 1);
  if (side - cell * whole != 0) ++lines;
  return lines;
}

}  // namespace

WarpLineCounts WarpGridLines(int width, int height, int gridSize) {
  if (width <= 0 || height <= 0) return {0, 0};
  const int e = Divisions(gridSize);
  const double cell = CellSize(width, height, gridSize);
  WarpLineCounts c{e + 1, e + 1};
  if (width > height) c.rows = ShortSideLines(height, cell);
  else if (height > width) c.columns = ShortSideLines(width, cell);
  c.columns = std::clamp(c.columns, 3, e + 1);
  c.rows = std::clamp(c.rows, 3, e + 1);
  return c;
}

std::vector<int> WarpLinePositions(int width, int height, int gridSize, bool vertical) {
  const WarpLineCounts c = WarpGridLines(width, height, gridSize);
  const int count = vertical ? c.columns : c.rows;
  const int extent = vertical ? width : height;
  std::vector<int> out;
  if (count <= 0) return out;
  const double step = count == 3 ? double(extent / 2) : CellSize(width, height, gridSize);
  for (int i = 0; i < count; ++i) {
    int at = int(i * step);
    if (i == count - 1 || at > extent) at = extent;
    out.push_back(at);
  }
  return out;
}

bool SampleHermite(const std::vector<double>& u, const std::vector<double>& v, int samples,
                   std::vector<double>& out) {
  const int n = int(u.size()) - 1;
  if (n < 1 || v.size() != u.size() || samples <= 0) return false;
  for (int i = 0; i < n; ++i)
    if (!(u[size_t(i) + 1] > u[size_t(i)])) return false;
  if (u.front() > 0 || u.back() < samples - 1) return false;
  auto U = [&](int i) { return u[size_t(std::clamp(i, 0, n))]; };
  auto V = [&](int i) { return v[size_t(std::clamp(i, 0, n))]; };
  std::vector<double> result(static_cast<size_t>(samples));
  int l = 0;
  for (int t = 0; t < samples; ++t) {
    while (l < n - 1 && t >= U(l + 1)) ++l;
    const double d = t - U(l), h = 1 / (U(l + 1) - U(l)), s = (V(l + 1) - V(l)) * h;
    const double t0 = (V(l + 1) - V(l - 1)) / (U(l + 1) - U(l - 1));
    const double t1 = (V(l + 2) - V(l)) / (U(l + 2) - U(l));
    result[size_t(t)] = V(l) + d * (t0 + d * (h * (3 * s - 2 * t0 - t1) + d * h * h * (t0 + t1 - 2 * s)));
  }
  out = std::move(result);
  return true;
}

int KeepBetween(int value, int previous, int next) {
  if (next - previous < 2) return previous + (next - previous) / 2;
  return std::clamp(value, previous + 1, next - 1);
}

}  // namespace k32feui
