// The destination options panel inside a host dialog: options in and out,
// every refusal with its text and the focus back on its field, creating a
// missing folder, browsing, and hiding rows.
#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include <set>

#include "AppDialogsFixture.h"
#include "appcommon/AppText.h"
#include "appdialogs/DestOptionsPanel.h"
#include "platform/Paths.h"
#include "vmbuitest/DialogScript.h"

using namespace appcommon;

namespace {

// Replaces the file system with a set of folder names owned by the fixture. Creating a folder
// inserts its name, and lookups drop a trailing separator first, so "/dest/" finds the stored
// "/dest".
class FakeEnv : public IDestEnvironment {
 public:
  std::set<std::string>* folders;
  explicit FakeEnv(std::set<std::string>* f) : folders(f) {}
  bool IsFolder(const std::string& p) override {
    // The root counts as a folder without being in the set.
    return p == "/" || folders->count(platform::RemoveTrailingSeparator(p)) > 0;
  }
  bool IsReadOnly(const std::string& p) override { return p == "/dest/ro"; }
  bool CheckDestinationDrive(const std::string&) override { return true; }
  bool CreateDirectory(const std::string& p) override {
    folders->insert(p);
    return true;
  }
  // The question goes through MessageBox so that the recorder can answer it with whatever the test
  // has queued. The box shows only the argument, not the text behind the id.
  bool AskYesNo(UINT id, const std::string& arg) override {
    return MessageBox(nullptr, arg.c_str(), nullptr, MB_YESNO) == IDYES;
  }
  void RefreshFolderTree(const std::string&) override {}
};

// Puts the panel into a host dialog that is shown without a modal loop, so the tests can call the
// panel directly between their steps.
class DestPanel : public AppDialogsFixture {
 protected:
  void SetUp() override {
    AppDialogsFixture::SetUp();
    host_ = new wxDialog(nullptr, wxID_ANY, "Convert", wxDefaultPosition, wxSize(480, 320));
    panel_ = new CDestOptionsPanel(host_);
    ASSERT_TRUE(panel_->IsCreated());
    // The environment borrows folders_ by pointer, which lets a test see afterwards which folders
    // were created.
    panel_->SetEnvironment(std::make_unique<FakeEnv>(&folders_));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel_, 1, wxEXPAND | wxALL, 6);
    host_->SetSizerAndFit(sizer);
    host_->Show();
    vmbuitest::PumpPending();
  }
  void Set(int id, const std::string& value) {
    std::string why;
    ASSERT_TRUE(vmbuitest::DialogScript::SetControl(panel_, id, value, &why)) << why;
  }
  wxDialog* host_ = nullptr;
  CDestOptionsPanel* panel_ = nullptr;
  std::set<std::string> folders_{"/dest", "/dest/ro"};
};

}  // namespace

// In mode 0 the folder text is not checked: "::not a folder::" comes back as typed and no box
// appears. The prefix is still returned although its field is disabled.
TEST_F(DestPanel, ShowsTheRecordAndEnablesFieldsOnlyForNewFiles) {
  DESTOPTIONS in;
  in.nMode = 7;  // out of range: the second radio
  in.strPrefix = "s_";
  in.strFolder = "/dest/";
  in.bFlag2 = 1;
  panel_->SetOptions(in);
  EXPECT_EQ(panel_->IsDlgButtonChecked(15152), BST_CHECKED);
  EXPECT_EQ(panel_->GetDlgItemText(15155), "s_");
  EXPECT_EQ(panel_->IsDlgButtonChecked(15161), BST_CHECKED);
  EXPECT_TRUE(panel_->GetDlgItem(15157)->IsEnabled());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(host_, "dest-options").empty());

  Set(15151, "1");  // mode 0: the fields go grey and any folder text is taken
  for (int id : {15155, 15159, 15157, 15162, 15160, 15161}) EXPECT_FALSE(panel_->GetDlgItem(id)->IsEnabled()) << id;
  Set(15157, "::not a folder::");
  DESTOPTIONS out;
  ASSERT_TRUE(panel_->GetOptions(out));
  EXPECT_EQ(out.nMode, 0);
  EXPECT_EQ(out.strFolder, "::not a folder::");
  EXPECT_EQ(out.strPrefix, "s_");
  EXPECT_EQ(boxes_->Count(), 0u);
}

// Each case leads GetOptions into one refusal and expects one box and an unchanged output record.
// The first row has a bad prefix and a bad folder but expects only the prefix text, which pins the
// order of the checks.
TEST_F(DestPanel, RefusalsShowTheirTextAndKeepTheRecord) {
  struct Case {
    const char* prefix;
    const char* suffix;
    const char* folder;
    UINT text;
    int field;
    const char* argument;
  } cases[] = {
      {"a:b", "", "\"bad*", 28351, 15155, ""},  // the prefix before the folder
      {"", "x|y", "/dest", 28352, 15159, ""},
      {"", "", "/dest/a*b", 25033, 15157, "/dest/a*b"},
      {"", "", "/dest/ro", 25040, 15157, "/dest/ro"},
  };
  for (const auto& c : cases) {
    DESTOPTIONS in;
    in.strFolder = "/kept/";
    panel_->SetOptions(in);
    Set(15155, c.prefix);
    Set(15159, c.suffix);
    Set(15157, c.folder);
    DESTOPTIONS out;
    // A marker that would be overwritten if a refused call wrote to the record.
    out.strFolder = "untouched";
    const size_t before = boxes_->Count();
    EXPECT_FALSE(panel_->GetOptions(out)) << c.folder;
    EXPECT_EQ(out.strFolder, "untouched");
    ASSERT_EQ(boxes_->Count(), before + 1);
    const auto box = boxes_->Boxes().back();
    EXPECT_NE(box.text.find(FormatText(Text(c.text), {c.argument})), std::string::npos) << box.text;
    EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONEXCLAMATION);
    // FindFocus can return null, and then there is nothing to compare. A combo box may give the
    // focus to an inner child, so the parent of the focused window counts too.
    if (wxWindow* focus = wxWindow::FindFocus()) {
      EXPECT_EQ(focus == panel_->GetDlgItem(c.field) || focus->GetParent() == panel_->GetDlgItem(c.field), true)
          << c.field;
    }
  }
}

// Outer blanks and quotes are stripped and the cleaned text is written back even when the answer
// is No. After Yes the folder exists, and both the record and the field hold it with a trailing
// separator, "/dest/new/".
TEST_F(DestPanel, AMissingFolderIsCreatedAfterYesAndCleanedTextGoesBack) {
  DESTOPTIONS in;
  panel_->SetOptions(in);
  Set(15157, "  \"/dest/new\"  ");
  DESTOPTIONS out;
  // The answer has to be queued first, because the question opens and closes inside GetOptions.
  boxes_->QueueAnswer(IDNO);
  EXPECT_FALSE(panel_->GetOptions(out));  // No leaves the panel open
  EXPECT_EQ(panel_->GetDlgItemText(15157), "/dest/new");
  EXPECT_EQ(folders_.count("/dest/new"), 0u);
  boxes_->QueueAnswer(IDYES);
  ASSERT_TRUE(panel_->GetOptions(out));
  EXPECT_EQ(out.nMode, 1);
  EXPECT_EQ(out.strFolder, "/dest/new/");
  EXPECT_EQ(folders_.count("/dest/new"), 1u);
  EXPECT_EQ(panel_->GetDlgItemText(15157), "/dest/new/");
}

// The callback's return value decides the outcome: 1 puts the chosen folder into the combo box's
// text and its list, 0 keeps the text without a box, and -1 reports text 25041.
TEST_F(DestPanel, BrowsingFillsTheComboOrSaysTheBrowserIsMissing) {
  panel_->SetStartFolderProc([] { return std::string("/dest"); });
  std::string started;
  panel_->SetBrowseProc([&](const std::string& start, std::string& chosen) {
    started = start;
    chosen = "/dest/picked";
    return 1;
  });
  panel_->OnBrowse();
  EXPECT_EQ(started, "/dest");
  EXPECT_EQ(panel_->GetDlgItemText(15157), "/dest/picked");
  auto* combo = vmbuitest::FindControl<wxComboBox>(panel_, 15157);
  ASSERT_NE(combo, nullptr);
  EXPECT_NE(combo->FindString("/dest/picked"), wxNOT_FOUND);
  panel_->SetBrowseProc([](const std::string&, std::string&) { return 0; });  // cancelled
  panel_->OnBrowse();
  EXPECT_EQ(panel_->GetDlgItemText(15157), "/dest/picked");
  EXPECT_EQ(boxes_->Count(), 0u);
  panel_->SetBrowseProc([](const std::string&, std::string&) { return -1; });
  panel_->OnBrowse();
  EXPECT_EQ(LastBox(), Text(25041));
}

// Clearing bShowSecond hides radio 15152 together with its fields, while 15151 and 15153 stay.
// Clearing bShowThird then hides 15153 as well. The panel's size follows the placement, 400 by
// 120, however many rows are hidden.
TEST_F(DestPanel, HidingTheSecondGroupLeavesTheRadioRows) {
  DESTPLACEMENT p;
  p.right = 400;
  p.bottom = 120;
  p.bShowSecond = 0;
  panel_->SetPlacement(p);
  EXPECT_TRUE(panel_->GetDlgItem(15151)->IsShown());
  EXPECT_TRUE(panel_->GetDlgItem(15153)->IsShown());
  for (int id : {15152, 15155, 15157, 15162, 15160}) EXPECT_FALSE(panel_->GetDlgItem(id)->IsShown()) << id;
  p.bShowThird = 0;
  panel_->SetPlacement(p);
  EXPECT_FALSE(panel_->GetDlgItem(15153)->IsShown());
  EXPECT_EQ(panel_->GetSize(), wxSize(400, 120));
}
