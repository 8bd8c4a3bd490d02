/*
 * Shows nine thumbnails in a grid, reports which one was clicked, and prepares the small buffers
 * they are made from. ThumbnailSources scales the picture and its mask to CellSize; a result
 * computed from them goes through Showable and then SetCellImage, which turns it into a bitmap.
 * Painting, hit testing and the animation all take their rectangles from Cells, which is worked
 * out from the current client size at each call.
 */
#include "VariationGrid.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include <wx/dcclient.h>
#include <wx/image.h>

#include "Retouchkit/AdjustSession.h"
#include "k32Base/k32Image.h"

namespace retouch {

wxBitmap BufferBitmap(HBUF32 buffer) {
  int w = 0, h = 0, bpp = 0;
  // The copy below moves three bytes per pixel, so any other depth has to be refused here.
  if (!buffer || !buf32GetWHU(buffer, &w, &h, &bpp) || bpp != 3 || w < 1 || h < 1) return {};
  wxImage image(w, h, false);
  for (int y = 0; y < h; ++y) {
    const BYTE* row = buf32PointAddr(buffer, 0, y);
    if (!row) return {};
    // Rows are copied one at a time because wxImage packs them without padding, while the buffer
    // gives an address for each row. A row of 5 pixels takes 15 bytes in the image.
    std::memcpy(image.GetData() + size_t(y) * size_t(w) * 3, row, size_t(w) * 3);
  }
  return wxBitmap(image);
}

void ThumbnailSources::Free() {
  for (HBUF32* b : {&m_source, &m_mask, &m_overlay}) {
    if (*b) buf32Free(*b);
    *b = nullptr;
  }
}

// All or nothing: when any buffer cannot be made, those already made are freed and false is
// returned. An earlier set is dropped first, so the object can be prepared repeatedly.
bool ThumbnailSources::Prepare(HBUF32 image, HBUF32 mask, const wxSize& cell) {
  Free();
  int w = 0, h = 0;
  if (!buf32GetWHU(image, &w, &h, nullptr)) return false;
  const PreviewFit fit = FitPreview(w, h, cell.x, cell.y);
  const int size[2] = {fit.width, fit.height};
  // The mask is brought to the size worked out for the picture, not to a fit of its own, so that
  // the two match pixel for pixel.
  auto fitted = [&](HBUF32 from, HBUF32* to) {
    int fw = 0, fh = 0;
    if (!buf32GetWHU(from, &fw, &fh, nullptr)) return false;
    // A buffer that already has the target size is duplicated, which avoids a needless resampling.
    if (fw == fit.width && fh == fit.height) return buf32DupBuf(from, to) != 0;
    return k32BufferResampleEx(size, from, to, nullptr, nullptr, K32_RESAMPLE_AREA) != 0;
  };
  if (!fitted(image, &m_source) || (mask && !fitted(mask, &m_mask))) {
    Free();
    return false;
  }
  if (mask) {
    if (!MakeOverlay(fit.width, fit.height, &m_overlay)) {
      Free();
      return false;
    }
  }
  return true;
}

// Both branches produce a new buffer, so result still belongs to the caller and null means
// failure.
HBUF32 ThumbnailSources::Showable(HBUF32 result) const {
  HBUF32 out = nullptr;
  if (m_mask && m_overlay) {
    if (!MergeByMask(&out, result, m_mask, m_overlay)) return nullptr;
  } else if (!buf32DupBuf(result, &out)) {
    return nullptr;
  }
  return out;
}

CVariationGrid::CVariationGrid(wxWindow* parent, const wxSize& size)
    : wxPanel(parent, kId, wxDefaultPosition, size, wxBORDER_SUNKEN) {
  // Tells wxWidgets that OnPaint draws the whole background, so it is not erased separately
  // beforehand, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CVariationGrid::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CVariationGrid::OnLeftDown, this);
}

std::array<CellRect, 9> CVariationGrid::Cells() const {
  const wxSize c = GetClientSize();
  return GridCells(c.x, c.y, kGap);
}

wxSize CVariationGrid::CellSize() const {
  const auto r = Cells()[0];
  // Leaves 2 pixels on each side for the frame: a cell 100 wide takes a picture 96 wide. The lower
  // limit of 1 keeps the size usable in a tiny window.
  return wxSize(std::max(1, r.right - r.left - 4), std::max(1, r.bottom - r.top - 4));
}

wxRect CVariationGrid::CellRect(int cell) const {
  const auto r = Cells()[size_t(std::clamp(cell, 0, 8))];
  // This wxRect constructor includes both corner points, while the cell's right and bottom are
  // exclusive. Left 0 and right 100 become the points 0 and 99, again 100 wide.
  return wxRect(wxPoint(r.left, r.top), wxPoint(r.right - 1, r.bottom - 1));
}

int CVariationGrid::CellAt(const wxPoint& p) const { return retouch::CellAt(Cells(), p.x, p.y); }

void CVariationGrid::SetCellImage(int cell, HBUF32 image) {
  if (cell < 0 || cell > 8) return;
  // A buffer that cannot be converted gives an invalid bitmap, which OnPaint leaves out, so the
  // cell is shown empty.
  m_pictures[size_t(cell)] = BufferBitmap(image);
  RefreshRect(CellRect(cell));
}

void CVariationGrid::Mark(int cell) {
  m_marked = cell >= 0 && cell <= 8 ? cell : -1;
  Refresh();
}

void CVariationGrid::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  for (int i = 0; i < 9; ++i) {
    const wxRect r = CellRect(i);
    const wxBitmap& b = m_pictures[size_t(i)];
    if (b.IsOk())
      dc.DrawBitmap(b, r.x + (r.width - b.GetWidth()) / 2, r.y + (r.height - b.GetHeight()) / 2);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (i == m_marked) {
      dc.SetPen(wxPen(wxColour(0, 0, 255), 2));
      // The pen is 2 pixels thick, so the frame is moved inwards by one to stay within the cell.
      dc.DrawRectangle(wxRect(r).Deflate(1));
    } else {
      dc.SetPen(wxPen(wxColour(160, 160, 160), 1));
      dc.DrawRectangle(r);
    }
  }
}

void CVariationGrid::OnLeftDown(wxMouseEvent& event) {
  const int cell = CellAt(event.GetPosition());
  // A click in the gap between cells gives -1 and is ignored, as is any click while no handler is
  // set.
  if (cell >= 0 && onClick) onClick(cell);
}

// Runs to its end before returning and sleeps between frames, so the calling thread is held for
// the whole slide.
void CVariationGrid::AnimateToCentre(int cell) {
  const wxRect target = CellRect(kCentreCell);
  wxRect r = CellRect(cell);
  wxClientDC dc(this);
  // Inverting the same pixels twice restores them; this is how each frame is erased without
  // repainting the thumbnails.
  dc.SetLogicalFunction(wxINVERT);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(*wxBLACK, 2));
  auto step = [](int from, int to) { return from < to ? 5 : from > to ? -5 : 0; };
  int dx = step(r.x, target.x), dy = step(r.y, target.y);
  bool drawn = false;
  wxRect previous;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (drawn) dc.DrawRectangle(previous);
    dc.DrawRectangle(r);
    previous = r;
    drawn = true;
    if (r.x == target.x && r.y == target.y) break;
    // A move that would pass the target stops on it in that axis.
    if ((dx > 0 && r.x + dx >= target.x) || (dx < 0 && r.x + dx <= target.x)) {
      r.x = target.x;
      dx = 0;
    } else {
      r.x += dx;
    }
    if ((dy > 0 && r.y + dy >= target.y) || (dy < 0 && r.y + dy <= target.y)) {
      r.y = target.y;
      dy = 0;
    } else {
      r.y += dy;
    }
  }
  // The last frame is still drawn at this point; drawing it again removes it.
  dc.DrawRectangle(previous);
  Refresh();
}

}  // namespace retouch
