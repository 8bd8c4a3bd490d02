/*
 * Draws the clip strip over the geometry of COneRowLayoutEx. OnDraw puts background, gap marker
 * and visible cells together in an offscreen bitmap and copies it to the target in one step; item
 * data come through m_pfnCallback, whose first argument tells what is asked. Rectangles from
 * GetThumbnailRect are compared with m_viewport first and go through LayoutToClient before
 * drawing. Background, offscreen bitmap, pictures and cut labels are kept between paints, and
 * ClearBackgroundDrawingCache drops all of these but the pictures.
 */
#include "StripLayout.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <wx/control.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "Bufwrap/CBuf.h"
#include "Skin.h"
#include "platform/ui/Dib.h"
#include "platform/ui/DibImage.h"

namespace klcutcf::ui {

namespace {

// Rounds up, so that tiles cover a rest: 250 over 100 gives 3. A missing piece has size 0 and
// gives 0, which also avoids the division.
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

// Rectangles that only touch at an edge do not meet.
bool Meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

wxRect ToWx(const RECT& r) { return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

// A COLORREF holds red in its lowest byte, then green, then blue: 0x0000FF is pure red.
wxColour FromColorRef(COLORREF c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

CStripLayout::CStripLayout(const LAYOUTINFO& info) : COneRowLayoutEx(info) {
  // The name may fill its array without a terminator; the extra zeroed byte ends it in any case.
  char face[sizeof info.szFaceName + 1] = {};
  std::memcpy(face, info.szFaceName, sizeof info.szFaceName);
  m_font = wxFont(wxFontInfo(wxSize(0, std::max<int>(info.nLabelHeight, 1))).FaceName(face).Weight(100));
  // Pieces of another instance are that instance's; this module only
  // draws with its own library.
  if ((info.dwSkinFlags & 1) && !info.hSkinInstance)
    for (unsigned k = 0; k < m_skin.size(); ++k) m_skin[k] = SkinBitmap(kStripSkinFirst + k);
}

// OnDraw makes the two bitmaps only when they are not usable and does not compare their size, so
// this has to be called when the viewport's size or the look of the background changes.
void CStripLayout::ClearBackgroundDrawingCache() {
  m_shown.clear();
  m_background = wxBitmap();
  m_offscreen = wxBitmap();
}

void* CStripLayout::GetItemBuffer(int index) {
  CViewItemEx* item = GetViewItem(index);
  if (!m_pfnCallback || !item) return nullptr;
  // Only items marked to ask go to the callback; the others carry their buffer themselves. An
  // answer the callback leaves unset stays null, and DrawThumbnail then draws nothing.
  if (!item->IsAskBuffer()) return item->GetBuffer();
  void* buffer = nullptr;
  m_pfnCallback(2, index, reinterpret_cast<INT_PTR>(&buffer), m_pCallbackData);
  return buffer;
}

void CStripLayout::GetItemName(int index, char* text) {
  CViewItemEx* item = GetViewItem(index);
  if (!m_pfnCallback || !text || !item) return;
  if (item->IsAskName()) {
    m_pfnCallback(5, index, reinterpret_cast<INT_PTR>(text), m_pCallbackData);
    // The callback writes into a buffer of VI_NAME_SIZE bytes that the caller provides; the last
    // byte is forced to zero so that the text ends inside it.
    text[VI_NAME_SIZE - 1] = 0;
  } else {
    std::snprintf(text, VI_NAME_SIZE, "%s", item->GetName());
  }
}

const wxBitmap& CStripLayout::Picture(void* buffer) {
  auto found = m_pictures.find(buffer);
  if (found != m_pictures.end()) return found->second;
  // The entry is made before decoding, so a buffer that cannot be decoded keeps its empty bitmap
  // and is not tried again at each paint. The pointer alone is the key: new content behind the
  // same pointer is not noticed here.
  wxBitmap& bitmap = m_pictures[buffer];
  // A view of the handle: the buffer stays its owner's.
  CBuf view;
  view = buffer;
  void* dib = nullptr;
  std::vector<uint8_t> packed;
  if (view.BufToDIB(&dib, nullptr) && dib) {
    platform::ui::CopyPackedDib(dib, packed);
    std::free(dib);
  }
  view = nullptr;
  if (!packed.empty()) {
    const wxImage image = platform::ui::DibToImage(packed);
    if (image.IsOk()) bitmap = wxBitmap(image);
  }
  return bitmap;
}

int CStripLayout::OnDraw(wxDC& target) {
  RECT clip;
  LayoutToClient(&m_viewport, &clip);
  clip.left += m_info.nLeftMargin;
  clip.top += m_info.nTopMargin;
  clip.right -= m_info.nRightMargin;
  clip.bottom -= m_info.nBottomMargin;
  int width = m_viewport.right - m_viewport.left;
  int height = m_viewport.bottom - m_viewport.top;
  // The bitmaps then also cover the scroll bar's strip: a horizontal viewport of 600 x 100 with a
  // bar of 16 gives 600 x 116.
  if (IsHideScrollThumbOnly()) {
    if (IsVertical())
      width += m_info.nScrollBarSize;
    else
      height += m_info.nScrollBarSize;
  }
  if (width <= 0 || height <= 0) return 1;
  if (!m_offscreen.IsOk()) m_offscreen = wxBitmap(width, height, 24);
  if (!m_background.IsOk()) {
    m_background = wxBitmap(width, height, 24);
    wxMemoryDC back(m_background);
    // The pointer is cast to wxDC* before it becomes an integer, so the callback has to turn it
    // back into exactly that type.
    if (IsUserDrawBackground() && m_pfnCallback) {
      SIZE size{width, height};
      m_pfnCallback(6, reinterpret_cast<INT_PTR>(static_cast<wxDC*>(&back)), reinterpret_cast<INT_PTR>(&size),
                    m_pCallbackData);
    } else {
      DrawBackground(back, width, height);
    }
  }
  wxMemoryDC dc(m_offscreen);
  {
    wxMemoryDC back(m_background);
    dc.Blit(0, 0, width, height, &back, 0, 0);
  }
  // Drawn before the clipping is set, so the margins do not cut the marker as they cut the cells.
  if (IsShowGapIndex()) DrawGapIndex(dc, GetGapIndex(), m_viewport, 1, m_info.crGap);
  dc.SetClippingRegion(ToWx(clip));
  char label[VI_NAME_SIZE];
  for (int i = 0; i < GetItemCount(); ++i) {
    // A cell wholly out of view would only be clipped away.
    RECT cell;
    GetThumbnailRect(i, &cell);
    // The thumbnail's rectangle grows by what is drawn around it: borders at the sides, number
    // above, label below. With a label height of 16 and a number height of 12 it gains 30 above
    // and 20 below.
    cell.left -= 2;
    cell.right += 2;
    cell.top -= m_info.nOrderIDHeight + m_info.nLabelHeight + 2;
    cell.bottom += m_info.nLabelHeight + 4;
    if (!Meets(cell, m_viewport)) continue;
    DrawThumbnail(dc, i);
    // A cell gets at most one border, in this order. Without focus a selected cell can still get
    // one of the other two. The texts come after it, because the selected border also fills the
    // label's strip.
    if (IsItemSelected(i) && HasFocus())
      DrawSelectedBorder(dc, i);
    else if (i == GetHighLightIndex())
      DrawHighLightBorder(dc, i);
    else if (i == GetActivatedIndex())
      DrawActivatedBorder(dc, i);
    if (IsShowOrderID()) DrawSeqID(dc, i);
    if (IsShowName()) {
      label[0] = 0;
      if (m_pfnCallback) GetItemName(i, label);
      DrawText(dc, i, label);
    }
  }
  dc.DestroyClippingRegion();
  target.Blit(0, 0, width, height, &dc, 0, 0);
  return 1;
}

int CStripLayout::DrawBackground(wxDC& dc, int w, int h) {
  // With this flag the skin pieces are not used: one colour fills the area inside a black outline.
  if (m_info.dwSkinFlags & 2) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(FromColorRef(m_info.crBack)));
    dc.DrawRectangle(0, 0, w, h);
    return 1;
  }
  int W[9], H[9];
  // The pieces run row by row: 0 to 2 the top, 3 to 5 the middle, 6 to 8 the bottom, with 4 as the
  // centre. A missing one counts as 0 x 0.
  for (int k = 0; k < 9; ++k) {
    W[k] = m_skin[k].IsOk() ? m_skin[k].GetWidth() : 0;
    H[k] = m_skin[k].IsOk() ? m_skin[k].GetHeight() : 0;
  }
  // Without its pieces the background stays black.
  if (W[4] <= 0 || H[4] <= 0) {
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    return 0;
  }
  auto put = [&](int k, int x, int y) {
    if (m_skin[k].IsOk()) dc.DrawBitmap(m_skin[k], x, y);
  };
  // Rounding up lets the tiles run over: w 300 with sides of 10 and a centre of 50 gives 6 columns
  // from x 10 to 310. The edges drawn next cover the excess, and the corners cover that of the
  // edges, so the order matters.
  const int cols = CeilDiv(w - W[5] - W[3], W[4]), rows = CeilDiv(h - H[7] - H[1], H[4]);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) put(4, W[0] + c * W[4], H[0] + r * H[4]);
  for (int c = 0, n = CeilDiv(w - W[0] - W[2], W[1]); c < n; ++c) put(1, W[0] + c * W[1], 0);
  for (int c = 0, n = CeilDiv(w - W[8] - W[6], W[7]); c < n; ++c) put(7, W[6] + c * W[7], h - H[6]);
  for (int r = 0, n = CeilDiv(h - H[0] - H[6], H[3]); r < n; ++r) put(3, 0, H[0] + r * H[3]);
  for (int r = 0, n = CeilDiv(h - H[8] - H[2], H[5]); r < n; ++r) put(5, w - W[5], H[2] + r * H[5]);
  put(0, 0, 0);
  put(6, 0, h - H[6]);
  put(2, w - W[2], 0);
  put(8, w - W[8], h - H[8]);
  return 1;
}

int CStripLayout::DrawThumbnail(wxDC& dc, int index) {
  RECT r;
  GetThumbnailRect(index, &r);
  if (!Meets(r, m_viewport) || !m_pfnCallback) return 0;
  void* buffer = GetItemBuffer(index);
  if (!buffer) return 0;
  SIZE display{m_info.nThumbWidth, m_info.nThumbHeight};
  // The display size starts as the configured thumbnail size, and the callback gets its address,
  // so it can set another for all that follows.
  m_pfnCallback(4, reinterpret_cast<INT_PTR>(&display), 0, m_pCallbackData);
  const wxBitmap& picture = Picture(buffer);
  // Returns 1 although nothing is drawn; 0 stands for a cell out of view, no callback or no
  // buffer.
  if (!picture.IsOk()) return 1;
  LayoutToClient(&r, &r);
  const int bw = picture.GetWidth(), bh = picture.GetHeight();
  const int rw = r.right - r.left, rh = r.bottom - r.top;
  if (display.cx < bw && display.cy < bh) {
    // Larger both ways: stretched to exactly the display size.
    const wxImage scaled = picture.ConvertToImage().Scale(display.cx, display.cy, wxIMAGE_QUALITY_BILINEAR);
    dc.DrawBitmap(wxBitmap(scaled), r.left + (rw - display.cx) / 2, r.top + (rh - display.cy) / 2);
  } else {
    // Not larger in both directions: drawn at its own size and centred. A picture 100 wide in a
    // cell of 160 starts 30 pixels in.
    dc.DrawBitmap(picture, r.left + (rw - bw) / 2, r.top + (rh - bh) / 2);
  }
  return 1;
}

int CStripLayout::DrawHighLightBorder(wxDC& dc, int index) {
  if (IsHideHoverBoundingBox()) return 0;
  RECT r;
  GetThumbnailRect(index, &r);
  return DrawBorder(dc, r, m_viewport, 2, m_info.crHighLight, wxPENSTYLE_SOLID);
}

int CStripLayout::DrawActivatedBorder(wxDC& dc, int index) {
  if (IsHideHoverBoundingBox() || !IsShowActivatedBoundingBox()) return 0;
  RECT r;
  GetThumbnailRect(index, &r);
  return DrawBorder(dc, r, m_viewport, 1, m_info.crActivated, wxPENSTYLE_DOT);
}

int CStripLayout::DrawSelectedBorder(wxDC& dc, int index) {
  if (IsHideHoverBoundingBox() || !HasFocus()) return 0;
  RECT r;
  GetThumbnailRect(index, &r);
  if (IsShowName()) {
    // The strip under the thumbnail where the label goes, 3 pixels higher than the label. It is
    // filled here, before OnDraw calls DrawText, which writes over it with a transparent
    // background.
    RECT strip{r.left, r.bottom, r.right, r.bottom + m_info.nLabelHeight + 3};
    LayoutToClient(&strip, &strip);
    dc.SetPen(wxPen(FromColorRef(m_info.crSelected)));
    dc.SetBrush(wxBrush(FromColorRef(m_info.crSelected)));
    dc.DrawRectangle(ToWx(strip));
    dc.SetPen(wxPen(FromColorRef(m_info.crSelText)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxRect(strip.left + 1, strip.top, strip.right - strip.left - 2, strip.bottom - strip.top - 1));
  }
  return DrawBorder(dc, r, m_viewport, 2, m_info.crSelected, wxPENSTYLE_SOLID);
}

int CStripLayout::DrawSeqID(wxDC& dc, int index) {
  RECT r;
  // This rectangle is already in client coordinates, so unlike in the border methods no
  // LayoutToClient follows.
  GetThumbnailClientRect(index, &r);
  const bool selected = IsItemSelected(index) && HasFocus();
  dc.SetFont(m_font);
  dc.SetTextForeground(FromColorRef(selected ? m_info.crSelText : m_info.crText));
  // Only a selected number with the transparent option goes without a filled background; the
  // others keep theirs, to be readable over the skin.
  const bool opaque = !(selected && IsTransparentNormalText());
  dc.SetBackgroundMode(opaque ? wxBRUSHSTYLE_SOLID : wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextBackground(FromColorRef(selected ? m_info.crSelected : m_info.crOrderIDBack));
  dc.DrawText(wxString::Format("%d", index), r.left, r.top - m_info.nLabelHeight);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  return 1;
}

int CStripLayout::DrawText(wxDC& dc, int index, const char* text) {
  RECT r;
  GetThumbnailClientRect(index, &r);
  const bool selected = IsItemSelected(index) && HasFocus();
  dc.SetFont(m_font);
  dc.SetTextForeground(FromColorRef(selected ? m_info.crSelText : m_info.crText));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int width = r.right - r.left;
  // Measuring the cut is the dearest step of a paint: each label is cut once.
  if (m_shown.size() > 1024) m_shown.clear();
  const std::string label = text ? text : "";
  // The width is part of the key, as in "120:name", because another width cuts the same label
  // elsewhere. The font is not, so a change of m_font would need m_shown cleared.
  const std::string key = std::to_string(width) + ':' + label;
  auto found = m_shown.find(key);
  if (found == m_shown.end())
    found = m_shown.emplace(key, wxControl::Ellipsize(wxString::FromUTF8(label), dc, wxELLIPSIZE_END, width)).first;
  const wxString& shown = found->second;
  const wxSize size = dc.GetTextExtent(shown);
  // Centres the text by equal margins: a width of 100 and a text of 60 give 20 on each side.
  const int d = (width - size.x) / 2;
  dc.DrawLabel(shown, wxRect(r.left + d, r.bottom, width - 2 * d, std::max<int>(size.y, m_info.nLabelHeight)),
               wxALIGN_CENTER_VERTICAL | wxALIGN_LEFT);
  return 1;
}

int CStripLayout::DrawBorder(wxDC& dc, const RECT& rect, const RECT& clip, int width, COLORREF colour,
                             wxPenStyle style) {
  if (!Meets(rect, clip)) return 0;
  RECT r;
  LayoutToClient(&rect, &r);
  dc.SetPen(wxPen(FromColorRef(colour), width, style));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // A thin border is a closed line through five points, the last being the first again. A wider
  // one is a rectangle set in by a pixel, so that the thicker pen stays near the thumbnail's edge.
  if (width < 2) {
    const wxPoint corners[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom},
                                {r.left, r.top}};
    dc.DrawLines(5, corners);
  } else {
    dc.DrawRectangle(wxRect(wxPoint(r.left + 1, r.top + 1), wxPoint(r.right - 1, r.bottom - 1)));
  }
  return 1;
}

int CStripLayout::DrawGapIndex(wxDC& dc, int gap, const RECT& clip, int width, COLORREF colour) {
  if (gap < 0) return 0;
  RECT r1, r0;
  GetThumbnailRect(gap, &r1);
  if (gap > 0) {
    GetThumbnailRect(gap - 1, &r0);
  } else {
    // Before the first item there is no neighbour, so one is assumed a cell further left: with
    // item 0 from 10 to 110 and a spacing of 8 it lies from -98 to 2, which puts the marker's
    // middle at 6.
    r0 = r1;
    const int shift = (r1.right - r1.left) + m_info.nHSpace;
    r0.left -= shift;
    r0.right -= shift;
  }
  const int x = r0.top == r1.top ? (r0.right + r1.left) / 2 : r0.right + 2;
  // The marker is 4 pixels wide around x and as high as the item after the gap.
  RECT marker{x - 2, r1.top, x + 2, r1.bottom};
  if (!Meets(marker, clip)) return 0;
  LayoutToClient(&marker, &marker);
  dc.SetPen(wxPen(FromColorRef(colour), width));
  dc.SetBrush(wxBrush(FromColorRef(colour)));
  dc.DrawRectangle(wxRect(wxPoint(marker.left + 1, marker.top + 1), wxPoint(marker.right - 1, marker.bottom - 1)));
  return 1;
}

}  // namespace klcutcf::ui
