// Help from the main window and its dialogs, shown in the help viewer: Help
// Topics, What's This? on a toolbar button, F1 in dialogs of several
// libraries (the scanner's, the albums', the slide show's, the files', the
// metadata's and the main window's own) and the Help buttons of dialogs of
// others (print, the common dialogs, the renamer, the metadata's Save As and
// the toolbar customisation), each checked by the title of the page the
// viewer shows. The web page items without an address are not in the menus.
// Screenshots of the viewer on three pages.
#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <functional>
#include <memory>
#include <string>

#include "FrameGuiFixture.h"
#include "appdialogs/RenameDlg.h"
#include "filesui/PropertyDlgs.h"
#include "mainframeui/CustomToolBar.h"
#include "mainframeui/GoToFolderDlg.h"
#include "mainframeui/HelpCommands.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/ToolbarCustomizeDlg.h"
#include "metadataui/DescriptionDlg.h"
#include "metadataui/SmallFileDialogs.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/ToolkitIds.h"
#include "platform/uiframe/AppHelp.h"
#include "print/PrintDialogs.h"
#include "renamer/BatchRenameDlg.h"
#include "scanui/AutoSlicingDlg.h"
#include "slideshowui/SlidePropertiesDlg.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vfs/VfsManager.h"
#include "vfsalbumui/ManageAlbumDialog.h"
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
  EXPECT_TRUE(platform::ui::HelpViewerStandsOver(f));  // in front of the window that asked
  vmbuitest::SaveScreenshot(HelpWindow(), "help-contents");

  // What's This?: the next click on a toolbar button opens its command's
  // page at the button's entry (the last button in sight: far down the page).
  f->OnCmdMsg(helpcmd::kContextHelp, CN_COMMAND, nullptr);
  CCustomToolBar* bar = f->GetBrowserToolBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_GT(bar->GetToolCount(), 0u);
  wxAuiToolBarItem* tool = nullptr;
  for (size_t i = bar->GetToolCount(); i-- > 0 && !tool;) {
    wxAuiToolBarItem* item = bar->FindToolByIndex(static_cast<int>(i));
    if (!item || item->GetKind() != wxITEM_NORMAL || item->GetId() >= 0x7FFF || item->GetId() == 10093) continue;
    const wxRect r = bar->GetToolRect(item->GetId());
    if (!r.IsEmpty() && r.GetRight() < bar->GetClientSize().x && bar->FindToolByPosition(r.x + r.width / 2, r.y + r.height / 2) == item)
      tool = item;
  }
  ASSERT_NE(tool, nullptr);
  const wxRect rect = bar->GetToolRect(tool->GetId());
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetPosition(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
  down.SetEventObject(bar);
  bar->GetEventHandler()->ProcessEvent(down);
  ASSERT_TRUE(ShowsPage("The browser toolbar"));
  EXPECT_EQ(platform::ui::HelpViewerPageAnchor(), "cmd-" + std::to_string(platform::ui::ProgramId(tool->GetId())));
  EXPECT_TRUE(vmbuitest::PumpUntil([] { return platform::ui::HelpViewerScrolledDown() > 0; }, "the page scrolled to the entry"));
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

// F1 in a dialog without a Help button opens the program's book at the
// dialog's own topic, whichever library the dialog comes from.
TEST_F(HelpCommandsTest, F1InDialogsOfFiveMoreLibrariesOpensTheirPages) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  const std::filesystem::path picture =
      vmbtest::WritePicture(vmbtest::TempDir() / "slide.png", vmbtest::MakeGradient(64, 48), vmbtest::PictureFormat::Png);
  CVfsManager vfs;
  struct Case {
    const char* library;
    std::function<std::unique_ptr<CDialog>()> make;
    const char* page;
  };
  const Case cases[] = {
      {"scanner", [&] { return std::make_unique<CAutoSlicingDlg>(f); }, "Auto Slicing"},
      {"albums", [&] { return std::make_unique<CManageAlbumDialog>(f); }, "Album Folders"},
      {"slide show",
       [&] {
         auto slides = std::make_unique<CSlidePropertiesDlg>(f);
         slideshow::SLIDEENTRY slide;
         slide.nKind = slideshow::kSlidePicture;
         slide.strPath = slide.strTip = picture.string();
         slides->SetItems({slide}, 0, false, CSlidePropertiesDlg::kModeNormal);
         return slides;
       },
       "Slide Properties"},
      {"files", [&] { return std::make_unique<CFilePropertyDlg>(f, vfs, picture.string()); }, "Properties"},
      {"metadata", [&] { return std::make_unique<CDescriptionDlg>(f); }, "Description"},
      {"main window", [&] { return std::make_unique<CGoToFolderDlg>(f); }, "Go to Folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    platform::ui::CloseHelpViewers();
    vmbuitest::PumpPending();
    std::unique_ptr<CDialog> dialog = c.make();
    ASSERT_TRUE(dialog->Create(0, f));
    ASSERT_EQ(platform::uiframe::FindHelpButton(dialog.get()), nullptr) << "has a Help button of its own";
    PressF1(dialog.get());
    EXPECT_TRUE(ShowsPage(c.page));
    dialog->Destroy();
  }
}

// The Help buttons of dialogs of five libraries open their pages; F1 in the
// toolbar customisation presses its Help button.
TEST_F(HelpCommandsTest, HelpButtonsOfDialogsOfFiveLibrariesOpenTheirPages) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  struct Case {
    const char* library;
    std::function<std::unique_ptr<wxDialog>()> make;
    int help;
    const char* page;
  };
  const Case cases[] = {
      {"print",
       [&] {
         auto setup = std::make_unique<CPageSetupDlg>(f);
         setup->Create(0, f);
         return setup;
       },
       582, "Page Setup"},
      {"common dialogs",
       [&] {
         auto rename = std::make_unique<CRenameDlg>(f);
         rename->Create(0, f);
         return rename;
       },
       581, "Rename"},
      {"renamer",
       [&] {
         auto batch = std::make_unique<renamer::CBatchRenameDlg>(f, vmbtest::TempDir().string());
         batch->Create(0, f);
         return batch;
       },
       3, "Batch Rename"},
      {"metadata",
       [&] {
         auto format = std::make_unique<CFileFormatDlg>(f, vmbtest::TempDir().string());
         format->Create(0, f);
         return format;
       },
       581, "Save As"},
      {"main window",
       [&] {
         auto customize = std::make_unique<CToolbarCustomizeDlg>(f);
         customize->m_layouts[0].LoadBrowser(CCustomToolBar::DesktopWidth());
         customize->m_layouts[1].LoadViewer(CCustomToolBar::DesktopWidth());
         customize->Start();
         customize->Show();
         return customize;
       },
       CToolbarCustomizeDlg::kHelp, "Customize Toolbar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    platform::ui::CloseHelpViewers();
    vmbuitest::PumpPending();
    std::unique_ptr<wxDialog> dialog = c.make();
    ASSERT_NE(dialog->FindWindow(c.help), nullptr);
    Click(dialog.get(), c.help);
    EXPECT_TRUE(ShowsPage(c.page));
    dialog->Destroy();
  }

  CToolbarCustomizeDlg customize(f);
  customize.Start();
  customize.Show();
  platform::ui::CloseHelpViewers();
  vmbuitest::PumpPending();
  PressF1(&customize);
  EXPECT_TRUE(ShowsPage("Customize Toolbar"));
  vmbuitest::SaveScreenshot(HelpWindow(), "help-customize-toolbar-page");
  customize.Destroy();
}

}  // namespace help_gui
