// The full-screen player as a person watches it: what the screen shows the
// moment a sound slide and a video slide come up, and no pointer over the
// show.

#include <gtest/gtest.h>

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "VmbSlide/VmbSlide.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace {

// Two seconds of a 16-bit mono tone.
void WriteTone(const fs::path& path) {
  const uint32_t rate = 8000, samples = rate * 2;
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + samples * 2);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) u16(uint16_t(int16_t(4000 * std::sin(i * 0.3))));
}

CSliderItem Slide(const fs::path& path, int kind) {
  CSliderItem item;
  std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", path.c_str());
  item.m_nKind = kind;
  item.m_nDuration = 30;  // shown until the test steps on
  return item;
}

wxFrame* PlayerWindow() {
  for (wxWindow* w : wxTopLevelWindows)
    if (w->IsShown() && w->GetLabel() == "Slideshow") return dynamic_cast<wxFrame*>(w);
  return nullptr;
}

// What the screen shows now, the player's painting done and on the display
// (no event is handled in between: its clip cannot have come up yet).
wxImage ScreenNow(wxFrame* player, const char* name) {
  player->Update();
  gdk_display_sync(gdk_display_get_default());
  const wxImage screen = vmbuitest::ScreenArea(wxDisplay(0U).GetGeometry());
  std::filesystem::create_directories(vmbuitest::ScreenshotDir());
  if (screen.IsOk()) screen.SaveFile(wxString::FromUTF8((vmbuitest::ScreenshotDir() / name).string()), wxBITMAP_TYPE_PNG);
  return screen;
}

int Brightest(const wxImage& image) {
  int best = 0;
  for (int y = 0; y < image.GetHeight(); y += 2)
    for (int x = 0; x < image.GetWidth(); x += 2)
      best = std::max(best, image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y));
  return best;
}

// The cursor the toolkit shows over the window's client area: that of
// its surface, or of the nearest surface around it that sets one; null
// when none does.
GdkCursor* CursorOverClientArea(wxWindow* window) {
  GtkWidget* client = window->m_wxwindow ? window->m_wxwindow : window->m_widget;
  for (GdkWindow* w = gtk_widget_get_window(client); w; w = gdk_window_get_parent(w))
    if (GdkCursor* cursor = gdk_window_get_cursor(w)) return cursor;
  return nullptr;
}

bool Blank(GdkCursor* cursor) { return cursor && gdk_cursor_get_cursor_type(cursor) == GDK_BLANK_CURSOR; }

class PlayerTest : public vmbuitest::UiTest {};

// While a show fills the screen no pointer shows over it; once it has
// ended, the program's other windows show their cursors again.
TEST_F(PlayerTest, ThePointerHidesWhileTheShowFillsTheScreen) {
  if (gdk_display_get_default() && !GDK_IS_X11_DISPLAY(gdk_display_get_default()))
    GTEST_SKIP() << "the toolkit reads a window's cursor back on X11 only";
  const fs::path folder = vmbtest::MakeScratchDir("pointer");
  CSliderArray slides;
  for (int i = 0; i < 2; ++i)
    slides.fnAdd(Slide(vmbtest::WritePicture(folder / ("p" + std::to_string(i) + ".jpg"),
                                             vmbtest::MakeGradient(320, 240, 3, i), vmbtest::PictureFormat::Jpeg),
                       SLIDE_KIND_PICTURE));
  auto* other = new wxFrame(nullptr, wxID_ANY, "other", wxPoint(0, 0), wxSize(300, 200));
  other->SetCursor(wxCursor(wxCURSOR_HAND));
  other->Show();
  struct Close {
    wxFrame* frame;
    ~Close() { frame->Destroy(); }
  } close{other};
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return other->IsShownOnScreen(); }, "the other window shown"));
  CSliderData settings;
  settings.fnGetDefault();
  SSData data{};
  data.m_dw[0] = sizeof(SSData);
  HSSPLAY play = nullptr;
  ASSERT_TRUE(vmbSSPlayInit(&slides, &settings, nullptr, &data, &play));
  ASSERT_TRUE(vmbSSPlayAction(play, 0, 0, 0));
  wxFrame* player = PlayerWindow();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return player->IsShownOnScreen() && player->IsFullScreen(); },
                                   "the show on the screen"));
  EXPECT_TRUE(Blank(CursorOverClientArea(player))) << "a pointer over the show";
  EXPECT_TRUE(Blank(CursorOverClientArea(other))) << "a pointer over the program's other window";
  vmbSSPlayEnd(play);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return PlayerWindow() == nullptr; }, "the show gone"));
  GdkCursor* back = CursorOverClientArea(other);
  EXPECT_TRUE(back && gdk_cursor_get_cursor_type(back) == GDK_HAND2)
      << "the other window's own cursor: " << (back ? int(gdk_cursor_get_cursor_type(back)) : -1);
}

// A show of a sound file and a yellow video clip on the default black
// ground with cross-fades: the sound slide shows the sound picture, and the
// clip's slide its first frame the moment it comes, before the clip plays.
TEST_F(PlayerTest, SoundSlidesShowTheSoundPictureAndVideoSlidesTheirFirstFrame) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const fs::path folder = vmbtest::MakeScratchDir("player");
  const fs::path sound = folder / "song.wav", clip = folder / "clip.mp4";
  WriteTone(sound);
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i color=c=yellow:size=320x240:rate=25 -t 2.7 "
                         "-pix_fmt yuv420p '" + clip.string() + "'")
                            .c_str()),
            0);
  CSliderArray slides;
  slides.fnAdd(Slide(sound, SLIDE_KIND_AUDIO));
  slides.fnAdd(Slide(clip, SLIDE_KIND_VIDEO));
  CSliderData settings;
  settings.fnGetDefault();
  SSData data{};
  data.m_dw[0] = sizeof(SSData);
  HSSPLAY play = nullptr;
  ASSERT_TRUE(vmbSSPlayInit(&slides, &settings, nullptr, &data, &play));
  ASSERT_TRUE(vmbSSPlayAction(play, 0, 0, 0));
  wxFrame* player = PlayerWindow();
  ASSERT_NE(player, nullptr);

  // The window comes up full screen; then its sound slide shows.
  EXPECT_TRUE(vmbuitest::PumpUntil(
      [&] { return Brightest(ScreenNow(player, "slideshow-play-sound-slide.png")) > 600; },
      "the sound slide's picture on the screen"))
      << "the sound slide is a bare black screen";

  wxKeyEvent next(wxEVT_CHAR_HOOK);
  next.m_keyCode = WXK_RIGHT;
  next.SetEventObject(player);
  player->GetEventHandler()->ProcessEvent(next);
  const wxImage video = ScreenNow(player, "slideshow-play-video-slide-start.png");
  ASSERT_TRUE(video.IsOk());
  const int x = video.GetWidth() / 2, y = video.GetHeight() / 2;
  EXPECT_GT(video.GetRed(x, y), 180) << "the video slide starts black";
  EXPECT_GT(video.GetGreen(x, y), 180) << "the video slide starts black";
  EXPECT_LT(video.GetBlue(x, y), 100) << "not the clip's yellow";
  vmbSSPlayEnd(play);
  vmbuitest::PumpPending();
}

}  // namespace
