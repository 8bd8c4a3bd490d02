// The viewer window over the embedded viewer: paging, read-ahead pictures
// handed over, the question at the end of the list and closing; the
// description bar, the context menus, and full screen's parked cursor and
// kept-awake screen.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "Inview/Inview.h"
#include "appcore/FileKinds.h"
#include "appcore/Preferences.h"
#include "kExifLib/kExifLib.h"
#include "metadataui/DescriptionBar.h"
#include "platform/ui/WindowSystem.h"
#include "platform/uiframe/DialogControls.h"
#include "platform/ResourceLibrary.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "viewerui/ViewerView.h"
#include "vmbBuf/vmbBuf.h"
#include "vmbDesc/vmbDesc.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using vmbuitest::PumpUntil;

namespace {

class ViewerViewGui : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    ASSERT_EQ(appcore::BuildImageExtensionList(), 1);  // as at the program's start
    prefs_.ConfirmWhenEndOfFolder = 1;
    prefs_.Resize = 1;
    prefs_.ZoomRatio = 1;
    frame_ = new wxFrame(nullptr, wxID_ANY, "viewer", wxPoint(10, 10), wxSize(640, 480));
    viewer::CViewerView::Host host;
    host.close = [this] { ++closed_; };
    view_ = new viewer::CViewerView(frame_, prefs_, host);
    frame_->Show();
    ASSERT_TRUE(PumpUntil([&] { return frame_->IsShownOnScreen(); }, "frame shown"));
    const fs::path dir = vmbtest::MakeScratchDir("pictures");
    for (int i = 0; i < 4; ++i) {
      vmbtest::Picture p = vmbtest::MakeGradient(800, 600, 3, i * 60);
      paths_.push_back(vmbtest::WritePicture(dir / ("p" + std::to_string(i) + ".jpg"), p, vmbtest::PictureFormat::Jpeg).string());
    }
  }
  void TearDown() override {
    if (view_) view_->Prefetch().Stop(true);
    ResourceUiTest::TearDown();
  }
  // Waits until the shown picture has been decoded and its neighbours read.
  bool Settled() {
    return PumpUntil([&] { return view_->PictureReady(); }, "picture shown") &&
           PumpUntil(
               [&] {
                 view_->Prefetch().WaitIdle();
                 return true;
               },
               "read-ahead");
  }

  appcore::CPreferences prefs_;
  wxFrame* frame_ = nullptr;
  viewer::CViewerView* view_ = nullptr;
  std::vector<std::string> paths_;
  int closed_ = 0;
};

}  // namespace

TEST_F(ViewerViewGui, StepsThroughTheFolderWithReadAheadPicturesAndAsksAtTheEnd) {
  ASSERT_TRUE(view_->Open(paths_, 0));
  ASSERT_TRUE(Settled());
  EXPECT_FALSE(view_->LastFromPrefetch());
  EXPECT_EQ(view_->Prefetch().CachedNames(), (std::vector<std::string>{paths_[1], paths_[3]}));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "viewer-view-first").empty());

  for (int i = 1; i < 4; ++i) {
    view_->SendMessage(WM_COMMAND, viewer::kCmdNext, 0);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(view_->List().CurrentIndex(), i);
    EXPECT_TRUE(view_->LastFromPrefetch()) << i;
  }
  INVIEWSTATE s{};
  ASSERT_EQ(InviewCommand(view_->GetSafeHwnd(), INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(&s), 0), 1);
  EXPECT_EQ(s.nWidth, 800);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "viewer-view-last").empty());

  // Next on the last picture asks; "stay" keeps the picture.
  vmbuitest::DialogScript script;
  script.Do([](wxDialog* d) {
    wxCommandEvent click(wxEVT_BUTTON, viewer::kFirstChoiceButton + 3);
    d->FindWindow(viewer::kFirstChoiceButton + 3)->GetEventHandler()->ProcessEvent(click);
  });
  script.Run([&] { return static_cast<INT_PTR>(view_->GoNext(false)); });
  EXPECT_TRUE(script.Errors().empty());
  EXPECT_EQ(view_->List().CurrentIndex(), 3);
  EXPECT_EQ(prefs_.ActionWhenEndOfFolder, 3);

  // Next with wrap shows the first picture; a double click closes.
  view_->GoNext(true);
  EXPECT_EQ(view_->List().CurrentIndex(), 0);
  ASSERT_TRUE(Settled());
  view_->SendMessage(WM_LBUTTONDOWN, 0, 0);
  view_->SendMessage(WM_LBUTTONDBLCLK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return closed_ == 1; }, "closed"));
  EXPECT_FALSE(view_->IsOpen());
  EXPECT_TRUE(view_->Prefetch().CachedNames().empty());
}

// Pictures tagged turned are shown upright whichever way they come: the
// next one asked for while its read-ahead may still run, and the one the
// read-ahead finished and the view shares. Each is checked on the screen,
// quadrant by quadrant, once the view says it is shown: the right picture,
// upright and whole.
TEST_F(ViewerViewGui, TurnedPicturesShowUprightStepByStepWithOrWithoutTheReadAhead) {
  const fs::path dir = vmbtest::MakeScratchDir("turned");
  const vmbtest::Picture scene = vmbtest::MakeQuadrants(800, 600);
  std::vector<std::string> paths;
  for (int orientation : {6, 1, 8, 3}) {
    const fs::path path = dir / ("t" + std::to_string(orientation) + ".jpg");
    vmbtest::WriteFile(path, vmbtest::WithExif(vmbtest::EncodeJpeg(vmbtest::StoredForOrientation(scene, orientation), 95),
                                               {orientation, 0, 0, {}}));
    paths.push_back(path.string());
  }
  auto upright = [&](const char* how, int index) {
    SCOPED_TRACE(std::string(how) + " " + std::to_string(index));
    INVIEWSTATE s{};
    ASSERT_EQ(InviewCommand(view_->GetSafeHwnd(), INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(&s), 0), 1);
    EXPECT_EQ(s.nWidth, 800);
    EXPECT_EQ(s.nHeight, 600);
    wxWindow* shown = view_;
    while (!shown->GetChildren().empty()) shown = shown->GetChildren().back();
    const wxSize size = shown->GetClientSize();
    wxBitmap bitmap(size);
    {
      wxClientDC source(shown);
      wxMemoryDC target(bitmap);
      target.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    const wxImage image = bitmap.ConvertToImage();
    const RECT& r = s.rcPicture;
    for (int q = 0; q < 4; ++q) {
      const int x = r.left + (r.right - r.left) * (q % 2 ? 3 : 1) / 4, y = r.top + (r.bottom - r.top) * (q / 2 ? 3 : 1) / 4;
      const uint8_t rgb[3] = {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
      EXPECT_EQ(vmbtest::Quadrant(rgb), q) << "quadrant " << q;
    }
  };
  // Next as soon as each picture is shown: its read-ahead may be running.
  ASSERT_TRUE(view_->Open(paths, 0));
  ASSERT_TRUE(PumpUntil([&] { return view_->PictureReady(); }, "first picture"));
  upright("at once", 0);
  for (int i = 1; i < 4; ++i) {
    view_->SendMessage(WM_COMMAND, viewer::kCmdNext, 0);
    ASSERT_TRUE(PumpUntil([&] { return view_->PictureReady(); }, "next picture"));
    EXPECT_EQ(view_->List().CurrentIndex(), i);
    upright("at once", i);
  }
  // Next once the read-ahead has read it: the view shares its picture.
  ASSERT_TRUE(view_->Open(paths, 0));
  ASSERT_TRUE(Settled());
  for (int i = 1; i < 4; ++i) {
    view_->SendMessage(WM_COMMAND, viewer::kCmdNext, 0);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(view_->LastFromPrefetch()) << i;
    upright("read ahead", i);
  }
}

TEST_F(ViewerViewGui, DroppedPicturesGoBeforeTheCurrentOneAndTheSlideShowMovesOn) {
  ASSERT_TRUE(view_->Open({paths_[0], paths_[1]}, 1));
  ASSERT_TRUE(Settled());
  const fs::path notes = fs::path(paths_[0]).parent_path() / "notes.txt";
  std::ofstream(notes) << "text";
  EXPECT_FALSE(view_->DropFiles({notes.string()}));
  EXPECT_TRUE(view_->DropFiles({notes.string(), paths_[3], notes.string()}));
  ASSERT_TRUE(PumpUntil([&] { return view_->PictureReady(); }, "dropped picture shown"));
  ASSERT_EQ(view_->List().Count(), 3);
  EXPECT_EQ(view_->List().CurrentIndex(), 1);
  EXPECT_EQ(*view_->List().Current(), paths_[3]);

  // No delay: the slide show moves on every half second. At the end of the
  // list it stays without asking: on a loaded machine one pass of the event
  // loop can hold both the move to the last picture and the next tick, and
  // the question then waited for an answer with nobody to give it.
  prefs_.AutoAdvDelay = 0;
  prefs_.ConfirmWhenEndOfFolder = 0;
  prefs_.ActionWhenEndOfFolder = 3;  // stay
  // Not before its half second: timed from before the start, which a busy
  // machine can only lengthen.
  const auto start = std::chrono::steady_clock::now();
  view_->SendMessage(WM_COMMAND, viewer::kCmdAutoAdvance, 0);
  EXPECT_TRUE(view_->AutoAdvance());
  ASSERT_TRUE(PumpUntil([&] { return view_->List().CurrentIndex() == 2; }, "slide show moved"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
  view_->SendMessage(WM_COMMAND, viewer::kCmdAutoAdvance, 0);
  EXPECT_FALSE(view_->AutoAdvance());
}

namespace {

// A mono 16-bit tone of the given length.
void WriteTone(const fs::path& path, double seconds, uint32_t rate = 8000) {
  const auto samples = static_cast<uint32_t>(seconds * rate);
  std::string out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
  };
  out += "RIFF";
  u32(36 + samples * 2);
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i % 40) * 400));
  std::ofstream(path, std::ios::binary) << out;
}

}  // namespace

TEST_F(ViewerViewGui, AVoiceNoteStoredInThePicturePlaysWithItAndItsLengthIsKept) {
  const fs::path wav = fs::path(paths_[1]).parent_path() / "note-source.wav";
  WriteTone(wav, 2.2);
  EXIFHANDLE h = kExifLoadFile(paths_[1].c_str());
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(kExifSetAudioFile(h, wav.string().c_str()), 0);
  ASSERT_EQ(kExifSaveFile(h, paths_[1].c_str()), 0);
  kExifDestroy(h);
  fs::remove(wav);

  prefs_.PlaySound = 1;
  ASSERT_TRUE(view_->Open(paths_, 0));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(view_->AudioSeconds(), 0u);
  view_->SendMessage(WM_COMMAND, viewer::kCmdNext, 0);
  ASSERT_TRUE(PumpUntil([&] { return view_->PictureReady() && view_->List().CurrentIndex() == 1; }, "second picture"));
  EXPECT_EQ(view_->AudioSeconds(), 3u);  // 2.2 seconds, rounded up
  EXPECT_TRUE(view_->AudioPlaying());
  view_->SendMessage(WM_COMMAND, viewer::kCmdNext, 0);
  ASSERT_TRUE(PumpUntil([&] { return view_->List().CurrentIndex() == 2; }, "third picture"));
  EXPECT_EQ(view_->AudioSeconds(), 0u);
  EXPECT_FALSE(view_->AudioPlaying());  // the note stops with its picture

  // Without the preference the note stays silent.
  prefs_.PlaySound = 0;
  view_->SendMessage(WM_COMMAND, viewer::kCmdPrevious, 0);
  ASSERT_TRUE(PumpUntil([&] { return view_->PictureReady() && view_->List().CurrentIndex() == 1; }, "back"));
  EXPECT_EQ(view_->AudioSeconds(), 0u);
  EXPECT_FALSE(view_->AudioPlaying());
}


TEST_F(ViewerViewGui, TheDescriptionBarShowsAndSavesTheShownPicturesDescriptionUnderThePicture) {
  std::vector<std::pair<std::string, std::string>> saved;
  view_->Destroy();
  viewer::CViewerView::Host host;
  host.descriptionSaved = [&](const std::string& path, const std::string& text) { saved.emplace_back(path, text); };
  view_ = new viewer::CViewerView(frame_, prefs_, host);
  frame_->SendSizeEvent();
  ASSERT_EQ(vmbDesc_SaveDesc(ResourceHandle(), paths_[1].c_str(), "Harbour at dawn"), 1);

  ASSERT_TRUE(view_->Open(paths_, 1));
  ASSERT_TRUE(Settled());
  CDescriptionBar* bar = view_->GetDescriptionBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->GetEditWnd(), nullptr) << "template 15701 missing";
  EXPECT_TRUE(view_->IsDescriptionBarShown());
  EXPECT_TRUE(bar->IsShown());
  EXPECT_EQ(bar->GetPath(), paths_[1]);
  EXPECT_EQ(bar->GetEditWnd()->GetValue().utf8_string(), "Harbour at dawn");
  // Across the bottom, the picture above it.
  const wxSize client = view_->GetClientSize();
  EXPECT_EQ(bar->GetRect(), wxRect(0, client.y - bar->GetMinSize().y, client.x, bar->GetMinSize().y));
  // The embedded viewer's window (made anew for each picture).
  auto pictureHeight = [&] {
    for (wxWindow* child : view_->GetChildren())
      if (child != bar) return child->GetSize().y;
    return -1;
  };
  EXPECT_EQ(pictureHeight(), client.y - bar->GetMinSize().y);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "viewer-description-bar").empty());

  // A new text saved goes to the picture's description and is reported.
  bar->GetEditWnd()->SetValue("Harbour at dusk");
  platform::NotifyControlChanged(bar->FindWindow(CDescriptionBar::kIdSave));
  std::string stored;
  ASSERT_EQ(vmbDesc_LoadDesc(ResourceHandle(), paths_[1].c_str(), stored), 1);
  EXPECT_EQ(stored, "Harbour at dusk");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0], std::make_pair(paths_[1], std::string("Harbour at dusk")));

  // The next picture has no description yet; hiding the bar gives the
  // picture the whole window.
  view_->SendMessage(WM_COMMAND, viewer::kCmdNext, 0);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(bar->GetPath(), paths_[2]);
  EXPECT_TRUE(bar->GetEditWnd()->GetValue().empty());
  view_->ShowDescriptionBar(false);
  EXPECT_FALSE(bar->IsShown());
  EXPECT_EQ(pictureHeight(), client.y);
  view_->ShowDescriptionBar(true);
  EXPECT_EQ(pictureHeight(), client.y - bar->GetMinSize().y);
}

namespace {
// A point of a mouse message.
LPARAM MouseAt(int x, int y) {
  return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}
}  // namespace

TEST_F(ViewerViewGui, TheRightButtonOpensTheMenuOfTheModeWithTheEditorsInPlace) {
  view_->Destroy();
  viewer::CViewerView::Host host;
  bool media = false;
  int editorPosition = -1;
  host.mediaLayout = [&] { return media; };
  host.editorItems = [&](wxMenu* menu, int position) {
    editorPosition = position;
    menu->Insert(static_cast<size_t>(position), 10436, "Edit with Painter");
  };
  view_ = new viewer::CViewerView(frame_, prefs_, host);
  frame_->SendSizeEvent();
  struct Shown {
    std::vector<int> ids;
    wxPoint at;
  };
  std::vector<Shown> menus;
  view_->SetPopupHook([&](wxMenu& menu, wxPoint at) {
    Shown s{{}, at};
    for (const wxMenuItem* item : menu.GetMenuItems())
      if (!item->IsSeparator()) s.ids.push_back(item->GetId());
    menus.push_back(s);
  });
  ASSERT_TRUE(view_->Open(paths_, 0));
  ASSERT_TRUE(Settled());
  auto has = [](const Shown& s, int id) { return std::find(s.ids.begin(), s.ids.end(), id) != s.ids.end(); };
  const LPARAM at = MouseAt(120, 80);

  // In a window: menu 12, the editors before "open with".
  view_->SendMessage(WM_RBUTTONDOWN, 0, at);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].at, wxPoint(120, 80));
  for (int id : {11004, 11003, 11001, 11012, 11104, 10903, 10801}) EXPECT_TRUE(has(menus[0], id)) << id;
  const auto editor = std::find(menus[0].ids.begin(), menus[0].ids.end(), 10436);
  ASSERT_NE(editor, menus[0].ids.end());
  EXPECT_EQ(*(editor + 1), 11104);
  EXPECT_GT(editorPosition, 0);

  // Shift or Z held, or the media layout: no menu.
  view_->SendMessage(WM_RBUTTONDOWN, 0x0004, at);
  media = true;
  view_->SendMessage(WM_RBUTTONDOWN, 0, at);
  media = false;
  EXPECT_EQ(menus.size(), 1u);

  // Full screen: menu 20, without the editors.
  editorPosition = -1;
  view_->SetFullScreenMode(true);
  view_->SendMessage(WM_RBUTTONDOWN, 0, at);
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_TRUE(has(menus[1], 11012));
  EXPECT_FALSE(has(menus[1], 11104));
  EXPECT_FALSE(has(menus[1], 10436));
  EXPECT_EQ(editorPosition, -1);
  view_->SetFullScreenMode(false);
}

TEST_F(ViewerViewGui, FullScreenParksTheCursorAndKeepsTheScreenAwakeUntilLeft) {
  int fullScreenCalls = 0;
  view_->Destroy();
  viewer::CViewerView::Host host;
  host.fullScreen = [&](bool) { ++fullScreenCalls; };
  host.close = [this] { ++closed_; };
  view_ = new viewer::CViewerView(frame_, prefs_, host);
  frame_->SendSizeEvent();
  ASSERT_TRUE(view_->Open(paths_, 0));
  ASSERT_TRUE(Settled());
  if (platform::ui::OnWayland()) {
    // No program moves the pointer on Wayland: the cursor is hidden where
    // it stands, and its own comes back with the first real move or as
    // full screen is left.
    EXPECT_FALSE(view_->GetCursor().IsOk());
    view_->SendMessage(WM_COMMAND, viewer::kCmdFullScreen, 0);
    EXPECT_EQ(fullScreenCalls, 1);
    EXPECT_TRUE(view_->CursorParked());
    EXPECT_TRUE(view_->GetCursor().IsOk());
    EXPECT_TRUE(view_->KeepsScreenAwake());
    view_->SendMessage(WM_MOUSEMOVE, 0, 0);
    EXPECT_TRUE(view_->CursorParked());
    view_->SendMessage(WM_COMMAND, viewer::kCmdFullScreen, 0);
    EXPECT_FALSE(view_->CursorParked());
    EXPECT_FALSE(view_->GetCursor().IsOk());
    EXPECT_FALSE(view_->KeepsScreenAwake());
    view_->Close();
    EXPECT_EQ(closed_, 1);
    return;
  }
  const wxPoint start = view_->ClientToScreen(wxPoint(50, 60));
  view_->WarpPointer(50, 60);
  ASSERT_EQ(wxGetMousePosition(), start);
  EXPECT_FALSE(view_->KeepsScreenAwake());

  view_->SendMessage(WM_COMMAND, viewer::kCmdFullScreen, 0);
  EXPECT_EQ(fullScreenCalls, 1);
  EXPECT_TRUE(view_->CursorParked());
  EXPECT_TRUE(view_->KeepsScreenAwake());
  EXPECT_NE(wxGetMousePosition(), start);
  // A move event while the cursor sits where it was parked keeps it there.
  view_->SendMessage(WM_MOUSEMOVE, 0, 0);
  EXPECT_TRUE(view_->CursorParked());
  // The next picture keeps it parked.
  view_->SendMessage(WM_COMMAND, viewer::kCmdNext, 0);
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(view_->CursorParked());
  // The user moves the mouse: the cursor comes back where it was.
  view_->WarpPointer(300, 200);
  view_->SendMessage(WM_MOUSEMOVE, 0, 0);
  EXPECT_FALSE(view_->CursorParked());
  EXPECT_EQ(wxGetMousePosition(), start);

  // Leaving full screen gives the screen saver back; the slide show takes it
  // again and closing gives it back.
  view_->SendMessage(WM_COMMAND, viewer::kCmdFullScreen, 0);
  EXPECT_FALSE(view_->KeepsScreenAwake());
  view_->SendMessage(WM_COMMAND, viewer::kCmdAutoAdvance, 0);
  EXPECT_TRUE(view_->KeepsScreenAwake());
  view_->SendMessage(WM_COMMAND, viewer::kCmdAutoAdvance, 0);
  EXPECT_FALSE(view_->KeepsScreenAwake());
  view_->SendMessage(WM_COMMAND, viewer::kCmdFullScreen, 0);
  view_->SendMessage(WM_COMMAND, viewer::kCmdAutoAdvance, 0);
  EXPECT_TRUE(view_->CursorParked());
  view_->Close();
  EXPECT_EQ(closed_, 1);
  EXPECT_FALSE(view_->KeepsScreenAwake());
  EXPECT_FALSE(view_->CursorParked());
  EXPECT_EQ(wxGetMousePosition(), start);
}

// After the preferences, the picture is shown again only when the
// background in force looks different.
TEST_F(ViewerViewGui, PreferencesShowThePictureAgainOnlyForAChangedBackground) {
  prefs_.BackTexture = std::make_shared<appcore::CBackgroundSetting>(0x999999);
  appcore::CBackgroundSetting& back = *prefs_.BackTexture;
  std::function<void()> change;
  view_->SetPreferencesCommand([&] { change(); });
  ASSERT_TRUE(view_->Open(paths_, 0));
  ASSERT_TRUE(Settled());
  const struct {
    const char* what;
    std::function<void()> change;
    bool shownAgain;
  } cases[] = {
      {"colour of a colour background", [&] { back.m_colour = 0x202020; }, true},
      {"to a picture", [&] { back.m_mode = viewer::kBackPicture, back.m_picture = "/textures/a.bmp"; }, true},
      {"colour of a picture background", [&] { back.m_colour = 0x00FF00; }, false},
      {"the same picture recoloured", [&] { back.m_mode = viewer::kBackRecoloured; }, true},
      {"nothing", [] {}, false},
  };
  for (const auto& c : cases) {
    change = c.change;
    view_->SendMessage(WM_COMMAND, viewer::kCmdPreferences, 0);
    EXPECT_EQ(!view_->PictureReady(), c.shownAgain) << c.what;
    ASSERT_TRUE(Settled()) << c.what;
  }
}

namespace {
// The colour at a point of a window, as a screenshot of it (saved under
// `name`) shows it.
wxColour ShotPixel(wxWindow* w, const std::string& name, wxPoint at) {
  const fs::path shot = vmbuitest::SaveScreenshot(w, name);
  wxImage image;
  if (shot.empty() || !image.LoadFile(wxString::FromUTF8(shot.string()), wxBITMAP_TYPE_PNG)) return wxColour();
  return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y));
}
}  // namespace

// Full screen has a background of its own when the preferences keep one.
TEST_F(ViewerViewGui, FullScreenShowsItsOwnBackgroundWhenOneIsKept) {
  prefs_.BackTexture = std::make_shared<appcore::CBackgroundSetting>(0x999999);
  prefs_.BackTexture_FullScr = std::make_shared<appcore::CBackgroundSetting>(0x0000FF);  // red
  ASSERT_TRUE(view_->Open(paths_, 0));
  ASSERT_TRUE(Settled());
  const wxPoint margin(4, 100);  // beside the fitted picture
  const wxColour grey(0x99, 0x99, 0x99), red(255, 0, 0);
  EXPECT_EQ(ShotPixel(frame_, "viewer-window-background", margin), grey);
  prefs_.KesDifBkWhenFullScr = 1;
  view_->SetFullScreenMode(true);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(ShotPixel(frame_, "viewer-full-screen-background", margin), red);
  view_->SetFullScreenMode(false);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(ShotPixel(frame_, "viewer-window-background-again", margin), grey);
  // Without a background of its own, full screen keeps the window's.
  prefs_.KesDifBkWhenFullScr = 0;
  view_->SetFullScreenMode(true);
  view_->SendMessage(WM_COMMAND, viewer::kCmdNext, 0);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(ShotPixel(frame_, "viewer-full-screen-window-background", margin), grey);
  view_->SetFullScreenMode(false);
}

TEST_F(ViewerViewGui, ZoomPresetsAndTheCurrentZoomKeptAsTheDefault) {
  ASSERT_TRUE(view_->Open(paths_, 0));
  ASSERT_TRUE(Settled());
  auto state = [&] {
    INVIEWSTATE s{};
    EXPECT_EQ(InviewCommand(view_->GetSafeHwnd(), INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(&s), 0), 1);
    return s;
  };
  // The actual-size preset, then two steps in: kept as the default zoom.
  view_->SendMessage(WM_COMMAND, viewer::kCmdZoomPresetFirst + 4, 0);
  EXPECT_EQ(state().nZoomFactor, 1);
  EXPECT_FALSE(state().bFit);
  view_->SendMessage(WM_COMMAND, viewer::kCmdZoomIn, 0);
  view_->SendMessage(WM_COMMAND, viewer::kCmdZoomIn, 0);
  const INVIEWSTATE in = state();
  ASSERT_EQ(in.nZoomMode, 1);
  view_->SendMessage(WM_COMMAND, viewer::kCmdDefaultZoom, 0);
  EXPECT_EQ(prefs_.ZoomRatio, in.nZoomFactor);
  EXPECT_EQ(prefs_.Resize, 0);
  EXPECT_EQ(prefs_.Enlarge, 0);
  // A reduction preset is stored negative.
  view_->SendMessage(WM_COMMAND, viewer::kCmdZoomPresetFirst + 2, 0);
  EXPECT_EQ(state().nZoomMode, 2);
  EXPECT_EQ(state().nZoomFactor, 4);
  view_->SendMessage(WM_COMMAND, viewer::kCmdDefaultZoom, 0);
  EXPECT_EQ(prefs_.ZoomRatio, -4);
}

// With a monitor profile the viewer shows the picture in the monitor's
// colours: on a monitor that shows values linearly, sRGB mid-grey is shown
// darker; without one, as it is.
TEST_F(ViewerViewGui, TheMonitorProfileChangesTheShownPicture) {
  const fs::path dir = vmbtest::MakeScratchDir("monitor");
  vmbtest::Picture grey{400, 300, 3, std::vector<uint8_t>(400 * 300 * 3, 128)};
  const std::string path = vmbtest::WritePicture(dir / "grey.png", grey, vmbtest::PictureFormat::Png).string();
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsHPROFILE monitor = cmsCreateRGBProfile(&d65, &primaries, curves);
  ASSERT_TRUE(cmsSaveProfileToFile(monitor, (dir / "linear.icc").c_str()));
  cmsCloseProfile(monitor);
  cmsFreeToneCurve(linear);

  const wxPoint middle(frame_->GetClientSize().x / 2, frame_->GetClientSize().y / 2);
  ASSERT_TRUE(view_->Open({path}, 0));
  ASSERT_TRUE(Settled());
  EXPECT_NEAR(ShotPixel(frame_, "viewer-without-monitor-profile", middle).Red(), 128, 2);
  ASSERT_TRUE(gfnSetDisplayColorMatch(0, (dir / "linear.icc").c_str()));
  view_->Refresh();
  view_->Update();
  EXPECT_NEAR(ShotPixel(frame_, "viewer-with-monitor-profile", middle).Green(), 55, 3);
  ASSERT_TRUE(gfnSetDisplayColorMatch(1, (dir / "linear.icc").c_str()));
  view_->Refresh();
  view_->Update();
  EXPECT_NEAR(ShotPixel(frame_, "viewer-colour-management-off", middle).Blue(), 128, 2);
}
