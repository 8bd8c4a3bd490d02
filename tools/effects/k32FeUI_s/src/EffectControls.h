#pragma once
// The small windows of the effect dialogs, made by dialog templates through
// their class names: "PicClass" shows a picture fitted into a framed box,
// "IColorClass" is a colour swatch that opens a colour chooser when
// clicked, "DirButtonClass" a ring of eight buttons choosing a direction.

#include <wx/panel.h>

#include "k32Base/k32Base.h"
#include "kpibase/KpiProtocol.h"

// A picture of a buffer (1, 3 or 6 bytes a pixel) for drawing; invalid when
// the buffer is not.
wxBitmap BufferBitmap(HBUF32 buffer);
// Draws a one-pixel 3D frame on the rectangle's border, raised or sunken.
void Draw3DFrame(wxDC& dc, const wxRect& rect, bool raised);

class CPicControl : public wxPanel {
 public:
  CPicControl();
  ~CPicControl() override;
  // Shows `source` (message 1025): with `ready` as the display buffer as it
  // is, else fitted into the control. The display buffer is the control's.
  // The source stays the caller's (as the templates' controls do) unless
  // SetOwnsSource hands it over. false when it cannot be fitted.
  bool SetPicture(HBUF32 source, HBUF32 ready = nullptr);
  HBUF32 Source() const { return m_source; }
  void SetOwnsSource(bool owns) { m_ownsSource = owns; }
  HBUF32 Display() const { return m_display; }
  const wxRect& DisplayRect() const { return m_rect; }

 private:
  bool OwnsSource() const { return m_ownsSource; }
  bool m_ownsSource = false;
  void OnPaint(wxPaintEvent&);
  HBUF32 m_source = nullptr;
  HBUF32 m_display = nullptr;
  wxRect m_rect;
  wxBitmap m_bitmap;
  wxDECLARE_DYNAMIC_CLASS(CPicControl);
};

class CColorSwatch : public wxPanel {
 public:
  CColorSwatch();
  // Message 1027: grey (1 byte a pixel) or colour swatch, and its colour.
  void SetSwatch(bool grey, COLORREF colour);
  COLORREF Colour() const { return m_colour; }
  // The host's record, asked for a colour first (callback 1029).
  void SetHostRecord(DSAIK32PCB* record) { m_host = record; }

 private:
  void OnPaint(wxPaintEvent&);
  void OnDown(wxMouseEvent&);
  void OnUp(wxMouseEvent&, bool right);
  COLORREF m_colour = 0;
  bool m_grey = false;
  bool m_captured = false;
  DSAIK32PCB* m_host = nullptr;
  wxDECLARE_DYNAMIC_CLASS(CColorSwatch);
};

class CDirButtons : public wxPanel {
 public:
  CDirButtons();
  // Message 1028: the direction value and the number of buttons.
  void SetDirection(int value, int count);
  int Direction() const { return m_value; }
  int PressedButton() const { return m_pressed; }
  // The button under a point, -1 for none.
  int ButtonAt(const wxPoint& p) const;
  wxRect ButtonRect(int i) const;

 private:
  void OnPaint(wxPaintEvent&);
  void OnDown(wxMouseEvent&);
  int m_value = 0;
  int m_count = 8;
  int m_pressed = 1;
  wxDECLARE_DYNAMIC_CLASS(CDirButtons);
};
