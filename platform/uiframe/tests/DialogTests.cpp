// Dialogs by template number from the test-only resource library TestRes,
// driven by a script: values in, the right answer and values out.
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/treectrl.h>

#include "platform/ResourceLibrary.h"
#include "platform/uiframe/Dialog.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace {

// Dialog 100: name 542, count 541 (1..9), check 521, radios 501-503,
// choice 671, combo 672, list 701, button 581 ends with its own number.
class DataDialog : public CDialog {
 public:
  explicit DataDialog(HINSTANCE lib) : CDialog(100, nullptr, lib) {
    OnControl(581, BN_CLICKED, [this] { EndDialog(581); });
    OnControl(521, BN_CLICKED, [this] { ++checkClicks; });
    OnControl(542, EN_CHANGE, [this] { ++nameChanges; });
    OnControl(671, CBN_SELCHANGE, [this] { ++choiceChanges; });
  }
  BOOL OnInitDialog() override {
    auto* choice = dynamic_cast<wxChoice*>(GetDlgItem(671));
    choice->Append("Perceptual");
    choice->Append("Saturation");
    auto* list = dynamic_cast<wxListBox*>(GetDlgItem(701));
    list->Append("a");
    list->Append("b");
    list->Append("c");
    return CDialog::OnInitDialog();
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 542, name);
    DDX_Text(pDX, 541, count);
    DDV_MinMaxInt(pDX, count, 1, 9);
    DDX_Check(pDX, 521, remember);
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
  int listIndex = -1;
  int checkClicks = 0, nameChanges = 0, choiceChanges = 0;
};

class DialogFixture : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_NE(lib_, nullptr);
  }
  void TearDown() override {
    UiTest::TearDown();
    FreeResourceLibrary(lib_);
  }
  HINSTANCE lib_ = LoadResourceLibrary("TestRes");
};

}  // namespace

TEST_F(DialogFixture, ScriptedOkReturnsIdOkAndTheValues) {
  DataDialog dlg(lib_);
  vmbuitest::DialogScript script;
  std::string shownName;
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
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(shownName, "start");  // OnInitDialog filled the controls
  EXPECT_EQ(dlg.name, "holiday");
  EXPECT_EQ(dlg.count, 7);
  EXPECT_EQ(dlg.remember, 1);
  EXPECT_EQ(dlg.mode, 2);
  EXPECT_EQ(dlg.intent, 1);
  EXPECT_EQ(dlg.profile, "Adobe RGB");
  EXPECT_EQ(dlg.listIndex, 2);
  EXPECT_EQ(dlg.checkClicks, 1);
  EXPECT_GE(dlg.nameChanges, 1);
  EXPECT_EQ(dlg.choiceChanges, 1);
}

TEST_F(DialogFixture, CancelAndOtherButtonsEndWithTheirNumbers) {
  {
    DataDialog dlg(lib_);
    vmbuitest::DialogScript script;
    script.Set(542, "ignored").Press(IDCANCEL);
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDCANCEL);
    EXPECT_EQ(dlg.name, "start");
  }
  {
    DataDialog dlg(lib_);
    vmbuitest::DialogScript script;
    script.Press(581);
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), 581);
  }
  CDialog missing(999, nullptr, lib_);
  EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(DialogFixture, RangeCheckRefusesOkAndFocusesTheField) {
  vmbuitest::MessageBoxRecorder boxes;
  DataDialog dlg(lib_);
  vmbuitest::DialogScript script;
  bool stillOpen = false;
  int failed = 0;
  script.Set(541, "0")
      .Press(IDOK)
      .Do([&](wxDialog* d) {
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
  script.Set(4242, "x").Set(521, "7");
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }, std::chrono::milliseconds(300)), IDCANCEL);
  ASSERT_EQ(script.Errors().size(), 3u);
  EXPECT_NE(script.Errors()[0].find("4242"), std::string::npos);
}

TEST_F(DialogFixture, ControlsByNumber) {
  DataDialog dlg(lib_);
  ASSERT_TRUE(dlg.Create());
  dlg.SetDlgItemText(542, "Grüße");
  EXPECT_EQ(dlg.GetDlgItemText(542), "Grüße");
  char buf[4];
  EXPECT_EQ(dlg.GetDlgItemText(542, buf, sizeof buf), 2u);  // never half a character
  EXPECT_STREQ(buf, "Gr");
  dlg.SetDlgItemInt(541, static_cast<UINT>(-12));
  BOOL ok = FALSE;
  EXPECT_EQ(static_cast<int>(dlg.GetDlgItemInt(541, &ok)), -12);
  EXPECT_TRUE(ok);
  dlg.GetDlgItemInt(541, &ok, FALSE);
  EXPECT_FALSE(ok);
  dlg.GetDlgItemInt(4242, &ok);
  EXPECT_FALSE(ok);
  dlg.CheckDlgButton(521, BST_CHECKED);
  EXPECT_EQ(dlg.IsDlgButtonChecked(521), BST_CHECKED);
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
  script.Set(661, "7")
      .Set(663, "42")
      .Set(704, "2024-05-01")
      .Do([&](wxDialog* d) {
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
  EXPECT_EQ(dynamic_cast<wxListCtrl*>(dlg.GetDlgItem(702))->GetItemCount(), 1);
}
