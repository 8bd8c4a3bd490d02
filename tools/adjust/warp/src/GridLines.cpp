/*
 * Finds the source pixels that a correction will turn into straight lines. For each line, two
 * walks leave the same start pixel in opposite directions and mark their path in one shared bit
 * grid; an emission pass then follows the marks from one end to the other and appends a point per
 * pixel to the list. Both walks must finish before the emission, which reads nothing but their
 * marks and an end pixel. Vertical and horizontal lines share this code and differ in their step
 * tables.
 */
#include "warp/GridLines.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

// ---- the queue ----------------------------------------------------------------

CPointQueue::~CPointQueue() {
  while (GRIDPOINT* item = Pop()) delete item;
}

int CPointQueue::Append(GRIDPOINT* item) {
  Node* node = new (std::nothrow) Node{nullptr, item};
  if (!node) {
    delete item;
    return 1;
  }
  if (m_tail)
    m_tail->next = node;
  else
    m_head = node;
  m_tail = node;
  ++m_count;
  return 0;
}

GRIDPOINT* CPointQueue::Peek() { return m_head ? m_head->item : nullptr; }

GRIDPOINT* CPointQueue::Pop() {
  Node* node = m_head;
  if (!node) return nullptr;
  m_head = node->next;
  // m_tail must be null whenever the queue is empty; otherwise the next Append would write through
  // the deleted node.
  if (!m_head) m_tail = nullptr;
  --m_count;
  GRIDPOINT* item = node->item;
  delete node;
  return item;
}

// ---- the visited grid ---------------------------------------------------------------

int CBitGrid::Create(int32_t width, int32_t height) {
  m_bits.clear();
  m_bits.shrink_to_fit();
  // The sizes stay zero until the allocation succeeds, so after a failure Set and Test treat every
  // position as outside.
  m_width = m_height = m_rowBytes = 0;
  if (width <= 0 || height <= 0) return 1;
  // Width 9 needs 2 bytes and stays at 2; width 17 needs 3 and is rounded up to 4.
  const int32_t rowBytes = ((width + 7) / 8 + 1) & ~1;
  try {
    m_bits.assign(size_t(rowBytes) * size_t(height), 0);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  m_width = width;
  m_height = height;
  m_rowBytes = rowBytes;
  return 0;
}

int CBitGrid::Set(int32_t row, int32_t column) {
  if (row < 0 || column < 0 || row >= m_height || column >= m_width) return 2;
  // Column 10, for example, is mask 0x20 in byte 1 of its row.
  m_bits[size_t(row) * size_t(m_rowBytes) + size_t(column / 8)] |= uint8_t(0x80 >> (column % 8));
  return 0;
}

int CBitGrid::Test(int32_t row, int32_t column) const {
  if (row < 0 || column < 0 || row >= m_height || column >= m_width) return -1;
  return (m_bits[size_t(row) * size_t(m_rowBytes) + size_t(column / 8)] >> (7 - column % 8)) & 1;
}

// ---- tracing ----------------------------------------------------------------------------

namespace {

struct Step {
  int dr, dc;
};

// The orders of one direction: the candidates of the two phases (the
// emission takes those of phase 2 for a horizontal line, of phase 1 for a
// vertical one) and the neighbours each phase only counts.
struct TraceOrders {
  Step first[5];
  Step firstCountOnly[3];
  Step second[5];
  Step secondCountOnly[3];
  bool emitWithFirst;  // the emission starts where phase 1 ended, else phase 2
};

// Phase 1 walks down and phase 2 up, either one also sideways, so the emission starts at the upper
// end and steps downwards.
constexpr TraceOrders kVertical{
    {{0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}},
    {{-1, -1}, {-1, 0}, {-1, 1}},
    {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}},
    {{1, -1}, {1, 0}, {1, 1}},
    false};

// Phase 1 walks left and phase 2 right, so the emission starts at the left end.
constexpr TraceOrders kHorizontal{
    {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}},
    {{-1, 1}, {0, 1}, {1, 1}},
    {{-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}},
    {{-1, -1}, {0, -1}, {1, -1}},
    true};

struct Pixel {
  int r, c;
};

// One phase: walks from `start` to the unmarked candidate whose map value
// stays closest to q, marking as it goes. Answers where the walk ended.
Pixel Walk(CBitGrid& grid, int w, int h, const double* map, double q, Pixel start,
           const Step (&cands)[5], const Step (&countOnly)[3]) {
  Pixel p = start;
  // Each step marks a new pixel, so a walk is never longer than the image.
  for (long long steps = 0; steps <= (long long)w * h; ++steps) {
    // Stopping on the border means the code below sees only inner pixels, whose eight neighbours
    // all lie in the image, so the map index needs no check.
    if (p.c <= 0 || p.c >= w - 1 || p.r <= 0 || p.r >= h - 1) {
      grid.Set(p.r, p.c);
      return p;
    }
    int marked = 0;
    for (const Step& s : countOnly) marked += grid.Test(p.r + s.dr, p.c + s.dc) != 0;
    int best = -1;
    double bestDiff = DBL_MAX;
    for (int i = 0; i < 5; ++i) {
      const int r = p.r + cands[i].dr, c = p.c + cands[i].dc;
      if (grid.Test(r, c) != 0) {
        ++marked;
        continue;
      }
      const double diff = std::fabs(map[size_t(r) * size_t(w) + size_t(c)] - q);
      // The strict comparison gives a tie to the candidate listed first in the table.
      if (diff < bestDiff) {
        bestDiff = diff;
        best = i;
      }
    }
    // One marked neighbour is normally the pixel just left; a second means the path touches itself
    // or the other walk. After a step right and a step down, the new pixel touches both earlier
    // ones and the walk ends. That pixel is returned unmarked.
    if (marked > 1) return p;
    grid.Set(p.r, p.c);
    // Reached when no difference compared below DBL_MAX, as with map values that are not numbers.
    if (best < 0) return p;
    p = {p.r + cands[best].dr, p.c + cands[best].dc};
  }
  return p;
}

void Trace(int w, int h, const double* map, int startColumn, int startRow, CPointList& list,
           const TraceOrders& orders) {
  if (w <= 0 || h <= 0 || !map) return;
  // On very small images the margin can put a start outside: with width 3 the first of several
  // lines asks for column 5 and gets column 2.
  startColumn = std::clamp(startColumn, 0, w - 1);
  startRow = std::clamp(startRow, 0, h - 1);
  CBitGrid grid;
  if (grid.Create(w, h) != 0) return;
  // Both walks compare with the start pixel's value, not the previous pixel's, so deviations do
  // not add up along the line.
  const double q = map[size_t(startRow) * size_t(w) + size_t(startColumn)];
  const Pixel start{startRow, startColumn};
  const Pixel firstEnd = Walk(grid, w, h, map, q, start, orders.first, orders.firstCountOnly);
  const Pixel secondEnd = Walk(grid, w, h, map, q, start, orders.second, orders.secondCountOnly);

  const Step(&next)[5] = orders.emitWithFirst ? orders.second : orders.first;
  Pixel cur = orders.emitWithFirst ? firstEnd : secondEnd;
  // This offset is in neither emission table, so the first step excludes no neighbour.
  Pixel prev{cur.r - 1, cur.c - 1};
  // Marks are not cleared here and only the previous pixel is excluded, so the step limit
  // guarantees an end.
  for (long long steps = 0; steps <= (long long)w * h; ++steps) {
    GRIDPOINT* point = new (std::nothrow) GRIDPOINT{cur.c, cur.r};
    if (!point || list.Append(point) != 0) return;
    int found = -1;
    for (int i = 0; i < 5; ++i) {
      const int r = cur.r + next[i].dr, c = cur.c + next[i].dc;
      // Compares with 1 because Test answers -1 outside the grid, which must not be followed.
      if (grid.Test(r, c) == 1 && !(r == prev.r && c == prev.c)) {
        found = i;
        break;
      }
    }
    if (found < 0) return;
    prev = cur;
    cur = {cur.r + next[found].dr, cur.c + next[found].dc};
  }
}

// Where line i of n starts along an axis of `size` pixels with the margin.
int LinePosition(int size, int margin, int n, int i) {
  if (n == 1) return int(std::trunc((size - 1) / 2.0 + 0.5));
  return margin + int(std::trunc(double(size - 2 * margin - 1) / (n - 1) * i + 0.5));
}

}  // namespace

void TraceVerticalGridLine(int32_t w, int32_t h, const double* mx, int32_t startColumn,
                           int32_t startRow, CPointList& list) {
  Trace(w, h, mx, startColumn, startRow, list, kVertical);
}

void TraceHorizontalGridLine(int32_t w, int32_t h, const double* my, int32_t startColumn,
                             int32_t startRow, CPointList& list) {
  Trace(w, h, my, startColumn, startRow, list, kHorizontal);
}

void TraceGridLines(int32_t w, int32_t h, const double* mx, const double* my, int32_t nH,
                    int32_t nV, CPointQueue* horz, CPointQueue* vert) {
  if (w <= 0 || h <= 0) return;
  // One percent of the width, used for rows too: width 1000 gives 10, while width 200 gives 2 and
  // is raised to 5.
  int margin = int(std::trunc(w * 0.01 + 0.5));
  if (margin < 6) margin = 5;
  const int middleRow = int(std::trunc((h - 1) / 2.0 + 0.5));
  const int middleColumn = int(std::trunc((w - 1) / 2.0 + 0.5));
  if (vert && mx)
    for (int i = 0; i < nV; ++i)
      TraceVerticalGridLine(w, h, mx, LinePosition(w, margin, nV, i), middleRow, vert[i]);
  if (horz && my)
    for (int i = 0; i < nH; ++i)
      TraceHorizontalGridLine(w, h, my, middleColumn, LinePosition(h, margin, nH, i), horz[i]);
}
