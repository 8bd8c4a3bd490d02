#include "TimeCodeCtrl.h"

#include <algorithm>

#include "klcutcf/TimeCode.h"

namespace klcutcf::ui {

CTimeCodeCtrl::CTimeCodeCtrl(wxWindow* parent, int id)
    : wxTextCtrl(parent, id, "0:00:00:00", wxDefaultPosition, wxSize(85, -1), wxTE_PROCESS_ENTER | wxTE_CENTRE,
                 wxDefaultValidator, "TimeCodeControl") {
  Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Accept(); });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    if (IsModified()) Accept();
    e.Skip();
  });
}

void CTimeCodeCtrl::SetTimeBase(int timeBase) {
  m_timeBase = timeBase;
  SetFrame(m_frame);
}

void CTimeCodeCtrl::SetLimits(int low, int high) {
  m_low = low;
  m_high = std::max(low, high);
}

void CTimeCodeCtrl::SetFrame(int frame) {
  m_frame = frame;
  ChangeValue(FormatTimeCode(frame, m_timeBase, false));
}

void CTimeCodeCtrl::Accept() {
  int frame = 0;
  if (!ParseTimeCode(GetValue().ToStdString(), m_timeBase, &frame)) {
    // Not a time code: the field goes back to what it showed.
    SetFrame(m_frame);
    return;
  }
  SetFrame(std::clamp(frame, m_low, m_high));
  SetModified(false);
  wxCommandEvent event(wxEVT_BUTTON, GetId());
  event.SetInt(kTimeCodeChanged);
  event.SetEventObject(this);
  GetParent()->GetEventHandler()->ProcessEvent(event);
}

}  // namespace klcutcf::ui
