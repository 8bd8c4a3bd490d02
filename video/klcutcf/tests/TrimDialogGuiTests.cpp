#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "ClipListPanel.h"
#include "ButtonEx.h"
#include "CutDialog.h"
#include "OptionPanel.h"
#include "PreviewWnd.h"
#include "SliderCtrl.h"
#include "DrawnButtons.h"
#include "TestVideos.h"
#include "TimeCodeCtrl.h"
#include "klcutcf/CutDocument.h"
#include "klcutcf/klCutCF.h"
#include "platform/HelpFile.h"
#include "platform/KnownFolders.h"
#include "platform/MessageBoxCodes.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

using namespace std::chrono_literals;
using namespace klcutcf;
using namespace klcutcf::ui;
using vmbuitest::DialogScript;
using vmbuitest::MessageBoxRecorder;
using klcutcftest::ClickDrawn;
using klcutcftest::PressDrawn;

namespace {

CCutDialog* AsTrim(wxDialog* d) { return dynamic_cast<CCutDialog*>(d); }

// Marks by the edit page's drawn Mark In and Mark Out buttons.
void Mark(CCutDialog& dlg, int in, int out) {
  dlg.Preview()->SetPosition(in);
  ClickDrawn(&dlg, kIdMarkInButton);
  dlg.Preview()->SetPosition(out);
  ClickDrawn(&dlg, kIdMarkOutButton);
}

// Keys pressed and released in the time code field: digits, and 'H' 'E'
// '<' '>' '^' 'v' 'R' for Home, End, Left, Right, Up, Down and Enter.
void TypeTimeCode(CTimeCodeCtrl& tc, const std::string& keys) {
  tc.SetFocus();
  for (char c : keys) {
    int code = c;
    switch (c) {
      case 'H': code = WXK_HOME; break;
      case 'E': code = WXK_END; break;
      case '<': code = WXK_LEFT; break;
      case '>': code = WXK_RIGHT; break;
      case '^': code = WXK_UP; break;
      case 'v': code = WXK_DOWN; break;
      case 'R': code = WXK_RETURN; break;
      default: break;
    }
    for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP}) {
      wxKeyEvent key(type);
      key.m_keyCode = code;
      key.SetEventObject(&tc);
      tc.GetEventHandler()->ProcessEvent(key);
    }
  }
}

// A press, an optional move and a release of the left button on the slider.
void DragSlider(CuSlider& slider, int from, int to) {
  const int y = slider.GetClientSize().y - 4;
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetPosition(wxPoint(from, y));
  slider.GetEventHandler()->ProcessEvent(down);
  wxMouseEvent move(wxEVT_MOTION);
  move.SetPosition(wxPoint(to, y));
  move.SetLeftDown(true);
  slider.GetEventHandler()->ProcessEvent(move);
  wxMouseEvent up(wxEVT_LEFT_UP);
  up.SetPosition(wxPoint(to, y));
  slider.GetEventHandler()->ProcessEvent(up);
}

std::filesystem::path ThreeScenes() {
  // 90 frames at 30 a second: black, white and red scenes of 30 frames.
  return klcutcftest::MakeSegments(vmbtest::TempDir() / "trim-dialog.avi",
                                   {{"black", 30}, {"white", 30}, {"red", 30}});
}

}  // namespace

// The whole dialog through the module's entry: scenes are found, replaced by
// two clips marked by hand, and OK hands the two back.
TEST(TrimDialogGui, ScenesThenTwoMarkedClipsComeBackThroughTheEntry) {
  const auto path = ThreeScenes();
  ASSERT_EQ(klInitCutCF(path.string().c_str(), ""), 1);
  MessageBoxRecorder boxes;
  CUTRESULT* result = nullptr;
  DialogScript script;
  script
      .Do([&](wxDialog* d) {
        CCutDialog* dlg = AsTrim(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->GetClientSize(), wxSize(kClientWidth, kClientHeight));
        EXPECT_GE(dlg->GetPosition().x, 0);
        EXPECT_GE(dlg->GetPosition().y, 0);
        EXPECT_EQ(dlg->Preview()->PlayState(), 0);
        // Without clips there is nothing to play one after another nor to delete.
        EXPECT_FALSE(dlg->FindWindow(kIdPlayClips)->IsEnabled());
        EXPECT_FALSE(dlg->ClipList()->DeleteButton()->IsEnabled());
        ClickDrawn(dlg, kIdSceneDetect);
        EXPECT_TRUE(vmbuitest::PumpUntil([&] { return dlg->Scenes().GetState() == CSceneDetector::kIdle; },
                                         "the scene detection", 30000ms));
        EXPECT_EQ(dlg->Document().Marks().Marks(), (std::vector<int>{0, 29, 30, 59, 60, 89}));
        EXPECT_EQ(dlg->ClipList()->Strip()->GetItemCount(), 3);
        EXPECT_EQ(ClipLabel(dlg->Document(), 2), "Clip3 : [0:00:02:00] - [0:00:02:29]");
        EXPECT_TRUE(dlg->FindWindow(kIdPlayClips)->IsEnabled());
        vmbuitest::PumpPending();
        EXPECT_FALSE(vmbuitest::SaveScreenshot(dlg, "klcutcf-trim-scenes").empty());
      })
      .Do([&](wxDialog* d) {
        CCutDialog& dlg = *AsTrim(d);
        // Click the first, Shift+click the last: all three go with Delete.
        CClipListWnd& strip = *dlg.ClipList()->Strip();
        strip.ClickItem(1, false, false);
        EXPECT_EQ(dlg.Preview()->Position(), 30);  // one clip picked: the preview goes to its mark-in
        strip.ClickItem(0, false, false);
        strip.ClickItem(2, false, true);
        EXPECT_EQ(strip.GetSelectedCount(), 3);
        EXPECT_TRUE(dlg.ClipList()->DeleteButton()->IsEnabled());
        dlg.ClipList()->DeleteSelected();
        EXPECT_EQ(dlg.Document().Marks().GetClipCount(), 0);
        EXPECT_EQ(strip.GetItemCount(), 0);
        EXPECT_FALSE(dlg.ClipList()->DeleteButton()->IsEnabled());
      })
      .Do([&](wxDialog* d) {
        CCutDialog& dlg = *AsTrim(d);
        // A typed time code moves the preview; the marks follow the position.
        TypeTimeCode(*dlg.Preview()->TimeCode(), "E10");
        EXPECT_EQ(dlg.Preview()->Position(), 10);
        ClickDrawn(&dlg, kIdMarkInButton);
        TypeTimeCode(*dlg.Preview()->TimeCode(), "E20");
        ClickDrawn(&dlg, kIdMarkOutButton);
        Mark(dlg, 50, 70);
        EXPECT_EQ(dlg.Document().Marks().Marks(), (std::vector<int>{10, 20, 50, 70}));
        EXPECT_EQ(dlg.Preview()->Slider()->GetPos(), 70);
        EXPECT_EQ(dlg.ClipList()->Strip()->GetItemCount(), 2);
        EXPECT_EQ(ClipLabel(dlg.Document(), 1), "Clip2 : [0:00:01:20] - [0:00:02:10]");
        vmbuitest::PumpPending();
        EXPECT_FALSE(vmbuitest::SaveScreenshot(&dlg, "klcutcf-trim-two-clips").empty());
      })
      .Do(PressDrawn(IDOK));
  EXPECT_EQ(script.Run([&] { return klCutCF(nullptr, 0, 89, 0, &result); }, vmbuitest::kBusyMachineLimit), 1);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->count, 2);
  EXPECT_EQ(result->clips[0].markIn, 10);
  EXPECT_EQ(result->clips[0].markOut, 20);
  EXPECT_EQ(result->clips[1].markIn, 50);
  EXPECT_EQ(result->clips[1].markOut, 70);
  // Scenes were found on an empty list: nobody was asked.
  EXPECT_EQ(boxes.Count(), 0u);
  klDeInitCutCF();
}

// What OK and Cancel mean: a scan running is only asked to stop (and says
// so), a second press closes, and one clip over the whole range is no trim.
TEST(TrimDialogGui, OkStopsAScanFirstAndTheWholeRangeIsNoTrim) {
  const auto path = ThreeScenes();
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 89, 0, ""), 1);
  MessageBoxRecorder boxes;
  DialogScript script;
  script.Do([&](wxDialog* d) {
    CCutDialog& dlg = *AsTrim(d);
    Mark(dlg, 40, 45);
    // Replacing the clip by scenes asks first; No keeps the clip.
    boxes.QueueAnswer(IDNO);
    ClickDrawn(&dlg, kIdSceneDetect);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(dlg.Scenes().GetState(), CSceneDetector::kIdle);
    EXPECT_EQ(doc.Marks().Marks(), (std::vector<int>{40, 45}));
    boxes.QueueAnswer(IDYES);
    ClickDrawn(&dlg, kIdSceneDetect);
    ASSERT_NE(dlg.Scenes().GetState(), CSceneDetector::kIdle);
    // The scene button stays down while the run goes; the rest of the page waits.
    EXPECT_TRUE(dynamic_cast<CuButtonEx*>(dlg.FindWindow(kIdSceneDetect))->GetValue());
    EXPECT_FALSE(dlg.FindWindow(kIdMarkInButton)->IsEnabled());
    // OK while it runs: a stop, the dialog stays.
    ClickDrawn(&dlg, IDOK);
    EXPECT_TRUE(dlg.IsModal());
    EXPECT_TRUE(vmbuitest::PumpUntil([&] { return dlg.Scenes().GetState() == CSceneDetector::kIdle; },
                                     "the stopped scan", 30000ms));
    EXPECT_EQ(boxes.Texts().back(), "The scene detection was stopped.");
    // Cut out mode takes a range out of the clips; while a normal mark-in
    // waits, the cut out radio waits too.
    doc.Marks().DeleteAllClips();
    dlg.Preview()->SetPosition(20);
    ClickDrawn(&dlg, kIdMarkInButton);
    EXPECT_FALSE(dlg.FindWindow(kIdCutOutMode)->IsEnabled());
    dlg.Preview()->SetPosition(60);
    ClickDrawn(&dlg, kIdMarkOutButton);
    EXPECT_TRUE(dlg.FindWindow(kIdCutOutMode)->IsEnabled());
    ClickDrawn(&dlg, kIdCutOutMode);
    // The two mode buttons act as a radio pair.
    auto checked = [&](int id) { return dynamic_cast<CuButtonEx*>(dlg.FindWindow(id))->GetValue(); };
    EXPECT_TRUE(checked(kIdCutOutMode));
    EXPECT_FALSE(checked(kIdNormalMode));
    Mark(dlg, 30, 39);
    EXPECT_EQ(doc.Marks().Marks(), (std::vector<int>{20, 29, 40, 60}));
    EXPECT_EQ(dlg.ClipList()->Strip()->GetItemCount(), 2);
    ClickDrawn(&dlg, kIdNormalMode);
    EXPECT_TRUE(checked(kIdNormalMode));
    EXPECT_FALSE(checked(kIdCutOutMode));
    // One clip over everything: OK is a Cancel.
    doc.Marks().DeleteAllClips();
    Mark(dlg, 0, 89);
    EXPECT_EQ(doc.Marks().Marks(), (std::vector<int>{0, 89}));
  });
  script.Do(PressDrawn(IDOK));
  EXPECT_EQ(script.Run([&] { return RunCutDialog(nullptr, doc); }, vmbuitest::kBusyMachineLimit), IDCANCEL);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
}

// The position follows the slider, the keys and the time code, never
// leaving the offered range.
TEST(TrimDialogGui, SliderKeysAndTimeCodeMoveThePreviewWithinTheRange) {
  const auto path = ThreeScenes();
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 10, 79, 0, ""), 1);
  DialogScript script;
  script.Do([&](wxDialog* d) {
    CCutDialog& dlg = *AsTrim(d);
    CuPreviewWnd& preview = *dlg.Preview();
    CuSlider& slider = *preview.Slider();
    const int width = slider.GetClientSize().x;
    EXPECT_EQ(preview.Position(), 10);
    DragSlider(slider, width / 2, width + 50);  // dragged past the right end
    EXPECT_EQ(preview.Position(), 79);
    EXPECT_EQ(preview.TimeCode()->GetText(), "0:00:02:19");
    DragSlider(slider, width / 2, -30);
    EXPECT_EQ(preview.Position(), 10);
    struct Key {
      int code;
      int position;
    } keys[] = {{WXK_END, 79}, {WXK_RIGHT, 79}, {WXK_HOME, 10}, {WXK_LEFT, 10}, {WXK_RIGHT, 11},
                {WXK_DOWN, 79}, {WXK_UP, 10}};  // the step buttons move 25 seconds, clamped
    for (const Key& k : keys) {
      EXPECT_TRUE(preview.OnKey(k.code));
      EXPECT_EQ(preview.Position(), k.position) << "key " << k.code;
    }
    Mark(dlg, 30, 40);
    preview.SetPosition(10);
    EXPECT_TRUE(preview.OnKey(WXK_PAGEDOWN));
    EXPECT_EQ(preview.Position(), 30);
    EXPECT_TRUE(preview.OnKey(WXK_PAGEDOWN));
    EXPECT_EQ(preview.Position(), 40);
    EXPECT_TRUE(preview.OnKey(WXK_PAGEUP));
    EXPECT_EQ(preview.Position(), 30);
    // Delete and Enter typed in the step length stay there: the clip stays
    // and the dialog stays open.
    wxWindow* step = dlg.FindWindow(kIdStepEdit);
    step->SetFocus();
    for (int code : {WXK_DELETE, WXK_RETURN}) {
      wxKeyEvent hook(wxEVT_CHAR_HOOK);
      hook.m_keyCode = code;
      hook.SetEventObject(step);
      dlg.GetEventHandler()->ProcessEvent(hook);
    }
    EXPECT_EQ(doc.Marks().GetClipCount(), 1);
    EXPECT_TRUE(dlg.IsModal());
    // Typed time codes are clamped to the range (10 to 79), steps carry,
    // and other keys change nothing.
    CTimeCodeCtrl& tc = *preview.TimeCode();
    TypeTimeCode(tc, "E99");  // frames stop at 29
    EXPECT_EQ(preview.Position(), 59);
    EXPECT_EQ(tc.GetText(), "0:00:01:29");
    TypeTimeCode(tc, "^");  // a frame up: the next second
    EXPECT_EQ(preview.Position(), 60);
    TypeTimeCode(tc, "E15");
    EXPECT_EQ(preview.Position(), 75);
    TypeTimeCode(tc, "H>>59");  // 59 seconds is past the end: the seconds stop at 2
    EXPECT_EQ(tc.GetText(), "0:00:02:15");
    EXPECT_EQ(preview.Position(), 75);
    TypeTimeCode(tc, "E1x");  // other keys change nothing
    EXPECT_EQ(preview.Position(), 75);
    TypeTimeCode(tc, "R");  // Enter takes the half-typed field
    EXPECT_EQ(tc.GetText(), "0:00:02:01");
    EXPECT_EQ(preview.Position(), 61);
    // A control's balloon tip appears by it and goes at a click.
    wxWindow* play = dlg.FindWindow(kIdPlayRange);
    const wxPoint at = play->ClientToScreen(wxPoint(10, 10));
    dlg.Tips().ShowFor(play, at);
    CBalloonWindow* balloon = dlg.Tips().Balloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->IsShown());
    EXPECT_TRUE(balloon->GetScreenRect().Contains(at + wxPoint(2, 16)));  // below and right of the cursor
    vmbuitest::PumpPending();
    EXPECT_FALSE(vmbuitest::SaveScreenshot(balloon, "klcutcf-trim-balloon").empty());
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetPosition(wxPoint(1, 1));
    play->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(balloon->IsShown());
    preview.ShowProgress(40);
    EXPECT_EQ(slider.Model().Progress(), 40);
    vmbuitest::PumpPending();
    EXPECT_FALSE(vmbuitest::SaveScreenshot(&dlg, "klcutcf-trim-slider").empty());
    preview.ShowProgress(0);
  });
  // F1 asks for the program's help at the window's page and moves nothing.
  std::vector<platform::HelpRequest> helps;
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest& r) {
    helps.push_back(r);
    return true;
  });
  int before = -1;
  script.Do([&](wxDialog* d) {
    CCutDialog& dlg = *AsTrim(d);
    before = dlg.Preview()->Position();
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_F1;
    key.SetEventObject(&dlg);
    dlg.GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(dlg.Preview()->Position(), before);
  });
  script.Do(PressDrawn(IDCANCEL));
  EXPECT_EQ(script.Run([&] { return RunCutDialog(nullptr, doc); }, vmbuitest::kBusyMachineLimit), IDCANCEL);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  EXPECT_EQ(doc.Marks().Marks(), (std::vector<int>{30, 40}));
  ASSERT_EQ(helps.size(), 1u);
  EXPECT_EQ(helps[0].file, platform::ProgramFolder() / "db.hlp");
  EXPECT_EQ(helps[0].topic, 5972u);
}

// A video that goes away while the dialog is open is noticed on an idle
// pass: the preview unloads and picking a clip no longer moves it.
TEST(TrimDialogGui, VideoRemovedUnderTheDialogUnloadsThePreview) {
  const auto path = klcutcftest::MakeSegments(vmbtest::TempDir() / "trim-gone.avi", {{"white", 30}, {"black", 30}});
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 59, 0, ""), 1);
  DialogScript script;
  script.Do([&](wxDialog* d) {
    CCutDialog& dlg = *AsTrim(d);
    Mark(dlg, 5, 15);
    Mark(dlg, 40, 50);
    EXPECT_EQ(dlg.Preview()->PlayState(), 0);
    std::filesystem::remove(path);
    EXPECT_TRUE(vmbuitest::PumpUntil(
        [&] {
          wxWakeUpIdle();
          return dlg.Preview()->PlayState() == -1;
        },
        "the preview unloads", 5000ms));
    dlg.ClipList()->Strip()->ClickItem(1, false, false);
    EXPECT_FALSE(dlg.ClipList()->DeleteButton()->IsEnabled());
  });
  script.Do(PressDrawn(IDCANCEL));
  EXPECT_EQ(script.Run([&] { return RunCutDialog(nullptr, doc); }, vmbuitest::kBusyMachineLimit), IDCANCEL);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
}

// Playing the clips plays each marked clip in turn and stops at the end of
// the last; the edit page and the delete button wait meanwhile.
TEST(TrimDialogGui, PlayingTheClipsRunsThroughEachAndStopsAtTheLast) {
  const auto path = klcutcftest::MakeSegments(vmbtest::TempDir() / "trim-play.avi", {{"white", 30}, {"black", 30}});
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 59, 0, ""), 1);
  DialogScript script;
  script.Do([&](wxDialog* d) {
    CCutDialog& dlg = *AsTrim(d);
    CuPreviewWnd& preview = *dlg.Preview();
    Mark(dlg, 5, 12);
    Mark(dlg, 40, 47);
    dlg.ClipList()->Strip()->ClickItem(0, false, false);
    preview.SetPosition(0);
    preview.Command(kIdPlayClips);
    EXPECT_EQ(preview.PlayState(), 1);
    EXPECT_GE(preview.Position(), 5);
    EXPECT_FALSE(dlg.FindWindow(kIdMarkInButton)->IsEnabled());
    EXPECT_FALSE(dlg.ClipList()->DeleteButton()->IsEnabled());
    EXPECT_FALSE(dlg.FindWindow(kIdPlayRange)->IsEnabled());
    EXPECT_TRUE(vmbuitest::PumpUntil([&] { return preview.PlayState() == 0; }, "the end of the last clip"));
    EXPECT_EQ(preview.Position(), 47);
    EXPECT_TRUE(dlg.FindWindow(kIdMarkInButton)->IsEnabled());
    EXPECT_TRUE(dlg.ClipList()->DeleteButton()->IsEnabled());
    // Play from the range's end starts again at its start.
    preview.SetPosition(59);
    preview.Command(kIdPlayRange);
    EXPECT_EQ(preview.PlayState(), 1);
    EXPECT_LT(preview.Position(), 10);
    preview.Command(kIdStop);
    EXPECT_EQ(preview.PlayState(), 0);
  });
  script.Do(PressDrawn(IDCANCEL));
  EXPECT_EQ(script.Run([&] { return RunCutDialog(nullptr, doc); }, vmbuitest::kBusyMachineLimit), IDCANCEL);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
}

// A dialog ended from outside while a scan runs waits for the worker
// instead of leaving it blocked on a report nobody handles.
TEST(TrimDialogGui, EndedDuringAScanLetsTheWorkerFinish) {
  const auto path = ThreeScenes();
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 89, 0, ""), 1);
  MessageBoxRecorder boxes;
  DialogScript script;
  script.Do([&](wxDialog* d) {
    CCutDialog& dlg = *AsTrim(d);
    ClickDrawn(&dlg, kIdSceneDetect);
    ASSERT_NE(dlg.Scenes().GetState(), CSceneDetector::kIdle);
    dlg.EndModal(IDCANCEL);
  });
  EXPECT_EQ(script.Run([&] { return RunCutDialog(nullptr, doc); }, vmbuitest::kBusyMachineLimit), IDCANCEL);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  EXPECT_EQ(boxes.Count(), 0u);
}

// The drawn buttons: an elliptic one ignores its corners, a repeating one
// acts at the press and on each tick while held, a check button flips on
// release, and a disabled one does nothing.
TEST(TrimDialogGui, DrawnButtonsHitRepeatAndCheck) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "buttons", wxDefaultPosition, wxSize(200, 100));
  auto* repeat = new CuButtonEx(frame, 5997, "<", wxPoint(10, 10), wxSize(40, 28), true, false, 40);
  auto* check = new CuButtonEx(frame, 5994, "Play", wxPoint(60, 10), wxSize(42, 28), true, true);
  frame->Show();
  int repeats = 0;
  int checks = 0;
  repeat->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++repeats; });
  check->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++checks; });
  const auto mouse = [](wxWindow* w, wxEventType type, int x, int y) {
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, y));
    w->GetEventHandler()->ProcessEvent(e);
  };
  mouse(repeat, wxEVT_LEFT_DOWN, 1, 1);  // the corner lies outside the ellipse
  EXPECT_EQ(repeats, 0);
  EXPECT_EQ(repeat->Cell(), 0);
  mouse(repeat, wxEVT_LEFT_DOWN, 20, 14);
  EXPECT_EQ(repeats, 1);
  EXPECT_EQ(repeat->Cell(), 1);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return repeats >= 3; }, "two repeat ticks"));
  mouse(repeat, wxEVT_LEFT_UP, 20, 14);
  const int held = repeats;
  const auto until = std::chrono::steady_clock::now() + 200ms;
  vmbuitest::PumpUntil([&] { return std::chrono::steady_clock::now() > until; }, "a moment", 1000ms);
  EXPECT_EQ(repeats, held);  // released: no more ticks
  mouse(check, wxEVT_LEFT_DOWN, 21, 14);
  EXPECT_EQ(checks, 0);  // a plain button acts on release
  mouse(check, wxEVT_LEFT_UP, 21, 14);
  EXPECT_EQ(checks, 1);
  EXPECT_TRUE(check->GetValue());
  check->Enable(false);
  EXPECT_EQ(check->Cell(), 2);
  mouse(check, wxEVT_LEFT_DOWN, 21, 14);
  mouse(check, wxEVT_LEFT_UP, 21, 14);
  EXPECT_EQ(checks, 1);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame, "klcutcf-trim-buttons").empty());
  frame->Destroy();
}
