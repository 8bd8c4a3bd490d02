#pragma once
// A row of thumbnails that draws itself: the layout engine's geometry with
// its drawing steps on a wxDC. A paint draws into an off-screen bitmap over
// a cached copy of the background (made again only when the viewport's
// size changes) and copies the result to the window once. Pictures, labels,
// the thumbnail size and the background may come from the owner through
// the layout's callback: code 2 fills a buffer handle (void**), 4 a SIZE,
// 5 a text of VI_NAME_SIZE bytes, 6 draws into the wxDC* given as first
// argument the SIZE* given as second.
#include <array>
#include <string>
#include <unordered_map>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/font.h>

#include "klcutcf/Layout.h"

namespace klcutcf::ui {

// Resource ids of the nine background pieces (corners, edges, centre) of a
// record whose skin instance is the module's library.
constexpr unsigned kStripSkinFirst = 15908;

// A COLORREF (0x00BBGGRR) as a colour.
wxColour FromColorRef(COLORREF c);

class CStripLayout : public COneRowLayoutEx {
 public:
  explicit CStripLayout(const LAYOUTINFO& info);

  void ClearBackgroundDrawingCache() override;
  // The whole strip into the device context at (0, 0); 1.
  using COneRowLayoutEx::OnDraw;
  int OnDraw(wxDC& dc);
  const wxFont& GetFont() const { return m_font; }
  // The owner's buffer of an item that asks for one, else its own; null
  // without a callback.
  void* GetItemBuffer(int index);
  // The owner's label of an item that asks for one, else the item's name.
  void GetItemName(int index, char* text);
  // Converted pictures are kept by buffer handle; an owner that frees or
  // refills a buffer says so here.
  void ForgetPicture(void* buffer) { m_pictures.erase(buffer); }
  void ForgetPictures() { m_pictures.clear(); }

  // The steps of a paint, each 1 when it drew.
  int DrawBackground(wxDC& dc, int width, int height);
  int DrawThumbnail(wxDC& dc, int index);
  int DrawHighLightBorder(wxDC& dc, int index);
  int DrawActivatedBorder(wxDC& dc, int index);
  int DrawSelectedBorder(wxDC& dc, int index);
  int DrawSeqID(wxDC& dc, int index);
  int DrawText(wxDC& dc, int index, const char* text);
  int DrawBorder(wxDC& dc, const RECT& rect, const RECT& clip, int width, COLORREF colour, wxPenStyle style);
  int DrawGapIndex(wxDC& dc, int gap, const RECT& clip, int width, COLORREF colour);

 private:
  const wxBitmap& Picture(void* buffer);
  std::array<wxBitmap, 9> m_skin;
  wxFont m_font;
  wxBitmap m_offscreen;
  wxBitmap m_background;
  std::unordered_map<void*, wxBitmap> m_pictures;
  // Labels as cut to the thumbnail's width, by their text.
  std::unordered_map<std::string, wxString> m_shown;
};

}  // namespace klcutcf::ui
