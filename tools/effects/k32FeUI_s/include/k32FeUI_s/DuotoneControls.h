#pragma once
// The two-colour tint's controls, shared by the Duotone dialog and the
// Adjust Image tool's two-colour tab: a colour well (a swatch part that
// asks for a colour, an arrow part that opens the colour field), the
// colour field popup that tries the colour under the cursor live, and the
// tint ramp with its two level markers.

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/bitmap.h>
#include <wx/popupwin.h>
#include <wx/window.h>

#include "k32Base/k32Base.h"
#include "k32Fe/k32Fe.h"
#include "k32FeUI_s/DuotoneModel.h"

namespace k32feui {

class CColourWell : public wxWindow {
 public:
  // `colour` gives the colour shown (0x00BBGGRR); with `grey` its grey value.
  CColourWell(wxWindow* parent, int id, const wxRect& rect, std::function<uint32_t()> colour, bool grey);
  // Whether a point of the well is on its arrow part.
  bool OnArrow(const wxPoint& p) const { return p.x >= GetClientSize().x - 14; }
  // Shows `c` until Follow() goes back to the colour getter.
  void ShowColour(uint32_t c);
  void Follow();

 private:
  void Paint();
  std::function<uint32_t()> m_colour;
  bool m_grey;
  uint32_t m_shown = 0;
  bool m_override = false;
};

// A popup of colours (or greys) below a well. Moving over it reports each
// colour (DUO_MSG_HOVER), a click takes one (DUO_MSG_PICK) and closes it;
// closing it otherwise after hovering reports the start colour again.
// Message 0 reports that it closed; it then destroys itself.
class CColourFieldPopup : public wxPopupTransientWindow {
 public:
  using Report = std::function<void(int message, int slot, uint32_t colour)>;
  CColourFieldPopup(wxWindow* owner, int slot, uint32_t start, bool colour, Report report);
  // Closes the field as Esc does.
  void Close() { DismissAndNotify(); }
  bool ColourAt(const wxPoint& p, uint32_t& colour) const;

 protected:
  void OnDismiss() override;

 private:
  int m_slot;
  uint32_t m_start;
  Report m_report;
  std::vector<uint8_t> m_pixels;
  int m_width = 0;
  wxBitmap m_bitmap;
  bool m_moved = false;
  bool m_picked = false;
};

// The tint of a grey ramp as wide as `gradient` (in the parent's
// coordinates), with the two level markers in a strip below it. The window
// reaches 7 pixels past the ramp on both sides.
class CTintRamp : public wxWindow {
 public:
  CTintRamp(wxWindow* parent, const wxRect& gradient, int channels);
  ~CTintRamp() override;
  // false when the grey ramp could not be made.
  bool Ready() const { return m_ramp != nullptr; }
  // Renders the tint of `block`; a failure keeps the last picture.
  void Render(const DuotoneOptions& block);
  void Place(int level1, int level2) {
    m_markers.Place(level1, level2);
    Refresh(false);
  }
  int Renders() const { return m_renders; }
  // Whether the markers take the mouse; called when a drag moves (before
  // the levels are worked out) and when the levels changed.
  std::function<bool()> canDrag;
  std::function<void()> onDragMove;
  std::function<void(int level1, int level2)> onLevels;
  // Drags marker 1 or 2 by dx pixels as the mouse would.
  void DragMarker(int which, int dx);

 private:
  void Paint();
  void OnDown(const wxPoint& p);
  void OnMove(const wxPoint& p);
  void OnUp();
  int m_width, m_height, m_channels;
  DuotoneMarkers m_markers;
  HBUF32 m_ramp = nullptr;
  HBUF32 m_result = nullptr;
  wxBitmap m_bitmap;
  int m_renders = 0;
};

}  // namespace k32feui
