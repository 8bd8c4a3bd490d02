// Property sheets, wizards and the tree-of-pages preferences dialog over
// page templates of the test-only resource library TestRes.
#include <gtest/gtest.h>

#include "platform/ui/Messages.h"
#include "platform/uiframe/PreferenceDialog.h"
#include "platform/uiframe/PropertySheet.h"
#include "TestResFixture.h"
#include "vmbuitest/DialogScript.h"

namespace {

// Page 200: edit 541 must not be empty.
class NamePage : public CPreferencePage {
 public:
  explicit NamePage(HINSTANCE lib) : CPreferencePage(200, "Name", lib) {}
  // Runs in both directions. The empty check applies only when saving, after DDX_Text has fetched
  // the control's text, so a page can be opened with an empty name but not left with one.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 541, name);
    if (pDX->m_bSaveAndValidate && name.empty()) pDX->Fail();
  }
  // Counts how often the sheet applied this page, so the tests can tell a refused OK (no increase)
  // from an accepted one.
  void OnOK() override { ++applied; }
  BOOL OnSetActive() override {
    ++activations;
    return TRUE;
  }
  std::string name;
  int applied = 0;
  int activations = 0;
};

// Page 201: Next is refused until check 521 is ticked.
class AgreePage : public CPropertyPage {
 public:
  explicit AgreePage(HINSTANCE lib) : CPropertyPage(201, "Agree", lib) {}
  // 0 lets the wizard move on to the next page; -1 keeps it where it is.
  LRESULT OnWizardNext() override { return IsDlgButtonChecked(521) ? 0 : -1; }
};

// Page 301 (a dialog template used as a page): edit 543 from 1 to 9.
class NumberPage : public CPreferencePage {
 public:
  explicit NumberPage(HINSTANCE lib) : CPreferencePage(301, "Number", lib) {}
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 543, value);
    // Must follow DDX_Text, so that the value checked is the one just read from the edit.
    DDV_MinMaxInt(pDX, value, 1, 9);
  }
  void OnOK() override { ++applied; }
  // The default lies within 1 to 9, so the page passes validation when a test leaves it untouched.
  int value = 7;
  int applied = 0;
};

using SheetFixture = TestResFixture;

}  // namespace

TEST_F(SheetFixture, WizardGoesNextBackAndFinishPastARefusingPage) {
  NamePage name(lib_);
  AgreePage agree(lib_);
  CPropertyPage done(202, "Done", lib_);
  CPropertySheet sheet("Wizard");
  sheet.AddPage(&name);
  sheet.AddPage(&agree);
  sheet.AddPage(&done);
  sheet.SetWizardMode();
  std::vector<int> pages;
  DWORD firstButtons = 0, lastButtons = 0;
  // Records the page index after a step, so a refused move shows up as an unchanged index.
  auto where = [&](wxDialog*) { pages.push_back(sheet.GetActiveIndex()); };
  vmbuitest::DialogScript script;
  // The recorded indexes are 0 (empty name refused), 1 (name given), 1 (box not ticked), 0 (Back)
  // and 2 (box ticked). The later Next from page 0 passes without typing again because "Ann" is
  // still there.
  script.Do([&](wxDialog*) { firstButtons = sheet.GetWizardButtons(); })
      .Do([&](wxDialog*) { sheet.PressButton(PSBTN_NEXT); })  // empty name: refused
      .Do(where)
      .Set(541, "Ann")
      .Press(ID_WIZNEXT)
      .Do(where)
      .Press(ID_WIZNEXT)  // not agreed: refused
      .Do(where)
      .Press(ID_WIZBACK)
      .Do(where)
      .Press(ID_WIZNEXT)
      .Check(521, BST_CHECKED)
      .Press(ID_WIZNEXT)
      .Do(where)
      .Do([&](wxDialog*) { lastButtons = sheet.GetWizardButtons(); })
      .Press(ID_WIZFINISH);
  EXPECT_EQ(script.Run([&] { return sheet.DoModal(); }), ID_WIZFINISH);
  // gtest evaluates the streamed part only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(pages, (std::vector<int>{0, 1, 1, 0, 2}));
  EXPECT_EQ(firstButtons, PSWIZB_NEXT);
  EXPECT_EQ(lastButtons, PSWIZB_BACK | PSWIZB_FINISH);
  EXPECT_EQ(name.name, "Ann");
}

TEST_F(SheetFixture, PropertySheetOkAppliesAllAndARefusingPageKeepsItOpen) {
  NamePage name(lib_);
  NumberPage number(lib_);
  CPropertySheet sheet("Sheet");
  sheet.AddPage(&name);
  sheet.AddPage(&number);
  bool applyEnabled = false;
  // Starts at -1, which is no page index, so a result of 0 also proves that the step ran.
  int activeAfterRefusal = -1;
  vmbuitest::DialogScript script;
  script.Press(IDOK)  // empty name: refused
      .Do([&](wxDialog*) { activeAfterRefusal = sheet.GetActiveIndex(); })
      .Set(541, "Bo")
      .Do([&](wxDialog*) {
        number.SetModified();
        applyEnabled = sheet.FindWindow(ID_APPLY_NOW)->IsEnabled();
      })
      .Press(ID_APPLY_NOW)
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return sheet.DoModal(); }), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(activeAfterRefusal, 0);
  EXPECT_TRUE(applyEnabled);
  // A refused OK that had applied anything would make this 3.
  EXPECT_EQ(name.applied, 2);  // Apply, then OK
  EXPECT_EQ(number.applied, 2);
}

TEST_F(SheetFixture, PreferencesRefuseOkWhileAPageFailsValidation) {
  // Records message boxes, so the one raised by the failed range check can be counted.
  vmbuitest::MessageBoxRecorder boxes;
  NamePage general(lib_);
  NumberPage number(lib_);
  CTreePreferenceDialog dlg(nullptr, "Preferences");
  const int first = dlg.AddPage(&general);
  // The index returned for the first page makes this page its child in the tree; its own index is
  // 1.
  dlg.AddPage(&number, first);
  // NamePage refuses an empty name, so it gets one here to leave the number page as the sole
  // reason for refusal.
  general.name = "kept";
  int selectedAfterRefusal = -1;
  int failed = 0;
  vmbuitest::DialogScript script;
  // 0 is below the minimum of 1, so OK is refused and the dialog selects page 1 with edit 543 as
  // the failed control. The later 4 is in range and closes it.
  script.Set(543, "0")
      .Press(IDOK)
      .Do([&](wxDialog*) {
        selectedAfterRefusal = dlg.GetActiveIndex();
        failed = number.GetFailedControl();
      })
      .Set(543, "4")
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(selectedAfterRefusal, 1);
  EXPECT_EQ(failed, 543);
  EXPECT_EQ(boxes.Count(), 1u);
  // Nothing was applied by the refused OK; everything by the good one.
  EXPECT_EQ(general.applied, 1);
  EXPECT_EQ(number.applied, 1);
  EXPECT_EQ(number.value, 4);
  EXPECT_EQ(general.name, "kept");
}

TEST_F(SheetFixture, PageObjectsMayGoBeforeTheSheet) {
  CPropertySheet sheet("Sheet");
  {
    NamePage name(lib_);
    sheet.AddPage(&name);
    EXPECT_EQ(sheet.GetPageCount(), 1);
  }
  // The page went out of scope while the sheet still listed it; its destruction took it off the
  // list, so the sheet holds no dangling pointer.
  EXPECT_EQ(sheet.GetPageCount(), 0);
  EXPECT_EQ(sheet.DoModal(), -1);  // no pages
  CPropertyPage missing(999, nullptr, lib_);
  sheet.AddPage(&missing);
  // The sheet has a page this time, but no template 999 can be loaded for it, which gives the same
  // -1 as an empty sheet.
  EXPECT_EQ(sheet.DoModal(), -1);
}

TEST_F(SheetFixture, PagesTakeCommandsThroughTheirHandles) {
  NamePage name(lib_);
  int browsed = 0;
  name.OnCommand(581, [&] { ++browsed; });
  // The handle is available before the page belongs to a sheet or is shown.
  EXPECT_NE(name.GetSafeHwnd(), nullptr);
  CPropertySheet sheet("Sheet");
  sheet.AddPage(&name);
  vmbuitest::DialogScript script;
  // SendMessage returns after the handler has run, so the count is already raised when Cancel
  // closes the sheet.
  script.Do([&](wxDialog*) { SendMessage(name.GetSafeHwnd(), WM_COMMAND, 581, 0); }).Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return sheet.DoModal(); }), IDCANCEL);
  EXPECT_EQ(browsed, 1);
}
