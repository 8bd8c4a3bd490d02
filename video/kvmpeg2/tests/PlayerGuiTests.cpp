#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstdlib>
#include <string>

#include "kvmpeg2/kvMPEG2.h"
#include "platform/ui/MessageTarget.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

using namespace std::chrono_literals;

namespace {

// The host window, which is also the notify window: it keeps the WM_COMMAND
// codes it receives.
class HostFrame : public wxFrame, public platform::ui::MessageTarget {
 public:
  HostFrame() : wxFrame(nullptr, wxID_ANY, "player", wxDefaultPosition, wxSize(360, 280)) { AttachWindow(this); }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_COMMAND) codes.push_back(wParam);
    return MessageTarget::WindowProc(msg, wParam, lParam);
  }
  std::vector<WPARAM> codes;
};

std::string MakeClip(const char* name, const char* size, int seconds) {
  const auto path = (vmbtest::TempDir() / name).string();
  const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=duration=" + std::to_string(seconds) + ":size=" + size +
                          ":rate=25 -f lavfi -i sine=duration=" + std::to_string(seconds) +
                          ":sample_rate=44100 -c:v mpeg1video -c:a mp2 -f mpeg " + path;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return path;
}

}  // namespace

TEST(PlayerGui, PlaysToTheEndAndTellsTheNotifyWindow) {
  const std::string path = MakeClip("three.mpg", "320x240", 3);
  ASSERT_TRUE(VIODRIVER_Init());
  auto* host = new HostFrame;
  host->Show();
  void* player = VIODRIVER_PlayBegin(path.c_str(), host->GetSafeHwnd(), host->GetSafeHwnd());
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return VIODRIVER_PlayGoto(player, 30) == 1 && VIODRIVER_PlayGetCurrentPos(player) >= 29; },
                                    "the player stands on frame 30", 10000ms));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(host, "kvmpeg2-player-frame30").empty());
  // Goto is clamped to the clip.
  EXPECT_EQ(VIODRIVER_PlayGoto(player, 100000), 1);
  EXPECT_EQ(VIODRIVER_PlayGoto(player, 0), 1);
  EXPECT_EQ(VIODRIVER_Play(player, 75), 1);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !host->codes.empty(); }, "the finished notice", 20000ms));
  ASSERT_FALSE(host->codes.empty());
  EXPECT_EQ(host->codes.front(), kPlayFinished);
  EXPECT_GE(VIODRIVER_PlayGetCurrentPos(player), 70);

  DWORD status = 0;
  EXPECT_EQ(VIODRIVER_PlayGetStatus(nullptr, &status), 1);
  EXPECT_EQ(status, 20u);
  VIODRIVER_PlayEnd(player);
  // An ended or foreign handle is refused, never used.
  EXPECT_EQ(VIODRIVER_Play(player, 10), kPlayBadHandle);
  EXPECT_EQ(VIODRIVER_PlayGetCurrentPos(player), kPlayBadHandle);
  EXPECT_EQ(VIODRIVER_PlayUpdate(player), 0);
  EXPECT_EQ(VIODRIVER_PlayBegin("$$00000000000000000000000012345", host->GetSafeHwnd(), host->GetSafeHwnd()), nullptr);

  // A host window closed before the player ends takes the picture with it;
  // the player then refuses every call and ends cleanly.
  void* orphan = VIODRIVER_PlayBegin(path.c_str(), host->GetSafeHwnd(), host->GetSafeHwnd());
  ASSERT_NE(orphan, nullptr);
  delete host;
  EXPECT_EQ(VIODRIVER_Play(orphan, 10), kPlayBadHandle);
  VIODRIVER_PlayEnd(orphan);
  VIODRIVER_UnInit();
}
