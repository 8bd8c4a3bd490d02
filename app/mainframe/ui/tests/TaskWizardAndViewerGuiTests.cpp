// The task wizard beside the main window, the viewer's commands on the
// shown file (the picture plug-ins, the pages of a multi-page file) and the
// extension commands in the menus.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/simplebook.h>
#include <wx/stattext.h>

#include "CarryTestSupport.h"
#include "ExifTestSupport.h"
#include "FrameGuiFixture.h"
#include "PluginPictures.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
#include "browserui/FileClipboard.h"
#include "exifcarry/ExifCarry.h"
#include "k32File/OpenChooser.h"
#include "mainframeui/BatchConvertCommands.h"
#include "mainframe/ExtensionCommand.h"
#include "mainframeui/ExtensionCommands.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/PrintCommands.h"
#include "mainframeui/TaskWizardCommand.h"
#include "mainframeui/ViewerCommands.h"
#include "mainframeui/ViewerFileCommands.h"
#include "metadataui/SmallFileDialogs.h"
#include "platform/Com.h"
#include "viewer/ViewerRules.h"
#include "platform/HiveFile.h"
#include "platform/Modules.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "VmbComm/FileDialogs.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"
#include "vmbDesc/vmbDesc.h"
#include "vmbwizard/VmbWizard.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace taskwizard_test {

// Answers the question whether to replace the file, whenever it is asked.
class ReplaceAnswerer : public wxTimer {
 public:
  explicit ReplaceAnswerer(INT_PTR answer) : m_answer(answer) { Start(50); }
  int asked = 0;
  void Notify() override {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* dlg = dynamic_cast<CPathMessageDlg*>(w); dlg && dlg->IsModal()) {
        ++asked;
        dlg->EndModal(static_cast<int>(m_answer));
      }
  }

 private:
  INT_PTR m_answer;
};

class TaskWizardTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    if (HasFatalFailure()) return;
    prefs_.Resize = 1;
    prefs_.ZoomRatio = 1;
    prefs_.ConfirmWhenEndOfFolder = 0;
    prefs_.ActionWhenEndOfFolder = prefs_.ActionWhenBeginOfFolder = 3;
    CMainFrame::UsePreferences(&prefs_);
    CTaskWizardCommand::UseLibraryPath(VMBWIZARD_LIBRARY);
    folder_ = vmbtest::MakeScratchDir("taskwizard");
  }
  void TearDown() override {
    // Back in the browser first, so that the exit question does not wait.
    if (g_pMainFrame && g_pMainFrame->IsViewerMode()) {
      g_pMainFrame->RouteCommand(viewer::kCmdClose);
      vmbuitest::PumpUntil([] { return !g_pMainFrame->IsViewerMode(); }, "back in the browser");
    }
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
  }
  void RestoreHooks() override {
    CMainFrame::UsePreferences(nullptr);
    CTaskWizardCommand::UseLibraryPath({});
    CExtensionCommands::UseHivePath({});
    CPrintCommands::UseHooks(CPrintCommands::ProgramHooks());
    k32file::SetOpenChooser({});
    vmbcomm::SetFileChooser({});
  }
  void Pictures(int n) {
    for (int i = 0; i < n; ++i) {
      vmbtest::WritePicture(folder_ / ("p" + std::to_string(i) + ".jpg"), vmbtest::MakeGradient(64, 48, 3, i * 60),
                            vmbtest::PictureFormat::Jpeg);
    }
  }
  CMainFrame* Make() {
    CMainFrame* f = OpenFrame();
    if (!f) return nullptr;
    f->ActivateFrame(false);
    vmbuitest::PumpPending();
    EXPECT_TRUE(f->BrowseFolder(folder_.string() + "/"));
    vmbuitest::PumpPending();
    return f;
  }
  static void Select(CMainFrame* f, const char* name) {
    CBrowserList* list = f->GetFileView()->GetList();
    list->SelectOnly(f->GetFileView()->GetModel()->FindItem(name));
    vmbuitest::PumpPending();
  }
  ::testing::AssertionResult Viewing(CMainFrame* f, const char* name) {
    Select(f, name);
    f->RouteCommand(viewer_cmd::kOpen);
    const std::string want = (folder_ / name).string();
    std::string path;
    return vmbuitest::PumpUntil(
        [&] {
          return f->IsViewerMode() && f->GetViewerView()->GetCurrentPath(&path) && path == want &&
                 f->GetViewerView()->PictureReady();
        },
        std::string("viewer shows ") + name);
  }
  // The wizard's window (one closed earlier may wait for its deletion).
  static wxFrame* Sheet() {
    for (wxWindow* w : wxTopLevelWindows) {
      if (w->GetName() == "TaskWizard" && !w->IsBeingDeleted() && !wxPendingDelete.Member(w))
        return dynamic_cast<wxFrame*>(w);
    }
    return nullptr;
  }
  static wxSimplebook* Book() {
    return Sheet() ? dynamic_cast<wxSimplebook*>(wxWindow::FindWindowByName("TaskWizardPages", Sheet())) : nullptr;
  }
  static wxWindow* PageControl(int page, int id) {
    wxWindow* panel = Book() ? Book()->GetPage(static_cast<size_t>(page)) : nullptr;
    return panel ? panel->FindWindow(id) : nullptr;
  }
  static void Click(int page, int id) {
    wxWindow* button = PageControl(page, id);
    ASSERT_NE(button, nullptr) << page << "/" << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    vmbuitest::PumpPending();
  }
  static void Key(int page, int id, int key, bool alt = false) {
    wxWindow* button = PageControl(page, id);
    ASSERT_NE(button, nullptr) << page << "/" << id;
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = key;
    e.m_altDown = alt;
    e.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(e);
    vmbuitest::PumpPending();
  }
  // Chooses the item of the viewer's menu bar as the user does: it must be
  // there and enabled, and the frame routes it.
  static void Pick(CMainFrame* f, UINT id) {
    ASSERT_NE(f->GetViewerMenuBar()->FindItem(static_cast<int>(id)), nullptr) << id;
    ASSERT_TRUE(Enabled(f, id)) << id;
    wxCommandEvent pick(wxEVT_MENU, static_cast<int>(id));
    f->GetEventHandler()->ProcessEvent(pick);
    vmbuitest::PumpPending();
  }
  static wxSize PictureSize(const fs::path& p) {
    wxImage image;
    return image.LoadFile(p.string()) ? image.GetSize() : wxSize();
  }

  appcore::CPreferences prefs_;
  fs::path folder_;
};

}  // namespace taskwizard_test

using taskwizard_test::TaskWizardTest;

TEST_F(TaskWizardTest, WizardPagesAndATaskRunByTheFrame) {
  Pictures(2);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  f->RouteCommand(wizard::kCmdTaskWizard);
  vmbuitest::PumpPending();
  ASSERT_NE(Sheet(), nullptr);
  ASSERT_TRUE(Sheet()->IsShown());
  EXPECT_EQ(Book()->GetSelection(), 0);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(Sheet(), "task_wizard_start").empty());

  // Every start button reaches its page; the back button returns.
  const struct {
    int id, page;
  } pages[] = {{1027, 1}, {1016, 2}, {1028, 3}, {1019, 4}, {1025, 5}, {1015, 6}, {1023, 7}, {1024, 8}, {1026, 9}};
  for (const auto& p : pages) {
    Click(0, p.id);
    EXPECT_EQ(Book()->GetSelection(), p.page) << p.id;
    Click(p.page, wizard::kIdBack);
    EXPECT_EQ(Book()->GetSelection(), 0);
  }
  // A press and release of the mouse on a button is a click; moving over a
  // button shows its description in the page's label, leaving it the header.
  {
    wxWindow* print = PageControl(0, 1025);
    ASSERT_NE(print, nullptr);
    auto* label = dynamic_cast<wxStaticText*>(PageControl(0, wizard::kIdLabel));
    ASSERT_NE(label, nullptr);
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    enter.SetEventObject(print);
    print->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(label->GetLabel(), print->GetLabel());
    print->Update();
    EXPECT_FALSE(vmbuitest::SaveScreenshot(Sheet(), "task_wizard_hover").empty());
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    leave.SetEventObject(print);
    print->GetEventHandler()->ProcessEvent(leave);
    EXPECT_EQ(label->GetLabel(), Sheet()->GetTitle());  // the page's header
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
      wxMouseEvent e(type);
      e.SetPosition(wxPoint(10, 10));
      e.SetEventObject(print);
      print->GetEventHandler()->ProcessEvent(e);
    }
    vmbuitest::PumpPending();
    EXPECT_EQ(Book()->GetSelection(), 5);
    Click(5, wizard::kIdBack);
    ASSERT_EQ(Book()->GetSelection(), 0);
  }

  // Alt+B goes back like the back button; Enter acts like a click.
  Key(0, 1019, WXK_RETURN);
  ASSERT_EQ(Book()->GetSelection(), 4);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(Sheet(), "task_wizard_edit_image").empty());
  Key(4, 1017, 'B', true);
  EXPECT_EQ(Book()->GetSelection(), 0);

  // Rotate right on the selected picture: posted to the frame, which turns it.
  Select(f, "p0.jpg");
  Click(0, 1019);
  Click(4, 1023);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return PictureSize(folder_ / "p0.jpg") == wxSize(48, 64); },
                                   "the picture turned by the frame"));

  // Esc hides the wizard; shown again it starts at page 0.
  Key(4, 1023, WXK_ESCAPE);
  EXPECT_FALSE(Sheet()->IsShown());
  f->RouteCommand(wizard::kCmdTaskWizard);
  vmbuitest::PumpPending();
  ASSERT_TRUE(Sheet()->IsShown());
  EXPECT_EQ(Book()->GetSelection(), 0);

  // Shown while shown keeps its page.
  Click(0, 1024);
  f->RouteCommand(wizard::kCmdTaskWizard);
  EXPECT_EQ(Book()->GetSelection(), 8);

  // The exports without a host: destroy twice answers 1, then 0.
  auto* group = [&]() -> CTaskWizardCommand* {
    for (const auto& g : f->CommandGroups())
      if (auto* w = dynamic_cast<CTaskWizardCommand*>(g.get())) return w;
    return nullptr;
  }();
  ASSERT_NE(group, nullptr);
  ASSERT_NE(group->Library(), nullptr);
  auto destroy = reinterpret_cast<int (*)()>(::GetProcAddress(group->Library(), "kdestorywizard"));
  auto enable = reinterpret_cast<int (*)()>(::GetProcAddress(group->Library(), "kenablewizard"));
  ASSERT_TRUE(destroy && enable);
  EXPECT_EQ(enable(), 1);
  EXPECT_EQ(destroy(), 1);
  EXPECT_EQ(destroy(), 0);
  EXPECT_EQ(enable(), 0);
  vmbuitest::PumpPending();
  EXPECT_EQ(Sheet(), nullptr);
  // Made again, at page 0.
  f->RouteCommand(wizard::kCmdTaskWizard);
  vmbuitest::PumpPending();
  ASSERT_NE(Sheet(), nullptr);
  EXPECT_EQ(Book()->GetSelection(), 0);
}

// At start the wizard beside the window on a large folder paints at once,
// while the thumbnails are still being made, not once the loader's reports
// have been worked through. The window's area on the screen is read as it
// stands at each turn of the event loop and compared with the wizard once
// everything has settled.
TEST_F(TaskWizardTest, WizardPaintsWhileTheThumbnailsAreStillBeingMade) {
  constexpr int kPictures = 300;
  const fs::path first = vmbtest::WritePicture(folder_ / "p000.jpg", vmbtest::MakeGradient(640, 480),
                                               vmbtest::PictureFormat::Jpeg);
  for (int i = 1; i < kPictures; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%03d.jpg", i);
    fs::copy_file(first, folder_ / name);
  }
  // As the program starts: the window shown on its start folder, then the
  // wizard asked for through the queue.
  CMainFrame* f = OpenFrame();
  ASSERT_NE(f, nullptr);
  f->ActivateFrame(false);
  ASSERT_TRUE(f->BrowseFolder(folder_.string() + "/"));
  f->PostMessage(WM_COMMAND, wizard::kCmdTaskWizard, 0);
  // The work the program keeps for later runs once the start folder's
  // thumbnails are all made.
  bool thumbnailsDone = false;
  f->StartupWork().Add([&] { thumbnailsDone = true; });
  CFolderModel* model = f->GetFileView()->GetModel();
  const auto allMade = [&] {
    return thumbnailsDone || (model->GetSize() >= kPictures && model->GetDoneCount() >= model->GetSize());
  };
  const auto sheetArea = [] {
    wxFrame* sheet = Sheet();
    return sheet && sheet->IsShown() ? wxRect(sheet->ClientToScreen(wxPoint(0, 0)), sheet->GetClientSize()) : wxRect();
  };

  // Each new look of the wizard's area, with the thumbnails made by then.
  struct Look {
    wxImage image;
    int made;
    bool done;
  };
  std::vector<Look> looks;
  wxRect area;
  // The screen is read now and then: reading it at every turn of the loop
  // would slow the loop down more than the loader does.
  auto nextLook = std::chrono::steady_clock::now();
  ASSERT_TRUE(vmbuitest::PumpUntil(
      [&] {
        if (std::chrono::steady_clock::now() < nextLook) return allMade();
        nextLook = std::chrono::steady_clock::now() + 40ms;
        const int made = model->GetDoneCount();
        area = sheetArea();
        if (area.IsEmpty()) return allMade();
        wxImage now = vmbuitest::ScreenArea(area);
        if (!now.IsOk()) return allMade();
        const bool same = !looks.empty() && looks.back().image.GetSize() == now.GetSize() &&
                          std::equal(now.GetData(), now.GetData() + now.GetWidth() * now.GetHeight() * 3,
                                     looks.back().image.GetData());
        if (!same && looks.size() < 64) looks.push_back({now, made, allMade()});
        return allMade();
      },
      "every thumbnail made"));
  ASSERT_FALSE(area.IsEmpty()) << "no wizard beside the window";
  EXPECT_FALSE(vmbuitest::SaveScreenshot(Sheet(), "task_wizard_after_the_thumbnails").empty());
  const wxImage settled = vmbuitest::ScreenArea(sheetArea());
  ASSERT_TRUE(settled.IsOk());

  // The first look that is the settled wizard (all but a few pixels).
  const auto likeSettled = [&](const wxImage& image) {
    if (image.GetSize() != settled.GetSize()) return false;
    const size_t bytes = static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 3;
    size_t differ = 0;
    for (size_t i = 0; i < bytes; ++i) differ += image.GetData()[i] != settled.GetData()[i] ? 1 : 0;
    return differ * 50 < bytes;
  };
  const auto painted = std::find_if(looks.begin(), looks.end(), [&](const Look& l) { return likeSettled(l.image); });
  ASSERT_NE(painted, looks.end()) << "the wizard never showed as it settled, in " << looks.size() << " looks";
  EXPECT_FALSE(painted->done) << "the wizard painted only once every thumbnail was made";
  RecordProperty("thumbnails_made_when_the_wizard_painted", painted->made);
}

TEST_F(TaskWizardTest, ViewerTurnsPrintsAndClosesWhenTheLastFileIsDeleted) {
  Pictures(1);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Viewing(f, "p0.jpg"));
  viewer::CViewerView* v = f->GetViewerView();

  // Rotate right: the file is turned and shown again, decoded afresh.
  f->RouteCommand(viewer_cmd::kRotate90);
  EXPECT_EQ(PictureSize(folder_ / "p0.jpg"), wxSize(48, 64));
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return v->PictureReady(); }, "shown again"));
  EXPECT_FALSE(v->LastFromPrefetch());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "viewer_turned").empty());

  // The wizard's rotate button in the viewer turns the shown file.
  f->RouteCommand(wizard::kCmdTaskWizard);
  vmbuitest::PumpPending();
  ASSERT_NE(Sheet(), nullptr);
  Click(0, 1019);
  Click(4, 1017);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return PictureSize(folder_ / "p0.jpg") == wxSize(64, 48); },
                                   "turned back by the wizard's viewer command"));
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return v->PictureReady(); }, "shown again"));

  // Print preview of the shown file.
  std::vector<std::string> printed;
  PrintCommandAction action{};
  PrintHooks hooks;
  hooks.runLayout = [&](HWND, PrintLayout, PrintCommandAction a, const std::vector<std::string>& files, int) {
    action = a;
    printed = files;
  };
  CPrintCommands::UseHooks(hooks);
  f->RouteCommand(print_cmd::kImagePreview);
  EXPECT_EQ(printed, std::vector<std::string>{(folder_ / "p0.jpg").string()});
  EXPECT_EQ(action, PrintCommandAction::Preview);

  // Rank 2 goes into the file's folder store.
  f->RouteCommand(viewer_cmd::kRank1 + 1);
  emDescRank rank{};
  ASSERT_TRUE(vmbDesc_LoadRank(AfxGetResourceHandle(), (folder_ / "p0.jpg").c_str(), rank));
  EXPECT_EQ(static_cast<int>(rank), 2);

  // Deleting the only file closes the viewer.
  f->RouteCommand(viewer_cmd::kDeleteShown);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "the viewer closed"));
  EXPECT_FALSE(fs::exists(folder_ / "p0.jpg"));
}

TEST_F(TaskWizardTest, ExtensionItemsInBothMenusAndTheShownFileHandedOver) {
  Pictures(2);
  platform::hive::Key root;
  platform::hive::Key* key = root.AddSubkey("Software")->AddSubkey("Kavlo Systems")->AddSubkey("Kavlo Vimbra")->AddSubkey("Extensions");
  platform::hive::Key* sub = key->AddSubkey("Fake");
  const std::string zero4(4, '\0');
  sub->SetValue(extcmd::kValueIsProgram, 4, zero4);
  sub->SetValue(extcmd::kValueMultipleFiles, 4, zero4);
  sub->SetValue(extcmd::kValuePath, 1, FAKE_EXTENSION_LIBRARY);
  sub->SetValue(extcmd::kValueReserved, 4, zero4);
  const fs::path hive = vmbtest::MakeScratchDir("hive") / "machine.hive";
  vmbtest::WriteFile(hive, platform::hive::SerializeHive(root));
  CExtensionCommands::UseHivePath(hive.string());

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  wxMenu* menu = nullptr;
  wxMenuItem* item = f->GetMenuBar()->FindItem(static_cast<int>(extcmd::kFirstBrowserId), &menu);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetItemLabelText(), "Fake Extension");
  EXPECT_EQ(f->GetMenuBar()->FindItem(static_cast<int>(extcmd::kFirstBrowserId) + 1), nullptr);

  void* keep = ::dlopen(FAKE_EXTENSION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(keep, nullptr);
  auto last = reinterpret_cast<const char* (*)(size_t*)>(::dlsym(keep, "FakeExtensionLastArguments"));
  ASSERT_TRUE(Viewing(f, "p1.jpg"));
  ASSERT_NE(f->GetViewerMenuBar()->FindItem(static_cast<int>(extcmd::kFirstViewerId)), nullptr);
  f->RouteCommand(extcmd::kFirstViewerId);
  size_t size = 0;
  const char* bytes = last(&size);
  EXPECT_EQ(std::string(bytes, size), "\"" + (folder_ / "p1.jpg").string() + "\"" + std::string(2, '\0'));
  ::dlclose(keep);
  f->RouteCommand(viewer::kCmdClose);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "back in the browser"));
}

TEST_F(TaskWizardTest, ViewerOpensMorePicturesAndRenamesTheShownOne) {
  Pictures(3);
  const fs::path more = vmbtest::MakeScratchDir("taskwizard-more");
  for (const char* name : {"m0.jpg", "m1.jpg"})
    vmbtest::WritePicture(more / name, vmbtest::MakeGradient(40, 30, 3, 90), vmbtest::PictureFormat::Jpeg);
  std::ofstream(more / "notes.txt") << "not a picture";
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Viewing(f, "p1.jpg"));
  viewer::CViewerView* v = f->GetViewerView();

  // Two pictures and a text file chosen: the pictures go before the shown
  // one, the first of them shown; the dialog starts in the shown file's
  // folder and takes several files.
  std::string startedIn;
  bool several = false;
  k32file::SetOpenChooser([&](const std::string& folder, bool multiple, std::vector<std::string>& chosen) {
    startedIn = folder;
    several = multiple;
    chosen = {(more / "m0.jpg").string(), (more / "notes.txt").string(), (more / "m1.jpg").string()};
    return true;
  });
  Pick(f, viewer_cmd::kOpenMore);
  EXPECT_EQ(fs::path(startedIn), folder_);
  EXPECT_TRUE(several);
  std::string path;
  ASSERT_TRUE(vmbuitest::PumpUntil(
      [&] { return v->GetCurrentPath(&path) && path == (more / "m0.jpg").string() && v->PictureReady(); },
      "the first opened picture shown"));
  std::vector<std::string> listed;
  for (int i = 0; i < v->List().Count(); ++i) listed.push_back(fs::path(v->List().At(i)).filename().string());
  EXPECT_EQ(listed, (std::vector<std::string>{"p0.jpg", "m0.jpg", "m1.jpg", "p1.jpg", "p2.jpg"}));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "viewer_opened_more").empty());

  // Nothing but a text file: the viewer says so and the list stays.
  k32file::SetOpenChooser([&](const std::string&, bool, std::vector<std::string>& chosen) {
    chosen = {(more / "notes.txt").string()};
    return true;
  });
  {
    vmbuitest::MessageBoxRecorder boxes;
    Pick(f, viewer_cmd::kOpenMore);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts().front(), "The picture cannot be read.");
  }
  EXPECT_EQ(v->List().Count(), 5);

  // Rename the shown p1.jpg (after stepping onto it): the file, the list and
  // the title follow; the extension stays; next still works.
  k32file::SetOpenChooser({});
  v->GoLast(true);
  v->GoPrevious(false);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return v->GetCurrentPath(&path) && path == (folder_ / "p1.jpg").string(); },
                                   "on p1"));
  vmbuitest::DialogScript rename;
  rename.Set(542, "Beach").Press(IDOK);
  rename.Run([&] {
    Pick(f, viewer_cmd::kRenameShown);
    return static_cast<INT_PTR>(IDOK);
  });
  EXPECT_TRUE(rename.Errors().empty()) << (rename.Errors().empty() ? "" : rename.Errors().front());
  EXPECT_TRUE(fs::exists(folder_ / "Beach.jpg"));
  EXPECT_FALSE(fs::exists(folder_ / "p1.jpg"));
  ASSERT_TRUE(v->GetCurrentPath(&path));
  EXPECT_EQ(path, (folder_ / "Beach.jpg").string());
  EXPECT_NE(f->GetTitle().utf8_string().find("Beach.jpg"), std::string::npos);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "viewer_renamed").empty());
  v->GoNext(false);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return v->GetCurrentPath(&path) && path == (folder_ / "p2.jpg").string(); },
                                   "next after the renamed file"));
}

TEST_F(TaskWizardTest, ViewerPropertiesClipboardAndPrintSettings) {
  Pictures(1);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Viewing(f, "p0.jpg"));
  const std::string shown = (folder_ / "p0.jpg").string();

  // Properties of the shown file.
  std::string name;
  vmbuitest::DialogScript props;
  props.Read(601, &name).Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "viewer_file_properties"); }).Press(IDCANCEL);
  props.Run([&] {
    Pick(f, viewer_cmd::kFileProperties);
    return static_cast<INT_PTR>(IDCANCEL);
  });
  EXPECT_TRUE(props.Errors().empty()) << (props.Errors().empty() ? "" : props.Errors().front());
  EXPECT_EQ(name, "p0.jpg");

  // File information: the picture's format and size.
  std::string format, size;
  vmbuitest::DialogScript info;
  info.Read(1102, &format).Read(1104, &size).Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "viewer_file_information"); }).Press(wxID_OK);
  info.Run([&] {
    Pick(f, viewer_cmd::kFileInformation);
    return static_cast<INT_PTR>(IDOK);
  });
  EXPECT_TRUE(info.Errors().empty()) << (info.Errors().empty() ? "" : info.Errors().front());
  EXPECT_EQ(format.rfind("JPG", 0), 0u) << format;
  EXPECT_EQ(size, "64 x 48 pixels");

  // The rank dialog sets the rank it was left on, in the file's folder store.
  vmbuitest::DialogScript rankDlg;
  rankDlg.Set(503, "1").Press(IDOK);
  rankDlg.Run([&] {
    Pick(f, viewer_cmd::kRankDialog);
    return static_cast<INT_PTR>(IDOK);
  });
  EXPECT_TRUE(rankDlg.Errors().empty()) << (rankDlg.Errors().empty() ? "" : rankDlg.Errors().front());
  emDescRank rank{};
  ASSERT_TRUE(vmbDesc_LoadRank(AfxGetResourceHandle(), shown.c_str(), rank));
  EXPECT_EQ(static_cast<int>(rank), 3);

  // Copy File puts the file on the clipboard for pasting elsewhere.
  ClearClipboardFileList();
  Pick(f, viewer_cmd::kCopyFile);
  std::vector<std::string> files;
  bool cut = true;
  ASSERT_TRUE(GetClipboardFileList(&files, &cut));
  EXPECT_EQ(files, std::vector<std::string>{shown});
  EXPECT_FALSE(cut);
  // Copy Picture offers the picture itself.
  Pick(f, viewer_cmd::kCopyPicture);
  EXPECT_TRUE(vmbuitest::PumpUntil(
      [] {
        if (!wxTheClipboard->Open()) return false;
        const bool bitmap = wxTheClipboard->IsSupported(wxDataFormat("image/bmp"));
        wxTheClipboard->Close();
        return bitmap;
      },
      "a picture on the clipboard"));

  // Page setup and the layouts' options, for the shown file.
  int setups = 0;
  std::vector<std::pair<PrintLayout, std::vector<std::string>>> options;
  PrintHooks hooks;
  hooks.printerCount = [] { return 1; };
  hooks.pageSetup = [&](HWND) { ++setups; };
  hooks.runLayout = [&](HWND, PrintLayout layout, PrintCommandAction a, const std::vector<std::string>& paths, int) {
    EXPECT_EQ(a, PrintCommandAction::Options);
    options.emplace_back(layout, paths);
  };
  CPrintCommands::UseHooks(hooks);
  Pick(f, print_cmd::kViewerPageSetup);
  EXPECT_EQ(setups, 1);
  Pick(f, print_cmd::kViewerImageOptions);
  Pick(f, print_cmd::kViewerCardOptions);
  Pick(f, print_cmd::kViewerSpecialOptions);
  const std::vector<std::string> one{shown};
  EXPECT_EQ(options, (std::vector<std::pair<PrintLayout, std::vector<std::string>>>{
                         {PrintLayout::Image, one}, {PrintLayout::Card, one}, {PrintLayout::Special, one}}));
}

TEST_F(TaskWizardTest, ViewerSavesThePictureInAnotherFormat) {
  Pictures(1);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Viewing(f, "p0.jpg"));
  const fs::path out = vmbtest::MakeScratchDir("taskwizard-saved");

  // The dialog proposes the file's name in its own folder and format; PNG
  // is chosen.
  std::vector<vmbcomm::FileDialogRequest> asked;
  int pngIndex = -1;
  vmbcomm::SetFileChooser([&](const vmbcomm::FileDialogRequest& r, std::string& path, int& index) {
    asked.push_back(r);
    // "description|patterns|..." pairs: the PNG entry's index.
    std::vector<std::string> parts;
    for (size_t at = 0; at <= r.wildcard.size();) {
      const size_t bar = std::min(r.wildcard.find('|', at), r.wildcard.size());
      parts.push_back(r.wildcard.substr(at, bar - at));
      at = bar + 1;
    }
    for (size_t i = 1; i < parts.size(); i += 2)
      if (parts[i].find("*.png") != std::string::npos) pngIndex = static_cast<int>(i / 2);
    path = (out / "copy.png").string();
    index = pngIndex;
    return pngIndex >= 0;
  });
  vmbuitest::MessageBoxRecorder boxes;
  Pick(f, viewer_cmd::kSaveAs);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.front().name, "p0.jpg");
  EXPECT_EQ(fs::path(asked.front().folder), folder_);
  EXPECT_NE(asked.front().wildcard.find("*.jpg"), std::string::npos);
  EXPECT_EQ(boxes.Count(), 0u);
  ASSERT_GE(pngIndex, 0);
  wxImage saved;
  ASSERT_TRUE(saved.LoadFile((out / "copy.png").string(), wxBITMAP_TYPE_PNG));
  EXPECT_EQ(saved.GetSize(), wxSize(64, 48));
  EXPECT_TRUE(fs::exists(folder_ / "p0.jpg"));

  // Cancel writes nothing.
  vmbcomm::SetFileChooser([](const vmbcomm::FileDialogRequest&, std::string&, int&) { return false; });
  Pick(f, viewer_cmd::kSaveAs);
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

// A save dialog's answer: `target`, in the format its extension names (a
// JPEG or TIFF file).
static vmbcomm::FileChooser ChooseFormatOf(const fs::path& target) {
  const std::string pattern = target.extension() == ".tif" ? "*.tif" : "*.jpg";
  return [target, pattern](const vmbcomm::FileDialogRequest& r, std::string& path, int& index) {
    // "description|patterns|..." pairs: the chosen format's index.
    index = -1;
    for (size_t at = 0, n = 0; at < r.wildcard.size(); ++n) {
      const size_t bar = std::min(r.wildcard.find('|', at), r.wildcard.size());
      if (n % 2 == 1 && r.wildcard.substr(at, bar - at).find(pattern) != std::string::npos && index < 0)
        index = static_cast<int>(n / 2);
      at = bar + 1;
    }
    path = target.string();
    return index >= 0;
  };
}

// Camera photos saved as JPEG, beside them and over themselves, keep every
// tag exiftool reads (IPTC, XMP, the ICC profile, the maker notes) but the
// pixel size and thumbnail, which follow the written picture; saved as
// TIFF, every tag a TIFF file can hold: their EXIF with the maker notes,
// Kodak's own IFD and IFD0's resolution, GPS, IPTC, XMP and ICC profile. A
// CMYK photo, written as RGB, leaves its CMYK profile behind.
TEST_F(TaskWizardTest, ViewerSaveAsKeepsThePhotosMetadata) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (package libimage-exiftool-perl)";
  std::vector<fs::path> photos = {exiftest::CameraFile("CanonEOS450D-gps.jpg")};
  for (const std::string& name : exiftest::WholeCameraFileNames()) photos.push_back(exiftest::WholeCameraFile(name));
  for (const fs::path& photo : photos) {
    fs::copy_file(photo, folder_ / photo.filename());
    fs::permissions(folder_ / photo.filename(), fs::perms(0640));
  }
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  for (const fs::path& photo : photos) {
    SCOPED_TRACE(photo.filename().string());
    const fs::path shown = folder_ / photo.filename();
    const auto original = exiftest::ExifToolTags(shown);
    if (f->IsViewerMode()) {
      f->RouteCommand(viewer::kCmdClose);
      ASSERT_TRUE(vmbuitest::PumpUntil([f] { return !f->IsViewerMode(); }, "back in the browser"));
    }
    ASSERT_TRUE(Viewing(f, photo.filename().c_str()));
    const fs::path out = vmbtest::MakeScratchDir("viewer-save-exif");

    for (const fs::path& target : {out / "copy.jpg", out / "copy.tif", shown}) {
      SCOPED_TRACE(target.string());
      vmbcomm::SetFileChooser(ChooseFormatOf(target));
      vmbuitest::MessageBoxRecorder boxes;
      Pick(f, viewer_cmd::kSaveAs);
      EXPECT_EQ(boxes.Count(), 0u);
      const auto saved = exiftest::ExifToolTags(target);
      const auto before = carrytest::WithoutCmykProfile(original, saved);
      if (target == shown) {
        struct stat st {};
        ASSERT_EQ(::stat(shown.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << "the photo keeps its mode";
      }
      if (target.extension() == ".jpg") {
        carrytest::ExpectSameTags(before, saved, false);
      } else {
        for (const auto& [key, value] : before) {
          // Photoshop's resources other than IPTC are carried whole, not
          // as a JPEG file's segment.
          const bool carried = key.rfind("Photoshop:", 0) != 0 && key.rfind("APP", 0) != 0;
          if (carried && !carrytest::SaveMayChange(key, false) && !carrytest::TiffCannotHold(key))
            EXPECT_EQ(carrytest::At(saved, key), value) << key;
        }
      }
      const std::string size = target.extension() == ".tif" ? "EXIF:IFD0:Image" : "File:Image";
      carrytest::ExpectSizeTrue(original, saved, carrytest::At(saved, size + "Width"),
                                carrytest::At(saved, size + "Height"));
    }
  }
}

// A photo whose EXIF data cannot be read: saved as TIFF, which would not
// carry it, the viewer asks first and No writes nothing; saved as JPEG,
// which takes the EXIF segment as it stands, nothing is asked.
TEST_F(TaskWizardTest, ViewerSaveAsAsksBeforeATiffWouldLoseTheExif) {
  ASSERT_FALSE(exiftest::CopyWithUnreadableExif("CanonEOS450D.jpg", folder_ / "broken.jpg").empty());
  const std::string exif = metadata::ReadExifSegment((folder_ / "broken.jpg").string());
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Viewing(f, "broken.jpg"));
  const fs::path out = vmbtest::MakeScratchDir("viewer-save-lost");
  const struct {
    const char* name;
    int answer;
    size_t questions;
    bool written;
  } runs[] = {{"copy.tif", IDNO, 1, false}, {"copy.tif", IDYES, 1, true}, {"copy.jpg", IDYES, 0, true}};
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.name) + (run.answer == IDNO ? ", no" : ", yes"));
    const fs::path target = out / run.name;
    vmbcomm::SetFileChooser(ChooseFormatOf(target));
    vmbuitest::MessageBoxRecorder boxes;
    boxes.QueueAnswer(run.answer);
    Pick(f, viewer_cmd::kSaveAs);
    const std::vector<std::string> texts = boxes.Texts();
    ASSERT_EQ(texts.size(), run.questions);
    if (run.questions) EXPECT_NE(texts[0].find("EXIF data of \"" + (folder_ / "broken.jpg").string() + "\" cannot be read"),
                                 std::string::npos) << texts[0];
    EXPECT_EQ(fs::exists(target), run.written);
    if (target.extension() == ".jpg") EXPECT_EQ(metadata::ReadExifSegment(target.string()), exif);
  }
}

TEST_F(TaskWizardTest, ViewerPicturePluginsFromTheToolsMenu) {
  Pictures(1);
  // The lens dialog's preview server, registered as its installer does.
  {
    HMODULE server = LoadLibrary(KPVIEW_SERVER_MODULE);
    ASSERT_NE(server, nullptr) << platform::LastModuleErrorText();
    auto reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(server, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    FreeLibrary(server);
  }
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Viewing(f, "p0.jpg"));
  viewer::CViewerView* v = f->GetViewerView();
  const fs::path shown = folder_ / "p0.jpg";
  const std::string before = vmbtest::ReadFile(shown);

  // All three are in the menu and installed.
  for (UINT id : {viewer_cmd::kRedEye, viewer_cmd::kLensDistortion, viewer_cmd::kCleanBackground})
    EXPECT_NE(f->GetViewerMenuBar()->FindItem(static_cast<int>(id)), nullptr) << id;
  EXPECT_TRUE(Enabled(f, viewer_cmd::kRedEye));
  EXPECT_TRUE(Enabled(f, viewer_cmd::kCleanBackground));

  // The lens correction over the shown file: written back after the
  // question and shown again from the file, not from the read-ahead copy.
  taskwizard_test::ReplaceAnswerer replace(IDOK);
  vmbuitest::DialogScript script;
  script.Set(150, "6").Set(153, "6").Press(IDOK);
  script.Run([&] {
    Pick(f, viewer_cmd::kLensDistortion);
    return INT_PTR(1);
  }, vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  replace.Stop();
  EXPECT_EQ(replace.asked, 1);
  EXPECT_NE(vmbtest::ReadFile(shown), before);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return v->PictureReady(); }, "shown again"));
  EXPECT_FALSE(v->LastFromPrefetch());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "viewer_lens_corrected").empty());
}

// Red-eye removal and background cleaning from the viewer's menu, each on
// the file it shows: the pupils lose their red, the page's paper becomes
// even, and the file is shown again as written.
TEST_F(TaskWizardTest, ViewerRemovesRedEyeAndCleansThePageItShows) {
  using namespace plugintest;
  const std::vector<BYTE> face = DrawnFace();
  WritePicture(folder_ / "face.png", face, kFaceW, kFaceH);
  const Page paper;
  WritePicture(folder_ / "page.png", paper.rgb, Page::w, Page::h);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  viewer::CViewerView* v = f->GetViewerView();

  ASSERT_TRUE(Viewing(f, "face.png"));
  {
    taskwizard_test::ReplaceAnswerer replace(IDOK);
    vmbuitest::DialogScript script;
    script.Do([](wxDialog* d) { ClickPicture(d, kEyes[0][0], kEyes[0][1]); })
        .Do([](wxDialog* d) { ClickPicture(d, kEyes[1][0], kEyes[1][1]); })
        .Press(IDOK);
    script.Run([&] {
      Pick(f, viewer_cmd::kRedEye);
      return INT_PTR(1);
    }, vmbuitest::kBusyMachineLimit);
    EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
    replace.Stop();
    EXPECT_EQ(replace.asked, 1);
  }
  int w = 0, h = 0, bytes = 0;
  const std::vector<BYTE> eyes = Pixels(folder_ / "face.png", &w, &h, &bytes);
  ASSERT_EQ(w, kFaceW);
  ASSERT_EQ(bytes, 3);
  EXPECT_LT(PupilRedness(eyes), PupilRedness(face) * 0.2);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return v->PictureReady(); }, "shown again"));
  f->RouteCommand(viewer::kCmdClose);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "back in the browser"));

  ASSERT_TRUE(Viewing(f, "page.png"));
  {
    taskwizard_test::ReplaceAnswerer replace(IDOK);
    vmbuitest::DialogScript script;
    script.Press(IDOK);
    script.Run([&] {
      Pick(f, viewer_cmd::kCleanBackground);
      return INT_PTR(1);
    }, vmbuitest::kBusyMachineLimit);
    EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
    replace.Stop();
    EXPECT_EQ(replace.asked, 1);
  }
  const std::vector<BYTE> cleaned = Pixels(folder_ / "page.png", &w, &h, &bytes);
  ASSERT_EQ(w, Page::w);
  ASSERT_EQ(bytes, 3);
  double spread0 = 0, spread1 = 0, ink = 0;
  paper.Measure(paper.rgb, 3, &spread0, &ink);
  paper.Measure(cleaned, 3, &spread1, &ink);
  EXPECT_GT(spread0, 20);
  EXPECT_LT(spread1, 4);
  EXPECT_LT(ink, 60);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return v->PictureReady(); }, "shown again"));
  EXPECT_FALSE(v->LastFromPrefetch());
}

// The wizard's "Remove red eye" on the photo chosen in the browser runs the
// red-eye plug-in on it.
TEST_F(TaskWizardTest, WizardRemovesRedEyeFromTheChosenPhoto) {
  using namespace plugintest;
  const std::vector<BYTE> face = DrawnFace();
  WritePicture(folder_ / "face.png", face, kFaceW, kFaceH);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  Select(f, "face.png");
  f->RouteCommand(wizard::kCmdTaskWizard);
  vmbuitest::PumpPending();
  ASSERT_NE(Sheet(), nullptr);
  Click(0, 1019);
  ASSERT_EQ(Book()->GetSelection(), 4);
  taskwizard_test::ReplaceAnswerer replace(IDOK);
  vmbuitest::DialogScript script;
  script.Do([](wxDialog* d) { ClickPicture(d, kEyes[0][0], kEyes[0][1]); })
      .Do([](wxDialog* d) { ClickPicture(d, kEyes[1][0], kEyes[1][1]); })
      .Press(IDOK);
  script.Run([&] {
    Click(4, 1016);
    return INT_PTR(1);
  }, vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  replace.Stop();
  EXPECT_EQ(replace.asked, 1);
  int w = 0, h = 0, bytes = 0;
  const std::vector<BYTE> after = Pixels(folder_ / "face.png", &w, &h, &bytes);
  ASSERT_EQ(w, kFaceW);
  ASSERT_EQ(bytes, 3);
  EXPECT_LT(PupilRedness(after), PupilRedness(face) * 0.2);
}

TEST_F(TaskWizardTest, ViewerWarnsOfPrintMatchingDataBeforeConverting) {
  const fs::path photo = folder_ / "casio.jpg";
  fs::copy_file(std::string(VMB_CAMERA_EXIF_DIR) + "/CasioEXZ3.jpg", photo);
  fs::permissions(photo, fs::perms::owner_read | fs::perms::owner_write);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Viewing(f, "casio.jpg"));

  // Warned first (preference on), then the batch dialog; not warned with
  // the preference off.
  for (const int enabled : {1, 0}) {
    prefs_.EnablePIM = enabled;
    vmbuitest::MessageBoxRecorder boxes;
    vmbuitest::DialogScript script;
    script.Press(IDCANCEL);
    script.Run([&] {
      Pick(f, browsecmd::kViewerBatchConvert);
      return INT_PTR(IDCANCEL);
    });
    EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
    ASSERT_EQ(boxes.Count(), enabled ? 1u : 0u);
    if (enabled) {
      EXPECT_NE(boxes.Texts()[0].find("print image matching"), std::string::npos) << boxes.Texts()[0];
    }
  }
}

TEST_F(TaskWizardTest, ViewerPagesOfAMultiPageFile) {
  Pictures(1);
  MakeSamples();
  fs::copy_file(samples_ / "two_pages.tif", folder_ / "two_pages.tif");
  fs::permissions(folder_ / "two_pages.tif", fs::perms::owner_read | fs::perms::owner_write);
  int printedPage = -1;
  PrintHooks hooks;
  hooks.runLayout = [&](HWND, PrintLayout, PrintCommandAction, const std::vector<std::string>&, int page) {
    printedPage = page;
  };
  CPrintCommands::UseHooks(hooks);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Viewing(f, "two_pages.tif"));
  viewer::CViewerView* v = f->GetViewerView();

  // A page of several: the pages are offered, editing is not.
  EXPECT_EQ(v->PageCount(), 2);
  EXPECT_FALSE(Enabled(f, viewer::kCmdPreviousPage));
  const UINT editing[] = {viewer_cmd::kAdjustImage, viewer_cmd::kLensDistortion, viewer_cmd::kRotate90,
                          viewer_cmd::kFlipHorizontal, viewer_cmd::kWallpaper};
  for (UINT id : editing) EXPECT_FALSE(Enabled(f, id)) << id;
  Pick(f, print_cmd::kImagePreview);
  EXPECT_EQ(printedPage, 1);

  // The second page from the Go menu; printing takes it.
  Pick(f, viewer::kCmdNextPage);
  int current = 0;
  EXPECT_EQ(v->PageCount(&current), 2);
  EXPECT_EQ(current, 2);
  EXPECT_TRUE(Enabled(f, viewer::kCmdPreviousPage));
  EXPECT_FALSE(Enabled(f, viewer::kCmdNextPage));
  Pick(f, print_cmd::kImagePrint);
  EXPECT_EQ(printedPage, 2);
  // The layouts' options print or preview that page too.
  printedPage = -1;
  Pick(f, print_cmd::kViewerCardOptions);
  EXPECT_EQ(printedPage, 2);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "viewer_second_page").empty());
  Pick(f, viewer::kCmdPreviousPage);
  v->PageCount(&current);
  EXPECT_EQ(current, 1);

  // A picture of one page prints page 0 and can be edited.
  f->RouteCommand(viewer::kCmdPrevious);
  std::string path;
  ASSERT_TRUE(vmbuitest::PumpUntil(
      [&] { return v->GetCurrentPath(&path) && path == (folder_ / "p0.jpg").string() && v->PictureReady(); },
      "the picture before"));
  EXPECT_EQ(v->PageCount(), 1);
  EXPECT_FALSE(Enabled(f, viewer::kCmdNextPage));
  for (UINT id : editing) EXPECT_TRUE(Enabled(f, id)) << id;
  Pick(f, print_cmd::kImagePreview);
  EXPECT_EQ(printedPage, 0);
}
