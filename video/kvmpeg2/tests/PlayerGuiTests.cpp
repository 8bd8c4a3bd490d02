#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/frame.h>

#include <gst/gst.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "MemoryStream.h"
#include "k32Comm/SystemInfo.h"
#include "kvmpeg2/kvMPEG2.h"
#include "platform/Profile.h"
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
    if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN) input.emplace_back(msg, wParam);
    return MessageTarget::WindowProc(msg, wParam, lParam);
  }
  std::vector<WPARAM> codes;
  std::vector<std::pair<UINT, WPARAM>> input;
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

// A play-stream plays as its bytes in a file do: it goes to a frame, plays
// to its end and tells the notify window.
TEST(PlayerGui, PlaysAPlayStream) {
  MemoryStream stream(vmbtest::ReadFile(MakeClip("stream.mpg", "320x240", 2)));
  ASSERT_TRUE(VIODRIVER_Init());
  char name[kStreamNameSize];
  ASSERT_TRUE(VIODRIVER_AddStream(&stream, name));
  auto* host = new HostFrame;
  host->Show();
  void* player = VIODRIVER_PlayBegin(name, host->GetSafeHwnd(), host->GetSafeHwnd());
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return VIODRIVER_PlayGoto(player, 20) == 1 && VIODRIVER_PlayGetCurrentPos(player) >= 19; },
                                    "the player stands on frame 20", 10000ms));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(host, "kvmpeg2-player-stream-frame20").empty());
  EXPECT_EQ(VIODRIVER_Play(player, 0), 1);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !host->codes.empty(); }, "the finished notice"));
  EXPECT_EQ(host->codes, std::vector<WPARAM>{kPlayFinished});
  EXPECT_GE(VIODRIVER_PlayGetCurrentPos(player), 45);
  VIODRIVER_PlayEnd(player);
  VIODRIVER_RemoveStream(name);
  // A removed stream's name plays nothing.
  EXPECT_EQ(VIODRIVER_PlayBegin(name, host->GetSafeHwnd(), host->GetSafeHwnd()), nullptr);
  delete host;
  VIODRIVER_UnInit();
}

// KavloVideoPlay and KavloAudioPlay put FFmpeg's MPEG decoders first for the
// playbacks that start after; set back to 0 they leave the ranks as
// installed.
TEST(PlayerGui, KavloPlaySwitchesPutFfmpegsDecodersFirst) {
  const std::string path = MakeClip("decoders.mpg", "160x120", 1);
  char ini[260] = {};
  ASSERT_TRUE(k32GetKavloIniFileName(ini, sizeof ini));
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  auto rank = [](const char* name) -> int {
    GstPluginFeature* f = gst_registry_lookup_feature(gst_registry_get(), name);
    if (!f) return -1;
    const int r = static_cast<int>(gst_plugin_feature_get_rank(f));
    gst_object_unref(f);
    return r;
  };
  const int video = rank("avdec_mpegvideo"), audio = rank("avdec_mp2float");
  ASSERT_GE(video, 0);
  ASSERT_GE(audio, 0);
  auto playOnce = [&](const char* videoPlay, const char* audioPlay) {
    WritePrivateProfileString("VIODRIVER", "KavloVideoPlay", videoPlay, ini);
    WritePrivateProfileString("VIODRIVER", "KavloAudioPlay", audioPlay, ini);
    auto* host = new HostFrame;
    host->Show();
    void* player = VIODRIVER_PlayBegin(path.c_str(), host->GetSafeHwnd(), host->GetSafeHwnd());
    EXPECT_NE(player, nullptr);
    VIODRIVER_PlayEnd(player);
    delete host;
  };
  playOnce("1", "0");
  EXPECT_EQ(rank("avdec_mpegvideo"), GST_RANK_PRIMARY + 1);
  EXPECT_EQ(rank("avdec_mp2float"), audio);
  playOnce("0", "1");
  EXPECT_EQ(rank("avdec_mpegvideo"), video);
  EXPECT_EQ(rank("avdec_mp2float"), GST_RANK_PRIMARY + 1);
  if (rank("mpg123audiodec") >= 0) EXPECT_GT(rank("avdec_mp2float"), rank("mpg123audiodec"));
  playOnce(nullptr, nullptr);
  EXPECT_EQ(rank("avdec_mpegvideo"), video);
  EXPECT_EQ(rank("avdec_mp2float"), audio);
}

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
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !host->codes.empty(); }, "the finished notice"));
  ASSERT_FALSE(host->codes.empty());
  EXPECT_EQ(host->codes.front(), kPlayFinished);
  EXPECT_GE(VIODRIVER_PlayGetCurrentPos(player), 70);

  // A play stopped before its end, and one replaced by another, end otherwise.
  host->codes.clear();
  ASSERT_EQ(VIODRIVER_PlayGoto(player, 0), 1);
  ASSERT_EQ(VIODRIVER_Play(player, 60), 1);
  VIODRIVER_PlayStop(player);
  ASSERT_EQ(VIODRIVER_Play(player, 60), 1);
  ASSERT_EQ(VIODRIVER_Play(player, 60), 1);
  VIODRIVER_PlayStop(player);
  vmbuitest::PumpPending();
  EXPECT_EQ(host->codes, (std::vector<WPARAM>{kPlayEndedOtherwise, kPlayEndedOtherwise, kPlayEndedOtherwise}));

  // Mouse input on the picture goes on to the host.
  wxWindow* picture = host->GetChildren().empty() ? nullptr : host->GetChildren().front();
  ASSERT_NE(picture, nullptr);
  wxMouseEvent move(wxEVT_MOTION);
  move.SetEventObject(picture);
  picture->ProcessWindowEvent(move);
  wxMouseEvent click(wxEVT_LEFT_DOWN);
  click.SetEventObject(picture);
  picture->ProcessWindowEvent(click);
  EXPECT_EQ(host->input, (std::vector<std::pair<UINT, WPARAM>>{{WM_MOUSEMOVE, 0x13138686}, {WM_LBUTTONDOWN, 1}}));

  // Full screen: a double click switches only when allowed; a key, a click,
  // a second double click and the end of a play each bring the picture back
  // into the host at its client size.
  // The full-screen frame and the picture in it, when there is one.
  auto fullFrame = [&]() -> wxFrame* {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* frame = dynamic_cast<wxFrame*>(top);
      if (frame && frame != host && frame->IsShown() && frame->IsFullScreen()) return frame;
    }
    return nullptr;
  };
  auto current = [&]() -> wxWindow* {
    wxFrame* frame = fullFrame();
    return frame && !frame->GetChildren().empty() ? frame->GetChildren().front() : picture;
  };
  auto send = [&](wxEventType type) {
    wxWindow* target = current();
    if (type == wxEVT_KEY_DOWN) {
      wxKeyEvent key(wxEVT_KEY_DOWN);
      key.SetEventObject(target);
      target->ProcessWindowEvent(key);
      return;
    }
    wxMouseEvent mouse(type);
    mouse.SetEventObject(target);
    target->ProcessWindowEvent(mouse);
  };
  auto fullScreen = [&] {
    wxFrame* frame = fullFrame();
    const wxRect screen = wxDisplay(0u).GetGeometry();
    return frame && !picture->IsShown() && current() != picture && current()->GetSize() == frame->GetClientSize() &&
           frame->GetSize().x >= screen.width && frame->GetSize().y >= screen.height;
  };
  auto inHost = [&] { return !fullFrame() && picture->IsShown() && picture->GetSize() == host->GetClientSize(); };
  send(wxEVT_LEFT_DCLICK);
  EXPECT_TRUE(inHost());
  VIOPLAYSTATUS allow{};
  allow.dwFlags = 0x20;
  allow.bFullScreen = 1;
  ASSERT_EQ(VIODRIVER_PlaySetStatus(player, &allow), 1);
  for (wxEventType leave : std::vector<wxEventType>{wxEVT_KEY_DOWN, wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK}) {
    send(wxEVT_LEFT_DCLICK);
    vmbuitest::PumpPending();
    ASSERT_TRUE(fullScreen());
    send(leave);
    vmbuitest::PumpPending();
    EXPECT_TRUE(inHost());
  }
  send(wxEVT_LEFT_DCLICK);
  ASSERT_TRUE(fullScreen());
  host->codes.clear();
  ASSERT_EQ(VIODRIVER_PlayGoto(player, 10), 1);
  ASSERT_EQ(VIODRIVER_Play(player, 50), 1);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return fullScreen() && VIODRIVER_PlayGetCurrentPos(player) > 12; },
                                   "playing full screen", 10000ms));
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !host->codes.empty(); }, "the finished notice"));
  EXPECT_EQ(host->codes, std::vector<WPARAM>{kPlayFinished});
  EXPECT_TRUE(inHost());
  host->input.clear();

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

// Frames drawn through a display context fill the window's client area as it
// was when the context was made.
TEST(DisplayGui, DrawsFramesStretchedIntoTheWindow) {
  auto* host = new HostFrame;
  host->Show();
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return host->IsShownOnScreen(); }, "the window on the screen"));
  host->Update();
  vmbuitest::PumpPending();
  void* display = VIODRIVER_DisplayBegin(host->GetSafeHwnd());
  ASSERT_NE(display, nullptr);
  // A 2x2 24-bit DIB: a warm left column and a cool right one.
  std::vector<std::uint8_t> dib(sizeof(BITMAPINFOHEADER) + 2 * 8, 0);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = 2;
  h->biHeight = 2;
  h->biPlanes = 1;
  h->biBitCount = 24;
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 2; ++x) {
      std::uint8_t* px = dib.data() + sizeof(BITMAPINFOHEADER) + row * 8 + x * 3;
      px[0] = x ? 0xE0 : 0x20, px[1] = 0x40, px[2] = x ? 0x20 : 0xE0;
    }
  // Drawn over the window's own paint, the frame is seen on the screen.
  bool drawn = false;
  EXPECT_TRUE(vmbuitest::PumpUntil([&] {
    if (!VIODRIVER_Display(display, h)) return false;
    const auto shot = vmbuitest::SaveWholeScreen("kvmpeg2-display");
    wxImage image;
    if (shot.empty() || !image.LoadFile(shot.string())) return false;
    const wxPoint o = host->ClientToScreen(wxPoint(0, 0));
    const wxSize size = host->GetClientSize();
    const int w = size.x, hh = size.y;
    auto warm = [&](int x, int y) {
      return image.GetRed(o.x + x, o.y + y) == 0xE0 && image.GetBlue(o.x + x, o.y + y) == 0x20;
    };
    auto cool = [&](int x, int y) {
      return image.GetRed(o.x + x, o.y + y) == 0x20 && image.GetBlue(o.x + x, o.y + y) == 0xE0;
    };
    drawn = warm(w / 4, hh / 2) && warm(2, 2) && warm(2, hh - 3) && cool(3 * w / 4, hh / 2) && cool(w - 3, hh - 3);
    return drawn;
  }, "the frame fills the window", 8000ms));

  // A damaged header is refused before any pixel is read.
  h->biBitCount = 7;
  EXPECT_FALSE(VIODRIVER_Display(display, h));
  VIODRIVER_DisplayEnd(display);
  h->biBitCount = 24;
  EXPECT_FALSE(VIODRIVER_Display(display, h));  // ended
  EXPECT_EQ(VIODRIVER_DisplayBegin(nullptr), nullptr);
  delete host;
}
