// The order pane window driven as a user would: clicks, keys, the pick
// modes, dragging slides to a new place in the strip, dropping files, the
// music strip and the toolbar, with pictures of the strip kept.

#include <gtest/gtest.h>

#include <wx/artprov.h>
#include <wx/frame.h>

#include "appcommon/DropFiles.h"
#include "appcore/FileKinds.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/ToolBar.h"
#include "settings/SettingsStore.h"
#include "slideshow/CommandRules.h"
#include "slideshowui/OrderPane.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using namespace slideshow;

namespace {

class OrderPaneWindow : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    appcore::ForgetFileKindLists();
    ASSERT_EQ(appcore::BuildImageExtensionList(), 1);
    CSettingsStore store;
    store.WriteInt(appcore::kFileTypeSection, "CheckWhenExit", 1);
    store.WriteString(appcore::kFileTypeSection, "Video", "*.AVI;*.MPG;*.MP4;");
    store.WriteString(appcore::kFileTypeSection, "Audio", "*.WAV;*.MP3;*.MID;");
    ASSERT_EQ(appcore::InitMediaExtensionLists(1), 1);
    frame_ = new wxFrame(nullptr, wxID_ANY, "Order pane", wxDefaultPosition, wxSize(720, 240));
    pane_ = new COrderPane(frame_, wxID_ANY);
    pane_->LoadToolbar(1280);
    frame_->Show();
    vmbuitest::PumpPending();
  }
  void TearDown() override {
    appcore::ForgetFileKindLists();
    ResourceUiTest::TearDown();
  }

  // Pictures of different colours dropped at the start of the strip.
  std::vector<std::string> AddPictures(int n) {
    const fs::path dir = vmbtest::MakeScratchDir("pictures");
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i)
      paths.push_back(vmbtest::WritePicture(dir / ("p" + std::to_string(i) + ".png"),
                                            vmbtest::MakeGradient(i % 2 ? 90 : 120, i % 2 ? 120 : 80, 3, i),
                                            vmbtest::PictureFormat::Png)
                          .string());
    pane_->Model().DropFiles(paths, pane_->Model().GetSlideCount(), -1);
    pane_->RefreshStrip();
    return paths;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const SLIDEENTRY& s : pane_->Model().Slides()) names.push_back(fs::path(s.strPath).stem().string());
    return names;
  }
  std::string Selected() const {
    std::string s;
    for (const SLIDEENTRY& slide : pane_->Model().Slides()) s += slide.bSelected ? '#' : '.';
    return s;
  }
  wxPoint CellCentre(int i) const {
    const SlideRect& r = pane_->Model().Slides()[size_t(i)].rcItem;
    return wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void Mouse(wxEventType type, wxPoint at, bool ctrl = false, bool shift = false, bool leftDown = false) {
    wxMouseEvent e(type);
    e.SetPosition(at);
    e.SetControlDown(ctrl);
    e.SetShiftDown(shift);
    e.SetLeftDown(leftDown || type == wxEVT_LEFT_DOWN);
    e.SetEventObject(pane_);
    pane_->GetEventHandler()->ProcessEvent(e);
  }
  void Key(int code, bool shift = false, bool ctrl = false) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = code;
    e.SetShiftDown(shift);
    e.SetControlDown(ctrl);
    e.SetEventObject(pane_);
    pane_->GetEventHandler()->ProcessEvent(e);
  }

  wxFrame* frame_ = nullptr;
  COrderPane* pane_ = nullptr;
};

TEST_F(OrderPaneWindow, EmptyPaneToolbarAndTitle) {
  EXPECT_EQ(GetOrderPane(), pane_);
  EXPECT_EQ(pane_->BandTitle(), "Slideshow Tray: 0 slides");
  CToolBar* bar = pane_->GetToolBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetDlgCtrlID(), COrderPane::kToolbarId);
  EXPECT_EQ(bar->GetItemID(0), 1004u);
  EXPECT_TRUE(pane_->ToolbarConfig().IsDropDown(1027));
  EXPECT_EQ(pane_->Strip().End(), 0);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "order-pane-empty").empty());

  // A short layout from the installation settings on a narrow desktop.
  CSettingsStore().WriteString("ShortToolbar", "Slideshow", "0;-1;-2;2;3;-3", nullptr, TRUE);
  pane_->LoadToolbar(800);
  ASSERT_EQ(bar->GetCount(), 3);
  EXPECT_EQ(bar->GetItemID(2), 1006u);

  // The settings button's tip names what its dialog holds; music is laid on
  // the strip, not in that dialog.
  CSettingsStore().WriteString("ShortToolbar", "Slideshow", "21", nullptr, TRUE);
  pane_->LoadToolbar(800);
  ASSERT_EQ(bar->GetItemID(0), 1022u);
  const std::string tip = bar->GetToolShortHelp(1022).utf8_string();
  EXPECT_NE(tip.find("transitions"), std::string::npos) << tip;
  EXPECT_EQ(tip.find("music"), std::string::npos) << tip;
}

TEST_F(OrderPaneWindow, ClicksKeysAndTheSaveQuestion) {
  AddPictures(6);
  EXPECT_EQ(pane_->BandTitle(), "Slideshow Tray: 6 slides");
  ASSERT_GT(pane_->Strip().End(), 3);
  Mouse(wxEVT_LEFT_DOWN, CellCentre(1));
  Mouse(wxEVT_LEFT_UP, CellCentre(1));
  EXPECT_EQ(Selected(), ".#....");
  Mouse(wxEVT_LEFT_DOWN, CellCentre(3), false, true);
  Mouse(wxEVT_LEFT_UP, CellCentre(3));
  EXPECT_EQ(Selected(), ".###..");
  Mouse(wxEVT_LEFT_DOWN, CellCentre(2), true);
  Mouse(wxEVT_LEFT_UP, CellCentre(2));
  EXPECT_EQ(Selected(), ".#.#..");
  Key(WXK_END);
  EXPECT_EQ(Selected(), ".....#");
  EXPECT_EQ(pane_->Strip().End(), 6);  // the last slide scrolled into view
  Key(WXK_LEFT, true);
  EXPECT_EQ(Selected(), "....##");
  Key(WXK_DELETE);  // no command handler: the window deletes itself
  EXPECT_EQ(Names(), (std::vector<std::string>{"p0", "p1", "p2", "p3"}));
  EXPECT_EQ(pane_->BandTitle(), "Slideshow Tray: 4 slides");
  Key('A', false, true);
  EXPECT_EQ(Selected(), "####");

  // Unsaved changes: the frame's question, answered Cancel, then No.
  vmbuitest::MessageBoxRecorder boxes;
  ASSERT_TRUE(pane_->Model().IsModified());
  boxes.QueueAnswer(IDCANCEL);
  EXPECT_FALSE(pane_->CanDropChanges());
  boxes.QueueAnswer(IDNO);
  EXPECT_TRUE(pane_->CanDropChanges());
  EXPECT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(pane_->Model().GetSlideCount(), 4);
}

TEST_F(OrderPaneWindow, DragReordersTheStrip) {
  const std::vector<std::string> pictures = AddPictures(4);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "order-pane-slides").empty());
  // The desktop's drag runs the pane's own drop target entries: over the
  // gap after slide 2 the marker shows, and the drop moves the slides.
  bool dragged = false;
  pane_->SetDragRunner([&](wxDataObject& data) {
    dragged = true;
    // The dragged slides' paths as a drop-file list with its header.
    const wxDataFormat format(kMoveSlidesFormat);
    EXPECT_TRUE(data.IsSupported(format));
    std::vector<uint8_t> block(std::max<size_t>(data.GetDataSize(format), 1));
    EXPECT_TRUE(data.GetDataHere(format, block.data()));
    std::vector<std::string> paths;
    EXPECT_TRUE(ParseDropFiles(block, true, paths));
    EXPECT_EQ(paths, (std::vector<std::string>{pictures[0], pictures[1]}));
    EXPECT_EQ(block[0], 20);
    const wxPoint gap((pane_->Model().Slides()[2].rcItem.right + pane_->Model().Slides()[3].rcItem.left) / 2,
                      CellCentre(2).y);
    EXPECT_EQ(pane_->OnDragEnter(kDropSlides), wxDragMove);
    EXPECT_EQ(pane_->OnDragOver(gap.x, gap.y, wxDragMove), wxDragMove);
    EXPECT_EQ(pane_->InsertionIndex(), 3);
    EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "order-pane-drag-marker").empty());
    EXPECT_EQ(pane_->OnDragOver(gap.x, 2, wxDragMove), wxDragNone);  // over the toolbar band
    pane_->OnDragOver(gap.x, gap.y, wxDragMove);
    EXPECT_TRUE(pane_->OnDrop(wxDragMove, gap.x, gap.y, nullptr));
    return wxDragMove;
  });
  Mouse(wxEVT_LEFT_DOWN, CellCentre(0));
  Mouse(wxEVT_LEFT_UP, CellCentre(0));
  Mouse(wxEVT_LEFT_DOWN, CellCentre(1), false, true);  // Shift: both slides, and the button stays down
  ASSERT_EQ(Selected(), "##..");
  Mouse(wxEVT_MOTION, CellCentre(1) + wxPoint(4, 0), false, false, true);  // still on the pressed slide
  EXPECT_FALSE(dragged);
  Mouse(wxEVT_MOTION, CellCentre(2), false, false, true);
  EXPECT_TRUE(dragged);
  EXPECT_EQ(Names(), (std::vector<std::string>{"p2", "p0", "p1", "p3"}));
  EXPECT_EQ(Selected(), ".##.");
  EXPECT_FALSE(pane_->IsArmed());
  EXPECT_EQ(pane_->InsertionIndex(), kNoInsertion);

  // Slides of another pane's drag are not moved here.
  EXPECT_FALSE(pane_->OnDrop(wxDragMove, CellCentre(0).x, CellCentre(0).y, nullptr));
  EXPECT_EQ(Names(), (std::vector<std::string>{"p2", "p0", "p1", "p3"}));
}

TEST_F(OrderPaneWindow, PickModesAndDroppedFiles) {
  AddPictures(3);
  // A blank slide picked into the gap between the first two slides.
  pane_->Execute(COrderPane::kCmdPickBlank);
  EXPECT_TRUE(pane_->IsArmed());
  const wxPoint gap((pane_->Model().Slides()[0].rcItem.right + pane_->Model().Slides()[1].rcItem.left) / 2,
                    CellCentre(0).y);
  Mouse(wxEVT_MOTION, gap);
  EXPECT_EQ(pane_->InsertionIndex(), 1);
  Mouse(wxEVT_LEFT_UP, gap);
  ASSERT_EQ(pane_->Model().GetSlideCount(), 4);
  EXPECT_EQ(pane_->Model().Slides()[1].strPath, kBlankImagePath);
  EXPECT_EQ(Selected(), ".#..");
  // The right button cancels a pick.
  pane_->Execute(COrderPane::kCmdPickMove);
  Mouse(wxEVT_MOTION, gap);
  Mouse(wxEVT_RIGHT_UP, gap);
  EXPECT_FALSE(pane_->IsArmed());
  EXPECT_EQ(pane_->Model().GetSlideCount(), 4);

  // Files dropped after the last slide: the sound lays music over the new
  // picture, the MIDI file is left out.
  const fs::path dir = vmbtest::MakeScratchDir("more");
  const std::string extra =
      vmbtest::WritePicture(dir / "extra.jpg", vmbtest::MakeGradient(100, 70, 3, 9), vmbtest::PictureFormat::Jpeg).string();
  vmbtest::WriteFile(dir / "tune.mid", "MThd");
  vmbtest::WriteFile(dir / "song.wav", "RIFF");
  const wxSize size = pane_->GetClientSize();
  const int y = CellCentre(0).y;
  pane_->OnDragEnter(kDropFiles);
  ASSERT_EQ(pane_->OnDragOver(size.x - 3, y, wxDragCopy), wxDragCopy);
  EXPECT_EQ(pane_->InsertionIndex(), 4);
  const std::vector<std::string> files = {extra, (dir / "tune.mid").string(), (dir / "song.wav").string()};
  EXPECT_TRUE(pane_->OnDrop(wxDragCopy, size.x - 3, y, &files));
  ASSERT_EQ(pane_->Model().GetSlideCount(), 5);
  EXPECT_EQ(pane_->Model().Slides()[4].strPath, extra);
  ASSERT_EQ(pane_->Model().Music().GetCount(), 1);
  EXPECT_EQ(pane_->Model().Music().Sections()[0].first, 4);
  pane_->Model().Music().AddSection(0, 1, {(dir / "song.wav").string()}, 1, false);
  pane_->Model().Music().GetSection(0)->flags[1] = 0;
  pane_->RedrawStrip(true);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "order-pane-music").empty());

  // The second section dragged by its note onto slide 2: it starts there.
  const StripRect music0 = pane_->Model().Music().Rect();
  const int pitch = 80 + kCellGap;
  const wxPoint note(music0.left + 4 * pitch + 4, music0.top + 4);
  Mouse(wxEVT_LEFT_DOWN, note);
  Mouse(wxEVT_MOTION, note + wxPoint(-pitch, 2), false, false, true);
  Mouse(wxEVT_MOTION, note + wxPoint(-2 * pitch, 2), false, false, true);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "order-pane-music-move").empty());
  Mouse(wxEVT_LEFT_UP, note + wxPoint(-2 * pitch, 2));
  ASSERT_EQ(pane_->Model().Music().GetCount(), 2);
  EXPECT_EQ(pane_->Model().Music().Sections()[1].first, 2);
  EXPECT_EQ(pane_->Model().Music().Sections()[0].last, 1);

  // The music strip's menu commands through the window.
  const StripRect music = pane_->Model().Music().Rect();
  ASSERT_TRUE(pane_->Model().Music().OnRButtonUp(music.left + 10, music.top + 8));
  EXPECT_TRUE(pane_->IsEnabled(kCmdRemoveMusic));
  EXPECT_TRUE(pane_->Execute(kCmdRemoveMusic));
  EXPECT_EQ(pane_->Model().Music().GetCount(), 1);
  EXPECT_TRUE(pane_->Execute(kCmdRemoveAllMusic));
  EXPECT_FALSE(pane_->IsEnabled(kCmdRemoveAllMusic));
}

TEST_F(OrderPaneWindow, ASoundAloneDroppedAfterTheLastSlideGetsMusic) {
  AddPictures(4);
  const fs::path dir = vmbtest::MakeScratchDir("sounds");
  vmbtest::WriteFile(dir / "song.wav", "RIFF");
  // The first two slides already have music: the gap after them starts no
  // new track piece, only the end of the show does.
  pane_->Model().Music().AddSection(0, 0, {(dir / "song.wav").string()}, 1, false);
  const wxSize size = pane_->GetClientSize();
  const int y = CellCentre(0).y;
  pane_->OnDragEnter(kDropFiles);
  ASSERT_EQ(pane_->OnDragOver(size.x - 3, y, wxDragCopy), wxDragCopy);
  ASSERT_EQ(pane_->InsertionIndex(), 4);
  const std::vector<std::string> files = {(dir / "song.wav").string()};
  EXPECT_TRUE(pane_->OnDrop(wxDragCopy, size.x - 3, y, &files));
  EXPECT_EQ(pane_->Model().GetSlideCount(), 4);
  ASSERT_EQ(pane_->Model().Music().GetCount(), 2);
  EXPECT_EQ(pane_->Model().Music().Sections()[1].first, 3);
  EXPECT_EQ(pane_->Model().Music().Sections()[1].last, 3);
  pane_->RedrawStrip(true);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "order-pane-music-dropped-last").empty());
}

TEST_F(OrderPaneWindow, ScrollingAndAutoScrollWhilePicking) {
  AddPictures(12);
  const int shown = pane_->Strip().End();
  ASSERT_LT(shown, 12);
  EXPECT_EQ(pane_->GetScrollRange(wxHORIZONTAL), 12);
  Key(WXK_PAGEDOWN);
  EXPECT_EQ(pane_->Strip().First(), std::min(shown, 12 - shown));
  Key(WXK_HOME);
  EXPECT_EQ(pane_->Strip().First(), 0);
  EXPECT_EQ(pane_->GetScrollPos(wxHORIZONTAL), 0);

  // Picking a place: a release in the right scroll zone moves to the end.
  Mouse(wxEVT_LEFT_DOWN, CellCentre(0));
  Mouse(wxEVT_LEFT_UP, CellCentre(0));
  pane_->Execute(COrderPane::kCmdPickMove);
  const wxPoint zone(pane_->GetClientSize().x - 4, CellCentre(0).y);
  Mouse(wxEVT_MOTION, zone);
  EXPECT_EQ(pane_->InsertionIndex(), 12);
  Mouse(wxEVT_LEFT_UP, zone);
  EXPECT_EQ(Names().back(), "p0");
  EXPECT_EQ(Selected().back(), '#');

  // Resting there steps the strip on, one slide every half second; each
  // step puts the insertion point before the slide it brought into view.
  Key(WXK_HOME);
  pane_->Execute(COrderPane::kCmdPickBlank);
  Mouse(wxEVT_MOTION, zone);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return pane_->Strip().First() >= 2; }, "two steps of the strip"));
  Mouse(wxEVT_LEFT_UP, zone);
  const int first = pane_->Strip().First();
  ASSERT_EQ(pane_->Model().GetSlideCount(), 13);
  EXPECT_EQ(pane_->Model().Slides()[size_t(pane_->Strip().End() - 1)].strPath, kBlankImagePath);
  // The timer stopped with the release.
  wxMilliSleep(600);
  vmbuitest::PumpPending();
  EXPECT_EQ(pane_->Strip().First(), first);
}

TEST_F(OrderPaneWindow, CommandsGoToTheHandler) {
  AddPictures(2);
  std::vector<UINT> ran;
  pane_->SetCommandHandler([&](UINT id) { ran.push_back(id); return id != 1048; },
                           [](UINT id, bool* enabled, bool*) {
                             *enabled = id != 1012;
                             return true;
                           });
  EXPECT_TRUE(pane_->Execute(1012));
  EXPECT_FALSE(pane_->Execute(1048));
  EXPECT_TRUE(pane_->Execute(COrderPane::kCmdPickMove));  // the handler took it
  EXPECT_FALSE(pane_->IsArmed());
  EXPECT_EQ(ran, (std::vector<UINT>{1012, 1048, COrderPane::kCmdPickMove}));
  EXPECT_FALSE(pane_->IsEnabled(1012));
  EXPECT_TRUE(pane_->IsEnabled(1004));
  // A click on a drop-down button (not on its arrow) runs its command once.
  ran.clear();
  CToolBar* bar = pane_->GetToolBar();
  const wxRect button = bar->GetToolRect(1004);
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(button.x + 4, button.y + button.height / 2));
    e.SetLeftDown(type == wxEVT_LEFT_DOWN);
    e.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(e);
  }
  EXPECT_EQ(ran, (std::vector<UINT>{1004}));
  // The frame's route reaches the same rules.
  CCmdUI ui(1012);
  pane_->DoUpdate(ui, FALSE);
  EXPECT_FALSE(ui.m_bEnabled);
  pane_->SelectAll();
  EXPECT_EQ(Selected(), "##");
  // The end of a play goes to its handler.
  int ended = 0;
  pane_->SetPlayEndedHandler([&](WPARAM, LPARAM) { ++ended; });
  pane_->WindowProc(COrderPane::kMsgPlayEnded, 0, 0);
  EXPECT_EQ(ended, 1);
}

}  // namespace

// Without a handler of its own the pane runs its commands itself: the
// slideshow settings, reversing the order and the full-screen play, whose
// end comes back to the pane.
TEST_F(OrderPaneWindow, ThePanesOwnCommandsSettingsReverseAndPlay) {
  AddPictures(3);
  pane_->Model().SetModified(false);
  EXPECT_TRUE(pane_->IsEnabled(slideshow::kCmdSlideshowSettings));
  DialogScript cancel;
  cancel.Set(541, "9").Press(IDCANCEL);
  cancel.Run([&] { return INT_PTR(pane_->Execute(slideshow::kCmdSlideshowSettings)); });
  EXPECT_TRUE(cancel.Errors().empty()) << cancel.Errors().front();
  EXPECT_FALSE(pane_->Model().IsModified());
  DialogScript ok;
  ok.Set(541, "9").Press(IDOK);
  ok.Run([&] { return INT_PTR(pane_->Execute(slideshow::kCmdSlideshowSettings)); });
  EXPECT_TRUE(ok.Errors().empty()) << ok.Errors().front();
  EXPECT_EQ(pane_->Model().Settings().m_nInterval, 9);
  EXPECT_TRUE(pane_->Model().IsModified());

  EXPECT_TRUE(pane_->Execute(slideshow::kCmdReverseOrder));
  EXPECT_EQ(Names(), (std::vector<std::string>{"p2", "p1", "p0"}));

  pane_->Model().Settings().m_nInterval = 1;
  ASSERT_TRUE(pane_->Execute(slideshow::kCmdPlay));
  EXPECT_TRUE(pane_->IsPlaying());
  for (int i = 0; i < 200 && pane_->IsPlaying(); ++i) {
    wxMilliSleep(50);
    vmbuitest::PumpPending();
  }
  EXPECT_FALSE(pane_->IsPlaying());  // three one-second slides ran out
}

// Every button of the tray draws the theme's picture of its command (a
// misspelt name would fall back to its label unnoticed).
TEST_F(OrderPaneWindow, ToolbarButtonsShowTheThemesIcons) {
  for (UINT id : slideshow::SlideToolbarCommands()) {
    const std::string_view icon = CSlideToolbarConfig::IconOf(id);
    EXPECT_FALSE(CSlideToolbarConfig::BadgeOf(id).empty()) << id;
    if (icon.empty()) continue;
    EXPECT_TRUE(wxArtProvider::GetBitmap(wxString::FromUTF8(icon.data(), icon.size()), wxART_TOOLBAR, wxSize(20, 20))
                    .IsOk())
        << id << " " << icon;
  }
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "order-pane-toolbar-icons").empty());
}
