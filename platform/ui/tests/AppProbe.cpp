// A whole program on UiApp, run by the gui tests: start and exit hooks, idle
// items one per pass through wx's own main loop, and the message layer
// started by the application object; what the toolkit logs stays off the
// screen.
#include <cstdio>
#include <vector>

#include <wx/frame.h>
#include <wx/log.h>

#include "platform/ui/Application.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/Messages.h"

// Named, not anonymous: wxGetApp() returns the app type.
namespace appprobe {

class Probe : public platform::ui::MessageTarget {
 public:
  int seen = 0;
  LRESULT OnPing(WPARAM, LPARAM) {
    ++seen;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Probe, platform::ui::MessageTarget)
  ON_MESSAGE(WM_APP + 1, OnPing)
END_MESSAGE_MAP()

class ProbeApp : public platform::ui::UiApp {
 public:
  BOOL InitInstance() override {
    startedOnUiThread_ = platform::ui::IsUiThread();
    frame_ = new wxFrame(nullptr, wxID_ANY, "probe");
    frame_->Show();
    for (int i = 0; i < 3; ++i) platform::ui::PostIdleItem([this, i] { order_.push_back(i); });
    PostMessage(probe_.GetSafeHwnd(), WM_APP + 1, 0, 0);
    // A toolkit error must not bring up a log box: it would wait for a click
    // at the next idle time and the probe would never end.
    wxLogError("probe: the toolkit logs an error");
    return TRUE;
  }
  BOOL OnIdle(LONG count) override {
    size_t before = order_.size();
    BOOL more = UiApp::OnIdle(count);
    if (order_.size() - before > 1) manyInOnePass_ = true;
    if (order_.size() == 3 && probe_.seen == 1 && frame_) {
      frame_->Close();  // the last window: the main loop ends
      frame_ = nullptr;
    }
    return more;
  }
  int ExitInstance() override {
    std::printf("ui=%d order=%zu one-per-pass=%d message=%d\n", startedOnUiThread_ ? 1 : 0,
                order_.size(), manyInOnePass_ ? 0 : 1, probe_.seen);
    std::fflush(stdout);
    return 0;
  }

 private:
  bool startedOnUiThread_ = false;
  bool manyInOnePass_ = false;
  std::vector<int> order_;
  wxFrame* frame_ = nullptr;
  Probe probe_;
};

}  // namespace appprobe

wxIMPLEMENT_APP(appprobe::ProbeApp);
