#pragma once
// The wizard's frame: the settings page, then the finish page, with Help.
// While the finish page runs a step, Next is its Start/Stop, Escape asks
// the step to stop and the sheet cannot be closed.

#include <memory>

#include "platform/uiframe/PropertySheet.h"

namespace monitor {
class IDesktopEvents;
}

namespace wvcd {

class CWvcdFinish;

constexpr int kHelpButton = 9;

class CWvcdSheet : public CPropertySheet {
 public:
  // `videoDisc`: the video disc wizard (help contexts 500 + page), else the
  // PC disc wizard (502 on the first page, 501 on the finish page).
  CWvcdSheet(wxWindow* parent, CWvcdFinish& finish, bool videoDisc);
  ~CWvcdSheet() override;

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The help context of the page shown.
  unsigned long HelpContext() const;

 protected:
  bool TryBefore(wxEvent& event) override;

 private:
  bool FinishActive() const;
  bool FinishBusy() const;
  void OnInit();
  void RunStartStop();

  CWvcdFinish& m_finish;
  bool m_videoDisc;
  // Drives and volumes that come and go, told to the sheet as WM_DEVICECHANGE.
  std::unique_ptr<monitor::IDesktopEvents> m_desktop;
};

}  // namespace wvcd
