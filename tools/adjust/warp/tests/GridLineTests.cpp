/*
 * Traces grid lines through small synthetic target maps and checks the points that arrive in the
 * queues. MakeMaps builds for each pixel the column and row it is sent to, TraceGridLines follows
 * lines of equal target through those maps, and Drain empties a queue into a vector that the tests
 * can index. With identity maps the exact positions are known; with bent maps only the properties
 * of a proper chain are checked. The last test covers the queue and the bit grid on their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "warp/GridLines.h"

namespace {

std::vector<GRIDPOINT> Drain(CPointQueue& q) {
  std::vector<GRIDPOINT> v;
  // Pop hands the point over to the caller, so it is copied and deleted here. The queue ends up
  // empty, which lets a test trace into it again.
  while (GRIDPOINT* p = q.Pop()) {
    v.push_back(*p);
    delete p;
  }
  return v;
}

struct LineMaps {
  int w, h;
  std::vector<double> mx, my;
};

// Identity maps, optionally bent: a column's targets drift with the row and
// a row's with the column, as after a lens correction.
LineMaps MakeMaps(int w, int h, double bend = 0) {
  LineMaps m{w, h, std::vector<double>(size_t(w) * h), std::vector<double>(size_t(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      // The drift is 0 on the centre lines and greatest in the corners: for 400 x 300 and a bend
      // of 2e-6, pixel (0, 0) has dx = -200 and dy = -150, so its target column is -9.
      m.mx[size_t(y) * w + size_t(x)] = x + bend * dx * dy * dy;
      m.my[size_t(y) * w + size_t(x)] = y + bend * dy * dx * dx;
    }
  return m;
}

}  // namespace

TEST(GridLines, IdentityMapsGiveStraightEvenlySpacedLines) {
  const LineMaps m = MakeMaps(1000, 800);
  std::vector<CPointQueue> horz(7), vert(7);
  TraceGridLines(1000, 800, m.mx.data(), m.my.data(), 7, 7, horz.data(), vert.data());
  // The ends lie 10 pixels inside the picture and the rest are spaced evenly between, then
  // rounded: the step is (989 - 10) / 6 = 163.17, so the fourth column is 499.5, rounded up to
  // 500.
  const int columns[] = {10, 173, 336, 500, 663, 826, 989};
  const int rows[] = {10, 140, 270, 400, 529, 659, 789};
  for (int i = 0; i < 7; ++i) {
    const auto v = Drain(vert[size_t(i)]);
    ASSERT_EQ(v.size(), 800u) << i;
    for (int k = 0; k < 800; ++k) {
      EXPECT_EQ(v[size_t(k)].x, columns[i]);
      EXPECT_EQ(v[size_t(k)].y, k);
    }
    const auto hl = Drain(horz[size_t(i)]);
    ASSERT_EQ(hl.size(), 1000u) << i;
    for (int k = 0; k < 1000; ++k) {
      EXPECT_EQ(hl[size_t(k)].x, k);
      EXPECT_EQ(hl[size_t(k)].y, rows[i]);
    }
  }
}

TEST(GridLines, MarginCountsAndOneLine) {
  const LineMaps m = MakeMaps(300, 120);
  std::vector<CPointQueue> horz(3), vert(2);
  // No vertical lines asked: none traced.
  TraceGridLines(300, 120, m.mx.data(), m.my.data(), 3, 0, horz.data(), vert.data());
  EXPECT_EQ(vert[0].Count(), 0);
  EXPECT_EQ(Drain(horz[0]).front().y, 5);  // a margin of 5 below 550 pixels
  EXPECT_EQ(Drain(horz[2]).front().y, 114);
  // One line sits at the centre.
  TraceGridLines(300, 120, m.mx.data(), m.my.data(), 1, 1, horz.data(), vert.data());
  EXPECT_EQ(Drain(vert[0]).front().x, 150);
  EXPECT_EQ(Drain(horz[0]).front().y, 60);
  // Starts outside a tiny picture are kept inside it.
  const LineMaps tiny = MakeMaps(6, 6);
  TraceGridLines(6, 6, tiny.mx.data(), tiny.my.data(), 3, 2, horz.data(), vert.data());
  for (auto& q : vert)
    for (const GRIDPOINT& p : Drain(q)) EXPECT_TRUE(p.x >= 0 && p.x < 6 && p.y >= 0 && p.y < 6);
}

TEST(GridLines, BentMapsAreFollowedAsConnectedChains) {
  const LineMaps m = MakeMaps(400, 300, 2e-6);
  std::vector<CPointQueue> horz(5), vert(5);
  TraceGridLines(400, 300, m.mx.data(), m.my.data(), 5, 5, horz.data(), vert.data());
  for (int dir = 0; dir < 2; ++dir)
    for (int i = 0; i < 5; ++i) {
      const auto line = Drain((dir ? horz : vert)[size_t(i)]);
      ASSERT_GT(line.size(), 250u);
      const std::vector<double>& map = dir ? m.my : m.mx;
      // The middle point's target stands for the whole line. Points are whole pixels, so the
      // others may differ from it by up to 1.
      const double target = map[size_t(line[line.size() / 2].y) * 400 + size_t(line[line.size() / 2].x)];
      bool bent = false;
      for (size_t k = 0; k < line.size(); ++k) {
        const GRIDPOINT& p = line[k];
        EXPECT_NEAR(map[size_t(p.y) * 400 + size_t(p.x)], target, 1.0);
        if (k) {
          EXPECT_LE(std::abs(p.x - line[k - 1].x), 1);
          EXPECT_LE(std::abs(p.y - line[k - 1].y), 1);
          bent |= dir ? p.y != line[0].y : p.x != line[0].x;
        }
      }
      EXPECT_EQ(bent, i != 2);  // the middle lines stay straight
    }
}

TEST(GridLines, QueueAndVisitedGrid) {
  CPointQueue q;
  EXPECT_EQ(q.Peek(), nullptr);
  EXPECT_EQ(q.Pop(), nullptr);
  EXPECT_EQ(q.Append(new GRIDPOINT{1, 2}), 0);
  EXPECT_EQ(q.Append(new GRIDPOINT{3, 4}), 0);
  EXPECT_EQ(q.Peek()->x, 1);
  GRIDPOINT* p = q.Pop();
  EXPECT_EQ(p->y, 2);
  delete p;
  EXPECT_EQ(q.Count(), 1);  // the rest is freed with the queue

  CBitGrid g;
  ASSERT_EQ(g.Create(10, 3), 0);
  EXPECT_EQ(g.Test(1, 9), 0);
  EXPECT_EQ(g.Set(1, 9), 0);
  EXPECT_EQ(g.Test(1, 9), 1);
  EXPECT_EQ(g.Test(1, 8), 0);
  EXPECT_EQ(g.Test(0, 9), 0);
  // Rows run from 0 to 2 and columns from 0 to 9. Outside them Set answers 2 and Test answers -1,
  // which must not be taken for a visited cell.
  EXPECT_EQ(g.Set(3, 0), 2);
  EXPECT_EQ(g.Test(-1, 0), -1);
  EXPECT_EQ(g.Test(0, 10), -1);
  // Creating the grid again must clear the bit set above, even at the same size.
  ASSERT_EQ(g.Create(10, 3), 0);
  EXPECT_EQ(g.Test(1, 9), 0);
}
