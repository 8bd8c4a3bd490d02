#pragma once
// Control 1020 of the variation panels: nine thumbnails in three rows, one
// cell marked. It reports a click on a cell and, when it lays its cells
// out, each cell's rectangle; the owner gives each cell its picture.

#include <array>
#include <functional>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "Retouchkit/Variations.h"
#include "k32Base/k32Base.h"

namespace retouch {

class CVariationGrid : public wxPanel {
 public:
  static constexpr int kId = 1020;
  static constexpr int kGap = 4;
  CVariationGrid(wxWindow* parent, const wxSize& size);

  // The size of one cell's picture area.
  wxSize CellSize() const;
  wxRect CellRect(int cell) const;
  int CellAt(const wxPoint& p) const;
  // A copy of the 24-bit buffer becomes the cell's picture.
  void SetCellImage(int cell, HBUF32 image);
  // -1 clears the mark.
  void Mark(int cell);
  int Marked() const { return m_marked; }
  // Slides an inverted frame from a cell to the centre cell, 5 pixels a
  // frame, 10 ms apart.
  void AnimateToCentre(int cell);

  std::function<void(int cell)> onClick;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  std::array<retouch::CellRect, 9> Cells() const;
  std::array<wxBitmap, 9> m_pictures;
  int m_marked = kCentreCell;
};

// Copies of the preview and its mask no larger than one grid cell, and the
// textured background that shows the unselected part (only with a mask).
class ThumbnailSources {
 public:
  ThumbnailSources() = default;
  ~ThumbnailSources() { Free(); }
  ThumbnailSources(const ThumbnailSources&) = delete;
  ThumbnailSources& operator=(const ThumbnailSources&) = delete;
  bool Prepare(HBUF32 image, HBUF32 mask, const wxSize& cell);
  void Free();
  HBUF32 Source() const { return m_source; }
  HBUF32 Mask() const { return m_mask; }
  // A variation's result as the grid shows it: merged over the background
  // through the mask when there is one. A new buffer the caller frees.
  HBUF32 Showable(HBUF32 result) const;

 private:
  HBUF32 m_source = nullptr;
  HBUF32 m_mask = nullptr;
  HBUF32 m_overlay = nullptr;
};

// A buffer as a bitmap; an invalid bitmap for anything but 24 bits.
wxBitmap BufferBitmap(HBUF32 buffer);

}  // namespace retouch
