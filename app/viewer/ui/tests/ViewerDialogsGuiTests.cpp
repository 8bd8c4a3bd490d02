// The viewer's dialogs: the question at the ends of the list, the colour
// well and the background chooser.
#include <gtest/gtest.h>

#include <wx/radiobut.h>

#include <filesystem>
#include <memory>

#include "appcore/Preferences.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Dib.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "viewerui/BackgroundDlg.h"
#include "colorwell/ColorWnd.h"
#include "viewerui/EndOfListDlg.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using vmbuitest::DialogScript;
using Choice = viewer::CBackgroundChoice;

namespace {

// Gives each test a recorder for message boxes and its own preferences. gtest builds a new fixture
// object per test, so a flag that one test clears, such as the one for asking, is set again for
// the next.
class ViewerDialogs : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    boxes_ = std::make_unique<vmbuitest::MessageBoxRecorder>();
    prefs_.ConfirmWhenEndOfFolder = 1;  // what a first load gives
  }
  void TearDown() override {
    // The hook is static on CColorWnd and the colour well test's lambda holds references to its
    // own locals. Clearing it here, which also happens after a failed ASSERT, keeps a later click
    // from calling into a finished test.
    CColorWnd::SetDesktopDialog(nullptr);
    boxes_.reset();
    ResourceUiTest::TearDown();
  }

  std::unique_ptr<vmbuitest::MessageBoxRecorder> boxes_;
  appcore::CPreferences prefs_;
};

// Makes a script step that saves a screenshot; an empty path back counts as a failure. Only the
// pointer to the name is captured, so pass a literal or something else that outlives the script.
auto Shot(const char* name) {
  return [name](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, name).empty()); };
}

// A click on a picture button, as the button reports it.
auto Click(int id) {
  return [id](wxDialog* d) {
    wxWindow* button = d->FindWindow(id);
    // The cast of a null pointer is null too, so this catches a missing window as well as one of
    // another type. ASSERT leaves only this step, not the test.
    ASSERT_NE(dynamic_cast<CThemedButton*>(button), nullptr);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  };
}

// A folder of `count` small textures, each of its own colour.
std::string MakeTextures(int count) {
  const fs::path folder = vmbtest::MakeScratchDir("textures");
  for (int i = 0; i < count; ++i) {
    char name[16];
    // Two digits keep the order by name equal to the order by number: t02 sorts before t10, which
    // the scrolling test counts on.
    std::snprintf(name, sizeof name, "t%02d.bmp", i);
    vmbtest::WritePicture(folder / name, vmbtest::MakeGradient(24, 24, 3, i * 40), vmbtest::PictureFormat::Bmp);
  }
  return folder.string();
}

}  // namespace

TEST_F(ViewerDialogs, EndOfListAsksStoresTheAnswerAndStopsAskingWhenTold) {
  int focused = 0;
  DialogScript script;
  // Steps are only queued here and run once Run has opened the dialog, so what they capture by
  // reference must live until Run returns.
  script.Do([&](wxDialog* d) {
    wxWindow* def = d->GetDefaultItem();
    focused = def ? def->GetId() : 0;
  });
  script.Do(Shot("viewer-end-of-list"));
  // The box is ticked before the click because the click ends the dialog. Buttons are numbered
  // from the first choice in the order of the stored values: 0 wraps around, 1 closes, 2 goes to
  // the neighbouring folder.
  script.Check(viewer::kDontAskAgainBox, BST_CHECKED).Do(Click(viewer::kFirstChoiceButton + 1));
  viewer::EndAction action = viewer::EndAction::kNothing;
  script.Run([&] {
    // The answer leaves through the captured variable; the 0 returned to Run carries no meaning.
    action = RunEndOfListAction(true, prefs_);
    return INT_PTR{0};
  });
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(focused, viewer::kFirstChoiceButton);  // first use: wrap around
  EXPECT_EQ(action, viewer::EndAction::kClose);
  EXPECT_EQ(prefs_.ConfirmWhenEndOfFolder, 0);
  ASSERT_EQ(boxes_->Count(), 1u);
  EXPECT_NE(boxes_->Boxes()[0].text.find("no longer ask"), std::string::npos);

  // The flag is shared: at the start nothing is asked and its own choice is
  // carried out.
  EXPECT_EQ(RunEndOfListAction(false, prefs_), viewer::EndAction::kWrapAround);
  EXPECT_EQ(boxes_->Count(), 1u);
}

TEST_F(ViewerDialogs, ClosingTheQuestionOtherwiseCarriesOutTheStoredChoice) {
  // A value other than the untouched one, which wraps around: the default button must then be the
  // first plus 2, and the action carried out must come from here.
  prefs_.ActionWhenBeginOfFolder = 2;
  int focused = 0;
  DialogScript script;
  script.Do([&](wxDialog* d) {
    wxWindow* def = d->GetDefaultItem();
    focused = def ? def->GetId() : 0;
  });
  script.Do(Shot("viewer-start-of-list"));
  script.Do([](wxDialog* d) { static_cast<CDialog*>(d)->OnCancel(); });
  viewer::EndAction action = viewer::EndAction::kNothing;
  script.Run([&] {
    action = RunEndOfListAction(false, prefs_);
    return INT_PTR{0};
  });
  EXPECT_EQ(focused, viewer::kFirstChoiceButton + 2);
  EXPECT_EQ(action, viewer::EndAction::kNeighbourFolder);
  EXPECT_EQ(prefs_.ConfirmWhenEndOfFolder, 1);
  EXPECT_EQ(prefs_.ActionWhenBeginOfFolder, 2);

  // Escape on the focused choice closes it the same way.
  DialogScript escape;
  escape.Do([&](wxDialog* d) {
    wxWindow* focus = d->GetDefaultItem() ? d->GetDefaultItem() : d;
    // This event travels up from the window it is sent to, so sending it to the default button
    // also tests that the dialog sees Escape pressed in a child.
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(focus);
    focus->GetEventHandler()->ProcessEvent(key);
  });
  // Reset, or the result of the first run would satisfy the check below.
  action = viewer::EndAction::kNothing;
  escape.Run([&] {
    action = RunEndOfListAction(false, prefs_);
    return INT_PTR{0};
  });
  EXPECT_TRUE(escape.Errors().empty()) << escape.Errors().front();
  EXPECT_EQ(action, viewer::EndAction::kNeighbourFolder);
  EXPECT_EQ(prefs_.ConfirmWhenEndOfFolder, 1);
}

TEST_F(ViewerDialogs, ColourWellPickerRecordAndTheDesktopDialog) {
  uint8_t record[CColorWnd::kPickerRecordSize];
  CColorWnd::FillPickerRecord(record, RGB(10, 20, 30));
  EXPECT_EQ(record[0], 188);
  EXPECT_EQ(record[4], 1);
  // The colour offered lies from byte 36 as red, green, blue: RGB(10, 20, 30) puts 10 at 36 and 30
  // at 38. The picked one is read from bytes 56 to 58 instead.
  EXPECT_EQ(record[36], 10);
  EXPECT_EQ(record[38], 30);
  record[56] = 1, record[57] = 2, record[58] = 3;
  EXPECT_EQ(CColorWnd::PickedColor(record), RGB(1, 2, 3));
  // The rest of the test needs this: with a picker present, the click would not have to reach the
  // desktop dialog.
  EXPECT_FALSE(fs::exists(CColorWnd::PickerPath()));

  // Without the plug-in a click opens the desktop dialog on the current
  // colour; Cancel changes nothing.
  COLORREF offered = 0;
  bool answer = false;
  // The hook gets the current colour through the pointer and writes the new one there; returning
  // false stands for Cancel.
  CColorWnd::SetDesktopDialog([&](wxWindow*, COLORREF* c) {
    offered = *c;
    if (answer) *c = RGB(0, 128, 0);
    return answer;
  });
  CBackgroundDlg dlg(appcore::CBackgroundSetting(0x336699), "/no/textures");
  ASSERT_TRUE(dlg.Create(CBackgroundDlg::kTemplate));
  auto* well = vmbuitest::FindControl<CColorWnd>(&dlg, Choice::kColourWell);
  ASSERT_NE(well, nullptr);
  well->PickColor();
  // After Cancel there is no change to wait for, so pending events are handled first; a colour
  // wrongly sent on would then show in the check.
  vmbuitest::PumpPending();
  EXPECT_EQ(offered, 0x336699u);
  EXPECT_EQ(dlg.Choice().Colour(), 0x336699u);
  answer = true;
  well->PickColor();
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return dlg.Choice().Colour() == RGB(0, 128, 0); }, "colour taken"));
  EXPECT_EQ(well->GetColor(), RGB(0, 128, 0));
  dlg.Destroy();
}

TEST_F(ViewerDialogs, BackgroundChooserPicksAScrolledTextureAndHandsOverThePicture) {
  // Fourteen are more than one page holds. After one press of the down button the first tile shows
  // t04, so tile 9 shows t13, the last, and tile 10 is empty and disabled.
  const std::string folder = MakeTextures(14);
  appcore::CBackgroundSetting setting(0x999999);
  setting.m_mode = viewer::kBackRecoloured;
  setting.m_colour = RGB(0, 90, 200);
  CBackgroundDlg dlg(setting, folder);
  DialogScript script;
  script.Do(Shot("viewer-background-recoloured"));
  script.Do([](wxDialog* d) {
    EXPECT_TRUE(d->FindWindow(Choice::kScrollDown)->IsEnabled());
    EXPECT_FALSE(d->FindWindow(Choice::kScrollUp)->IsEnabled());
    EXPECT_FALSE(d->FindWindow(Choice::kOwnTileControl)->IsEnabled());
  });
  script.Press(Choice::kScrollDown);
  script.Do([](wxDialog* d) {
    EXPECT_FALSE(d->FindWindow(Choice::kScrollDown)->IsEnabled());
    EXPECT_FALSE(d->FindWindow(Choice::kFirstTile + 10)->IsEnabled());
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(d->FindWindow(Choice::kFirstTile + 9));
    d->FindWindow(Choice::kFirstTile + 9)->GetEventHandler()->ProcessEvent(click);
  });
  // The tile was clicked while the recoloured mode was on; the pick has to survive the change of
  // mode.
  script.Set(Choice::kModePicture, "1");
  script.Do(Shot("viewer-background-picture"));
  script.Press(IDOK);
  // Two screenshots and a page of textures drawn: on a loaded machine more
  // than the script's few seconds by default.
  ASSERT_EQ(script.Run([&] { return dlg.DoModal(); }, vmbuitest::kBusyMachineLimit), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  dlg.ApplyTo(setting);
  EXPECT_EQ(setting.m_mode, viewer::kBackPicture);
  EXPECT_EQ(fs::path(setting.m_picture).filename(), "t13.bmp");
  platform::ui::DibInfo info;
  // The result must parse as a bitmap header before info is read. Its 24 bits and width of 24 are
  // those of the textures written above, three channels and 24 pixels across.
  ASSERT_TRUE(platform::ui::ParseDibHeader(dlg.Choice().Result(), info));
  EXPECT_EQ(info.bitCount, 24);
  EXPECT_EQ(info.width, 24);
}

TEST_F(ViewerDialogs, BackgroundChooserWithoutPicturesOffersOnlyTheColour) {
  appcore::CBackgroundSetting setting(0x999999);
  CBackgroundDlg dlg(setting, "/no/textures");
  DialogScript script;
  // With no texture to choose, picture mode has nothing to accept, so OK stays disabled until the
  // mode is changed to colour.
  script.Set(Choice::kModePicture, "1");
  script.Do([](wxDialog* d) {
    EXPECT_FALSE(d->FindWindow(IDOK)->IsEnabled());
    EXPECT_FALSE(d->FindWindow(Choice::kColourWell)->IsEnabled());
  });
  script.Set(Choice::kModeColour, "1");
  script.Do(Shot("viewer-background-colour"));
  script.Do([](wxDialog* d) { EXPECT_TRUE(d->FindWindow(IDOK)->IsEnabled()); });
  script.Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDCANCEL);
}
