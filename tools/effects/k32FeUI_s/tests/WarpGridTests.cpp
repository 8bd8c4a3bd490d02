// The Warp with Grid mesh arithmetic.

#include <gtest/gtest.h>

#include <cmath>

#include "k32FeUI_s/WarpGrid.h"

namespace {

using namespace k32feui;

TEST(WarpGrid, LineCountsAndPositions) {
  // The longer side is cut into 10, 7 or 4 cells (fine, medium, large), one line more than cells.
  // The shorter side uses the same cell and ends with a line on its edge: 480 / 64 = 7.5 gives
  // lines at 0 to 448 and one at 480, 9 in all.
  struct Case {
    int w, h, grid, columns, rows;
  } cases[] = {{640, 480, kWarpFine, 11, 9}, {1000, 100, kWarpLarge, 5, 3}, {300, 300, kWarpLarge, 5, 5},
               {480, 640, kWarpFine, 9, 11}, {700, 700, kWarpMedium, 8, 8}};
  for (const auto& c : cases) {
    const WarpLineCounts n = WarpGridLines(c.w, c.h, c.grid);
    EXPECT_EQ(n.columns, c.columns) << c.w << "x" << c.h;
    EXPECT_EQ(n.rows, c.rows) << c.w << "x" << c.h;
  }
  EXPECT_EQ(WarpLinePositions(640, 480, kWarpFine, true),
            (std::vector<int>{0, 64, 128, 192, 256, 320, 384, 448, 512, 576, 640}));
  EXPECT_EQ(WarpLinePositions(640, 480, kWarpFine, false),
            (std::vector<int>{0, 64, 128, 192, 256, 320, 384, 448, 480}));
  // The cell of 250 is higher than the picture, yet a middle line remains, so there is still an
  // inner row of points to drag.
  EXPECT_EQ(WarpLinePositions(1000, 100, kWarpLarge, false), (std::vector<int>{0, 50, 100}));
  EXPECT_EQ(WarpGridLines(0, 10, kWarpFine).columns, 0);
}

TEST(WarpGrid, HermiteGoesThroughTheKnotsAndKeepsALineStraight) {
  std::vector<double> out;
  // The knots lie on t + 10 with an uneven last interval (72 instead of 64), which must not bend
  // the line.
  ASSERT_TRUE(SampleHermite({0, 64, 128, 200}, {10, 74, 138, 210}, 201, out));
  for (int t = 0; t < 201; ++t) EXPECT_NEAR(out[size_t(t)], t + 10, 1e-9) << t;
  ASSERT_TRUE(SampleHermite({0, 50, 100}, {0, 20, 0}, 101, out));
  EXPECT_NEAR(out[50], 20, 1e-9);
  EXPECT_NEAR(out[100], 0, 1e-9);
  EXPECT_GT(out[25], 0);
  std::vector<double> kept = out;
  // Equal knots leave an interval of length 0 to divide by. A refused call must also leave the
  // earlier samples in place, hence the copy.
  EXPECT_FALSE(SampleHermite({0, 50, 50, 100}, {0, 1, 2, 3}, 101, out));  // equal knots
  EXPECT_FALSE(SampleHermite({5, 50, 100}, {0, 1, 2}, 101, out));         // does not span
  EXPECT_EQ(out, kept);
  for (double x : out) EXPECT_FALSE(std::isnan(x));
}

TEST(WarpGrid, DraggedPointStaysStrictlyBetweenItsNeighbours) {
  EXPECT_EQ(KeepBetween(50, 0, 64), 50);
  EXPECT_EQ(KeepBetween(-5, 0, 64), 1);
  // The limits themselves are excluded: 64 becomes 63, so two lines can never meet.
  EXPECT_EQ(KeepBetween(64, 0, 64), 63);
  EXPECT_EQ(KeepBetween(500, 0, 64), 63);
}

}  // namespace

namespace {

using namespace k32feui;

TEST(WarpMeshData, BuildsTheRegularGridAndBendsBothLinesOfAMovedPoint) {
  CWarpMeshData mesh;
  ASSERT_TRUE(mesh.Build(640, 480, kWarpFine));
  const WarpMesh& m = mesh.Mesh();
  EXPECT_EQ(m.nColumns, 11);
  EXPECT_EQ(m.nRows, 9);
  EXPECT_FLOAT_EQ(m.fCellSize, 64.f);
  // Points are stored column by column: column 1, row 8 is at 1 * nRows + 8.
  EXPECT_EQ(m.pHome[1 * 9 + 8].y, 480.f);  // last horizontal line at the bottom
  EXPECT_EQ(m.pVertical[10][100].x, 640.f);
  EXPECT_EQ(m.pHorizontal[9 - 1][5].y, 480.f);
  EXPECT_EQ(m.pVertical[11 - 1 + 0], m.pVerticalMem + 10 * 480);

  // Point (3, 2) at (192, 128): far moves are kept within one cell of home.
  EXPECT_TRUE(mesh.MovePoint(3, 2, 1000, 150));
  EXPECT_EQ(mesh.Current(3, 2).x, 255.f);  // home + cell = 256 reaches the next line; strictly before it
  EXPECT_EQ(mesh.Current(3, 2).y, 150.f);
  // Both lines must pass through the point's new place: the vertical one is sampled at its new y,
  // the horizontal one at its new x.
  EXPECT_NEAR(mesh.VerticalAt(3, 150).x, 255.f, 1e-3);
  EXPECT_NEAR(mesh.HorizontalAt(2, 255).y, 150.f, 1e-3);
  EXPECT_EQ(mesh.VerticalAt(4, 150).x, 256.f);  // other lines untouched
  for (int k = 0; k < 480; ++k) ASSERT_FALSE(std::isnan(mesh.VerticalAt(3, k).x)) << k;
  // A neighbour pushed towards it stops strictly before it.
  EXPECT_TRUE(mesh.MovePoint(4, 2, 100, 128));
  // One cell from home would allow x down to 192, but the neighbour now stands at 255, so its
  // current place is the limit, not its home.
  EXPECT_GT(mesh.Current(4, 2).x, mesh.Current(3, 2).x);
  EXPECT_FALSE(mesh.MovePoint(0, 2, 10, 10));  // border points stay
  EXPECT_FALSE(mesh.MovePoint(3, 8, 10, 10));

  mesh.Reset();
  EXPECT_EQ(mesh.Current(3, 2).x, 192.f);
  EXPECT_EQ(mesh.VerticalAt(3, 150).x, 192.f);
  // A failed Build must not leave the earlier grid looking usable.
  EXPECT_FALSE(mesh.Build(0, 10, kWarpFine));
  EXPECT_FALSE(mesh.Valid());
}

}  // namespace
