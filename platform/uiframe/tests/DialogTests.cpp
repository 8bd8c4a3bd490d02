// Dialogs by template number from the test-only resource library TestRes,
// driven by a script: values in, the right answer and values out.
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/treectrl.h>

#include "platform/uiframe/Controls.h"
#include "platform/uiframe/Dialog.h"
#include "TestResFixture.h"
#include "vmbuitest/DialogScript.h"

namespace {

// Dialog 100: name 542, count 541 (1..9), check 521, radios 501-503,
// choice 671, combo 672, list 701, button 581 ends with its own number.
class DataDialog : public CDialog {
 public:
  explicit DataDialog(HINSTANCE lib) : CDialog(100, nullptr, lib) {
    // The handlers are registered by control number, before any window exists.
    OnControl(581, BN_CLICKED, [this] { EndDialog(581); });
    OnControl(521, BN_CLICKED, [this] { ++checkClicks; });
    OnControl(542, EN_CHANGE, [this] { ++nameChanges; });
    OnControl(671, CBN_SELCHANGE, [this] { ++choiceChanges; });
  }
  BOOL OnInitDialog() override {
    // The items must be in place before the base class runs, because it fills the controls through
    // DoDataExchange and an index can only select an item that is there.
    auto* choice = dynamic_cast<wxChoice*>(GetDlgItem(671));
    choice->Append("Perceptual");
    choice->Append("Saturation");
    auto* list = dynamic_cast<wxListBox*>(GetDlgItem(701));
    list->Append("a");
    list->Append("b");
    list->Append("c");
    return CDialog::OnInitDialog();
  }
  // Serves both directions: it fills the controls at the start and reads them back on OK. The
  // range check follows the transfer of its own field, so that a failure points to control 541.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 542, name);
    DDX_Text(pDX, 541, count);
    DDV_MinMaxInt(pDX, count, 1, 9);
    DDX_Check(pDX, 521, remember);
    // Names the first radio button of the group; the value counts from there, so 501 to 503 are 0
    // to 2.
    DDX_Radio(pDX, 501, mode);
    DDX_CBIndex(pDX, 671, intent);
    DDX_CBString(pDX, 672, profile);
    DDX_LBIndex(pDX, 701, listIndex);
  }
  std::string name = "start";
  int count = 5;
  int remember = 0;
  int mode = 0;
  int intent = 0;
  std::string profile = "sRGB";
  // -1 means that no list item is selected.
  int listIndex = -1;
  int checkClicks = 0, nameChanges = 0, choiceChanges = 0;
};

using DialogFixture = TestResFixture;

}  // namespace

TEST_F(DialogFixture, ScriptedOkReturnsIdOkAndTheValues) {
  DataDialog dlg(lib_);
  vmbuitest::DialogScript script;
  std::string shownName;
  // The read comes first, so it sees what the dialog itself put there and not what the script
  // types.
  script.Read(542, &shownName)
      .Set(542, "holiday")
      .Set(541, "7")
      .Check(521, BST_CHECKED)
      .Set(503, "1")
      .Select(671, 1)
      .Set(672, "Adobe RGB")
      .Select(701, 2)
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(shownName, "start");  // OnInitDialog filled the controls
  EXPECT_EQ(dlg.name, "holiday");
  EXPECT_EQ(dlg.count, 7);
  EXPECT_EQ(dlg.remember, 1);
  // Radio button 503 is the third of the group that starts at 501, hence 503 - 501 = 2.
  EXPECT_EQ(dlg.mode, 2);
  EXPECT_EQ(dlg.intent, 1);
  EXPECT_EQ(dlg.profile, "Adobe RGB");
  EXPECT_EQ(dlg.listIndex, 2);
  // Exactly one: filling the check box at the start does not count as a click.
  EXPECT_EQ(dlg.checkClicks, 1);
  // An edit may notify more than once, so only a lower bound is asked for.
  EXPECT_GE(dlg.nameChanges, 1);
  EXPECT_EQ(dlg.choiceChanges, 1);
}

TEST_F(DialogFixture, CancelAndOtherButtonsEndWithTheirNumbers) {
  {
    DataDialog dlg(lib_);
    vmbuitest::DialogScript script;
    // The text reaches the control, but cancelling does not copy it into the member.
    script.Set(542, "ignored").Press(IDCANCEL);
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDCANCEL);
    EXPECT_EQ(dlg.name, "start");
  }
  {
    DataDialog dlg(lib_);
    vmbuitest::DialogScript script;
    // The button's handler ends the dialog with 581, and DoModal hands that number back.
    script.Press(581);
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), 581);
  }
  // The test library has no dialog 999, so there is nothing to run and DoModal answers -1.
  CDialog missing(999, nullptr, lib_);
  EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(DialogFixture, RangeCheckRefusesOkAndFocusesTheField) {
  // Collects the message boxes that the refused values cause, so their texts can be compared at
  // the end.
  vmbuitest::MessageBoxRecorder boxes;
  DataDialog dlg(lib_);
  vmbuitest::DialogScript script;
  bool stillOpen = false;
  int failed = 0;
  // Three tries at OK: 0 is below the range, "abc" is no number, and 9 is the upper limit and
  // passes. The first two each bring up a box and leave the dialog open.
  script.Set(541, "0")
      .Press(IDOK)
      .Do([&](wxDialog* d) {
        // Runs after the first refusal and before the next value, when the dialog must still be
        // there.
        stillOpen = d->IsShown();
        failed = dlg.GetFailedControl();  // the control that was focused
      })
      .Set(541, "abc")
      .Press(IDOK)
      .Set(541, "9")
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
  EXPECT_TRUE(script.Errors().empty());
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(failed, 541);
  EXPECT_EQ(dlg.count, 9);
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Please enter an integer between 1 and 9.");
  EXPECT_EQ(boxes.Boxes()[1].text, "Please enter an integer.");
}

TEST_F(DialogFixture, ScriptReportsMissingControlsAndCancelsALeftOpenDialog) {
  DataDialog dlg(lib_);
  vmbuitest::DialogScript script;
  // No control has the number 4242, and a check box takes nothing above 2, so both steps fail, yet
  // the script carries on.
  script.Set(4242, "x").Set(521, "7");
  // The limit is what the dialog is left open for after the steps; it must
  // also hold both steps, which took over 300 ms beside busy loops.
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }, std::chrono::milliseconds(5000)), IDCANCEL);
  // One error for each failed step, then one for the dialog that had to be cancelled.
  ASSERT_EQ(script.Errors().size(), 3u);
  EXPECT_NE(script.Errors()[0].find("4242"), std::string::npos);
}

TEST_F(DialogFixture, ScriptNeverHangsOnANestedModalDialog) {
  DataDialog dlg(lib_);
  int innerResult = 0;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* outer) {
    // No later step closes this dialog, so ShowModal returns only when the runner cancels it at
    // the limit.
    wxDialog inner(outer, wxID_ANY, "inner");
    innerResult = inner.ShowModal();
  });
  // The step must begin within the limit, which took over 300 ms beside busy
  // loops; the nested dialog then stays open for the rest of it.
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }, std::chrono::milliseconds(5000)), IDCANCEL);
  EXPECT_EQ(innerResult, IDCANCEL);
  // The first error is for the nested dialog and the second for the outer one, which is cancelled
  // once the inner loop has ended.
  EXPECT_EQ(script.Errors().size(), 2u);
}

TEST_F(DialogFixture, ControlsByNumber) {
  DataDialog dlg(lib_);
  // Create shows the dialog without a modal loop, so the controls can be used directly and no
  // script is needed.
  ASSERT_TRUE(dlg.Create());
  dlg.SetDlgItemText(542, "Grüße");
  EXPECT_EQ(dlg.GetDlgItemText(542), "Grüße");
  char buf[4];
  // The ü takes two bytes in UTF-8. After "Gr" that would make four bytes plus the terminator, one
  // more than the buffer holds, so the copy stops at two.
  EXPECT_EQ(dlg.GetDlgItemText(542, buf, sizeof buf), 2u);  // never half a character
  EXPECT_STREQ(buf, "Gr");
  // The parameter is unsigned, so -12 travels as 4294967284 and becomes -12 again when read as
  // signed.
  dlg.SetDlgItemInt(541, static_cast<UINT>(-12));
  BOOL ok = FALSE;
  EXPECT_EQ(static_cast<int>(dlg.GetDlgItemInt(541, &ok)), -12);
  EXPECT_TRUE(ok);
  // The last argument asks for an unsigned number, and the field holds "-12", so the read fails.
  dlg.GetDlgItemInt(541, &ok, FALSE);
  EXPECT_FALSE(ok);
  dlg.GetDlgItemInt(4242, &ok);
  EXPECT_FALSE(ok);
  dlg.CheckDlgButton(521, BST_CHECKED);
  EXPECT_EQ(dlg.IsDlgButtonChecked(521), BST_CHECKED);
  // Takes the first and last button of the group, then the one to check.
  dlg.CheckRadioButton(501, 503, 502);
  EXPECT_EQ(dlg.GetCheckedRadioButton(501, 503), 502);
  EXPECT_EQ(dlg.GetDlgItemText(601), "Name:");
  dlg.EnableDlgItem(581, FALSE);
  EXPECT_FALSE(dlg.GetDlgItem(581)->IsEnabled());
  EXPECT_EQ(dlg.GetDlgItem(4242), nullptr);
  EXPECT_EQ(dlg.GetDlgItemText(4242), "");
  dlg.SetDlgItemText(4242, "nothing");  // no control: nothing happens
  dlg.DestroyWindow();
}

TEST_F(DialogFixture, EveryControlKindTakesScriptedValues) {
  CDialog dlg(110, nullptr, lib_);
  int slider = 0;
  std::string spin, date;
  vmbuitest::DialogScript script;
  // In dialog 110, 661 is a slider, 663 a spin control, 704 a date picker and 664 a set of pages.
  script.Set(661, "7")
      .Set(663, "42")
      .Set(704, "2024-05-01")
      .Do([&](wxDialog* d) {
        // List and tree take no scripted value, so this step fills them through their wx classes.
        // The controls' window ids are the template's numbers, which is why FindWindow finds them.
        auto* list = dynamic_cast<wxListCtrl*>(d->FindWindow(702));
        list->InsertColumn(0, "Name");
        list->InsertItem(0, "first");
        auto* tree = dynamic_cast<wxTreeCtrl*>(d->FindWindow(703));
        tree->AddRoot("root");
        slider = dynamic_cast<wxSlider*>(d->FindWindow(661))->GetValue();
      })
      .Read(663, &spin)
      .Set(664, "#0")
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(slider, 7);
  EXPECT_EQ(spin, "42");
  // The controls can still be reached after DoModal has returned, because the window stays until
  // the dialog object goes.
  EXPECT_EQ(dynamic_cast<wxListCtrl*>(dlg.GetDlgItem(702))->GetItemCount(), 1);
}

TEST_F(DialogFixture, ControlHandlesByNumber) {
  CDialog data(100, nullptr, lib_);
  ASSERT_TRUE(data.Create());  // modeless
  EXPECT_TRUE(data.IsShown());

  // The handle works on control 671, which is a plain wxChoice in this template, as well as on
  // combo boxes. The list starts empty because CDialog itself adds no items.
  CComboBox combo(&data, 671);
  ASSERT_TRUE(combo.IsValid());
  EXPECT_EQ(combo.AddString("Perceptual"), 0);
  EXPECT_EQ(combo.AddString("Saturation"), 1);
  EXPECT_EQ(combo.InsertString(0, "Absolute"), 0);
  // Three items exist by now, so position 9 is refused and not treated as the end.
  EXPECT_EQ(combo.InsertString(9, "x"), CB_ERR);
  EXPECT_EQ(combo.SetCurSel(2), 2);
  EXPECT_EQ(combo.GetLBText(combo.GetCurSel()), "Saturation");
  EXPECT_EQ(combo.SetCurSel(5), CB_ERR);
  // Case is ignored. -1 searches from the start, and the item is at 1 because "Absolute" was put
  // before it.
  EXPECT_EQ(combo.FindStringExact(-1, "perceptual"), 1);
  EXPECT_EQ(combo.FindStringExact(-1, "none"), CB_ERR);
  EXPECT_EQ(combo.SetItemData(1, 77), 0);
  EXPECT_EQ(combo.GetItemData(1), 77u);
  // The answer is the number of items left, not an index.
  EXPECT_EQ(combo.DeleteString(0), 2);
  EXPECT_EQ(combo.GetLBText(7), "");
  EXPECT_FALSE(CComboBox(&data, 542).IsValid());  // an edit is no combo box
  // A handle to a missing control can still be used: its calls report an error.
  EXPECT_EQ(CComboBox(&data, 4242).AddString("x"), CB_ERR);

  CListBox list(&data, 701);
  list.AddString("a");
  list.AddString("b");
  list.SetCurSel(1);
  EXPECT_EQ(list.GetSel(1), 1);
  EXPECT_EQ(list.GetSelCount(), 1);
  EXPECT_EQ(list.GetSel(9), LB_ERR);

  data.SetDlgItemText(541, "4");
  CSpinButtonCtrl spin(&data, 651);
  ASSERT_TRUE(spin.IsValid());
  spin.SetRange(1, 9);
  // The buddy is the edit that shows the number; the position is read from its text and written
  // back to it.
  spin.SetBuddy(&data, 541);
  // The low word is the position, and a zero high word says that it is valid.
  EXPECT_EQ(spin.GetPos(), MAKELONG(4, 0));
  data.SetDlgItemText(541, "12");  // out of range: the high word reports it
  EXPECT_NE(HIWORD(spin.GetPos()), 0);
  spin.SetPos(6);
  EXPECT_EQ(data.GetDlgItemText(541), "6");
  data.EndDialog(IDOK);  // a modeless dialog only hides
  EXPECT_FALSE(data.IsShown());
  EXPECT_EQ(data.GetResult(), IDOK);
  data.DestroyWindow();

  CDialog controls(110, nullptr, lib_);
  ASSERT_TRUE(controls.Create());
  CSliderCtrl slider(&controls, 661);
  slider.SetRange(0, 20);
  slider.SetPos(25);
  // 25 is beyond the range and is held at the upper end, 20.
  EXPECT_EQ(slider.GetPos(), 20);
  CProgressCtrl progress(&controls, 662);
  progress.SetRange32(100, 200);
  progress.SetPos(150);
  EXPECT_EQ(CProgressCtrl(&controls, 662).GetPos(), 150);  // a new handle sees the same bar
  progress.SetStep(30);
  progress.StepIt();
  // One step of 30 from 150.
  EXPECT_EQ(progress.GetPos(), 180);
  progress.SetPos(500);
  EXPECT_EQ(progress.GetPos(), 200);
  CTabCtrl tabs(&controls, 664);
  // The template already gives the control one page, so the new one goes to index 1 and makes two.
  EXPECT_EQ(tabs.InsertItem(1, "Two"), 1);
  EXPECT_EQ(tabs.GetItemCount(), 2);
  // SetCurSel answers the page selected before, here 0, and -1 for a page that does not exist.
  EXPECT_EQ(tabs.SetCurSel(1), 0);
  EXPECT_EQ(tabs.GetCurSel(), 1);
  EXPECT_EQ(tabs.SetCurSel(5), -1);

  CListCtrl view(&controls, 702);
  view.InsertColumn(0, "Name");
  view.InsertColumn(1, "Size");
  EXPECT_EQ(view.InsertItem(0, "b.jpg"), 0);
  // Inserting at 0 again moves "b.jpg" down to row 1, the row that the calls below use.
  EXPECT_EQ(view.InsertItem(0, "a.jpg"), 0);
  EXPECT_TRUE(view.SetItemText(1, 1, "12 KB"));
  // Only columns 0 and 1 exist.
  EXPECT_FALSE(view.SetItemText(1, 5, "x"));
  EXPECT_EQ(view.GetItemText(1, 1), "12 KB");
  EXPECT_TRUE(view.SetItemData(1, 42));
  EXPECT_EQ(view.GetItemData(1), 42u);
  EXPECT_TRUE(view.SetSelected(1));
  EXPECT_EQ(view.GetNextSelected(), 1);
  // The search starts after the given row, so row 1 does not find itself.
  EXPECT_EQ(view.GetNextSelected(1), -1);
  EXPECT_EQ(view.GetSelectedCount(), 1u);
  EXPECT_FALSE(view.DeleteItem(7));

  CTreeCtrl tree(&controls, 703);
  HTREEITEM pictures = tree.InsertItem("Pictures");
  HTREEITEM music = tree.InsertItem("Music");
  HTREEITEM holiday = tree.InsertItem("Holiday", pictures);
  // The first top-level item counts as the root, "Music" is its sibling, and neither has a parent.
  EXPECT_EQ(tree.GetRootItem(), pictures);
  EXPECT_EQ(tree.GetNextSiblingItem(pictures), music);
  EXPECT_EQ(tree.GetChildItem(pictures), holiday);
  EXPECT_EQ(tree.GetParentItem(holiday), pictures);
  EXPECT_EQ(tree.GetParentItem(pictures), nullptr);
  EXPECT_TRUE(tree.SetItemData(holiday, 5));
  EXPECT_EQ(tree.GetItemData(holiday), 5u);
  // An item that was never given data reads as 0.
  EXPECT_EQ(tree.GetItemData(music), 0u);
  tree.SelectItem(holiday);
  EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), "Holiday");

  CDateTimeCtrl date(&controls, 704);
  // The third field is the day of the week, left at 0; the fourth is the day. February 29 exists
  // in 2024 but not in 2023, so the second date is refused.
  SYSTEMTIME when{2024, 2, 0, 29, 0, 0, 0, 0};
  EXPECT_TRUE(date.SetTime(when));
  SYSTEMTIME back{};
  ASSERT_TRUE(date.GetTime(back));
  EXPECT_EQ(back.wYear, 2024);
  EXPECT_EQ(back.wMonth, 2);
  EXPECT_EQ(back.wDay, 29);
  SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
  EXPECT_FALSE(date.SetTime(bad));
  controls.DestroyWindow();
}
