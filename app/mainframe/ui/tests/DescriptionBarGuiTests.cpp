// The description bar under the thumbnail list in the main window: it
// follows the focused picture, saves into the folder's descriptions and
// opens the description dialog from its button.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <wx/textctrl.h>

#include "FrameGuiFixture.h"
#include "appcore/FileKinds.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
#include "mainframeui/DescriptionBarCommands.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/PanePlaceholders.h"
#include "metadataui/DescriptionBar.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/MessageBox.h"
#include "platform/uiframe/DialogControls.h"
#include "platform/uiframe/DocTemplate.h"
#include "testing/TestEnvironment.h"
#include "vmbDesc/CvmbDescList.h"
#include "vmbDesc/vmbDesc.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace {

// The frame's command numbers lie above the toolkit's menu range.
void IgnoreMenuIdRange(const wxString&, int, const wxString&, const wxString& cond, const wxString& msg) {
  // The failed condition's text names the limit in hex or in decimal, so both spellings are let
  // through. What passes neither this test nor the next one becomes a test failure.
  if (cond.Contains("0x7fff") || cond.Contains("32767")) return;
  if (msg.Contains("no such tool")) return;  // the frame asks its toolbars about commands they may not hold
  ADD_FAILURE() << "wx check failed: " << cond.utf8_string() << " " << msg.utf8_string();
}

// The assert handler is set after the base set-up, so it stays in force even if the base installs
// one of its own. Samples are made only when that set-up raised no fatal failure, because an
// ASSERT there returns from the base method alone and this one would carry on.
class DescriptionBarFrameTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    wxSetAssertHandler(IgnoreMenuIdRange);
    if (!HasFatalFailure()) MakeSamples();
  }
  // Chooses one picture as a user would in the list: focus first, then the selection by name, then
  // the queued events. The bar may still lag behind on return, so the tests wait for its path
  // before they touch it.
  void Select(CMainFrame* f, const std::string& name) {
    CBrowserList* list = f->GetFileView()->GetList();
    list->SetFocus();
    list->RestoreSelectionByNames({name});
    vmbuitest::PumpPending();
  }
};

// Finds the bar through the frame's command groups, by the type of the group that holds it.
// Answers null when no group matches, so callers assert on the result first.
CDescriptionBar* BarOf(CMainFrame* f) {
  for (const auto& g : f->CommandGroups())
    if (auto* p = dynamic_cast<CDescriptionBarCommands*>(g.get())) return p->GetBar();
  return nullptr;
}

}  // namespace

TEST_F(DescriptionBarFrameTest, FollowsTheFocusedPictureAndSaves) {
  const fs::path jpg = samples_ / "IMG_0001.JPG";
  // Stored before the frame exists, so the text the bar shows later must have been read from the
  // folder's descriptions.
  ASSERT_TRUE(vmbDesc_SaveDesc(nullptr, jpg.c_str(), "Old town"));
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  CDescriptionBar* bar = BarOf(f);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(f->IsDescBarShown());
  // A bar lower than the edit field's best height would cut the text.
  EXPECT_GE(bar->GetSize().y, bar->GetEditWnd()->GetBestSize().y);

  Select(f, "IMG_0001.JPG");
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return bar->GetPath() == jpg.string(); }, "bar on the picture"));
  EXPECT_EQ(bar->GetEditWnd()->GetValue().utf8_string(), "Old town");
  EXPECT_TRUE(bar->GetEditWnd()->IsEnabled());

  bar->GetEditWnd()->SetValue("Old town square");
  // Setting the value only fills the field; the save comes from this notification, which stands in
  // for a click on the button.
  platform::NotifyControlChanged(bar->FindWindow(CDescriptionBar::kIdSave));
  std::string stored;
  ASSERT_TRUE(vmbDesc_LoadDesc(nullptr, jpg.c_str(), stored));
  EXPECT_EQ(stored, "Old town square");
  // The folder model holds its own list of descriptions, which could still say "Old town" after
  // the store was updated, so it is checked separately.
  CvmbDescList& list = f->GetFileView()->GetModel()->Descriptions();
  const int i = list.fnFindItem(jpg.c_str(), 0);
  ASSERT_GE(i, 0);
  list.fnGetAt(i, 0)->fnGetItemText(stored);
  EXPECT_EQ(stored, "Old town square");
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "description-bar-in-frame").empty());

  // The dialog button opens the description dialog on the chosen picture.
  vmbuitest::DialogScript script;
  std::string shown;
  // The script copies the text of control 541 and then cancels, so the dialog closes without
  // storing anything. The copy is valid only once Run has returned.
  script.Read(541, &shown).Press(IDCANCEL);
  script.Run([&] {
    platform::NotifyControlChanged(bar->FindWindow(CDescriptionBar::kIdDialog));
    return IDCANCEL;
  });
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors()[0]);
  EXPECT_EQ(shown, "Old town square");

  // The bar's command hides it.
  f->RouteCommand(11615);
  EXPECT_FALSE(f->IsDescBarShown());
  f->Close(true);
  // wxWidgets puts off deleting a closed top-level window until idle time, so the condition runs
  // idle processing itself and waits for the global frame pointer to clear.
  vmbuitest::PumpUntil([] { wxTheApp->ProcessIdle(); return g_pMainFrame == nullptr; }, "frame gone");
}

// A folder whose keyword file a crash left empty or zeroed: the bar's save
// stores the description, keeps the unreadable file aside, and says
// nothing of a keyword file that cannot be written.
TEST_F(DescriptionBarFrameTest, SavesOverAnEmptyOrZeroedKeywordFile) {
  const fs::path jpg = samples_ / "IMG_0001.JPG";
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  struct Case {
    const char* what;
    // A counted string is needed here: a plain C string would end at the first zero byte, and the
    // zeroed case must keep all 2048.
    std::string bytes;
  } cases[] = {{"empty", ""}, {"zeroed", std::string(2048, '\0')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears each file whose name starts with "keyword.bas", including the copy set aside in the
    // round before. Otherwise the second round would count two such copies.
    for (const auto& e : fs::directory_iterator(samples_))
      if (e.path().filename().string().rfind("keyword.bas", 0) == 0) fs::remove(e.path());
    vmbtest::WriteFile(samples_ / "keyword.bas", c.bytes);
    ASSERT_TRUE(f->BrowseFolder(samples_.string()));
    CDescriptionBar* bar = BarOf(f);
    ASSERT_NE(bar, nullptr);
    Select(f, "IMG_0001.JPG");
    ASSERT_TRUE(vmbuitest::PumpUntil([&] { return bar->GetPath() == jpg.string(); }, "bar on the picture"));
    std::vector<std::string> messages;
    // Message boxes are answered with OK and collected instead of waiting for a user. The sink
    // refers to this round's vector, so the previous sink is put back before the vector goes away
    // and before the next assertion that could leave the test.
    auto previousSink = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
      messages.push_back(r.text);
      return IDOK;
    });
    // The text differs by round, "Harbour, empty" and then "Harbour, zeroed", so a description
    // left from the first cannot satisfy the second.
    const std::string text = std::string("Harbour, ") + c.what;
    bar->GetEditWnd()->SetValue(text);
    platform::NotifyControlChanged(bar->FindWindow(CDescriptionBar::kIdSave));
    platform::ui::SetMessageBoxSink(previousSink);
    for (const std::string& m : messages) ADD_FAILURE() << "message: " << m;
    std::string stored;
    ASSERT_TRUE(vmbDesc_LoadDesc(nullptr, jpg.c_str(), stored));
    EXPECT_EQ(stored, text);
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(samples_))
      if (e.path().filename().string().rfind("keyword.bas.damaged-", 0) == 0) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    // The copy must match byte for byte: no bytes in the first round, 2048 zeros in the second.
    EXPECT_EQ(vmbtest::ReadFile(aside[0]), c.bytes);
  }
  f->Close(true);
  vmbuitest::PumpUntil([] { wxTheApp->ProcessIdle(); return g_pMainFrame == nullptr; }, "frame gone");
}
