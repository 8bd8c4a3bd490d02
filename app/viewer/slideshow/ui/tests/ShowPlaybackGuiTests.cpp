// Playing the order pane's show full screen and rendering it to a video
// file with the progress dialog, on a real display.

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "../../tests/FakeHost.h"
#include "K32VIDEO/SaveDialogPage.h"
#include "VmbSlidePlayer/ScreenSaver.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/HelpFile.h"
#include "platform/KnownFolders.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/WindowSystem.h"
#include "slideshow/OrderPaneModel.h"
#include "slideshow/VideoFormats.h"
#include "slideshowui/RenderSequenceDlgs.h"
#include "slideshowui/ShowPlayback.h"
#include "slideshowui/SlideshowRenderDlg.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

using namespace slidetest;

namespace {

// A pane that hands the end of a play to its playback, as the order pane does.
class TestPane : public wxPanel, public platform::ui::MessageTarget {
 public:
  explicit TestPane(wxWindow* parent) : wxPanel(parent, wxID_ANY) { AttachWindow(this); }
  LRESULT OnPlayEnded(WPARAM wParam, LPARAM lParam) {
    ++ends;
    playback->OnPlayEnded(wParam, lParam);
    return 0;
  }
  std::optional<slideshowui::CShowPlayback> playback;
  int ends = 0;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestPane, platform::ui::MessageTarget)
ON_MESSAGE(WM_SS_PLAYEND, OnPlayEnded)
END_MESSAGE_MAP()

class ShowPlayback : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    ASSERT_TRUE(kVideoInit());
  }
  void TearDown() override {
    ResourceUiTest::TearDown();
  }
  // `count` slides of pictures made for the test, `seconds` each.
  // `firstSeconds`, when given, is the first slide's length instead.
  void AddSlides(COrderPaneModel& model, int count, int seconds, int firstSeconds = -1) {
    std::vector<SLIDEENTRY> slides;
    const fs::path folder = vmbtest::TempDir() / "show";
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
      const fs::path p = folder / ("p" + std::to_string(i) + ".jpg");
      vmbtest::WritePicture(p, i == 1 ? vmbtest::MakeQuadrants(640, 480) : vmbtest::MakeGradient(640, 480, 3, i),
                            vmbtest::PictureFormat::Jpeg);
      SLIDEENTRY s;
      s.nKind = SLIDE_KIND_PICTURE;
      s.bBlank = 0;
      s.strPath = p.string();
      s.nDuration = i == 0 && firstSeconds >= 0 ? firstSeconds : seconds;
      s.strCaption = "Slide " + std::to_string(i + 1);
      slides.push_back(s);
    }
    ASSERT_EQ(model.InsertSlides(slides, 0), 1);
  }

};

// Two seconds of silence as a 16-bit mono wave file.
void WriteSilence(const fs::path& path) {
  const uint32_t rate = 8000, bytes = rate * 2 * 2;
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out << std::string(bytes, '\0');
}

// The player's window, shown; null when there is none.
//
// The player is shown by the call that starts the play, so the tests look
// for it as that call returns, before any event is handled. A show ends by
// itself when its time is up, and on a loaded machine one pass of the event
// loop (the player laying out its first slide full screen, then the next)
// has outlasted a whole show of two one-second slides: a look after pumping
// could find the player already gone, however long it waited.
wxFrame* PlayerWindow(wxWindow* besides) {
  for (wxWindow* w : wxTopLevelWindows)
    if (w != besides && w->IsShown() && !wxPendingDelete.Member(w) && w->GetLabel() == "Slideshow")
      return dynamic_cast<wxFrame*>(w);
  return nullptr;
}

// The player's window is shown by the call that starts the play, so the
// tests look for it as that call returns, before any event is handled. A
// show ends by itself when its time is up, and on a loaded machine one pass
// of the event loop (the player laying out its first slide full screen,
// then the next) has outlasted a whole show of two one-second slides: a look
// after pumping could find the player already gone, however long it waited.
#define ASSERT_PLAYER_SHOWN(player, besides)        \
  do {                                              \
    (player) = PlayerWindow(besides);               \
    ASSERT_NE((player), nullptr) << "the player shows"; \
  } while (false)

}  // namespace

TEST_F(ShowPlayback, ThreeSlidesPlayFullScreenAndTheEndReachesThePane) {
  FakeHost host;
  COrderPaneModel model(host);
  // The first slide stays until the test has shot it and steps on (a grab
  // of the whole screen takes seconds on a loaded machine, and a show of
  // short slides had ended meanwhile); the others are long enough that the
  // player is still there when the test looks again.
  AddSlides(model, 3, 3, 600);
  model.Settings().m_nTransitionSpeed = 5;
  const fs::path music = vmbtest::TempDir() / "music.wav";
  WriteSilence(music);
  model.Music().AddSection(1, 2, {music.string()}, 1, false);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Order pane", wxDefaultPosition, wxSize(500, 300));
  auto* pane = new TestPane(frame);
  new wxStaticText(pane, wxID_ANY, "The order pane", wxPoint(20, 20));
  pane->playback.emplace(pane, pane->GetSafeHwnd());
  frame->Show();
  vmbuitest::PumpPending();

  const int holdsBefore = ScreenSaverHolds();
  ASSERT_TRUE(pane->playback->Play(model, 0));
  EXPECT_TRUE(pane->playback->IsPlaying());
  wxFrame* player = nullptr;
  ASSERT_NE(player = PlayerWindow(frame), nullptr) << "the player shows as the play starts";
  EXPECT_TRUE(player->IsFullScreen());
  // Without a window manager the toolkit's own full screen may overlap the
  // edge by a pixel: the screen is covered either way.
  EXPECT_TRUE(player->GetScreenRect().Contains(wxDisplay(0U).GetGeometry())) << player->GetScreenRect().width;
  EXPECT_EQ(ScreenSaverHolds(), holdsBefore + 1);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(player, "slideshow-play-first").empty());
  wxKeyEvent next(wxEVT_CHAR_HOOK);
  next.m_keyCode = WXK_RIGHT;
  next.SetEventObject(player);
  player->GetEventHandler()->ProcessEvent(next);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return pane->ends > 0; }, "the end of the show"));
  EXPECT_EQ(pane->ends, 1);
  EXPECT_FALSE(pane->playback->IsPlaying());
  EXPECT_EQ(ScreenSaverHolds(), holdsBefore);
  vmbuitest::PumpPending();
  EXPECT_EQ(PlayerWindow(frame), nullptr);
  // Focus comes back through the display server once the player has gone:
  // on a busy machine that can take more than one pass of the loop.
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return wxWindow::FindFocus() == pane; }, "the focus back on the pane"));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame, "slideshow-play-ended").empty());

  // A second play while one runs ends the first; Escape ends the show; a
  // repeated or stray end message does nothing.
  ASSERT_TRUE(pane->playback->Play(model, 2));
  ASSERT_TRUE(pane->playback->Play(model, 0));
  EXPECT_EQ(ScreenSaverHolds(), holdsBefore + 1);
  ASSERT_NE(player = PlayerWindow(frame), nullptr) << "the player shows as the play starts";
  EXPECT_FALSE(vmbuitest::SaveScreenshot(player, "slideshow-play-second").empty());
  wxKeyEvent esc(wxEVT_CHAR_HOOK);
  esc.m_keyCode = WXK_ESCAPE;
  esc.SetEventObject(player);
  player->GetEventHandler()->ProcessEvent(esc);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return pane->ends == 2; }, "the end after Escape"));
  EXPECT_FALSE(pane->playback->IsPlaying());
  EXPECT_FALSE(pane->playback->OnPlayEnded(0, 0));
  EXPECT_EQ(ScreenSaverHolds(), holdsBefore);

  // The pane goes while a play runs: the player goes with it.
  ASSERT_TRUE(pane->playback->Play(model, 0));
  pane->playback.reset();
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return PlayerWindow(frame) == nullptr; }, "the player goes"));
  EXPECT_EQ(ScreenSaverHolds(), holdsBefore);
  frame->Destroy();
}

// Under a window manager the player covers the whole screen as well (one
// that may not be resized stayed at its first small size there), and
// Escape brings the window that started it back.
TEST_F(ShowPlayback, UnderAWindowManagerTheShowCoversTheScreenUntilEscape) {
  vmbuitest::WindowManager manager;
  ASSERT_TRUE(manager.Running());
  FakeHost host;
  COrderPaneModel model(host);
  // The show outlasts the wait for its end: only Escape ends it in time.
  AddSlides(model, 2, 60);
  model.Settings().m_nInterval = 60;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Order pane", wxPoint(40, 40), wxSize(500, 300));
  auto* pane = new TestPane(frame);
  pane->playback.emplace(pane, pane->GetSafeHwnd());
  frame->Show();
  frame->Raise();
  pane->SetFocus();
  // Under Wayland the compositor makes the window it shows last active,
  // some time after it is shown: the pane's window must be before the player
  // is. (Openbox on a loaded display may leave a new window unfocused; the
  // player takes the focus itself there.)
  if (platform::ui::OnWayland()) ASSERT_TRUE(vmbuitest::BringToFront(frame, "the pane's window active"));

  ASSERT_TRUE(pane->playback->Play(model, 0));
  wxFrame* player = nullptr;
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return (player = PlayerWindow(frame)) != nullptr; }, "the player shows"));
  const wxRect screen = wxDisplay(0U).GetGeometry();
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return player->GetScreenRect() == screen; }, "the player covers the screen"));
  EXPECT_EQ(player->GetClientSize(), screen.GetSize());
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return player->IsActive(); }, "the player active"));
  EXPECT_FALSE(vmbuitest::SaveWholeScreen("slideshow-play-window-manager").empty());

  wxUIActionSimulator sim;
  sim.Char(WXK_ESCAPE);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return pane->ends == 1; }, "the end after Escape"));
  EXPECT_EQ(PlayerWindow(frame), nullptr);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return wxWindow::FindFocus() == pane; }, "the focus back on the pane"));
  frame->Destroy();
  vmbuitest::PumpPending();
}

// The player takes the keyboard from the window that started it, so a key
// pressed on the display (not an event sent to the player) ends the show.
TEST_F(ShowPlayback, EscapePressedOnTheDisplayEndsTheShow) {
  FakeHost host;
  COrderPaneModel model(host);
  // The show outlasts the wait for its end: only Escape ends it in time.
  AddSlides(model, 2, 60);
  model.Settings().m_nInterval = 60;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Order pane", wxDefaultPosition, wxSize(500, 300));
  auto* pane = new TestPane(frame);
  pane->playback.emplace(pane, pane->GetSafeHwnd());
  frame->Show();
  frame->Raise();
  pane->SetFocus();
  // Without a window manager no window is made active; under Wayland the
  // compositor makes the window it shows last active, some time after it is
  // shown: the pane's window must be before the player is.
  if (platform::ui::OnWayland()) ASSERT_TRUE(vmbuitest::BringToFront(frame, "the pane's window active"));

  ASSERT_TRUE(pane->playback->Play(model, 0));
  wxFrame* player = nullptr;
  ASSERT_NE(player = PlayerWindow(frame), nullptr) << "the player shows as the play starts";
  // The key goes where the display server has the keyboard: on the player
  // once it is the active window (under Wayland the compositor makes it so
  // when it shows it, some time after the play starts).
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return player->IsActive(); }, "the player active"));
  wxUIActionSimulator sim;
  sim.Char(WXK_ESCAPE);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return pane->ends == 1; }, "the end after Escape"));
  EXPECT_FALSE(pane->playback->IsPlaying());
  frame->Destroy();
  vmbuitest::PumpPending();
}

TEST_F(ShowPlayback, TheRenderDialogWritesTheFileOrCancels) {
  FakeHost host;
  COrderPaneModel model(host);
  AddSlides(model, 4, 1);
  CSliderArray slides;
  CSSAudioSectionArray sections;
  model.BuildSliderArray(slides);
  const DWORD mask = slideshow::GetVideoFormatMask(3, 0x908, 0x220000);
  const fs::path output = vmbtest::TempDir() / "show.mp4";
  const auto save = [&] {
    KVIDEOSAVEINFO s{};
    slideshow::FillShowSaveSettings(s, 1u << 2, mask);  // MPEG-4
    std::snprintf(s.szFileName, sizeof s.szFileName, "%s", output.c_str());
    s.nWidth = 320;
    s.nHeight = 240;
    EXPECT_EQ(kVideoGetSaveFileInfo(&s), 1);
    return s;
  };
  {
    KVIDEOSAVEINFO record = save();
    CSlideshowRenderDlg dlg(slides, model.Settings(), sections, record);
    vmbuitest::DialogScript script;  // the dialog closes itself when the file is written
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
    EXPECT_TRUE(fs::exists(output));
    EXPECT_GT(fs::file_size(output), 1000u);
  }
  {
    fs::remove(output);
    KVIDEOSAVEINFO record = save();
    CSlideshowRenderDlg dlg(slides, model.Settings(), sections, record);
    vmbuitest::DialogScript script;
    script.Press(IDCANCEL);
    vmbuitest::MessageBoxRecorder boxes;
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDCANCEL);
    EXPECT_EQ(boxes.Count(), 0u);  // the user's own cancel is not reported
    EXPECT_FALSE(fs::exists(output));
  }
  {
    // Progress that arrives after Cancel no longer moves the bar. A show long
    // enough to be still rendering while the dialog is photographed; the bar
    // moves once a hundredth of it is rendered, which for 2000 slides took
    // longer than a minute and a half on a loaded machine.
    fs::remove(output);
    CSliderArray many;
    for (int i = 0; i < 200; ++i) many.fnAdd(*slides.fnGetAt(i % slides.fnGetSize()));
    KVIDEOSAVEINFO record = save();
    CSlideshowRenderDlg dlg(many, model.Settings(), sections, record);
    vmbuitest::DialogScript script;
    script.Do([&](wxDialog* d) {
      ASSERT_TRUE(vmbuitest::PumpUntil(
          [&] { return vmbuitest::FindControl<wxGauge>(d, CSlideshowRenderDlg::kProgress)->GetValue() > 0; },
          "some progress"));
      EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "slideshow-render-progress").empty());
      dlg.OnCancel();
      const int before = vmbuitest::FindControl<wxGauge>(d, CSlideshowRenderDlg::kProgress)->GetValue();
      ::SendMessage(dlg.GetSafeHwnd(), CSlideshowRenderDlg::kMsgProgress, 99, 0);
      EXPECT_EQ(vmbuitest::FindControl<wxGauge>(d, CSlideshowRenderDlg::kProgress)->GetValue(), before);
      EXPECT_LT(before, 99);
    });
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }, vmbuitest::kBusyMachineLimit), IDCANCEL);
    EXPECT_FALSE(fs::exists(output));
  }
  {
    // A folder that cannot be written: the dialog ends with 0 and says why.
    KVIDEOSAVEINFO record = save();
    std::snprintf(record.szFileName, sizeof record.szFileName, "%s", (vmbtest::TempDir() / "no" / "x.mp4").c_str());
    CSlideshowRenderDlg dlg(slides, model.Settings(), sections, record);
    vmbuitest::DialogScript script;
    vmbuitest::MessageBoxRecorder boxes;
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), 0);
    EXPECT_EQ(boxes.Count(), 1u);
  }
}

// --- The main window's plays -------------------------------------------------------

#include "appcore/FileKinds.h"
#include "slideshowui/FullScreenPlay.h"

namespace {

class PlayHost : public slideshow::CGatherHost {
 public:
  int FileKind(const std::string&, DWORD*) override { return appcore::FILEKIND_IMAGE; }
  bool ListFolder(const std::string&, std::vector<std::string>&) override { return false; }
  void ShowMessage(UINT, const std::string&) override {}
  int SlideshowInterval() override { return 1; }
  bool MakeLocal(const std::string& path, std::string& local) override {
    if (path.rfind("vfs:", 0) == 0) return false;  // no local copy to be had
    local = path;
    ++held;
    return true;
  }
  void ReleaseLocal(const std::string&) override { --held; }
  int held = 0;
};

class TestFrame : public wxFrame, public platform::ui::MessageTarget {
 public:
  explicit TestFrame(PlayHost& host)
      : wxFrame(nullptr, wxID_ANY, "Main window", wxDefaultPosition, wxSize(400, 300)),
        play(this, GetSafeHwnd(), host) {
    AttachWindow(this);
  }
  LRESULT OnEnd(WPARAM wParam, LPARAM lParam) { return play.OnSlideshowEnd(wParam, lParam); }
  slideshowui::CFullScreenPlay play;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestFrame, platform::ui::MessageTarget)
ON_MESSAGE(WM_SS_PLAYEND, OnEnd)
END_MESSAGE_MAP()

void PressEscape(wxWindow* w) {
  wxKeyEvent esc(wxEVT_CHAR_HOOK);
  esc.m_keyCode = WXK_ESCAPE;
  esc.SetEventObject(w);
  w->GetEventHandler()->ProcessEvent(esc);
}

}  // namespace

TEST_F(ShowPlayback, MainWindowPlaysFolderAndFilesAndForgetsThemAtTheEnd) {
  PlayHost host;
  auto* frame = new TestFrame(host);
  frame->Show();
  vmbuitest::PumpPending();
  const fs::path folder = vmbtest::TempDir() / "folder";
  fs::create_directories(folder);
  std::vector<slideshow::GatherItem> items;
  for (int i = 0; i < 2; ++i) {
    const fs::path p = folder / ("f" + std::to_string(i) + ".jpg");
    vmbtest::WritePicture(p, vmbtest::MakeQuadrants(320, 240), vmbtest::PictureFormat::Jpeg);
    items.push_back({p.string(), appcore::FILEKIND_IMAGE, 0});
  }
  items.push_back({(folder / "notes.txt").string(), appcore::FILEKIND_OTHER, 0});

  // A player that cannot start leaves no play behind.
  CSliderData settings;
  EXPECT_FALSE(frame->play.StartFullScreenPlay(CSliderArray{}, nullptr, settings, true));
  EXPECT_FALSE(frame->play.IsSlideshowPlaying());
  // A file without a local copy is not played.
  frame->play.PlaySingleFile("vfs:/camera/clip.mp4", true);
  EXPECT_FALSE(frame->play.IsSlideshowPlaying());

  frame->play.PlayFolderSlideshow(items, true);
  EXPECT_TRUE(frame->play.IsSlideshowPlaying());
  EXPECT_EQ(host.held, 2);                       // the two pictures' local copies, kept while it plays
  frame->play.PlayFolderSlideshow(items, true);  // nothing while one plays
  EXPECT_EQ(host.held, 2);
  wxFrame* player = nullptr;
  ASSERT_NE(player = PlayerWindow(frame), nullptr) << "the player shows as the play starts";
  PressEscape(player);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !frame->play.IsSlideshowPlaying(); }, "the end"));
  EXPECT_EQ(host.held, 0);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return wxWindow::FindFocus() == frame; }, "the focus back on the window"));

  // A sound file plays as the narration of a picture, and is let go at the end.
  frame->play.PlayAudioFile((folder / "voice.wav").string(), items[0].path, true);
  EXPECT_TRUE(frame->play.IsSlideshowPlaying());
  EXPECT_EQ(host.held, 1);
  ASSERT_NE(player = PlayerWindow(frame), nullptr) << "the player shows as the play starts";
  PressEscape(player);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !frame->play.IsSlideshowPlaying(); }, "the end"));
  EXPECT_EQ(host.held, 0);

  // A video file plays as a show of one slide, over the whole window, for
  // the video's length. The clip shown in the screenshot outlasts any pass of
  // the event loop and is ended with Escape; a short one ends by itself.
  const auto makeClip = [&](const char* name, int seconds) {
    const fs::path clip = folder / name;
    const std::string make = "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=320x240:rate=5 -t " +
                             std::to_string(seconds) + " -pix_fmt yuv420p '" + clip.string() + "' 2>/dev/null";
    return std::system(make.c_str()) == 0 ? clip : fs::path();
  };
  const fs::path longClip = makeClip("long.mp4", 60), shortClip = makeClip("short.mp4", 1);
  if (!longClip.empty() && !shortClip.empty()) {
    frame->play.PlaySingleFile(longClip.string(), true);
    EXPECT_TRUE(frame->play.IsSlideshowPlaying());
    ASSERT_NE(player = PlayerWindow(frame), nullptr) << "the player shows as the play starts";
    vmbuitest::PumpUntil([] { return false; }, "the video plays a moment", std::chrono::milliseconds(1200));
    vmbuitest::SaveScreenshot(player, "slideshow-play-video");
    PressEscape(player);
    ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !frame->play.IsSlideshowPlaying(); }, "the end"));
    EXPECT_EQ(host.held, 0);

    frame->play.PlaySingleFile(shortClip.string(), true);
    ASSERT_NE(PlayerWindow(frame), nullptr) << "the player shows as the play starts";
    ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !frame->play.IsSlideshowPlaying(); }, "the end of the video"));
    EXPECT_EQ(host.held, 0);
  }
  frame->Destroy();
}

// --- Picture sequence render ---------------------------------------------------------

#include <fstream>

#include "slideshowui/RenderSequenceDlgs.h"

namespace {

std::string g_sequenceOutput;
int g_chooserCalls = 0;

// In place of the file dialog: the test's file, as an AVI file.
int ChooseTestFile(KVIDEOSAVEDLG* dialog) {
  ++g_chooserCalls;
  EXPECT_EQ(dialog->pfnHook, &VideoSaveDialogHook) << "the save dialog's Help reaches the video help";
  EXPECT_EQ(dialog->pSaveInfo->bVideo, 1);
  EXPECT_EQ(dialog->pSaveInfo->bAudio, 1);
  std::snprintf(dialog->pSaveInfo->szFileName, sizeof dialog->pSaveInfo->szFileName, "%s", g_sequenceOutput.c_str());
  dialog->pSaveInfo->nFormatIndex = DWORD(kVideoGetFormatIndex(1));
  return 1;
}

std::vector<std::string> BoxTexts(const vmbuitest::MessageBoxRecorder& boxes) {
  std::vector<std::string> out;
  for (const auto& b : boxes.Boxes()) out.push_back(b.text);
  return out;
}

}  // namespace

TEST_F(ShowPlayback, SecondsPerPictureAreCheckedBeforeTheRender) {
  for (const char* refused : {"0.04", "6", "two"}) {
    CRenderSettingsDlg dlg(0.1f);
    vmbuitest::MessageBoxRecorder boxes;
    vmbuitest::DialogScript script;
    std::string shown;
    script.Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "slideshow-sequence-seconds").empty()); })
        .Read(CRenderSettingsDlg::kSeconds, &shown)
        .Set(CRenderSettingsDlg::kSeconds, refused)
        .Press(IDOK)
        .Do([&](wxDialog*) { EXPECT_EQ(boxes.Count(), 1u) << refused; })  // still open
        .Set(CRenderSettingsDlg::kSeconds, "2.5")
        .Press(IDOK);
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
    EXPECT_EQ(shown, "0.1");
    EXPECT_FLOAT_EQ(dlg.Seconds(), 2.5f);
  }
}

// The video save dialog of both renders hands its help codes to the render's
// callback, which opens the video help at the save dialog's topic.
TEST_F(ShowPlayback, VideoSaveDialogHelpOpensTheVideoHelp) {
  std::vector<platform::HelpRequest> asked;
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest& r) {
    asked.push_back(r);
    return true;
  });
  struct Case {
    WPARAM code;
    UINT_PTR answer;
    bool help;
  };
  for (const Case c : {Case{52, 1, true}, Case{62, 1, true}, Case{55, 1, false}, Case{65, 1, false},
                       Case{0, 0, false}, Case{53, 0, false}, Case{201, 0, false}}) {
    asked.clear();
    EXPECT_EQ(VideoSaveDialogHook(nullptr, 0, c.code, 0), c.answer) << c.code;
    ASSERT_EQ(asked.size(), c.help ? 1u : 0u) << c.code;
    if (!c.help) continue;
    EXPECT_EQ(asked[0].file, platform::ProgramFolder() / "VMBVIDEO.HLP");
    EXPECT_EQ(asked[0].topic, 503u);
  }
  // Rendering slides: the record the save dialog gets carries the callback;
  // a cancelled dialog renders nothing.
  KVIDEOSAVEHOOK given = nullptr;
  k32video::SetSaveDialogChooser([&](KVIDEOSAVEDLG* dialog, KVIDEOSAVEPAGE*) {
    given = dialog->pfnHook;
    return 0;
  });
  CSliderArray slides;
  CSliderItem slide;
  slide.m_nKind = SLIDE_KIND_PICTURE;
  slides.fnAdd(slide);
  CSliderData settings;
  settings.fnGetDefault();
  EXPECT_EQ(slideshowui::RenderSlides(nullptr, slides, settings), 0);
  k32video::SetSaveDialogChooser({});
  EXPECT_EQ(given, &VideoSaveDialogHook);
}

TEST_F(ShowPlayback, PictureSequenceRendersThePicturesAndReplacesTheFileWhenDone) {
  CRenderProgressDlg::SetSaveNameChooser(&ChooseTestFile);
  const fs::path folder = vmbtest::TempDir() / "sequence";
  fs::create_directories(folder);
  std::vector<slideshow::GatherItem> items;
  for (int i = 0; i < 3; ++i) {
    const fs::path p = folder / ("s" + std::to_string(i) + ".jpg");
    vmbtest::WritePicture(p, vmbtest::MakeGradient(320, 240, 3, i), vmbtest::PictureFormat::Jpeg);
    items.push_back({p.string(), appcore::FILEKIND_IMAGE, 0, 0});
  }
  items.push_back({(folder / "clip.mp4").string(), appcore::FILEKIND_VIDEO, 0, 0});  // not a picture
  // The chosen name is a link: the file it names takes the video and keeps
  // its mode, and the link stays.
  const fs::path real = vmbtest::MakeScratchDir("sequence-real") / "out.avi";
  std::ofstream(real) << "old";
  fs::permissions(real, fs::perms(0640));
  g_sequenceOutput = (folder / "out.avi").string();
  fs::remove(g_sequenceOutput);
  fs::create_symlink(real, g_sequenceOutput);
  {
    CRenderProgressDlg dlg(items, 0.5f, folder.string());
    vmbuitest::MessageBoxRecorder boxes;
    boxes.QueueAnswer(IDOK);  // go on without the video
    vmbuitest::DialogScript script;
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }, vmbuitest::kBusyMachineLimit), IDOK);
    EXPECT_EQ(dlg.Slides().fnGetSize(), 3);
    const auto texts = BoxTexts(boxes);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("may not show"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], "The video file was created.");
    EXPECT_GT(fs::file_size(g_sequenceOutput), 1000u);
    EXPECT_TRUE(fs::is_symlink(g_sequenceOutput));
    EXPECT_EQ(fs::status(real).permissions(), fs::perms(0640));
  }
  // One RAW picture: answering OK renders nothing, and no file is asked for.
  g_chooserCalls = 0;
  {
    CRenderProgressDlg dlg({{(folder / "s0.jpg").string(), appcore::FILEKIND_IMAGE, appcore::FILEKIND_F_RAW, 0}}, 0.5f,
                           folder.string());
    vmbuitest::MessageBoxRecorder boxes;
    boxes.QueueAnswer(IDOK);
    vmbuitest::DialogScript script;
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDCANCEL);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(g_chooserCalls, 0);
  }
  // Cancelled while it renders: the file stays as it was, and the cancel is said.
  std::ofstream(g_sequenceOutput, std::ios::trunc) << "old";
  {
    std::vector<slideshow::GatherItem> many;
    for (int i = 0; i < 60; ++i) many.push_back(items[size_t(i % 3)]);
    CRenderProgressDlg dlg(many, 5.0f, folder.string());
    vmbuitest::MessageBoxRecorder boxes;
    vmbuitest::DialogScript script;
    script.Press(IDCANCEL);
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }, vmbuitest::kBusyMachineLimit), IDCANCEL);
    EXPECT_EQ(BoxTexts(boxes), std::vector<std::string>{"The operation was cancelled."});
    std::ifstream in(g_sequenceOutput);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "old");
  }
  int leftovers = 0;
  for (const auto& e : fs::directory_iterator(folder)) leftovers += e.path().extension() == ".vmbtmp";
  EXPECT_EQ(leftovers, 0);
  CRenderProgressDlg::SetSaveNameChooser(nullptr);
}
