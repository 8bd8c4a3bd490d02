// The rename dialog and its rule sheet driven as a user would: rules added
// through the sheet, a refused number, the rule file saved and loaded, and
// the files renamed with their names reported back.

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "VmbComm/FileDialogs.h"
#include "platform/HelpFile.h"
#include "platform/KnownFolders.h"
#include "platform/ui/MessageBox.h"
#include "platform/uiframe/PropertySheet.h"
#include "renamer/RenameSession.h"
#include "renamer/RenamerApi.h"
#include "renamer/RuleSheet.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace {

// Drives the rename dialog with scripted steps while AutoReEx runs it, then compares its result
// code, the folder and the path list with what a user should get. The fixture supplies three small
// files and their full paths, and collects message box texts instead of showing them. A rule is
// added by a step that clicks into the nested rule sheet, which a second script drives to its end
// before the outer script goes on. After OK the path list holds bare new names, while after Cancel
// it is unchanged. The number parsers behind the sheet's fields are tested without a dialog.
struct RenameDialog : ::testing::Test {
  void SetUp() override {
    dir = vmbtest::MakeScratchDir("photos");
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) vmbtest::WriteFile(dir / n, n);
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) paths.push_back((dir / n).string());
    // Every box is answered with IDOK at once, so a refusal can't stall a script; tests look at
    // the recorded text instead.
    previousSink = platform::ui::SetMessageBoxSink([this](const platform::ui::MessageBoxRequest& r) {
      boxes.push_back(r.text);
      return IDOK;
    });
  }
  void TearDown() override {
    // The sink captures this fixture, so it must be replaced before the fixture is destroyed. The
    // file chooser is cleared for the same reason: a test's chooser refers to its local variables.
    platform::ui::SetMessageBoxSink(previousSink);
    vmbcomm::SetFileChooser({});
  }
  std::vector<std::string> Listing() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // Directory order is unspecified. The sort goes by byte value, so upper case comes first:
    // "A002.JPG" stands before "a.jpg".
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir;
  std::vector<std::string> paths;
  std::vector<std::string> boxes;
  platform::ui::MessageBoxSink previousSink;
};

// A busy machine can take many seconds over a dialog with a nested one and
// its screenshots; the scripts wait that long before they give up.
constexpr std::chrono::seconds kNestedDialogTime{60};

// Clicks button `id` of `d`, which opens a nested dialog that `inner` drives.
void ClickInto(wxDialog* d, int id, vmbuitest::DialogScript& inner, std::vector<std::string>& errors) {
  // The click happens inside the callback of inner.Run, so the inner script is already running
  // when the nested dialog opens. The returned 0 is only a filler; what counts are the errors,
  // which are copied out for the test body to check.
  inner.Run([&] {
    wxWindow* button = vmbuitest::FindChildById(d, id);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    if (button) button->GetEventHandler()->ProcessEvent(click);
    return INT_PTR(0);
  }, kNestedDialogTime);
  errors.insert(errors.end(), inner.Errors().begin(), inner.Errors().end());
}

std::string NewName(wxDialog* d, long row) {
  auto* list = dynamic_cast<wxListCtrl*>(vmbuitest::FindChildById(d, 1004));
  // Column 1 holds the new name and column 0 the old one; rows count from 0. A missing list gives
  // an empty string, so the caller's comparison fails instead of crashing.
  return list ? list->GetItemText(row, 1).ToStdString(wxConvUTF8) : "";
}

TEST_F(RenameDialog, RuleFromTheSheetRenamesTheFiles) {
  vmbuitest::DialogScript script, sheet;
  std::vector<std::string> errors;
  std::string preview, second;
  // The leading blanks don't reach the names. The refused 17 leaves the sheet open, so the next
  // step can correct it to 2, which gives "Trip_01".
  sheet.Set(1015, "  Trip_")
      .Set(1010, "17")
      .Press(IDOK)  // refused: digits 1 to 16
      .Set(1010, "2")
      .Read(1006, &preview)
      .Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "rename-rule-sheet"); })
      .Press(IDOK);
  script.Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "rename-dialog-empty"); })
      .Do([&](wxDialog* d) { ClickInto(d, 1005, sheet, errors); })  // Add
      .Do([&](wxDialog* d) {
        // Read before OK is pressed, because the list goes away with the dialog.
        second = NewName(d, 1);
        vmbuitest::SaveScreenshot(d, "rename-dialog-rule");
      })
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return INT_PTR(AutoReEx(nullptr, paths, dir.c_str(), 0, 1)); }, kNestedDialogTime),
            IDOK);
  // The streamed front() is evaluated only when the expectation fails, so it is not called on an
  // empty list.
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_TRUE(errors.empty()) << errors.front();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("1 to 16"), std::string::npos) << boxes[0];
  EXPECT_EQ(preview, "Examples: Trip_01, Trip_02");
  EXPECT_EQ(second, "Trip_02.jpg");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"Trip_01.jpg", "Trip_02.jpg", "Trip_03.jpg"}));
  // The full paths were replaced by bare names, still in input order.
  EXPECT_EQ(paths, (std::vector<std::string>{"Trip_01.jpg", "Trip_02.jpg", "Trip_03.jpg"}));
}

TEST_F(RenameDialog, TheSheetsTabsAndARepadRulesLineComeFromTheTexts) {
  vmbuitest::DialogScript script, sheet;
  std::vector<std::string> errors, tabs;
  std::string line;
  sheet
      .Do([&](wxDialog* d) {
        wxNotebook* book = nullptr;
        for (wxWindow* w : d->GetChildren())
          if (auto* b = dynamic_cast<wxNotebook*>(w)) book = b;
        // A failed assertion in a lambda leaves only this step, not the test; the script's later
        // steps still run.
        ASSERT_NE(book, nullptr);
        for (size_t i = 0; i < book->GetPageCount(); ++i) tabs.push_back(book->GetPageText(i).utf8_string());
        // Pages count from 0, so this is the sixth and last tab, "Pad Number".
        book->SetSelection(5);
      })
      .Check(1035, BST_CHECKED)
      .Do([](wxDialog* d) {
        // Sends the radio button's event explicitly, as a click would, so that handlers bound to
        // it run as well.
        wxCommandEvent click(wxEVT_RADIOBUTTON, 1035);
        click.SetEventObject(d->FindWindow(1035));
        d->FindWindow(1035)->GetEventHandler()->ProcessEvent(click);
      })
      .Press(IDOK);
  script.Do([&](wxDialog* d) { ClickInto(d, 1005, sheet, errors); })
      .Do([&](wxDialog* d) {
        auto* rules = dynamic_cast<wxListBox*>(vmbuitest::FindChildById(d, 1003));
        if (rules && rules->GetCount() > 0) line = rules->GetString(0).utf8_string();
      })
      .Press(IDCANCEL);
  script.Run([&] { return INT_PTR(AutoReEx(nullptr, paths, dir.c_str(), 0, 1)); });
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_TRUE(errors.empty()) << errors.front();
  std::vector<std::string> expected;
  // The tabs don't follow the numeric order of the text ids: 137 comes fourth, before 135 and 136.
  for (UINT id : {130u, 131u, 132u, 137u, 135u, 136u}) expected.push_back(renamer::RenamerText(id));
  EXPECT_EQ(tabs, expected);
  EXPECT_EQ(tabs.back(), "Pad Number");
  // First checks that the line is built from the stored texts, then pins its wording. The 2 is the
  // page's own starting value, as no step sets it.
  EXPECT_EQ(line, renamer::FormatText(renamer::RenamerText(26271), {renamer::RenamerText(26303), "2"}));
  EXPECT_EQ(line, "Pad the last number to 2 digits");
}

// Help of the dialog (button 3) and F1 on a page of the sheet ask for the
// renaming help beside the program, at the dialog's or the page's template.
TEST_F(RenameDialog, HelpButtonAndF1OnAPageOpenTheRenamingHelp) {
  std::vector<std::pair<std::string, unsigned long>> asked;
  // Replaces the help opener while this object lives, so requests are recorded and no viewer is
  // started.
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest& r) {
    asked.emplace_back(r.file.string(), r.topic);
    return true;
  });
  auto pressF1 = [](wxDialog* d) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_F1;
    key.SetEventObject(d);
    d->ProcessWindowEvent(key);
  };
  vmbuitest::DialogScript script, sheet;
  std::vector<std::string> errors;
  sheet.Do(pressF1)
      .Do([](wxDialog* d) {
        for (wxWindow* w : d->GetChildren())
          if (auto* book = dynamic_cast<wxNotebook*>(w)) book->SetSelection(5);
      })
      .Do(pressF1)
      .Press(IDCANCEL);
  script.Press(3).Do([&](wxDialog* d) { ClickInto(d, 1005, sheet, errors); }).Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return INT_PTR(AutoReEx(nullptr, paths, dir.c_str(), 0, 1)); }), IDCANCEL);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_TRUE(errors.empty()) << errors.front();
  const std::string help = (platform::ProgramFolder() / "Renamer.hlp").string();
  // The order follows the steps: the dialog's button, F1 on the first page, then F1 on the last.
  // The page topics equal the ids of the tab texts, 130 and 136.
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, unsigned long>>{{help, 129}, {help, 130}, {help, 136}}));
}

TEST_F(RenameDialog, SavedRulesLoadAgainAndCancelLeavesFiles) {
  const std::string rules = (vmbtest::TempDir() / "upper.aur").string();
  // Saving and loading both get this one path, as if the user had confirmed the same file twice.
  vmbcomm::SetFileChooser([&](const vmbcomm::FileDialogRequest&, std::string& path, int& index) {
    path = rules;
    index = 0;
    return true;
  });
  vmbuitest::DialogScript save, sheet;
  std::vector<std::string> errors;
  std::string shown;
  // Page 2 is the third tab. It is made active before its control 1020 is set and OK takes the
  // rule.
  sheet.Do([](wxDialog* d) { dynamic_cast<CPropertySheet*>(d)->SetActivePage(2); })
      .Set(1020, "1")  // upper case
      .Press(IDOK);
  save.Do([&](wxDialog* d) { ClickInto(d, 1005, sheet, errors); })
      .Do([&](wxDialog* d) { shown = NewName(d, 0); })
      .Press(1011)  // save
      .Press(IDCANCEL);
  EXPECT_EQ(save.Run([&] { return INT_PTR(AutoReEx(nullptr, paths, dir.c_str(), 0, 1)); }), IDCANCEL);
  EXPECT_TRUE(save.Errors().empty()) << save.Errors().front();
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(shown, "A.jpg");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
  // Cancel left the full paths in place, so the same list can open the second dialog below.
  EXPECT_EQ(paths[0], (dir / "a.jpg").string());
  ASSERT_TRUE(fs::exists(rules));

  // Loaded into a new dialog: only the letter case changes, and the files
  // take their new names exactly.
  vmbuitest::DialogScript load;
  load.Press(1013).Do([&](wxDialog* d) { shown = NewName(d, 2); }).Press(IDOK);
  EXPECT_EQ(load.Run([&] { return INT_PTR(AutoReEx(nullptr, paths, dir.c_str(), 0, 1)); }), IDOK);
  EXPECT_TRUE(load.Errors().empty()) << load.Errors().front();
  EXPECT_EQ(shown, "C.jpg");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"A.jpg", "B.jpg", "C.jpg"}));
  EXPECT_EQ(paths, (std::vector<std::string>{"A.jpg", "B.jpg", "C.jpg"}));
  EXPECT_TRUE(boxes.empty());
}

TEST(RulePageNumbers, DecimalNumbersWithinTheirRange) {
  struct Case {
    const char* text;
    bool ok;
    // "2.9" is accepted and cut to 2, while trailing letters, a leading blank, a hex prefix and
    // empty text are refused. The value is compared only for accepted text.
    long long value;
  } numbers[] = {{"5", true, 5},   {"5x", false, 0},  {"", false, 0},     {"2.9", true, 2},
                 {"16", true, 16}, {"17", false, 0},  {"0x10", false, 0}, {" 5", false, 0}};
  for (const Case& c : numbers) {
    long long v = 0;
    EXPECT_EQ(renamer::ReadPageNumber(c.text, 1, 16, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  // A step may be negative but not zero, "-0" included. The limit is 100000: -100000 passes and
  // 100001 fails.
  struct Case steps[] = {{"-3", true, -3},  {"3", true, 3},       {"0", false, 0},       {"-0", false, 0},
                         {"--3", false, 0}, {"100001", false, 0}, {"-100000", true, -100000}};
  for (const Case& c : steps) {
    long long v = 0;
    EXPECT_EQ(renamer::ReadStep(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(RenameDialog, AClashKeepsTheDialogOpen) {
  // The second file would become "a002.jpg", which differs from this entry only in letter case;
  // the check treats that as a clash.
  vmbtest::WriteFile(dir / "A002.JPG", "other");  // an entry outside the set
  vmbuitest::DialogScript script;
  // Both start as the opposite of what is expected, so a step that never ran can't pass. OK is
  // disabled until there is a rule.
  bool okBefore = true, okAfter = false;
  script.Do([&](wxDialog* d) { okBefore = vmbuitest::FindChildById(d, IDOK)->IsEnabled(); })
      .Press(1033)  // Number: "a" and three digits from 1
      .Do([&](wxDialog* d) { okAfter = vmbuitest::FindChildById(d, IDOK)->IsEnabled(); })
      .Press(IDOK)  // b.jpg would take the name of A002.JPG
      .Press(IDCANCEL);
  // IDCANCEL shows that the earlier press of OK did not close the dialog.
  EXPECT_EQ(script.Run([&] { return INT_PTR(AutoReEx(nullptr, paths, dir.c_str(), 0, 1)); }), IDCANCEL);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_FALSE(okBefore);
  EXPECT_TRUE(okAfter);
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("b.jpg would take the name a002.jpg"), std::string::npos) << boxes.back();
  EXPECT_EQ(Listing(), (std::vector<std::string>{"A002.JPG", "a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_EQ(paths[1], (dir / "b.jpg").string());
}

// A name that is not UTF-8 (written by an older system) shows in the list as
// the browser shows it, not as an empty row.
TEST_F(RenameDialog, ANameThatIsNotUtf8ShowsInTheList) {
  // The single byte E9 is an accented e in Latin-1. In UTF-8 it would have to begin a three-byte
  // sequence, so followed by a dot it is invalid.
  const std::string latin = "caf\xe9.jpg";
  vmbtest::WriteFile(dir / latin, "x");
  std::vector<std::string> one{(dir / latin).string()};
  std::string oldName, newName;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
          auto* list = dynamic_cast<wxListCtrl*>(vmbuitest::FindChildById(d, 1004));
          if (list) oldName = list->GetItemText(0, 0).utf8_string();
          newName = NewName(d, 0);
        })
      .Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return INT_PTR(AutoReEx(nullptr, one, dir.c_str(), 0, 1)); }), IDCANCEL);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  // With no rule added, the new name equals the old one, and both columns show the accented
  // letter.
  EXPECT_EQ(oldName, "caf\u00e9.jpg");
  EXPECT_EQ(newName, "caf\u00e9.jpg");
}

TEST_F(RenameDialog, EmptyInputShowsNothing) {
  std::vector<std::string> none;
  // No script runs here, so nothing would close a dialog if one opened. An empty list, a null
  // pointer and a string of bars alone all return IDCANCEL.
  EXPECT_EQ(AutoReEx(nullptr, none, "", 0, 1), IDCANCEL);
  EXPECT_EQ(AutoRe(nullptr, nullptr, ""), IDCANCEL);
  EXPECT_EQ(AutoRe(nullptr, "||", ""), IDCANCEL);
}

}  // namespace
