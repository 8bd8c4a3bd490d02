// Help from the main window and its dialogs, shown in the help viewer: Help
// Topics, What's This? on a toolbar button, F1 in dialogs of several
// libraries and their Help buttons, each checked by the title of the page
// the viewer shows. The web page items without an address are not in the
// menus. Screenshots of the viewer on three pages.
#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <string>

#include "FrameGuiFixture.h"
#include "appdialogs/RenameDlg.h"
#include "mainframeui/CustomToolBar.h"
#include "mainframeui/HelpCommands.h"
#include "mainframeui/MainFrame.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/ToolkitIds.h"
#include "print/PrintDialogs.h"
#include "renamer/BatchRenameDlg.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

namespace help_gui {

class HelpCommandsTest : public mainframetest::FrameGuiTest {
 protected:
  void TearDown() override {
    platform::ui::CloseHelpViewers();
    vmbuitest::PumpPending();
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
  }

  // Waits for the viewer to show the page titled `title`.
  static ::testing::AssertionResult ShowsPage(const std::string& title) {
    return vmbuitest::PumpUntil([&] { return platform::ui::HelpViewerPageTitle() == title; },
                                "the help page \"" + title + "\" (showing \"" + platform::ui::HelpViewerPageTitle() + "\")");
  }

  static void PressF1(wxWindow* window) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_F1;
    key.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(key);
  }

  static void Click(wxWindow* dialog, int id) {
    auto* button = dynamic_cast<wxButton*>(dialog->FindWindow(id));
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }

  static wxFrame* HelpWindow() {
    for (wxWindow* w : wxTopLevelWindows)
      if (w->IsShown() && w->GetClassInfo()->GetClassName() == wxString("wxHtmlHelpFrame")) return static_cast<wxFrame*>(w);
    return nullptr;
  }
};

TEST_F(HelpCommandsTest, HelpTopicsAndWhatsThisOnAToolbarButtonOpenTheirPages) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);

  f->OnCmdMsg(helpcmd::kHelpContents, CN_COMMAND, nullptr);
  ASSERT_TRUE(ShowsPage("Kavlo Vimbra Help"));
  ASSERT_NE(HelpWindow(), nullptr);
  vmbuitest::SaveScreenshot(HelpWindow(), "help-contents");

  // What's This?: the next click on a toolbar button opens its command's page.
  f->OnCmdMsg(helpcmd::kContextHelp, CN_COMMAND, nullptr);
  CCustomToolBar* bar = f->GetBrowserToolBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_GT(bar->GetToolCount(), 0u);
  wxAuiToolBarItem* tool = nullptr;
  for (size_t i = 0; i < bar->GetToolCount() && !tool; ++i) {
    wxAuiToolBarItem* item = bar->FindToolByIndex(static_cast<int>(i));
    if (item && item->GetKind() == wxITEM_NORMAL && item->GetId() < 0x7FFF && item->GetId() != 10093) tool = item;
  }
  ASSERT_NE(tool, nullptr);
  const wxRect rect = bar->GetToolRect(tool->GetId());
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetPosition(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
  down.SetEventObject(bar);
  bar->GetEventHandler()->ProcessEvent(down);
  ASSERT_TRUE(ShowsPage("The browser toolbar"));
  vmbuitest::SaveScreenshot(HelpWindow(), "help-toolbar-page");

  // The web page items have no address here: they are not in the menu.
  ASSERT_NE(f->GetMenuBar(), nullptr);
  EXPECT_EQ(f->GetMenuBar()->FindItem(int(helpcmd::kFirstWebPage)), nullptr);
  EXPECT_NE(f->GetMenuBar()->FindItem(platform::ui::ToolkitId(helpcmd::kHelpContents)), nullptr);
}

TEST_F(HelpCommandsTest, F1AndTheHelpButtonsOfDialogsOpenTheirPages) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);

  // F1 presses a dialog's Help button, or opens its template's topic.
  CRenameDlg rename(f);
  ASSERT_TRUE(rename.Create(0, f));
  PressF1(&rename);
  ASSERT_TRUE(ShowsPage("Rename"));
  vmbuitest::SaveScreenshot(HelpWindow(), "help-rename-page");
  rename.Destroy();

  CPageSetupDlg setup(f);
  ASSERT_TRUE(setup.Create(0, f));
  Click(&setup, 582);
  ASSERT_TRUE(ShowsPage("Page Setup"));
  PressF1(&setup);
  vmbuitest::PumpPending();
  EXPECT_EQ(platform::ui::HelpViewerPageTitle(), "Page Setup");
  setup.Destroy();

  for (UINT id : {215u, 216u, 217u, 218u}) {
    CPrintOptionsDlg print(id, f);
    ASSERT_TRUE(print.Create(0, f));
    Click(&print, 583);
    const char* titles[] = {"Print Pictures", "Print Contact Sheet", "Print Cards", "Print Photo Sheet"};
    EXPECT_TRUE(ShowsPage(titles[id - 215])) << id;
    print.Destroy();
  }

  // The renamer's dialog opens the renamer's own book.
  renamer::CBatchRenameDlg batch(f, vmbtest::TempDir().string());
  ASSERT_TRUE(batch.Create(0, f));
  PressF1(&batch);
  ASSERT_TRUE(ShowsPage("Batch Rename"));
  batch.Destroy();
}

}  // namespace help_gui
