#pragma once
// Short texts laid out once and kept, for windows that measure and draw the
// same lines again and again (a list's names and sizes). The toolkit's own
// text drawing lays a text out anew at every call, and again to measure it
// for the device context's bounding box; a kept layout is measured and
// drawn without that. What is drawn is what wxDC::DrawText draws in the
// same font and colour, pixel for pixel. A device context that draws
// without Cairo, or in a mode the kept layouts do not cover (an opaque
// text background), gets the toolkit's own calls. User-interface thread.

#include <memory>
#include <string>
#include <string_view>

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

namespace platform::ui {

class CTextLayouts {
 public:
  // About `capacity` texts are kept; the ones not used for longest go first.
  explicit CTextLayouts(size_t capacity = 2048);
  ~CTextLayouts();
  CTextLayouts(const CTextLayouts&) = delete;
  CTextLayouts& operator=(const CTextLayouts&) = delete;

  // The width and height of one line of UTF-8 text in the context's font,
  // as dc.GetTextExtent gives them.
  wxSize Extent(wxDC& dc, std::string_view text);
  // Draws the line with its top left at (x, y) in the colour, as
  // dc.SetTextForeground(colour) and dc.DrawText would.
  void Draw(wxDC& dc, std::string_view text, int x, int y, const wxColour& colour);
  // Lets go of every kept layout.
  void Clear();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::ui
