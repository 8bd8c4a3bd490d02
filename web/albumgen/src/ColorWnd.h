#pragma once
// The colour well of the album's pages: a framed patch of one colour. A
// click opens the colour-picker plug-in when one is installed beside this
// library (or in its "PlugIn" folder), else the desktop's colour dialog;
// when a colour is chosen the well takes it and tells its parent with a
// command event of its own id.
#include <wx/window.h>

#include <cstdint>

namespace albumgen {

class CColorWnd : public wxWindow {
 public:
  CColorWnd(wxWindow* parent, int id);

  // Colours in the stored order 0x00BBGGRR.
  void SetColor(uint32_t color, bool redraw);
  uint32_t GetColor() const { return color_; }

  // Chooses a colour as a click does; true when one was chosen.
  bool Choose();

 private:
  void OnPaint();

  uint32_t color_ = 0;
};

}  // namespace albumgen
