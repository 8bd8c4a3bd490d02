// The live preview in a window: the test pattern is drawn into the session's
// preview window, keeps being drawn while it records, and the window is its
// own again when the preview ends.

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <chrono>
#include <set>

#include "CapMgr/CapMgr.h"
#include "CapMgr/CapMgrUi.h"
#include "platform/Profile.h"
#include "platform/ui/MessageTarget.h"
#include "vmbuitest/UiTest.h"
#include "testing/TestEnvironment.h"

using vmbuitest::PumpUntil;

// The preview draws from its own thread at the pattern's frame rate; on a
// loaded machine with the sanitizers the first picture after a change took
// longer than the usual wait.
constexpr std::chrono::milliseconds kPictureWait{20000};

namespace {

class PreviewPanel : public wxPanel, public platform::ui::MessageTarget {
 public:
  explicit PreviewPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY), MessageTarget("VMB_TEST_PREVIEW") {
    SetBackgroundColour(*wxWHITE);
    AttachWindow(this);
  }
};

// Distinct colours in a row across the middle of the window.
int ColoursShown(wxWindow* w) {
  wxClientDC dc(w);
  const wxSize size = w->GetClientSize();
  std::set<unsigned long> seen;
  for (int x = 2; x < size.x - 2; x += 4) {
    wxColour c;
    dc.GetPixel(x, size.y / 2, &c);
    seen.insert(c.GetRGB());
  }
  return static_cast<int>(seen.size());
}

int g_progress = 0;
int Notify(int code, void*) {
  if (code == KVC_NOTIFY_PROGRESS) ++g_progress;
  if (code == KVC_NOTIFY_IDLE) vmbuitest::PumpPending();
  return 1;
}

TEST(CapMgrPreview, TestPatternIsDrawnIntoThePreviewWindow) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "preview", wxDefaultPosition, wxSize(360, 300));
  auto* panel = new PreviewPanel(frame);
  frame->Show();
  vmbuitest::PumpPending();
  EXPECT_LE(ColoursShown(panel), 1);

  const std::string ini = (vmbtest::TempDir() / "capture.ini").string();
  WritePrivateProfileString("CapMgr", "TestSources", "1", ini.c_str());
  KVC_INITINFO info{};
  info.hwnd = panel->GetSafeHwnd();
  info.style = WS_CHILD | WS_VISIBLE;
  info.notify = Notify;
  ASSERT_TRUE(kvcCaptureInit(ini.c_str(), &info));
  const int driver = kvcGetTotalNumOfDrivers(info.handle) - 1;
  ASSERT_TRUE(kvcConnectDriver(info.handle, driver));
  ASSERT_TRUE(kvcSetMode(info.handle, 2));
  EXPECT_TRUE(PumpUntil([&] { return ColoursShown(panel) > 8; }, "the test pattern in the window", kPictureWait));
  vmbuitest::SaveScreenshot(frame, "capture_preview");

  // A short recording: the window keeps showing pictures meanwhile.
  const std::string file = (vmbtest::TempDir() / "rec.avi").string();
  KVC_CAPTUREREQ req{};
  req.path = file.c_str();
  req.framePeriod = 1000000000u / 30000u;
  req.one = 1;
  req.limitMs = 500;
  ASSERT_TRUE(kvcCaptureVideo(info.handle, &req));
  EXPECT_EQ(g_progress, 15);
  EXPECT_GT(ColoursShown(panel), 8);

  ASSERT_TRUE(kvcSetMode(info.handle, 0));
  EXPECT_TRUE(PumpUntil([&] { return ColoursShown(panel) <= 1; }, "the window's own background", kPictureWait));
  EXPECT_TRUE(kvcCaptureUninit(info.handle));
  frame->Destroy();
  vmbuitest::PumpPending();
}

}  // namespace

// The manager's own format and source dialogs: the format list shows every
// format with the current one chosen and makes the chosen one current (the
// preview follows it); a cancel changes nothing; the test pattern offers one
// input.
TEST(CapMgrPreview, FormatAndSourceDialogs) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "dialogs", wxDefaultPosition, wxSize(360, 300));
  auto* panel = new PreviewPanel(frame);
  frame->Show();
  const std::string ini = (vmbtest::TempDir() / "dialogs.ini").string();
  WritePrivateProfileString("CapMgr", "TestSources", "1", ini.c_str());
  KVC_INITINFO info{};
  info.hwnd = panel->GetSafeHwnd();
  info.style = WS_CHILD | WS_VISIBLE;
  info.notify = Notify;
  ASSERT_TRUE(kvcCaptureInit(ini.c_str(), &info));
  ASSERT_TRUE(kvcConnectDriver(info.handle, kvcGetTotalNumOfDrivers(info.handle) - 1));
  ASSERT_TRUE(kvcSetMode(info.handle, 2));
  const DWORD caps = kvcGetCapability(info.handle);
  EXPECT_TRUE((caps & KVC_CAP_FORMAT_DLG) && (caps & KVC_CAP_SOURCE_DLG));
  EXPECT_FALSE(caps & (KVC_CAP_AUDIO_DLG | KVC_CAP_COMPRESS_DLG));

  std::vector<std::string> titles, shown;
  int current = -1, answer = -1;
  capmgr::SetChoiceAnswer([&](const std::string& title, const std::vector<std::string>& items, int selected) {
    titles.push_back(title);
    shown = items;
    current = selected;
    return answer;
  });
  ASSERT_TRUE(kvcShowDlgVideoFormat(info.handle)) << "a cancel is no failure";
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[current], "YU12 320 x 240, 30 fps");
  KVC_VIDEOFORMAT now{};
  ASSERT_TRUE(kvcGetVideoFormat(info.handle, &now));
  EXPECT_EQ(now.width, 320);

  answer = 2;
  ASSERT_TRUE(kvcShowDlgVideoFormat(info.handle));
  ASSERT_TRUE(kvcGetVideoFormat(info.handle, &now));
  EXPECT_EQ(now.width, 640);
  EXPECT_EQ(now.height, 480);
  EXPECT_TRUE(PumpUntil([&] { return ColoursShown(panel) > 8; }, "the preview after the change", kPictureWait));

  answer = 0;
  ASSERT_TRUE(kvcShowDlgVideoSource(info.handle));
  EXPECT_EQ(shown, std::vector<std::string>{"Test pattern"});
  EXPECT_EQ(titles, (std::vector<std::string>{"Video Format", "Video Format", "Video Source"}));
  capmgr::SetChoiceAnswer({});
  EXPECT_TRUE(kvcSetMode(info.handle, 0));
  EXPECT_TRUE(kvcDisconnectDriver(info.handle));
  EXPECT_TRUE(kvcCaptureUninit(info.handle));
  frame->Destroy();
}

// The plug-in choice lists every driver with the remembered one chosen and
// keeps the chosen one for the next session; a cancel keeps what was there.
TEST(CapMgrPreview, PluginChoiceIsKeptForTheNextSession) {
  const std::string ini = (vmbtest::TempDir() / "switch.ini").string();
  WritePrivateProfileString("CapMgr", "TestSources", "1", ini.c_str());
  WritePrivateProfileString("CapMgr", "Driver", "A camera unplugged since", ini.c_str());
  KVC_INITINFO info{};
  info.notify = Notify;
  ASSERT_TRUE(kvcCaptureInit(ini.c_str(), &info));
  const int count = kvcGetTotalNumOfDrivers(info.handle);
  ASSERT_GE(count, 1);
  EXPECT_EQ(kvcGetCurrentDriverOrder(info.handle), -1);

  std::vector<std::string> shown;
  int current = -2, answer = -1;
  std::string title;
  capmgr::SetChoiceAnswer([&](const std::string& t, const std::vector<std::string>& items, int selected) {
    title = t;
    shown = items;
    current = selected;
    return answer;
  });
  ASSERT_TRUE(kvcShowDlgSwitchPlugin(info.handle)) << "a cancel is no failure";
  EXPECT_EQ(title, "Capture Plug-in");
  ASSERT_EQ(static_cast<int>(shown.size()), count);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(shown.back().rfind("Test pattern", 0), 0u) << shown.back();
  char kept[128] = {};
  GetPrivateProfileString("CapMgr", "Driver", "", kept, sizeof kept, ini.c_str());
  EXPECT_STREQ(kept, "A camera unplugged since");

  answer = count - 1;
  ASSERT_TRUE(kvcShowDlgSwitchPlugin(info.handle));
  GetPrivateProfileString("CapMgr", "Driver", "", kept, sizeof kept, ini.c_str());
  EXPECT_STREQ(kept, "Test pattern");
  EXPECT_TRUE(kvcCaptureUninit(info.handle));

  // The next session starts on the chosen driver and the choice shows it.
  KVC_INITINFO next{};
  next.notify = Notify;
  ASSERT_TRUE(kvcCaptureInit(ini.c_str(), &next));
  EXPECT_EQ(kvcGetCurrentDriverOrder(next.handle), count - 1);
  answer = -1;
  ASSERT_TRUE(kvcShowDlgSwitchPlugin(next.handle));
  EXPECT_EQ(current, count - 1);
  capmgr::SetChoiceAnswer({});
  EXPECT_TRUE(kvcCaptureUninit(next.handle));
  EXPECT_FALSE(kvcShowDlgSwitchPlugin(next.handle)) << "a closed session";
}

