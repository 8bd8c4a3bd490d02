#pragma once
// The time code field of the trim preview (window name "TimeCodeControl"):
// hours, minutes, seconds and frames of a position, edited field by field
// with the digit keys, Left, Right, Home and End, and stepped with Up and
// Down or the two spin buttons at its right (held, they repeat). Each
// complete edit tells the owner with the notification kTimeCodeChanged;
// Enter tells it kTimeCodeReturn.
#include <wx/timer.h>
#include <wx/window.h>

#include "klcutcf/TimeCodeModel.h"

namespace klcutcf::ui {

constexpr int kTimeCodeChanged = 0x300;
constexpr int kTimeCodeReturn = -4;

class CTimeCodeCtrl : public wxWindow {
 public:
  CTimeCodeCtrl(wxWindow* parent, int id);
  void SetTimeBase(int timeBase);
  void SetLimits(int low, int high);
  void SetFrame(int frame);
  int GetFrame() const { return m_model.GetValue(); }
  const CTimeCodeModel& Model() const { return m_model; }
  // The shown text, "h:mm:ss:ff" ('.' before the frames at 29.97).
  wxString GetText() const;

 private:
  void OnPaint();
  void OnKeyDown(wxKeyEvent& e);
  void OnKeyUp(wxKeyEvent& e);
  void OnMouseDown(wxMouseEvent& e);
  void OnTimer();
  void StartSpin(bool up);
  void StopSpin();
  void Tell(int code);
  wxRect FieldRect(int field) const;
  wxRect SpinRect(bool up) const;

  CTimeCodeModel m_model;
  SpinRepeat m_spin;
  bool m_spinUp = true;
  bool m_spinHeld = false;
  bool m_blinkOn = true;
  wxTimer m_timer;
};

}  // namespace klcutcf::ui
