#pragma once
// The time code field of the trim preview (window class "TimeCodeControl"):
// shows a frame as a time code of the document's time base and takes a
// typed one, clamped to the offered range. Enter (or leaving the field
// after a change) tells the owner with the notification kTimeCodeChanged.
#include <wx/textctrl.h>

namespace klcutcf::ui {

constexpr int kTimeCodeChanged = 0x300;

class CTimeCodeCtrl : public wxTextCtrl {
 public:
  CTimeCodeCtrl(wxWindow* parent, int id);
  void SetTimeBase(int timeBase);
  void SetLimits(int low, int high);
  void SetFrame(int frame);
  // The frame last shown or accepted.
  int GetFrame() const { return m_frame; }

 private:
  void Accept();
  int m_timeBase = 0;
  int m_low = 0;
  int m_high = 0;
  int m_frame = 0;
};

}  // namespace klcutcf::ui
