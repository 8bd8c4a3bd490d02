#pragma once
// A text field of the trim dialog in a drawn frame: a borderless field
// inside a 3-pixel border made from the 9 x 9 frame bitmap 16920 of the
// module's resource library (3 x 3 cells: corners, and edges tiled along
// the sides). Without the bitmap the border is left to the background.
#include <wx/bitmap.h>
#include <wx/window.h>

class wxTextCtrl;

namespace klcutcf::ui {

class CuEditEx : public wxWindow {
 public:
  static constexpr unsigned kFrameBitmap = 16920;
  static constexpr int kBorder = 3;

  // The field gets `id`; the frame around it has none of its own.
  CuEditEx(wxWindow* parent, int id, const wxString& value, const wxPoint& pos, const wxSize& size);
  wxTextCtrl* Text() const { return m_text; }
  bool HasFrame() const { return m_frame.IsOk(); }

 private:
  void OnPaint(wxPaintEvent& event);
  wxTextCtrl* m_text = nullptr;
  wxBitmap m_frame;
};

}  // namespace klcutcf::ui
