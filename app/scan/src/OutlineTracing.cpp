/*
 * Turns a lid/photo mask of a scanned page into four-cornered photo regions and one box around all
 * photo content. TraceMaskRegions pads the mask, finds the box from row and column counts, marks
 * and thins the lid pixels that touch a photo, and hands them to TraceOutlines. That walks each
 * outline pixel by pixel, fits a quadrilateral to it, and then sorts and prunes the results. The
 * stages share one Maps object and depend on their order: the mask is released once the boundary
 * exists, and tracing uses up the boundary as it goes. Coordinates stay in the padded map until
 * the end, when they are converted back to page pixels.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "DetectInternal.h"

namespace scan::detect {
namespace {

constexpr int kMarginBase = 5;      // the margin is the tolerance plus this
constexpr int kMinTracePoints = 64;
constexpr int kCornerPush = 4;      // corners move this far out along the diagonals
constexpr int kNestSlack = 5;
constexpr double kRimShare = 0.8;

struct Point {
  int x, y;
};

// Directions 1..8: right, down-right, down, down-left, left, up-left, up,
// up-right.
constexpr int kDx[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};
// Index 0 means no direction. The rest run clockwise, because y grows downward, so adding 1 to a
// direction turns 45 degrees to the right.
constexpr int kDy[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};

// Brings a turned direction back into 1..8: 9 becomes 1, 0 becomes 8 and -1 becomes 7. The inner +
// 8 is needed because % keeps the sign of a negative operand.
inline int Wrap(int d) { return ((d - 1) % 8 + 8) % 8 + 1; }

// The padded working maps: a page pixel (x, y) sits at (x + m, y + m).
struct Maps {
  int W = 0, H = 0;
  std::vector<uint8_t> mask;      // 1 lid, 0 photo
  std::vector<uint8_t> boundary;  // 1 an outline pixel not yet used
  std::vector<uint8_t> visited;
  uint8_t& At(std::vector<uint8_t>& v, int x, int y) { return v[static_cast<size_t>(y) * W + x]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H; }
  bool Set(int x, int y) { return Inside(x, y) && At(boundary, x, y) != 0; }
  // Unlike Set, this also refuses pixels the current trace has already passed, so a bridge cannot
  // jump back onto its own path.
  bool Free(int x, int y) { return Set(x, y) && !At(visited, x, y); }
};

// The start of the first run of more than m photo pixels that lasts at least
// minRun entries, scanning `count` from one end (`from`, step `dir`); `none`
// when there is no such run.
int FindRunStart(const std::vector<float>& count, int from, int dir, int m, int minRun, int none) {
  const int n = static_cast<int>(count.size());
  bool inRun = false;
  int start = none;
  for (int k = 0; k < n; ++k) {
    const int i = from + dir * k;
    if (!inRun) {
      // Starting needs more than m, but ending needs fewer than m, so a count of exactly m keeps a
      // run alive without opening one. With m = 10, 11 opens a run, 10 continues it and 9 closes
      // it.
      if (count[i] > m) inRun = true, start = i;
    } else if (count[i] < m) {
      if (std::abs(i - start) >= minRun) return start;
      inRun = false;
    }
  }
  // A run still open at the end of the scan counts whatever its length.
  return inRun ? start : none;
}

// A background pixel with a photo pixel directly left, right, above or below.
void MarkBackgroundBoundary(Maps& maps, int left, int top, int right, int bottom) {
  const int W = maps.W, H = maps.H;
  maps.boundary.assign(static_cast<size_t>(W) * H, 0);
  for (int y = 1; y + 1 < H; ++y)
    for (int x = 1; x + 1 < W; ++x) {
      // Only lid pixels are marked, so an outline runs one pixel outside its photo. Leaving out
      // the map's outermost pixels keeps the neighbour reads in range.
      if (!maps.At(maps.mask, x, y)) continue;
      if (!maps.At(maps.mask, x - 1, y) || !maps.At(maps.mask, x + 1, y) || !maps.At(maps.mask, x, y - 1) ||
          !maps.At(maps.mask, x, y + 1))
        maps.At(maps.boundary, x, y) = 1;
    }
  // Near the box corners the first set pixel of the two outermost rows and
  // columns is cleared, so the rim does not join the photos' outlines.
  const std::vector<uint8_t> copy = maps.boundary;
  // Reads the untouched copy and writes to the live map, so one probe's clearing cannot make a
  // later probe move on to the next pixel. A probe looks at two pixels at most.
  auto clearFirst = [&](int x0, int y0, int dx, int dy) {
    for (int k = 0; k < 2; ++k) {
      const int x = x0 + dx * k, y = y0 + dy * k;
      if (maps.Inside(x, y) && copy[static_cast<size_t>(y) * W + x]) {
        maps.At(maps.boundary, x, y) = 0;
        return;
      }
    }
  };
  for (int r : {top, top + 1}) clearFirst(left, r, 1, 0), clearFirst(right, r, -1, 0);
  for (int c : {left, left + 1}) clearFirst(c, top, 0, 1), clearFirst(c, bottom, 0, -1);
}

// Clears pixels in place that have fewer than two neighbours, or just two that touch each other
// side by side. Because each clearing is seen at once, a spur whose tip is met first is eaten
// along its length in a single sweep; the four sweep orders cover tips facing different ways.
void ThinBoundary(Maps& maps) {
  const int W = maps.W, H = maps.H;
  auto sweep = [&](bool down, bool rightward) {
    for (int j = 1; j + 1 < H; ++j) {
      const int y = down ? j : H - 1 - j;
      for (int i = 1; i + 1 < W; ++i) {
        const int x = rightward ? i : W - 1 - i;
        if (!maps.At(maps.boundary, x, y)) continue;
        int n = 0, first = 0, second = 0;
        for (int d = 1; d <= 8; ++d)
          if (maps.At(maps.boundary, x + kDx[d], y + kDy[d])) {
            ++n;
            (n == 1 ? first : second) = d;
          }
        bool clear = n < 2;
        if (n == 2) {
          const int ax = kDx[first], ay = kDy[first], bx = kDx[second], by = kDy[second];
          // Neighbours right (1,0) and down-right (1,1) differ by 1, so they stay connected
          // without this pixel and it goes. Right (1,0) and down (0,1) differ by 2, so it stays.
          clear = std::abs(ax - bx) + std::abs(ay - by) == 1;
        }
        if (clear) maps.At(maps.boundary, x, y) = 0;
      }
    }
  };
  sweep(true, true);
  sweep(true, false);
  sweep(false, false);
  sweep(false, true);
}

// Looks a few pixels ahead for the outline's continuation.
int BridgeBoundaryGap(Maps& maps, int d, Point* p, std::vector<Point>* points) {
  // Nearer distances are tried first, and within one distance k rises from its lowest value.
  // Heading right with j = 2, k = -2 tests (x, y - 2) and would continue up-right, while k = 0
  // tests (x + 2, y) and continues right. On a hit, p moves there and is appended; otherwise p
  // stays as it was and -1 is returned. Marking the new pixel visited is left to the caller.
  for (int j = 2; j <= 4; ++j) {
    int kFrom, kTo;
    if (d == 1 || d == 3 || d == 5 || d == 7) {
      kFrom = -j, kTo = j - 1;
    } else if (d == 2 || d == 4) {
      kFrom = 0, kTo = j - 1;
    } else {
      kFrom = static_cast<int>(1.5 * -j), kTo = j / 2 - 1;
    }
    for (int k = kFrom; k <= kTo; ++k) {
      int x = p->x, y = p->y, nd = d;
      const int ak = std::abs(k);
      switch (d) {
        case 1: x += j - ak, y += k, nd = k < j / -4 ? 8 : k > j / 4 ? 2 : 1; break;
        case 3: x += k, y += j - ak, nd = k < j / -4 ? 4 : k > j / 4 ? 2 : 3; break;
        case 5: x += -j + ak, y += k, nd = k < j / -4 ? 6 : k > j / 4 ? 4 : 5; break;
        case 7: x += k, y += -j + ak, nd = k < j / -4 ? 6 : k > j / 4 ? 8 : 7; break;
        case 2: x += j - k, y += k, nd = k < 7 * j / 8 ? 3 : 1; break;
        case 4: x += -j + k, y += k, nd = k < 7 * j / 8 ? 3 : 5; break;
        case 6: x += -j + ak, y += k, nd = k < -7 * j / 8 ? 7 : k > j / -8 ? 5 : 6; break;
        default: x += j - ak, y += k, nd = k < -7 * j / 8 ? 7 : k > j / -8 ? 1 : 8; break;
      }
      if (maps.Free(x, y)) {
        *p = {x, y};
        points->push_back(*p);
        return nd;
      }
    }
  }
  return -1;
}

double Distance(Point a, Point b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); }

// Distance from p to the endless line through a and c: the cross product divided by the length.
// For a = (0,0), c = (10,0), p = (5,3) it is 30 / 10 = 3. When a and c coincide there is no line,
// so the distance to the point is used and a division by zero is avoided.
double LineDistance(Point a, Point c, Point p) {
  const double len = Distance(a, c);
  if (len == 0) return Distance(a, p);
  return std::fabs(double(c.x - a.x) * (a.y - p.y) - double(a.x - p.x) * (c.y - a.y)) / len;
}

// Takes the longest chord as diagonal AC, then the farthest point from it on either side as B and
// D. It returns false for short, flat or too small outlines; rec is then not to be used, though
// its area may have been written.
bool FitQuadrilateral(const std::vector<Point>& trace, int T, RegionRecord* rec, double minArea) {
  if (trace.size() < static_cast<size_t>(kMinTracePoints)) return false;
  std::vector<Point> pts;
  for (size_t i = 0; i < trace.size(); i += 2) pts.push_back(trace[i]);
  const int c = static_cast<int>(pts.size());
  // A fifth of the outline is the least index distance between the diagonal's ends. With 64 traced
  // points, c is 32 and o is 6, so j starts 6 points after i.
  const int o = c / 5;
  int ia = 0, ic = 0;
  double S = 0;
  for (int i = 0; i < 3 * o; ++i)
    for (int j = i + o; j < std::min(c, i + 4 * o); ++j) {
      const double d = Distance(pts[i], pts[j]);
      if (d > S) S = d, ia = i, ic = j;
    }
  Point A = pts[ia], C = pts[ic];
  int ib = -1;
  double best = 0;
  for (int i = ia + o / 2; i < ic - o / 2; ++i) {
    const double d = LineDistance(A, C, pts[i]);
    if (d > best) best = d, ib = i;
  }
  if (ib < 0 || best < 1) return false;
  Point B = pts[ib];
  int id = ((ia + ic) / 2 + c / 2) % c;
  best = 0;
  // The other side of the outline passes the end of the list, hence k % c. With c = 32, o = 6, ia
  // = 4 and ic = 20, B is sought in 7..16 and D in 23..31 and then 0.
  for (int k = ic + o / 2; k < ia + c - o / 2; ++k) {
    const double d = LineDistance(A, C, pts[k % c]);
    if (d > best) best = d, id = k % c;
  }
  if (best < 1) return false;
  Point D = pts[id];

  // Squaring up: B and D become equally far from the diagonal's middle.
  const Point M = {(A.x + C.x + 1) / 2, (A.y + C.y + 1) / 2};
  // In a true rectangle B and D both lie S / 2 from M. U is the largest distance still treated as
  // nearly that: for T = 5 it is about 0.6 S.
  const double R = Distance(M, B), Q = Distance(M, D), U = ((256 - T) * 0.0004 + 0.5) * S;
  if (Q < R && R < U) {
    // The farther corner sets the direction and the other becomes its mirror image, both at S / 2.
    // With S = 100, R = 52 and Q = 40, B is pulled in to 50 and D is put 50 away on the opposite
    // side.
    const double f = (S / 2) / R, vx = B.x - M.x, vy = B.y - M.y;
    B = {static_cast<int>(M.x + vx * f), static_cast<int>(M.y + vy * f)};
    D = {static_cast<int>(M.x - vx * f), static_cast<int>(M.y - vy * f)};
  } else if (R < Q && Q < U) {
    const double f = (S / 2) / Q, vx = D.x - M.x, vy = D.y - M.y;
    B = {static_cast<int>(M.x - vx * f + 0.5), static_cast<int>(M.y - vy * f + 0.5)};
    D = {static_cast<int>(M.x + vx * f + 0.5), static_cast<int>(M.y + vy * f + 0.5)};
  } else if (R > U || Q > U) {
    // A corner beyond U means the shape is no near-rectangle, so the upright bounding box of the
    // whole trace replaces it.
    int x0 = trace[0].x, x1 = x0, y0 = trace[0].y, y1 = y0;
    for (const Point& p : trace) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    A = {x0, y0}, B = {x1, y0}, C = {x1, y1}, D = {x0, y1};
  }
  // Half the cross product of the diagonals. A 100 by 50 rectangle gives 10000 / 2 = 5000. It is
  // taken before the corners are pushed out, so minArea applies to the unenlarged shape.
  rec->area = std::fabs(double(B.x - D.x) * (C.y - A.y) - double(C.x - A.x) * (B.y - D.y)) / 2;
  if (rec->area < minArea) return false;
  const double L = Distance(A, C);
  if (L > 0) {
    // The casts cut towards zero: with A - C = (-30, -40) and L = 50, the shift is (-2, -3).
    // Corners may leave the page here; toPage brings them back in TraceMaskRegions.
    const int ax = static_cast<int>(kCornerPush * (A.x - C.x) / L), ay = static_cast<int>(kCornerPush * (A.y - C.y) / L);
    const int bx = static_cast<int>(kCornerPush * (B.x - D.x) / L), by = static_cast<int>(kCornerPush * (B.y - D.y) / L);
    A.x += ax, A.y += ay, C.x -= ax, C.y -= ay;
    B.x += bx, B.y += by, D.x -= bx, D.y -= by;
  }
  rec->corner[0] = {A.x, A.y};
  rec->corner[1] = {B.x, B.y};
  rec->corner[2] = {C.x, C.y};
  rec->corner[3] = {D.x, D.y};
  return true;
}

struct Rect {
  int left, top, right, bottom;
};

Rect QuadBounds(const RegionRecord& r) {
  Rect b{r.corner[0].x, r.corner[0].y, r.corner[0].x, r.corner[0].y};
  for (const QUADPOINT& p : r.corner)
    b.left = std::min<int>(b.left, p.x), b.top = std::min<int>(b.top, p.y), b.right = std::max<int>(b.right, p.x),
    b.bottom = std::max<int>(b.bottom, p.y);
  return b;
}

bool IsRectInside(const Rect& a, const Rect& b) {
  if (a.left >= b.left - kNestSlack && a.right <= b.right - kNestSlack && a.top >= b.top - kNestSlack &&
      a.bottom <= b.bottom - kNestSlack)
    return true;
  // The centre alone is enough, so a region that sticks out can still count as inside. Across, a =
  // 80..140 has its centre at 110, which lies within b = 0..120 even though a ends beyond it.
  const int cx = (a.left + a.right) / 2, cy = (a.top + a.bottom) / 2;
  return cx > b.left - kNestSlack && cx < b.right + kNestSlack && cy > b.top - kNestSlack && cy < b.bottom + kNestSlack;
}

void TraceOutlines(Maps& maps, int left, int top, int right, int bottom, int T, std::vector<RegionRecord>* out) {
  // The smallest accepted area is (20 - T) thousandths of the box, so 1.5 percent for T = 5.
  const double minArea = (20 - T) * 10.0 * (right - left) * (bottom - top) * 0.0001;
  const int W = maps.W, H = maps.H;
  maps.visited.assign(static_cast<size_t>(W) * H, 0);
  std::vector<Point> points, touched;
  // Start order within a trace's neighbourhood: right, down-right, up-right,
  // down, up, down-left.
  static constexpr int kFirst[6] = {1, 2, 8, 3, 7, 4};
  for (int sy = 1; sy <= H - 3; ++sy)
    for (int sx = 1; sx <= W - 3; ++sx) {
      if (maps.At(maps.boundary, sx, sy) != 1) continue;
      // Only the pixels marked by the previous trace are reset, which spares clearing the whole
      // map for each start.
      for (const Point& p : touched) maps.At(maps.visited, p.x, p.y) = 0;
      touched.clear();
      points.clear();
      const Point start = {sx, sy};
      points.push_back(start);
      int d = 0;
      for (int f : kFirst)
        if (maps.Set(sx + kDx[f], sy + kDy[f])) {
          d = f;
          break;
        }
      if (d != 0) {
        Point p = {sx + kDx[d], sy + kDy[d]};
        // The start itself is left unmarked and the trace goes on from its neighbour, so coming
        // back to the start can close the loop.
        maps.At(maps.visited, p.x, p.y) = 1;
        touched.push_back(p);
        bool finished = false;
        // Straight on is tried first, then 45 degrees to either side, then 90, then 135 one way.
        // Turning right back is not tried, so the second pixel cannot close the loop at once.
        static constexpr int kTurn[6] = {0, -1, 1, -2, 2, 3};
        while (!finished && maps.Set(p.x, p.y)) {
          int next = -1;
          for (int t : kTurn) {
            const int nd = Wrap(d + t);
            const int nx = p.x + kDx[nd], ny = p.y + kDy[nd];
            if (maps.Set(nx, ny) && (!maps.At(maps.visited, nx, ny) || (nx == start.x && ny == start.y))) {
              next = nd;
              break;
            }
          }
          if (next > 0) {
            // A pixel is appended as the walk leaves it, so a loop closed by a step does not list
            // its start again at the end. FitQuadrilateral treats the list as circular.
            points.push_back(p);
            d = next;
            p = {p.x + kDx[d], p.y + kDy[d]};
            maps.At(maps.visited, p.x, p.y) = 1;
            touched.push_back(p);
            if (p.x == start.x && p.y == start.y) finished = true;
          } else {
            const int nd = BridgeBoundaryGap(maps, d, &p, &points);
            if (nd < 0) {
              finished = true;
            } else {
              d = nd;
              maps.At(maps.visited, p.x, p.y) = 1;
              touched.push_back(p);
            }
          }
        }
      }
      RegionRecord rec;
      if (FitQuadrilateral(points, T, &rec, minArea)) out->push_back(rec);
      // Traced pixels are used up whether or not a region came of them, so they do not start
      // another trace. The test matters because a bridged pixel can be listed twice, and a second
      // decrement would wrap 0 to 255.
      for (const Point& p : points)
        if (maps.At(maps.boundary, p.x, p.y)) --maps.At(maps.boundary, p.x, p.y);
    }
  maps.visited.clear();
  maps.visited.shrink_to_fit();

  // The box's own rim comes first when it was traced.
  if (out->size() > 1 && (*out)[0].area > kRimShare * (right - left) * (bottom - top)) out->erase(out->begin());
  // Sorting comes after the rim test, which relies on trace order. With larger areas first, each
  // region is compared only with those at least as large, and erasing from the back leaves the
  // indices still to be visited valid. A region is dropped even if the one holding it is itself
  // dropped later.
  std::stable_sort(out->begin(), out->end(), [](const RegionRecord& a, const RegionRecord& b) { return a.area > b.area; });
  for (size_t i = out->size(); i-- > 1;) {
    const Rect ri = QuadBounds((*out)[i]);
    for (size_t j = 0; j < i; ++j)
      if (IsRectInside(ri, QuadBounds((*out)[j]))) {
        out->erase(out->begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
  }
}

}  // namespace

bool TraceMaskRegions(const Plane& backgroundMask, int tolerance, std::vector<RegionRecord>* regions,
                      PHOTOQUAD* box) {
  const int w = backgroundMask.width, h = backgroundMask.height;
  const int m = tolerance + kMarginBase;
  Maps maps;
  maps.W = w + 2 * m, maps.H = h + 2 * m;
  const int W = maps.W, H = maps.H;
  // Everything starts as lid and only the page's inner part is copied in, so a strip of m pixels
  // along each page edge counts as lid whatever it held. With tolerance 5, m is 10 and page column
  // 10 lands in map column 20.
  maps.mask.assign(static_cast<size_t>(W) * H, 1);
  for (int y = m; y < h - m; ++y)
    std::copy_n(backgroundMask.Row(y) + m, std::max(w - 2 * m, 0), &maps.At(maps.mask, 2 * m, y + m));

  std::vector<float> rows(H, 0), cols(W, 0);
  for (int y = 0; y < H; ++y) {
    const uint8_t* r = &maps.At(maps.mask, 0, y);
    for (int x = 0; x < W; ++x)
      if (!r[x]) ++rows[y], ++cols[x];
  }
  // An edge is where more than m photo pixels per column or row begin to persist for a thirtieth
  // of the map. If no run qualifies, the defaults span the whole map.
  int left = FindRunStart(cols, 0, 1, m, W / 30, 0);
  int right = FindRunStart(cols, W - 1, -1, m, W / 30, W);
  int top = FindRunStart(rows, 0, 1, m, H / 30, 0);
  int bottom = FindRunStart(rows, H - 1, -1, m, H / 30, H);
  // Converts a map coordinate to a page one and snaps it to the page edge when it falls near the
  // strip treated as lid. With m = 10 and extent 1000, 22 becomes 12 and then 0, 23 becomes 13 and
  // stays, and 996 becomes 986 and then 999. Results therefore lie in 0..extent - 1.
  auto toPage = [&](int v, int extent) {
    v -= m;
    if (v < m + 3) return 0;
    if (v >= extent - m - 4) return extent - 1;
    return v;
  };
  // Without a usable box the whole page is reported and regions is left untouched.
  // DetectPhotoRegions passes an empty list, so it then returns this box as the single region.
  if (left >= right || top >= bottom) {
    box->corner[0] = {0, 0}, box->corner[1] = {w, 0}, box->corner[2] = {w, h}, box->corner[3] = {0, h};
    return true;
  }
  // Everything outside the box widened by m becomes photo.
  for (int y = 0; y < H; ++y) {
    uint8_t* r = &maps.At(maps.mask, 0, y);
    if (y < top - m || y > bottom + m) {
      std::fill(r, r + W, 0);
      continue;
    }
    for (int x = 0; x < std::min(std::max(left - m, 0), W); ++x) r[x] = 0;
    for (int x = std::max(right + m + 1, 0); x < W; ++x) r[x] = 0;
  }
  // Has to follow the filling above, which works from the unwidened edges. The widened ones serve
  // the reported box, the corner clearing and the area limits in TraceOutlines.
  left = std::max(0, left - 2 * m), top = std::max(0, top - 2 * m);
  right = std::min(W, right + m), bottom = std::min(H, bottom + m);
  {
    const int l = toPage(left, w), t = toPage(top, h), r = toPage(right, w), b = toPage(bottom, h);
    box->corner[0] = {l, t}, box->corner[1] = {r, t}, box->corner[2] = {r, b}, box->corner[3] = {l, b};
  }

  MarkBackgroundBoundary(maps, left, top, right, bottom);
  maps.mask.clear();
  maps.mask.shrink_to_fit();
  ThinBoundary(maps);
  std::vector<RegionRecord> found;
  TraceOutlines(maps, left, top, right, bottom, tolerance, &found);
  // Converted only now, since tracing, fitting and nesting all compare map coordinates.
  for (RegionRecord& r : found)
    for (QUADPOINT& p : r.corner) p.x = toPage(p.x, w), p.y = toPage(p.y, h);
  *regions = std::move(found);
  return true;
}

}  // namespace scan::detect
