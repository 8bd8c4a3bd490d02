/*
 * Plays part of a generated video in a real window and checks the position, the end notification
 * and the state after closing. The clip gets the host window's handle twice, for the picture and
 * for the messages, and HostFrame stores the WM_COMMAND words that arrive while the test pumps
 * events.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "TestVideos.h"
#include "klcutcf/CutDocument.h"
#include "klcutcf/TimeCode.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/WinMessages.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

using namespace std::chrono_literals;
using namespace klcutcf;

namespace {

// The video window, which is also the notification window: it keeps the
// WM_COMMAND words it receives.
class HostFrame : public wxFrame, public platform::ui::MessageTarget {
 public:
  HostFrame() : wxFrame(nullptr, wxID_ANY, "trim preview", wxDefaultPosition, wxSize(240, 200)) { AttachWindow(this); }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Keeps the whole word: the notification code is in the high 16 bits and the sender's id in
    // the low 16, as lastFrame is built below.
    if (msg == WM_COMMAND) codes.push_back(wParam);
    return MessageTarget::WindowProc(msg, wParam, lParam);
  }
  std::vector<WPARAM> codes;
};

}  // namespace

TEST(TrimPlaybackGui, ClipPlaysItsRangeAndTellsTheEnd) {
  const auto path = klcutcftest::MakeSegments(vmbtest::TempDir() / "play.avi", {{"black", 30}, {"white", 60}});
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 89, kTimeBase30, ""), 1);
  auto* host = new HostFrame;
  host->Show();
  CesVideoClip& clip = *doc.Clip();
  ASSERT_EQ(clip.OpenPlayback(host->GetSafeHwnd(), host->GetSafeHwnd()), 1);
  EXPECT_EQ(clip.PlayMode(), 1);
  // ShowFrame is asked again on each poll until the player both accepts it and has arrived, with
  // one frame of slack.
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return clip.ShowFrame(45) == 1 && clip.GetPosition() >= 44; },
                                   "the preview stands on frame 45"));
  // The paused picture follows the position a moment later.
  const auto until = std::chrono::steady_clock::now() + 1500ms;
  // Waits by pumping events rather than sleeping, so the window can still paint before the
  // screenshot.
  vmbuitest::PumpUntil([&] { return std::chrono::steady_clock::now() > until; }, "a moment", 3000ms);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(host, "klcutcf-preview-frame45").empty());
  EXPECT_EQ(clip.ModeZeroAction(), 0);  // only for a player of mode 0
  EXPECT_EQ(clip.SetAudio(0), 1);
  // Frames 10 to 40 from 10: the last frame reached is told.
  ASSERT_EQ(clip.Play(10, 10, 40), 1);
  EXPECT_TRUE(clip.IsPlaying());
  const WPARAM lastFrame = (static_cast<WPARAM>(KVIDEO_PLAY_LAST_FRAME) << 16) | KVIDEO_PLAY_NOTIFY_ID;
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !host->codes.empty(); }, "the end of the play"));
  ASSERT_FALSE(host->codes.empty());
  EXPECT_EQ(host->codes.front(), lastFrame);
  // The player may halt slightly off frame 40, so a span is accepted.
  EXPECT_GE(clip.GetPosition(), 38);
  EXPECT_LE(clip.GetPosition(), 50);
  // Comes before the host is deleted, because playback was opened on that window's handle.
  clip.ClosePlayback();
  EXPECT_EQ(clip.PlayMode(), 0);
  EXPECT_EQ(clip.GetPosition(), -1);
  EXPECT_EQ(clip.Play(0, 0, 0), 0);
  delete host;
}
