#pragma once
// The colour well of the album's pages: a framed patch of one colour. A
// click opens the colour-picker plug-in when one is installed beside this
// library (or in its "PlugIn" folder), else the desktop's colour dialog;
// when a colour is chosen the well takes it and tells its parent with a
// command event of its own id. Over the well the mouse shows the resource
// library's cursor 10004.
#include <wx/cursor.h>
#include <wx/window.h>

#include <cstdint>

#include "platform/WinTypes.h"

namespace albumgen {

class CColorWnd : public wxWindow {
 public:
  CColorWnd(wxWindow* parent, int id, HINSTANCE resources);

  // Colours in the stored order 0x00BBGGRR.
  void SetColor(uint32_t color, bool redraw);
  uint32_t GetColor() const { return color_; }

  // Chooses a colour as a click does; true when one was chosen.
  bool Choose();

 private:
  void OnPaint();

  uint32_t color_ = 0;
};

// Cursors of the resource library for the colour well and the texture box:
// the picture's top-left corner is the point; the hand when it is missing.
constexpr unsigned kColorWellCursor = 10004;
constexpr unsigned kTextureBoxCursor = 10005;
wxCursor LoadPickerCursor(HINSTANCE resources, unsigned id);

}  // namespace albumgen
