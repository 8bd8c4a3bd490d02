// The shared modal dialogs driven by control number: what they answer,
// what they hand back and store, and every refusal.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listbox.h>

#include "AppDialogsFixture.h"
#include "appdialogs/CheckMessageDlg.h"
#include "appdialogs/CollapseConfirmDlg.h"
#include "appdialogs/ExitConfirmDlg.h"
#include "appdialogs/ParseNumberField.h"
#include "appdialogs/RenameDlg.h"
#include "appdialogs/StringListDlg.h"
#include "appdialogs/TextInputDlg.h"
#include "platform/ui/Application.h"
#include "settings/SettingsStore.h"
#include "vmbuitest/DialogScript.h"

using vmbuitest::DialogScript;

namespace {
// Builds a script step that saves a screenshot of the dialog. The name is captured as a pointer,
// so it must live until the script has run; the callers pass literals.
auto Shot(const char* name) {
  return [name](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, name).empty()); };
}
}  // namespace

using CommonDialogs = AppDialogsFixture;

// Each case opens the dialog on "holiday", reads the field before typing over it, and presses OK.
// The flag alone decides whether the same text ends as IDCANCEL or IDOK.
TEST_F(CommonDialogs, TextInputAnswersAndReplacesTheCallersText) {
  struct Case {
    const char* typed;
    BOOL cancelIfUnchanged;
    INT_PTR answer;
    const char* after;
  } cases[] = {
      {"holiday", TRUE, IDCANCEL, "holiday"},  // unchanged, flag set
      {"holiday", FALSE, IDOK, "holiday"},     // unchanged, flag clear
      {"summer 2026", TRUE, IDOK, "summer 2026"},
  };
  bool first = true;
  for (const auto& c : cases) {
    CTextInputDlg dlg(467);
    EXPECT_FALSE(dlg.SetCaption(64999));  // no such text
    std::string text = "holiday";
    std::string shown;
    DialogScript script;
    script.Read(541, &shown).Set(541, c.typed);
    // One screenshot is enough, since the cases differ only in text and flag.
    if (first) script.Do(Shot("text-input"));
    first = false;
    script.Press(IDOK);
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(&text, c.cancelIfUnchanged); }), c.answer) << c.typed;
    EXPECT_TRUE(script.Errors().empty());
    EXPECT_EQ(shown, "holiday");
    EXPECT_EQ(text, c.after);
  }
  // Cancel leaves the text alone.
  CTextInputDlg dlg(467);
  std::string text = "keep";
  DialogScript script;
  script.Set(541, "changed").Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(&text, FALSE); }), IDCANCEL);
  EXPECT_EQ(text, "keep");
}

// The new name is typed without its extension, which the dialog appends on success: "b" typed for
// a.jpg gives b.jpg, and README has nothing to append. A refusal leaves the dialog open, so one
// run can go through several tries.
TEST_F(CommonDialogs, RenameKeepsTheExtensionAndRefusesBadNames) {
  struct Case {
    const char* current;
    std::vector<const char*> tries;  // refused ones first, then the accepted one
    std::vector<UINT> refusals;
    const char* result;
  } cases[] = {
      {"a.jpg", {"b"}, {}, "b.jpg"},
      {"README", {"notes"}, {}, "notes"},
      {"a.jpg", {"", ".hidden", "x:y", " lead", "fine"}, {25135, 22012, 22012, 25136}, "fine.jpg"},
  };
  for (const auto& c : cases) {
    CRenameDlg dlg;
    dlg.m_strName = c.current;
    // The recorder keeps the boxes of earlier cases, so each case looks only at those added after
    // this count.
    const size_t before = boxes_->Count();
    std::string shownNew, shownCurrent;
    DialogScript script;
    script.Read(542, &shownNew).Read(541, &shownCurrent);
    if (c.refusals.size() > 1) script.Do(Shot("rename"));
    for (const char* t : c.tries) script.Set(542, t).Press(IDOK);
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK) << c.current;
    EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
    EXPECT_EQ(shownCurrent, c.current);
    EXPECT_EQ(dlg.m_strNewName, c.result);
    const auto boxes = boxes_->Boxes();
    // This has to be an ASSERT, because the loop below indexes the boxes by the number of expected
    // refusals.
    ASSERT_EQ(boxes.size() - before, c.refusals.size());
    for (size_t i = 0; i < c.refusals.size(); ++i) {
      EXPECT_EQ(boxes[before + i].text, Text(c.refusals[i]));
      EXPECT_EQ(boxes[before + i].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    }
  }
}

// The three rounds per dialog build on each other. OK with the box clear stores 1, Cancel with the
// box checked leaves that 1, and OK with the box checked stores 0, after which the question counts
// as switched off.
TEST_F(CommonDialogs, ConfirmationsStoreTheirQuestionOnlyOnOk) {
  struct Case {
    const char* setting;
    std::function<INT_PTR()> run;
    std::function<BOOL()> enabled;
  };
  // The lambdas in the table capture these pointers by reference, so each round can aim them at
  // its own fresh dialogs.
  CExitConfirmDlg* exitDlg = nullptr;
  CCollapseConfirmDlg* collapseDlg = nullptr;
  const Case cases[] = {
      {"Exit", [&] { return exitDlg->DoModal(); }, IsExitConfirmEnabled},
      {"Collapse", [&] { return collapseDlg->DoModal(); }, IsCollapseConfirmEnabled},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.enabled()) << c.setting;  // asked by default
    for (auto [check, button, stored] : {std::tuple{BST_UNCHECKED, IDOK, 1},
                                         std::tuple{BST_CHECKED, IDCANCEL, 1},  // Cancel writes nothing
                                         std::tuple{BST_CHECKED, IDOK, 0}}) {
      CExitConfirmDlg e;
      CCollapseConfirmDlg k;
      exitDlg = &e;
      collapseDlg = &k;
      DialogScript script;
      script.Check(521, check);
      if (check == BST_CHECKED && button == IDOK)
        script.Do(Shot(std::string(c.setting) == "Exit" ? "exit-confirm" : "collapse-confirm"));
      script.Press(button);
      EXPECT_EQ(script.Run(c.run), button);
      // The default of -1 differs from both stored values, so a setting that was never written
      // fails the comparison.
      EXPECT_EQ(CSettingsStore().GetInt("MsgDlg", c.setting, -1), stored) << c.setting;
    }
    EXPECT_FALSE(c.enabled()) << c.setting;
  }
}

// Button 581 ends the dialog with IDOK just as the first button does, and both hand the cleared
// box back as 0. After IDCANCEL m_nCheck is 1 although the box was cleared, so the change is not
// handed back.
TEST_F(CommonDialogs, CheckMessageRenamesItsButtonsAndHandsTheCheckBack) {
  for (int button : {IDOK, 581, IDCANCEL}) {
    CCheckMessageDlg dlg;
    dlg.m_strMessage = "Replace the file?";
    dlg.m_strButton1 = "Replace";
    std::string label1, label2, message;
    DialogScript script;
    script.Read(IDOK, &label1).Read(IDCANCEL, &label2).Read(601, &message).Check(521, BST_UNCHECKED);
    if (button == IDOK) script.Do(Shot("check-message"));
    script.Press(button);
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), button == IDCANCEL ? IDCANCEL : IDOK);
    EXPECT_EQ(label1, "Replace");
    EXPECT_EQ(label2, "Cancel");  // an empty caption keeps the template's
    EXPECT_EQ(message, "Replace the file?");
    EXPECT_EQ(dlg.m_nCheck, button == IDCANCEL ? 1 : 0);
  }
}

// The null title passed to DoModal leaves the dialog's title empty, so OnInitDialog puts the
// application name there.
TEST_F(CommonDialogs, StringListShowsEveryStringUnderTheApplicationsName) {
  platform::ui::SetApplicationName("Photo Studio");
  const std::vector<std::string> strings = {"/photos/2026/a very long folder name/IMG_0001.JPG",
                                            "/photos/b.jpg", "/photos/c.jpg"};
  CStringListDlg dlg;
  std::string message;
  std::vector<std::string> listed;
  std::string title;
  DialogScript script;
  script.Read(601, &message)
      .Do([&](wxDialog* d) {
        title = d->GetTitle().utf8_string();
        auto* list = vmbuitest::FindControl<wxListBox>(d, 701);
        // A missing list box ends the loop at once and leaves the vector empty, so the comparison
        // at the end fails instead of the test crashing here.
        for (unsigned i = 0; list && i < list->GetCount(); ++i) listed.push_back(list->GetString(i).utf8_string());
      })
      .Do(Shot("string-list"))
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(&strings, "These files were skipped:", nullptr); }), IDOK);
  EXPECT_EQ(message, "These files were skipped:");
  EXPECT_EQ(title, "Photo Studio");
  EXPECT_EQ(listed, strings);
}

// The answer tells what was found: 1 for a whole number or an allowed empty text, 2 for a number
// with a decimal point, 3 for a lone minus where empty is allowed, and 0 for a refusal. The start
// value 99 survives each refusal and the empty text, while the lone minus sets 0.
TEST_F(CommonDialogs, NumberFieldsByTheirWalkAndRange) {
  struct Case {
    const char* text;
    double minimum, maximum;
    BOOL allowEmpty;
    int answer;
    double value;    // result after the call (start value 99)
    UINT box;        // 0: none
  } cases[] = {
      {"12", 0, 100, FALSE, 1, 12, 0},
      {" -3.5 ", -10, 10, FALSE, 2, -3.5, 0},
      {".5", 0, 1, FALSE, 2, 0.5, 0},
      {"7.", 0, 10, FALSE, 2, 7, 0},
      {"1.2.3", 0, 10, FALSE, 0, 99, 25152},
      {"1e5", 0, 1e9, FALSE, 0, 99, 25152},
      {"1,5", 0, 10, FALSE, 0, 99, 25152},
      {"-", -1, 1, FALSE, 0, 99, 25152},
      {"-", -1, 1, TRUE, 3, 0, 0},
      {"", 0, 1, TRUE, 1, 99, 0},
      {"", 0, 1, FALSE, 0, 99, 25152},
      {"0.25", 0.25, 2, FALSE, 2, 0.25, 0},  // both bounds belong to the range
      {"2", 0.25, 2, FALSE, 1, 2, 0},
      {"0.2", 0.25, 2, FALSE, 0, 99, 25151},
  };
  for (const auto& c : cases) {
    CTextInputDlg dlg(467);
    std::string text;
    int answer = -1;
    double value = 99;
    const size_t before = boxes_->Count();
    DialogScript script;
    // The parser reads control 541 of the dialog, so it has to run as a script step while the
    // dialog is open. Cancel then closes it, as only the parser's answer matters.
    script.Set(541, c.text)
        .Do([&](wxDialog*) { answer = ParseNumberField(dlg, 541, &value, c.minimum, c.maximum, TRUE, c.allowEmpty); })
        .Press(IDCANCEL);
    script.Run([&] { return dlg.DoModal(&text); });
    EXPECT_EQ(answer, c.answer) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    if (c.box) {
      ASSERT_EQ(boxes_->Count(), before + 1) << c.text;
      // The range message carries the bounds of its case, 0.25 and 2, so it is compared as a
      // finished sentence and not by its text number.
      if (c.box == 25152) EXPECT_EQ(LastBox(), Text(25152));
      else EXPECT_EQ(LastBox(), "Please enter a number between 0.25 and 2.");
    } else {
      EXPECT_EQ(boxes_->Count(), before) << c.text;
    }
  }
  // Without the report flag a refusal is silent.
  CTextInputDlg dlg(467);
  std::string text;
  int answer = -1;
  DialogScript script;
  script.Set(541, "abc").Do([&](wxDialog*) { answer = ParseNumberField(dlg, 541, nullptr, 0, 1, FALSE, FALSE); }).Press(IDCANCEL);
  // The script's steps run only inside Run, so this count is still taken before the parse.
  const size_t before = boxes_->Count();
  script.Run([&] { return dlg.DoModal(&text); });
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(boxes_->Count(), before);
}
