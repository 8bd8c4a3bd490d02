#pragma once
// The Warp with Grid dialog's mesh arithmetic without a window: how many
// grid lines an image gets, where they stand, the smooth (cubic Hermite)
// curve through a line's points, and the limit that keeps a dragged point
// strictly between its neighbours.

#include <vector>

#include "k32Fe/k32Fe.h"

#include "res/k32FeUIRes.h"

namespace k32feui {

// Controls of the Warp with Grid dialog.
constexpr int IDC_WARP_PICTURE = res::k32FeUIRes::WarpWithGridDialog::Picture;
constexpr int IDC_WARP_EDITOR = res::k32FeUIRes::WarpWithGridDialog::Editor;
// Fine, medium, large: one after another, by grid size.
constexpr int IDC_WARP_FINE = res::k32FeUIRes::WarpWithGridDialog::FineRadio;
constexpr int IDC_WARP_MEDIUM = res::k32FeUIRes::WarpWithGridDialog::MediumRadio;
constexpr int IDC_WARP_LARGE = res::k32FeUIRes::WarpWithGridDialog::LargeRadio;
constexpr int IDC_WARP_SHOW = res::k32FeUIRes::WarpWithGridDialog::ShowControlPointsCheck;
constexpr int IDC_WARP_TEST = res::k32FeUIRes::WarpWithGridDialog::TestButton;
constexpr int IDC_WARP_RESET = res::k32FeUIRes::WarpWithGridDialog::ResetButton;
// The result window of Preview.
constexpr unsigned IDD_WARP_RESULT = res::k32FeUIRes::dialog::WarpResultDialog;
constexpr int IDC_WARP_CONTINUE = res::k32FeUIRes::WarpResultDialog::WarpContinue;
constexpr int IDC_WARP_UNDO = res::k32FeUIRes::WarpResultDialog::WarpUndo;

enum WarpGridSize { kWarpFine = 0, kWarpMedium = 1, kWarpLarge = 2 };

struct WarpLineCounts {
  int columns;  // vertical lines, 3..11
  int rows;     // horizontal lines, 3..11
};
// Line counts for a width x height image; {0, 0} for an empty image.
WarpLineCounts WarpGridLines(int width, int height, int gridSize);

// Where `count` lines stand across `extent` pixels (the first at 0, the
// last at extent) for the image's cell size.
std::vector<int> WarpLinePositions(int width, int height, int gridSize, bool vertical);

// Samples at every whole t in 0..samples-1 the Hermite curve through the
// knots (u strictly increasing). False, leaving `out` as it was, when the
// knots do not span the samples or are not strictly increasing.
bool SampleHermite(const std::vector<double>& u, const std::vector<double>& v, int samples,
                   std::vector<double>& out);

// A dragged point's coordinate kept strictly between its neighbours'.
int KeepBetween(int value, int previous, int next);

// The mesh handed to the engine for one image and grid size: it owns the
// point sets and the dense curves that the WarpMesh record points into.
class CWarpMeshData {
 public:
  CWarpMeshData() = default;
  CWarpMeshData(const CWarpMeshData&) = delete;
  CWarpMeshData& operator=(const CWarpMeshData&) = delete;

  // Lays out the regular grid for a width x height image; false (and no
  // mesh) for an empty image or when memory runs out.
  bool Build(int width, int height, int gridSize);
  void Free();
  bool Valid() const { return m_valid; }
  // Every point back home and every line straight.
  void Reset();

  WarpMesh& Mesh() { return m_mesh; }
  const WarpMesh& Mesh() const { return m_mesh; }
  int Columns() const { return m_mesh.nColumns; }
  int Rows() const { return m_mesh.nRows; }
  WarpPoint Home(int i, int j) const { return m_home[Index(i, j)]; }
  WarpPoint Current(int i, int j) const { return m_current[Index(i, j)]; }
  // The inner point (i, j) moved to (x, y) in image pixels: kept within one
  // cell of its home and inside the image, and strictly between its
  // neighbours on both its lines; then both lines are recomputed. False
  // for a border point or one outside the grid.
  bool MovePoint(int i, int j, double x, double y);
  // The point of vertical line i on its dense curve at row k, and of
  // horizontal line j at column k.
  WarpPoint VerticalAt(int i, int k) const { return m_vertical[size_t(i) * size_t(m_mesh.nHeight) + size_t(k)]; }
  WarpPoint HorizontalAt(int j, int k) const {
    return m_horizontal[size_t(j) * size_t(m_mesh.nWidth) + size_t(k)];
  }

 private:
  size_t Index(int i, int j) const { return size_t(i) * size_t(m_mesh.nRows) + size_t(j); }
  void Point();
  bool RecomputeVertical(int i);
  bool RecomputeHorizontal(int j);

  WarpMesh m_mesh{};
  std::vector<WarpPoint> m_home, m_current, m_scratch, m_vertical, m_horizontal;
  int m_gridSize = kWarpMedium;
  bool m_valid = false;
};

}  // namespace k32feui
