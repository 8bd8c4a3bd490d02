#pragma once
// The trim dialog's drawn push button: plain or elliptic (then only the
// inscribed ellipse takes the mouse), optionally a check button, and
// optionally repeating while held. Its face follows its state cell
// (normal, down, disabled, hot); a click sends wxEVT_BUTTON with its id,
// a repeating button at the press and on every repeat tick.
#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/timer.h>

namespace klcutcf::ui {

// A face strip of the resource library: the state cells (normal, down,
// disabled, hot) one below the other, each the button's size, in the
// column from x; its 8-bit mask (the strip's size) merges the face over
// what the parent paints under the button. A nine-slice face (OK and
// Cancel) has cells of sliceW x sliceH instead, cut into 3 x 3 pieces that
// are tiled to the button's size, and the button's caption is drawn on it.
struct ButtonFace {
  unsigned faceId = 0;
  int cellX = 0;
  unsigned maskId = 0;
  int sliceW = 0;
  int sliceH = 0;
};

class CuButtonEx : public wxControl {
 public:
  CuButtonEx(wxWindow* parent, int id, const wxString& caption, const wxPoint& at, const wxSize& size,
             bool elliptic, bool checkStyle = false, int repeatMs = 0);
  void SetValue(bool checked);
  bool GetValue() const { return m_checked; }
  // The state cell now shown (see ChooseButtonCell).
  int Cell() const;
  bool Hits(const wxPoint& p) const;
  bool Enable(bool enable = true) override;
  // Draws the cells of the face strip in place of the caption; a face that
  // cannot be loaded leaves the drawn look.
  void SetFace(const ButtonFace& face);
  bool HasFace() const { return m_face.IsOk(); }
  // The face's cell for the state now shown; not usable without a face.
  wxBitmap FaceCell();

 private:
  void OnPaint();
  void OnDown(wxMouseEvent& e);
  void OnUp(wxMouseEvent& e);
  void Click();
  // The strip's cells merged over the background under the button.
  void ComposeFace();
  ButtonFace m_faceDef;
  wxBitmap m_face;
  bool m_faceStale = false;
  wxRect m_composedAt;
  bool m_elliptic;
  bool m_checkStyle;
  int m_repeatMs;
  bool m_checked = false;
  bool m_pressed = false;
  bool m_hot = false;
  wxTimer m_repeat;
};

}  // namespace klcutcf::ui
