#pragma once
// The knob of the effect dialogs (window class "Kl3dKnob32", the XRC object
// <object class="wxPanel" subclass="Kl3dKnob32">): a raised dial with a
// pointer that the user turns with the mouse or the arrow keys. Angles are
// degrees counter-clockwise from the right (0 points right, 90 up). Each
// change sends wxEVT_SLIDER with the angle as its int and, as its extra
// long, 1 while a drag goes on and 0 when the change is final.

#include <wx/panel.h>

#include "platform/WinTypes.h"

// The angle (degrees, 0..359) of a point at (dx, dy) from the dial's centre,
// y growing downwards as on the screen.
int KnobAngleAt(double dx, double dy);

class CKnob : public wxPanel {
 public:
  CKnob();
  void SetRange(int low, int high);
  void SetValue(int angle);  // no event
  int GetValue() const { return m_value; }

 private:
  void OnPaint(wxPaintEvent&);
  void OnMouse(wxMouseEvent&);
  void OnKey(wxKeyEvent&);
  void Change(int angle, bool dragging);
  int m_low = 0, m_high = 359, m_value = 0;
  bool m_dragging = false;
  wxDECLARE_DYNAMIC_CLASS(CKnob);
};

// The library's registration by a module that uses its window classes in
// its templates; the classes are known while one registration lasts.
// Answers the number of registrations.
extern "C" {
int Kl3dRegister(HINSTANCE module);
int Kl3dUnregister(HINSTANCE module);
}
