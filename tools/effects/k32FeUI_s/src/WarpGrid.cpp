/*
 * Lays square cells over a picture and keeps, for each grid line, a curve that bends as grid
 * points are dragged. WarpGridLines and WarpLinePositions settle how many lines there are and
 * where; Build sizes the buffers to match, Point aims the mesh's raw pointers at them and Reset
 * draws the straight grid. MovePoint then shifts one inner point and redraws the two curves
 * through it with SampleHermite. It does nothing until Build has succeeded.
 */
#include "k32FeUI_s/WarpGrid.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace k32feui {
namespace {

int Divisions(int gridSize) { return gridSize == kWarpFine ? 10 : gridSize == kWarpLarge ? 4 : 7; }

double CellSize(int width, int height, int gridSize) {
  return double(std::max(width, height)) / Divisions(gridSize);
}

// Counts the lines at whole cells, plus one for the far edge when a part cell is left over. A 400
// x 300 picture in 7 divisions has cells of 57.14: five whole ones on the short side give 6 lines,
// and the remainder adds a seventh.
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
  // Three lines are the least that leave an inner one to drag. A 400 x 10 picture counts only 2
  // rows and is raised to 3.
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
  // With three lines the middle one goes to half the side, as a whole cell may be longer than that
  // side: a height of 10 gives 0, 5, 10.
  const double step = count == 3 ? double(extent / 2) : CellSize(width, height, gridSize);
  for (int i = 0; i < count; ++i) {
    int at = int(i * step);
    // The last line sits at width or height itself, not one less, so the knots cover the last
    // pixel that SampleHermite is asked for.
    if (i == count - 1 || at > extent) at = extent;
    out.push_back(at);
  }
  return out;
}

// Samples a piecewise cubic through the knots (u, v) at 0, 1, 2 and so on. The slope at an inner
// knot is that of the chord between its neighbours; at the ends the clamped indexes reduce it to
// the end segment's own slope. Knots must strictly increase, or h would divide by zero. On failure
// out is untouched.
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

// With no whole number strictly between the two, clamp would get reversed bounds, which is
// undefined, so the midpoint is returned. 10 and 11 give 10, a repeated knot that SampleHermite
// then refuses.
int KeepBetween(int value, int previous, int next) {
  if (next - previous < 2) return previous + (next - previous) / 2;
  return std::clamp(value, previous + 1, next - 1);
}

bool CWarpMeshData::Build(int width, int height, int gridSize) {
  Free();
  const WarpLineCounts lines = WarpGridLines(width, height, gridSize);
  if (lines.columns < 3 || lines.rows < 3) return false;
  m_gridSize = gridSize;
  m_mesh = WarpMesh{};
  m_mesh.nWidth = width;
  m_mesh.nHeight = height;
  m_mesh.nColumns = lines.columns;
  m_mesh.nRows = lines.rows;
  m_mesh.fCellSize = float(CellSize(width, height, gridSize));
  m_mesh.fDisplayScale = 1;
  m_mesh.fPreviewScale = 1;
  try {
    const size_t points = size_t(lines.columns) * size_t(lines.rows);
    m_home.resize(points);
    m_current.resize(points);
    m_scratch.resize(size_t(std::max(lines.columns, lines.rows)));
    m_vertical.resize(size_t(lines.columns) * size_t(height));
    m_horizontal.resize(size_t(lines.rows) * size_t(width));
  } catch (const std::bad_alloc&) {
    Free();
    return false;
  }
  Point();
  Reset();
  m_valid = true;
  return true;
}

void CWarpMeshData::Free() {
  m_home = {};
  m_current = {};
  m_scratch = {};
  m_vertical = {};
  m_horizontal = {};
  m_mesh = WarpMesh{};
  m_valid = false;
}

void CWarpMeshData::Point() {
  m_mesh.pHome = m_home.data();
  m_mesh.pCurrent = m_current.data();
  m_mesh.pScratch = m_scratch.data();
  m_mesh.pVerticalMem = m_vertical.data();
  m_mesh.pHorizontalMem = m_horizontal.data();
  for (int i = 0; i < K32FE_WARP_MAX_LINES; ++i) {
    m_mesh.pVertical[i] = i < m_mesh.nColumns ? m_vertical.data() + size_t(i) * size_t(m_mesh.nHeight) : nullptr;
    m_mesh.pHorizontal[i] = i < m_mesh.nRows ? m_horizontal.data() + size_t(i) * size_t(m_mesh.nWidth) : nullptr;
  }
}

// Writes the straight curves directly, not through SampleHermite, so it also works on tiny
// pictures where truncation puts two lines on the same pixel.
void CWarpMeshData::Reset() {
  const int w = m_mesh.nWidth, h = m_mesh.nHeight;
  if (w <= 0 || h <= 0) return;
  const std::vector<int> xs = WarpLinePositions(w, h, m_gridSize, true);
  const std::vector<int> ys = WarpLinePositions(w, h, m_gridSize, false);
  for (int i = 0; i < m_mesh.nColumns; ++i)
    for (int j = 0; j < m_mesh.nRows; ++j) m_home[Index(i, j)] = m_current[Index(i, j)] = {float(xs[size_t(i)]), float(ys[size_t(j)])};
  for (int i = 0; i < m_mesh.nColumns; ++i)
    for (int k = 0; k < h; ++k) m_vertical[size_t(i) * size_t(h) + size_t(k)] = {float(xs[size_t(i)]), float(k)};
  for (int j = 0; j < m_mesh.nRows; ++j)
    for (int k = 0; k < w; ++k) m_horizontal[size_t(j) * size_t(w) + size_t(k)] = {float(k), float(ys[size_t(j)])};
}

// Border points stay fixed. An inner point is held within one cell of home, then between its
// neighbours. On an untouched 400 x 300 grid with 7 divisions, column 3 has its home at 171:
// asking for x = 300 is cut to 228.14, rounds to 228 and ends at 227, because the next column
// stands at 228.
bool CWarpMeshData::MovePoint(int i, int j, double x, double y) {
  if (!m_valid || i <= 0 || j <= 0 || i >= m_mesh.nColumns - 1 || j >= m_mesh.nRows - 1) return false;
  const WarpPoint home = Home(i, j);
  const double cell = m_mesh.fCellSize;
  x = std::clamp(x, std::max(0.0, home.x - cell), std::min(double(m_mesh.nWidth), home.x + cell));
  y = std::clamp(y, std::max(0.0, home.y - cell), std::min(double(m_mesh.nHeight), home.y + cell));
  // Strictly between the neighbours on each line, so the knots of both
  // curves stay increasing.
  const int nx = KeepBetween(int(std::lround(x)), int(std::ceil(Current(i - 1, j).x)), int(std::floor(Current(i + 1, j).x)));
  const int ny = KeepBetween(int(std::lround(y)), int(std::ceil(Current(i, j - 1).y)), int(std::floor(Current(i, j + 1).y)));
  const WarpPoint before = m_current[Index(i, j)];
  m_current[Index(i, j)] = {float(nx), float(ny)};
  if (!RecomputeVertical(i) || !RecomputeHorizontal(j)) {
    // The vertical curve may already follow the new point when the horizontal one fails, so both
    // are redrawn from the old position.
    m_current[Index(i, j)] = before;
    RecomputeVertical(i);
    RecomputeHorizontal(j);
    return false;
  }
  return true;
}

// Takes y as the knot and x as the value, giving one x per pixel row; a refusal leaves the stored
// curve as it was.
bool CWarpMeshData::RecomputeVertical(int i) {
  std::vector<double> u, v, out;
  for (int j = 0; j < m_mesh.nRows; ++j) {
    u.push_back(Current(i, j).y);
    v.push_back(Current(i, j).x);
  }
  const int h = m_mesh.nHeight;
  if (!SampleHermite(u, v, h, out)) return false;
  for (int k = 0; k < h; ++k) m_vertical[size_t(i) * size_t(h) + size_t(k)] = {float(out[size_t(k)]), float(k)};
  return true;
}

bool CWarpMeshData::RecomputeHorizontal(int j) {
  std::vector<double> u, v, out;
  for (int i = 0; i < m_mesh.nColumns; ++i) {
    u.push_back(Current(i, j).x);
    v.push_back(Current(i, j).y);
  }
  const int w = m_mesh.nWidth;
  if (!SampleHermite(u, v, w, out)) return false;
  for (int k = 0; k < w; ++k) m_horizontal[size_t(j) * size_t(w) + size_t(k)] = {float(k), float(out[size_t(k)])};
  return true;
}

}  // namespace k32feui
