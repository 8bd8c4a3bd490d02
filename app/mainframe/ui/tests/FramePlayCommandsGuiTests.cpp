// The main window's shows without the order pane: the shown folder played
// full screen from the media layout's menu, packages opened from the
// browser, the gathering behind the slideshow render and the render
// commands' enable rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/timer.h>
#include <wx/uiaction.h>

#include "FrameGuiFixture.h"
#include "browser/FolderModel.h"
#include "browsertreeui/DirTree.h"
#include "browsertreeui/LeftPane.h"
#include "VmbSlide/VmbSlide.h"
#include "appcore/RecentList.h"
#include "browser/BrowserItem.h"
#include "mainframe/FrameKeys.h"
#include "mainframeui/FramePlayCommands.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/PopupListDlg.h"
#include "mainframeui/PreviewFileCommands.h"
#include "mainframeui/RecentCommands.h"
#include "mainframe/PopupModels.h"
#include "previewui/PreviewPane.h"
#include "slideshowui/OrderPane.h"
#include "slideshow/CommandRules.h"
#include "slideshowui/RenderSequenceDlgs.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace frameplay_test {

// Runs `fn` on the first shown window `find` gives, once a loop runs.
class WhenFound : public wxTimer {
 public:
  WhenFound(std::function<wxWindow*()> find, std::function<void(wxWindow*)> fn)
      : find_(std::move(find)),
        fn_(std::move(fn)),
        until_(wxGetLocalTimeMillis() + vmbuitest::kBusyMachineLimit.count()) {
    Start(20);
  }
  void Notify() override {
    wxWindow* w = find_();
    // A window on its way out (an earlier menu not yet deleted) is not the
    // one waited for.
    if (w && (!w->IsShown() || wxPendingDelete.Member(w))) w = nullptr;
    if (w || wxGetLocalTimeMillis() > until_) {
      Stop();
      if (w) fn_(w);
      else ADD_FAILURE() << "the window never showed";
      Dismiss();
    }
  }
  // Waits no longer; the object deletes itself once, whether it fired or not.
  void Dismiss() {
    Stop();
    if (dismissed_) return;
    dismissed_ = true;
    wxTheApp->CallAfter([this] { delete this; });
  }

 private:
  std::function<wxWindow*()> find_;
  std::function<void(wxWindow*)> fn_;
  wxLongLong until_;
  bool dismissed_ = false;
};

// The full-screen player's window.
wxFrame* PlayerWindow(wxWindow* besides) {
  for (wxWindow* w : wxTopLevelWindows)
    if (w != besides && w->IsShown() && !wxPendingDelete.Member(w) && w->GetLabel() == "Slideshow")
      return dynamic_cast<wxFrame*>(w);
  return nullptr;
}

void PressEscape(wxWindow* w) {
  wxKeyEvent esc(wxEVT_CHAR_HOOK);
  esc.m_keyCode = WXK_ESCAPE;
  esc.SetEventObject(w);
  w->GetEventHandler()->ProcessEvent(esc);
}

bool FocusIsIn(wxWindow* top) {
  wxWindow* focus = wxWindow::FindFocus();
  return focus && wxGetTopLevelParent(focus) == top;
}

// Half a second of silence as a WAV file (8 kHz, 16-bit mono).
// Half a minute of silence: long enough to be still playing when a busy
// machine gets round to looking for the player.
void WriteSilence(const fs::path& path) {
  const uint32_t samples = 8000 * 30, data = samples * 2;
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  u32(36 + data);
  out << "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  u32(16000);
  u16(2);
  u16(16);
  out << "data";
  u32(data);
  const std::vector<char> silence(data, 0);
  out.write(silence.data(), std::streamsize(silence.size()));
}

class FramePlayTest : public mainframetest::FrameGuiTest {
 protected:
  // The shown folder: three pictures, a text file, and a sub-folder with
  // two pictures.
  void MakeFolder() {
    folder_ = vmbtest::MakeScratchDir("frameplay") / "shown";
    fs::create_directories(folder_ / "sub");
    for (int i = 0; i < 3; ++i)
      vmbtest::WritePicture(folder_ / ("p" + std::to_string(i) + ".jpg"), vmbtest::MakeGradient(320, 240, 3, i),
                            vmbtest::PictureFormat::Jpeg);
    for (int i = 0; i < 2; ++i)
      vmbtest::WritePicture(folder_ / "sub" / ("s" + std::to_string(i) + ".jpg"),
                            vmbtest::MakeQuadrants(160, 120), vmbtest::PictureFormat::Jpeg);
    std::ofstream(folder_ / "notes.txt") << "notes";
    std::ofstream(folder_ / "sub" / "KEYWORD.BAS") << "keywords";  // the folder's own file, never a slide
  }

  // `extra` more pictures (copies of the first) join the folder's three.
  CMainFrame* MakeOnFolder(int extra = 0) {
    MakeFolder();
    for (int i = 0; i < extra; ++i)
      fs::copy_file(folder_ / "p0.jpg", folder_ / ("q" + std::to_string(i) + ".jpg"));
    CMainFrame* f = Make();
    if (!f) return nullptr;
    EXPECT_TRUE(f->BrowseFolder(folder_.string()));
    EXPECT_TRUE(vmbuitest::PumpUntil(
        [f, extra] {
          CFolderModel* model = f->GetFileView()->GetModel();
          return model && model->GetSize() >= 4 + extra;
        },
        "the folder listed"));
    return f;
  }

  // A package of the folder's three pictures with their own durations.
  fs::path MakePackage() {
    CSliderArray slides;
    for (int i = 0; i < 3; ++i) {
      CSliderItem item;
      std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", (folder_ / ("p" + std::to_string(i) + ".jpg")).c_str());
      item.m_nKind = SLIDE_KIND_PICTURE;
      item.m_nDuration = 1;
      std::snprintf(item.m_szCaption, sizeof item.m_szCaption, "slide %d", i);
      slides.fnAdd(item);
    }
    CSliderData settings;
    settings.m_nInterval = 1;
    CSSAudioSectionArray sections;
    const fs::path package = folder_ / "three.kes";
    EXPECT_TRUE(vmbSaveSlideFile(package.c_str(), &slides, &settings, &sections));
    return package;
  }

  fs::path folder_;
};

TEST_F(FramePlayTest, MediaMenuPlaysTheShownFolderFullScreenAndTheEndGivesTheFrameItsFocus) {
  // The folder's show gives each picture a second and ends by itself. On a
  // loaded machine one pass of the event loop has outlasted a show of sixty
  // pictures, so everything that needs the show running is done before any
  // event is handled after its start; Escape ends it.
  CMainFrame* f = MakeOnFolder();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(vmbuitest::PostAndPumpUntil(f->GetSafeHwnd(), kMsgEnterMediaLayout, 1, 0,
                                          [f] { return f->IsMediaLayout() != FALSE; }, "media layout"));
  ASSERT_TRUE(f->m_isSlideshowPlaying);
  EXPECT_FALSE(f->m_isSlideshowPlaying());

  // The menu's first row plays the folder's pictures (not the text file, not
  // the sub-folder).
  int row = -2;
  new WhenFound([] { return wxWindow::FindWindowByName("CPopupListDlg"); },
                [&](wxWindow* w) {
                  auto* menu = dynamic_cast<CPopupListWindow*>(w);
                  ASSERT_NE(menu, nullptr);
                  menu->HandleKey(popup_key::kUp, false, false);
                  row = f->GetMediaMenu().CurrentRow();
                  menu->HandleKey(popup_key::kReturn, false, false);
                });
  f->ShowMediaMenu();
  EXPECT_EQ(row, 0);
  ASSERT_TRUE(f->m_isSlideshowPlaying());
  wxFrame* player = PlayerWindow(f);
  ASSERT_NE(player, nullptr) << "the player shows as the play starts";
  EXPECT_TRUE(player->IsFullScreen());

  // While it plays the media menu stays away.
  bool menuShown = false;
  auto* watch = new WhenFound([] { return wxWindow::FindWindowByName("CPopupListDlg"); },
                              [&](wxWindow* w) {
                                menuShown = true;  // and closed, so that the test goes on
                                if (auto* menu = dynamic_cast<wxDialog*>(w)) menu->EndModal(wxID_CANCEL);
                              });
  f->ShowMediaMenu();
  watch->Dismiss();
  EXPECT_FALSE(menuShown);

  // Escape ends it: the player's end message reaches the frame, which takes
  // the focus back.
  PressEscape(player);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->m_isSlideshowPlaying(); }, "the end"));
  vmbuitest::PumpPending();
  EXPECT_EQ(PlayerWindow(f), nullptr);
  EXPECT_TRUE(FocusIsIn(f));
  // A late or foreign end message changes nothing.
  EXPECT_EQ(f->SendMessage(WM_SS_PLAYEND, 0, 0), 0);
  CloseFrame(f);
}


// Keys typed on the keyboard reach the full-screen player started from the
// tray: the player's window takes the keyboard although it has no control
// in it, and each step is drawn.
TEST_F(FramePlayTest, TheTraysShowTakesKeysFromTheKeyboard) {
  CMainFrame* f = MakeOnFolder();
  ASSERT_NE(f, nullptr);
  f->RouteCommand(frame_cmd::kSlideshowTray);
  COrderPane* pane = f->GetOrderPane();
  ASSERT_TRUE(pane->IsShownOnScreen());
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) files.push_back((folder_ / ("p" + std::to_string(i) + ".jpg")).string());
  pane->Model().DropFiles(files, 0, -1);
  ASSERT_EQ(pane->Model().GetSlideCount(), 3);
  pane->Model().Settings().m_nInterval = 60;
  pane->Model().Settings().m_bLoop = 0;
  ASSERT_TRUE(pane->Execute(slideshow::kCmdPlay));
  wxFrame* player = nullptr;
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return (player = PlayerWindow(f)) != nullptr; }, "the player shows"));
  vmbuitest::PumpUntil([] { return false; }, "the first slide shows", std::chrono::milliseconds(400));

  int paints = 0;
  player->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
    ++paints;
    e.Skip();
  });
  wxUIActionSimulator keyboard;
  keyboard.Char(WXK_RIGHT);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return paints > 0; }, "the next slide drawn"));
  keyboard.Char(WXK_ESCAPE);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !pane->IsPlaying(); }, "Escape ends the show"));
  if (pane->IsPlaying()) PressEscape(player);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !pane->IsPlaying(); }, "the end"));
  vmbuitest::PumpPending();
  EXPECT_EQ(PlayerWindow(f), nullptr);

  vmbuitest::MessageBoxRecorder boxes;  // the unsaved show is not kept
  boxes.QueueAnswer(IDNO);
  CloseFrame(f);
}

TEST_F(FramePlayTest, PackagesAndSoundsOpenedFromTheBrowserPlayInTheMediaLayoutAndPackagesLoadIntoTheOrderPaneOtherwise) {
  CMainFrame* f = MakeOnFolder();
  ASSERT_NE(f, nullptr);
  const fs::path package = MakePackage();
  BROWSERITEM item{};
  std::snprintf(item.szName, sizeof item.szName, "%s", package.filename().c_str());
  item.nKind = BI_KIND_OTHER;
  item.dwFlags = BI_FLAG_SLIDESHOW;

  // The browser's layout: the order pane comes up with the package's slides.
  ASSERT_FALSE(f->LayoutSettings().ShowSlideShow);
  EXPECT_EQ(f->OpenItemByKind(&item), 1);
  vmbuitest::PumpPending();
  EXPECT_TRUE(f->LayoutSettings().ShowSlideShow);
  ASSERT_NE(f->GetOrderPane(), nullptr);
  EXPECT_EQ(f->GetOrderPane()->Model().GetSlideCount(), 3);
  EXPECT_EQ(f->GetOrderPane()->Model().PackagePath(), package.string());
  EXPECT_FALSE(f->m_isSlideshowPlaying());

  // The media layout: played full screen, ended by the player itself.
  ASSERT_TRUE(vmbuitest::PostAndPumpUntil(f->GetSafeHwnd(), kMsgEnterMediaLayout, 1, 0,
                                          [f] { return f->IsMediaLayout() != FALSE; }, "media layout"));
  EXPECT_EQ(f->OpenItemByKind(&item), 1);
  EXPECT_TRUE(f->m_isSlideshowPlaying());
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->m_isSlideshowPlaying(); }, "the package plays to its end"));
  EXPECT_TRUE(FocusIsIn(f));

  // A sound file plays full screen too (over the program's picture for it,
  // the background while that is missing).
  WriteSilence(folder_ / "voice.wav");
  BROWSERITEM sound{};
  std::snprintf(sound.szName, sizeof sound.szName, "voice.wav");
  sound.nKind = BI_KIND_AUDIO;
  EXPECT_EQ(f->OpenItemByKind(&sound), 1);
  EXPECT_TRUE(f->m_isSlideshowPlaying());
  // The player is shown by the call that starts it. The sound's two seconds
  // can be over within one pass of the event loop on a loaded machine, so
  // the player is looked for and ended before any event is handled.
  wxFrame* player = PlayerWindow(f);
  ASSERT_NE(player, nullptr) << "the player shows as the play starts";
  PressEscape(player);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->m_isSlideshowPlaying(); }, "the end of the sound"));

  // An unreadable package is not played, and nothing is said.
  vmbuitest::MessageBoxRecorder boxes;
  std::ofstream(folder_ / "broken.kes") << "not a package";
  std::snprintf(item.szName, sizeof item.szName, "broken.kes");
  EXPECT_EQ(f->OpenItemByKind(&item), 1);
  EXPECT_FALSE(f->m_isSlideshowPlaying());
  EXPECT_EQ(boxes.Count(), 0u);
  CloseFrame(f);
}

TEST_F(FramePlayTest, APackageNamedOnTheCommandLineLoadsIntoTheOrderPane) {
  MakeFolder();
  const fs::path package = MakePackage();
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_FALSE(f->LayoutSettings().ShowSlideShow);
  ASSERT_TRUE(f->OpenCommandLinePath(package.string()));
  EXPECT_EQ(f->FocusedName(), "three.kes");
  ASSERT_TRUE(vmbuitest::PumpUntil(
      [f] { return f->GetOrderPane() && f->GetOrderPane()->Model().GetSlideCount() == 3; }, "the package's slides"));
  EXPECT_TRUE(f->LayoutSettings().ShowSlideShow);
  EXPECT_EQ(f->GetOrderPane()->Model().PackagePath(), package.string());
  EXPECT_EQ(f->GetOrderPane()->BandTitle(), "Slideshow Tray: 3 slides");
  EXPECT_FALSE(f->IsViewerMode());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "command-line-package").empty());
  CloseFrame(f);
}

// The recent slideshows' entry and the previewed package's command load
// the package into the tray, which shows first when it is hidden.
TEST_F(FramePlayTest, RecentAndPreviewedPackagesLoadIntoTheTrayShownFirst) {
  CMainFrame* f = MakeOnFolder();
  ASSERT_NE(f, nullptr);
  const fs::path package = MakePackage();
  appcore::CRecentList recent;
  recent.Add(package.c_str());
  CRecentCommands::UseRecentSlideshows(&recent);
  struct Forget {
    ~Forget() { CRecentCommands::UseRecentSlideshows(nullptr); }
  } forget;
  COrderPane* tray = f->GetOrderPane();
  ASSERT_NE(tray, nullptr);

  struct Way {
    const char* name;
    std::function<void()> run;
  };
  const Way ways[] = {
      {"recent", [f] { f->RouteCommand(recent_cmd::kFirstSlideshow); }},
      {"previewed",
       [f, &package] {
         ASSERT_NE(f->GetPreviewPane(), nullptr);
         f->GetPreviewPane()->ShowItem(package.string(), 0);
         f->RouteCommand(previewfile_cmd::kPreviewedToSlideshow);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    if (f->LayoutSettings().ShowSlideShow) f->RouteCommand(frame_cmd::kSlideshowTray);
    ASSERT_FALSE(f->LayoutSettings().ShowSlideShow);
    tray->Model().Reset();
    ASSERT_EQ(tray->Model().GetSlideCount(), 0);
    way.run();
    EXPECT_TRUE(f->LayoutSettings().ShowSlideShow);
    EXPECT_TRUE(vmbuitest::PumpUntil([tray] { return tray->IsShownOnScreen(); }, "the tray shows"));
    EXPECT_EQ(tray->Model().GetSlideCount(), 3);
    EXPECT_EQ(tray->Model().PackagePath(), package.string());
    EXPECT_EQ(tray->BandTitle(), "Slideshow Tray: 3 slides");
  }
  CloseFrame(f);
}

TEST_F(FramePlayTest, SlideshowRenderGathersTheChosenMediaAndTheRenderCommandsFollowTheSelection) {
  vmbuitest::MessageBoxRecorder boxes;
  CMainFrame* f = MakeOnFolder();
  ASSERT_NE(f, nullptr);
  CFramePlayCommands* play = FindFramePlayCommands(*f);
  ASSERT_NE(play, nullptr);
  f->Preferences().AutoAdvDelay = 4;

  struct Case {
    const char* what;
    bool tree;  // the folder tree has the focus
    std::vector<std::string> selected;
    int slides;          // gathered
    size_t notices;      // the "some were left out" notice
    bool renderShow;     // 10521 enabled
    bool renderSequence; // 10727 enabled
  };
  const Case cases[] = {
      {"nothing", false, {}, 0, 0, false, false},
      {"one picture", false, {"p0.jpg"}, 1, 0, true, true},
      {"pictures and a folder", false, {"p0.jpg", "p1.jpg", "sub"}, 2, 1, true, true},
      {"one folder gathers its files", false, {"sub"}, 2, 0, false, false},
      {"the tree's folder, with a sub-folder and a text file", true, {"p0.jpg"}, 3, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(f, c.selected);
    EXPECT_EQ(Enabled(f, frameplay::kCmdRenderSlideshow), c.renderShow);
    EXPECT_EQ(Enabled(f, frameplay::kCmdRenderPictureSequence), c.renderSequence);
    if (c.tree) {
      f->GetTabContainer()->GetTree()->SetFocus();
      vmbuitest::PumpPending();
    }
    const size_t before = boxes.Count();
    CSliderArray slides;
    CSliderData settings;
    settings.m_nInterval = 99;
    const int n = play->GatherSlideshowItems(slideshow::kGatherAllMedia, {nullptr, &slides, &settings},
                                             slideshow::kMsgSomeItemsSkipped);
    EXPECT_EQ(n, c.slides);
    EXPECT_EQ(slides.fnGetSize(), c.slides);
    ASSERT_EQ(boxes.Count() - before, c.notices);
    if (c.notices) {
      EXPECT_NE(boxes.Boxes().back().text.find("leaves them out"), std::string::npos);
    }
    if (n > 0) {
      EXPECT_EQ(settings.m_nInterval, 4);
      for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(fs::exists(slides.fnGetAt(i)->m_szPath)) << slides.fnGetAt(i)->m_szPath;
        EXPECT_EQ(slides.fnGetAt(i)->m_nKind, SLIDE_KIND_PICTURE);
      }
    }
  }

  // A single package gathers its slides as they stand, with its settings.
  MakePackage();
  CSliderArray slides;
  CSliderData settings;
  ASSERT_EQ(slideshow::GatherFromPackage(play->Host(), slideshow::kGatherAllMedia, (folder_ / "three.kes").string(),
                                         {nullptr, &slides, &settings}, slideshow::kMsgSomeItemsSkipped),
            3);
  EXPECT_STREQ(slides.fnGetAt(2)->m_szCaption, "slide 2");
  EXPECT_EQ(slides.fnGetAt(2)->m_nDuration, 1);
  EXPECT_EQ(settings.m_nInterval, 1);
  CloseFrame(f);
}

std::string g_sequenceFile;

// In place of the video file dialog: the test's AVI file.
int ChooseSequenceFile(KVIDEOSAVEDLG* dialog) {
  std::snprintf(dialog->pSaveInfo->szFileName, sizeof dialog->pSaveInfo->szFileName, "%s", g_sequenceFile.c_str());
  dialog->pSaveInfo->nFormatIndex = DWORD(kVideoGetFormatIndex(1));
  return 1;
}

class FramePlaySequenceTest : public FramePlayTest {
 protected:
  void RestoreHooks() override { CRenderProgressDlg::SetSaveNameChooser(nullptr); }
};

TEST_F(FramePlaySequenceTest, PictureSequenceCommandWritesTheChosenPicturesIntoAVideoBesideThem) {
  vmbuitest::MessageBoxRecorder boxes;
  CRenderProgressDlg::SetSaveNameChooser(&ChooseSequenceFile);
  CMainFrame* f = MakeOnFolder();
  ASSERT_NE(f, nullptr);
  g_sequenceFile = (folder_ / "sequence.avi").string();
  Select(f, {"p0.jpg", "p1.jpg", "p2.jpg"});
  ASSERT_TRUE(Enabled(f, frameplay::kCmdRenderPictureSequence));
  vmbuitest::DialogScript script;
  script.Set(CRenderSettingsDlg::kSeconds, "0.5").Press(IDOK);
  script.Run(
      [&] {
        f->RouteCommand(frameplay::kCmdRenderPictureSequence);
        return INT_PTR(IDOK);
      },
      vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  ASSERT_TRUE(fs::exists(g_sequenceFile));
  EXPECT_GT(fs::file_size(g_sequenceFile), 1000u);
  ASSERT_GE(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes().back().text, "The video file was created.");
  // The shown folder is read again: the video shows in the list.
  EXPECT_TRUE(vmbuitest::PumpUntil(
      [f] {
        CFolderModel* model = f->GetFileView()->GetModel();
        for (int32_t i = 0; model && i < model->GetSize(); ++i)
          if (std::string(model->GetItemAt(i)->szName) == "sequence.avi") return true;
        return false;
      },
      "the video listed"));
  CloseFrame(f);
}

TEST(FramePlayRules, PictureSequenceRenderNeedsAnOnlineFolderAndAUsablePicture) {
  using frameplay::CanRenderPictureSequence;
  using P = frameplay::SequencePicture;
  EXPECT_FALSE(CanRenderPictureSequence(true, {}));
  EXPECT_TRUE(CanRenderPictureSequence(true, {P{}}));
  EXPECT_FALSE(CanRenderPictureSequence(false, {P{}}));
  EXPECT_FALSE(CanRenderPictureSequence(true, {P{0x100, false}}));  // an editor object
  EXPECT_FALSE(CanRenderPictureSequence(true, {P{0x4, false}}));
  EXPECT_FALSE(CanRenderPictureSequence(true, {P{0, true}}));  // camera RAW
  // With several pictures the render itself tells of the unusable ones.
  EXPECT_TRUE(CanRenderPictureSequence(true, {P{0x100, false}, P{0, true}}));
}

}  // namespace frameplay_test
