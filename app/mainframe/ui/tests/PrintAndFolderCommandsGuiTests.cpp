// The print commands of the main window reaching the layouts through their
// hooks, page setup with and without printers, opening a folder in the file
// manager through a stand-in opener on the $PATH, and the menus of the
// recent folders and slideshow packages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "FrameGuiFixture.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/ColorManagementCommand.h"
#include "mainframeui/NewFolderCommand.h"
#include "settings/SettingsStore.h"
#include "vmbuitest/DialogScript.h"
#include <lcms2.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filepicker.h>
#include "k32Base/k32Display.h"
#include "k32common/PackedDib.h"
#include "mainframeui/OpenFolderCommand.h"
#include "mainframe/FrameKeys.h"
#include "mainframeui/PrintCommands.h"
#include "mainframeui/RecentCommands.h"
#include "appcore/Preferences.h"
#include "appcore/RecentList.h"
#include "browsertreeui/LeftPane.h"
#include "mainframeui/PanePlaceholders.h"
#include "platform/ResourceUi.h"
#include "platform/ui/ToolkitIds.h"
#include "testing/PrivateCups.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "testing/TestProfiles.h"
#include "platform/AtomicFile.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace print_folder_gui {

class PrintAndFolderTest : public mainframetest::FrameGuiTest {
 protected:
  void TearDown() override {
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
  }
  void RestoreHooks() override {
    CPrintCommands::UseHooks({});
    CRecentCommands::UseRecentSlideshows(nullptr);
  }
  // The labels and states of the submenu that holds `id`, after it opened.
  static std::vector<std::string> OpenSubmenu(CMainFrame* f, UINT id) {
    wxMenu* popup = nullptr;
    if (!f->GetMenuBar()->FindItem(platform::ui::ToolkitId(id), &popup) || !popup) return {"no menu"};
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, popup);
    open.SetEventObject(f);
    f->ProcessWindowEvent(open);
    std::vector<std::string> labels;
    for (wxMenuItem* item : popup->GetMenuItems()) {
      CCmdUI ui(platform::ui::ProgramId(item->GetId()));
      f->OnCmdMsg(ui.m_nID, CN_UPDATE_COMMAND_UI, &ui);
      labels.push_back(item->GetItemLabel().utf8_string() + (ui.m_bEnabled ? "" : " (off)"));
    }
    // Closed again, as the user closes it.
    wxMenuEvent close(wxEVT_MENU_CLOSE, 0, popup);
    close.SetEventObject(f);
    f->ProcessWindowEvent(close);
    return labels;
  }
};

TEST_F(PrintAndFolderTest, LayoutCommandsReachTheirLayoutAndPageSetupNeedsAPrinter) {
  std::vector<std::tuple<PrintLayout, PrintCommandAction>> runs;
  int printers = 0;
  int setups = 0;
  CPrintCommands::UseHooks({});
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);

  // Not connected: printing and previewing are offered only with the layouts.
  EXPECT_FALSE(Enabled(f, print_cmd::kCardPrint));
  EXPECT_FALSE(Enabled(f, print_cmd::kIndexPreview));

  CPrintCommands::UseHooks({
      [&](HWND owner, PrintLayout layout, PrintCommandAction action, const std::vector<std::string>&, int) {
        EXPECT_EQ(owner, f->GetSafeHwnd());
        runs.emplace_back(layout, action);
      },
      [&] { return printers; },
      [&](HWND) { ++setups; },
  });
  struct Case {
    UINT id;
    PrintLayout layout;
    PrintCommandAction action;
  } cases[] = {
      {10050, PrintLayout::Image, PrintCommandAction::Options},   {10056, PrintLayout::Image, PrintCommandAction::Print},
      {10057, PrintLayout::Image, PrintCommandAction::Preview},   {10051, PrintLayout::ThumbnailIndex, PrintCommandAction::Options},
      {10054, PrintLayout::ThumbnailIndex, PrintCommandAction::Print},
      {10055, PrintLayout::ThumbnailIndex, PrintCommandAction::Preview},
      {10052, PrintLayout::Card, PrintCommandAction::Options},    {10062, PrintLayout::Card, PrintCommandAction::Print},
      {10063, PrintLayout::Card, PrintCommandAction::Preview},    {10053, PrintLayout::Special, PrintCommandAction::Options},
      {10064, PrintLayout::Special, PrintCommandAction::Print},   {10065, PrintLayout::Special, PrintCommandAction::Preview},
  };
  for (const Case& c : cases) {
    runs.clear();
    EXPECT_NE(f->GetMenuBar()->FindItem(static_cast<int>(c.id)), nullptr) << c.id;
    if (c.action != PrintCommandAction::Options) {
      EXPECT_TRUE(Enabled(f, c.id)) << c.id;
    }
    f->RouteCommand(c.id);
    EXPECT_EQ(runs, (std::vector<std::tuple<PrintLayout, PrintCommandAction>>{{c.layout, c.action}})) << c.id;
  }

  // The print button's menu names each layout by its own options command.
  {
    std::unique_ptr<wxMenuBar> bar(platform::LoadMenuBar(f->GetResourceHandle(), 40));
    ASSERT_NE(bar, nullptr);
    const std::pair<const char*, PrintLayout> names[] = {{"Pictures", PrintLayout::Image},
                                                          {"Cards", PrintLayout::Card},
                                                          {"Special", PrintLayout::Special},
                                                          {"Contact", PrintLayout::ThumbnailIndex}};
    int checked = 0;
    for (wxMenuItem* item : bar->GetMenu(0)->GetMenuItems()) {
      PrintLayout layout;
      PrintCommandAction action;
      ASSERT_TRUE(CPrintCommands::LayoutOfCommand(platform::ui::ProgramId(item->GetId()), &layout, &action))
          << item->GetItemLabelText();
      EXPECT_EQ(action, PrintCommandAction::Options);
      for (const auto& [name, expected] : names)
        if (item->GetItemLabelText().Contains(name)) {
          EXPECT_EQ(layout, expected) << name;
          ++checked;
        }
    }
    EXPECT_EQ(checked, 4);
  }

  // In the media layout the contact sheet's options stay shut; its print
  // command still runs.
  f->RouteCommand(frame_cmd::kMediaLayout);
  vmbuitest::PumpPending();
  ASSERT_TRUE(f->IsMediaLayout());
  runs.clear();
  f->RouteCommand(print_cmd::kIndexOptions);
  f->RouteCommand(print_cmd::kIndexPrint);
  EXPECT_EQ(runs, (std::vector<std::tuple<PrintLayout, PrintCommandAction>>{
                      {PrintLayout::ThumbnailIndex, PrintCommandAction::Print}}));
  f->RouteCommand(frame_cmd::kMediaLayout);
  vmbuitest::PumpPending();
  EXPECT_FALSE(f->IsMediaLayout());

  // Page setup: no printer gives the message and no dialog; with one the
  // dialog runs.
  EXPECT_NE(f->GetMenuBar()->FindItem(platform::ui::ToolkitId(print_cmd::kPageSetup)), nullptr);
  EXPECT_TRUE(Enabled(f, print_cmd::kPageSetup));
  {
    vmbuitest::MessageBoxRecorder boxes;
    f->RouteCommand(print_cmd::kPageSetup);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("printer"), std::string::npos) << boxes.Boxes()[0].text;
    EXPECT_EQ(setups, 0);
  }
  printers = 2;
  {
    vmbuitest::MessageBoxRecorder boxes;
    f->RouteCommand(print_cmd::kPageSetup);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(setups, 1);
  }
}

TEST_F(PrintAndFolderTest, OpenInFileManagerHandsTheFolderOverAsOneArgument) {
  // The stand-in opener writes its arguments, one a line.
  const fs::path bin = vmbtest::MakeScratchDir("bin");
  const fs::path out = vmbtest::TempDir() / "opened.txt";
  vmbtest::WriteFile(bin / "xdg-open",
                     "#!/bin/sh\n"
                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OPEN_TEST_OUT.part\"\n"
                     "mv \"$OPEN_TEST_OUT.part\" \"$OPEN_TEST_OUT\"\n");
  chmod((bin / "xdg-open").c_str(), 0755);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  setenv("OPEN_TEST_OUT", out.c_str(), 1);
  const auto opened = [&](bool expectRun) {
    for (int i = 0; i < (expectRun ? 3000 : 50) && !fs::exists(out); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string text = fs::exists(out) ? vmbtest::ReadFile(out) : std::string();
    fs::remove(out);
    return text;
  };

  // A name a shell would split or run stays one argument.
  const fs::path folder = vmbtest::MakeScratchDir("open") / "a b; touch x $(id)";
  fs::create_directories(folder);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  EXPECT_NE(f->GetMenuBar()->FindItem(static_cast<int>(openfolder_cmd::kOpenInFileManager)), nullptr);
  EXPECT_TRUE(Enabled(f, openfolder_cmd::kOpenInFileManager));
  f->RouteCommand(openfolder_cmd::kOpenInFileManager);
  std::string expected = folder.string();
  if (expected.back() != '/') expected += '/';
  const std::string got = opened(true);
  EXPECT_TRUE(got == folder.string() + "\n" || got == expected + "\n") << got;
  EXPECT_FALSE(fs::exists(folder / "x"));

  // A folder gone meanwhile is not handed over (the frame may have moved on
  // to the folder above it).
  fs::remove_all(folder);
  f->RouteCommand(openfolder_cmd::kOpenInFileManager);
  EXPECT_EQ(opened(false).find(folder.filename().string()), std::string::npos);
  setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(PrintAndFolderTest, RecentListsFillTheirMenusAndForgetWhatIsGone) {
  const fs::path root = vmbtest::MakeScratchDir("recent");
  fs::create_directories(root / "alpha");
  fs::create_directories(root / "beta");
  appcore::CRecentList folders;
  folders.SetShownCount(appcore::CRecentList::kSize);
  for (const char* name : {"beta", "gone", "alpha"}) folders.Add((root / name).c_str());
  appcore::CRecentList packages;
  packages.Add((root / "missing.kes").c_str());
  CRecentCommands::UseRecentSlideshows(&packages);

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  CTabContainer* tab = f->GetTabContainer();
  ASSERT_NE(tab, nullptr);
  appcore::CRecentList* kept = tab->Host().recent;
  tab->Host().recent = &folders;
  f->Preferences().RemRecentFolder = 1;
  f->Preferences().RecentFolderCount = 2;

  // Two shown, newest first; the count of the preferences limits them.
  std::vector<std::string> menu = OpenSubmenu(f, recent_cmd::kFirstFolder);
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_NE(menu[0].find("alpha"), std::string::npos) << menu[0];
  EXPECT_NE(menu[1].find("gone"), std::string::npos) << menu[1];
  EXPECT_EQ(menu[0].find("(off)"), std::string::npos);
  EXPECT_FALSE(Enabled(f, recent_cmd::kFirstFolder + 2));

  // A folder that is gone is told and leaves the list; one that is there is
  // browsed.
  {
    vmbuitest::MessageBoxRecorder boxes;
    f->RouteCommand(recent_cmd::kFirstFolder + 1);
    EXPECT_EQ(boxes.Count(), 1u);
  }
  EXPECT_EQ(folders.GetCount(), 2);
  EXPECT_EQ(folders[1], (root / "beta").string());
  f->RouteCommand(recent_cmd::kFirstFolder);
  std::string shown = f->GetCurrentFolder();
  if (!shown.empty() && shown.back() == '/') shown.pop_back();
  EXPECT_EQ(shown, (root / "alpha").string());

  // Not remembering recent folders shows none.
  f->Preferences().RemRecentFolder = 0;
  menu = OpenSubmenu(f, recent_cmd::kFirstFolder);
  EXPECT_EQ(menu, (std::vector<std::string>{"(No Recent Folders) (off)"}));

  // A package file that is gone is told with its path and leaves its list.
  f->Preferences().RecentFolderCount = 4;
  menu = OpenSubmenu(f, recent_cmd::kFirstSlideshow);
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_NE(menu[0].find("missing.kes"), std::string::npos) << menu[0];
  {
    vmbuitest::MessageBoxRecorder boxes;
    f->RouteCommand(recent_cmd::kFirstSlideshow);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("missing.kes"), std::string::npos) << boxes.Boxes()[0].text;
  }
  EXPECT_EQ(packages.GetCount(), 0);
  tab->Host().recent = kept;
}

}  // namespace print_folder_gui

namespace new_folder_gui {

class NewFolderTest : public mainframetest::FrameGuiTest {
 protected:
  void TearDown() override {
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
  }
};

// The menu's new folder goes into the shown folder, the tree's page in front;
// a folder that cannot be written takes none.
TEST_F(NewFolderTest, NewFolderGoesIntoTheShownFolder) {
  const fs::path folder = vmbtest::MakeScratchDir("newfolder");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  EXPECT_NE(f->GetMenuBar()->FindItem(static_cast<int>(newfolder_cmd::kNewFolder)), nullptr);
  ASSERT_TRUE(Enabled(f, newfolder_cmd::kNewFolder));
  f->GetTabContainer()->SelectTab(CTabContainer::kFavorites);
  f->RouteCommand(newfolder_cmd::kNewFolder);
  vmbuitest::PumpPending();
  EXPECT_EQ(f->GetTabContainer()->GetCurrentTab(), CTabContainer::kTree);
  int made = 0;
  for (const auto& entry : fs::directory_iterator(folder)) made += entry.is_directory() ? 1 : 0;
  EXPECT_EQ(made, 1);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "new_folder_from_menu").empty());
}

}  // namespace new_folder_gui

namespace color_management_gui {

class ColorManagementTest : public mainframetest::FrameGuiTest {
 protected:
  void TearDown() override {
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
  }
};

// The choice starts from the stored values (a stored "no proofing" shows
// unticked although the library's base word carries the bit), Cancel keeps
// them and OK stores both.
TEST_F(ColorManagementTest, ChoicesStartFromTheSettingsAndOkStoresThem) {
  using namespace colormatch;
  EXPECT_EQ(FlagsOfSettings(0, 0), 0x17Cu);
  EXPECT_EQ(FlagsOfSettings(1, 0), 0x17Du);
  EXPECT_EQ(FlagsOfSettings(0, 1), 0x17Eu);
  EXPECT_EQ(FlagsOfSettings(5, 7), 0x17Fu);

  CSettingsStore().WriteString(kSection, nullptr, nullptr);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f->GetMenuBar()->FindItem(static_cast<int>(kCmdColorManagement)), nullptr);
  bool offShown = true, proofShown = true;
  vmbuitest::DialogScript cancel;
  cancel
      .Do([&](wxDialog* d) {
        offShown = vmbuitest::FindControl<wxCheckBox>(d, kIdDisableIcm)->GetValue();
        proofShown = vmbuitest::FindControl<wxCheckBox>(d, kIdProofing)->GetValue();
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "colour_management").empty());
      })
      .Check(kIdProofing, BST_CHECKED)
      .Press(wxID_CANCEL);
  cancel.Run([&] {
    f->RouteCommand(kCmdColorManagement);
    return INT_PTR{IDCANCEL};
  });
  EXPECT_TRUE(cancel.Errors().empty()) << cancel.Errors().front();
  EXPECT_FALSE(offShown);
  EXPECT_FALSE(proofShown);
  EXPECT_EQ(CSettingsStore().GetInt(kSection, kEnableProofing, -1), -1);

  vmbuitest::DialogScript ok;
  ok.Check(kIdDisableIcm, BST_CHECKED).Check(kIdProofing, BST_CHECKED).Press(wxID_OK);
  ok.Run([&] {
    f->RouteCommand(kCmdColorManagement);
    return INT_PTR{IDOK};
  });
  EXPECT_TRUE(ok.Errors().empty()) << ok.Errors().front();
  EXPECT_EQ(CSettingsStore().GetInt(kSection, kDisableIcm, -1), 1);
  EXPECT_EQ(CSettingsStore().GetInt(kSection, kEnableProofing, -1), 1);
}

// What the screen is handed for one row of sRGB pixels.
std::vector<BYTE> g_shown;
BOOL KeepShown(HDC, const RECT*, const BYTE* dib, size_t length) {
  const std::span<const BYTE> bytes(dib, length);
  k32common::DibInfo l;
  if (!k32common::ReadLayout(bytes, l) || l.bitCount != 24) return FALSE;
  g_shown.assign(size_t(l.width) * 3, 0);
  k32common::ReadRow(bytes, l, 0, g_shown.data());
  return TRUE;
}
std::vector<BYTE> Shown(const std::vector<BYTE>& rgb) {
  const DISP32DRAWPROC before = disp32SetDrawProc(KeepShown);
  g_shown.clear();
  HANDLE run = nullptr;
  const int width = static_cast<int>(rgb.size() / 3);
  EXPECT_TRUE(disp32ShowInit(&run, nullptr, 24, 0, 0, width, 1, nullptr, 0, nullptr));
  EXPECT_TRUE(disp32ShowData(run, rgb.data(), 0, 0, 1, static_cast<int>(rgb.size())));
  EXPECT_TRUE(disp32ShowEnd(run));
  disp32SetDrawProc(before);
  return g_shown;
}

// The monitor profile chosen in the dialog, and the one stored when the
// program starts, change what the screen shows; turning colour management
// off shows the pictures' colours again.
TEST_F(ColorManagementTest, TheMonitorProfileMatchesTheScreen) {
  using namespace colormatch;
  const fs::path dir = vmbtest::MakeScratchDir("monitor");
  // A monitor that shows values linearly: sRGB mid-grey becomes darker.
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsHPROFILE monitor = cmsCreateRGBProfile(&d65, &primaries, curves);
  ASSERT_TRUE(cmsSaveProfileToFile(monitor, (dir / "linear.icc").c_str()));
  cmsCloseProfile(monitor);
  cmsFreeToneCurve(linear);
  const std::string profile = (dir / "linear.icc").string();
  const std::vector<BYTE> grey = {128, 128, 128};

  CSettingsStore().WriteString(kSection, nullptr, nullptr);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Shown(grey), grey);
  vmbuitest::DialogScript ok;
  ok.Do([&](wxDialog* d) { vmbuitest::FindControl<wxFilePickerCtrl>(d, kIdMonitorProfile)->SetPath(profile); })
      .Press(wxID_OK);
  ok.Run([&] {
    f->RouteCommand(kCmdColorManagement);
    return INT_PTR{IDOK};
  });
  EXPECT_TRUE(ok.Errors().empty()) << ok.Errors().front();
  EXPECT_EQ(CSettingsStore().GetString(kSection, kMonitorProfile, ""), profile);
  EXPECT_NEAR(Shown(grey)[0], 55, 3);
  CloseFrame(f);

  // A later start matches by the stored profile at once.
  disp32SetColorProc(nullptr, nullptr);
  f = Make();
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(Shown(grey)[0], 55, 3);
  vmbuitest::DialogScript off;
  off.Check(kIdDisableIcm, BST_CHECKED).Press(wxID_OK);
  off.Run([&] {
    f->RouteCommand(kCmdColorManagement);
    return INT_PTR{IDOK};
  });
  EXPECT_TRUE(off.Errors().empty()) << off.Errors().front();
  EXPECT_EQ(Shown(grey), grey);
}

// Without a profile of the user's own the screen is matched to the profile
// the desktop puts on the root window; without that one, colours are shown
// as they are.
TEST_F(ColorManagementTest, WithoutAChosenProfileTheDesktopsOwnIsUsed) {
  using namespace colormatch;
  const fs::path dir = vmbtest::MakeScratchDir("desktop-monitor");
  ASSERT_TRUE(vmbtest::WriteLinearRgbProfile(dir / "linear.icc"));
  std::string linear;
  std::error_code ec;
  ASSERT_TRUE(platform::ReadWholeFile(dir / "linear.icc", linear, ec, 1 << 20));
  const std::vector<BYTE> grey = {128, 128, 128};
  struct Undo {
    ~Undo() { vmbuitest::SetRootProperty("_ICC_PROFILE", ""); }
  } undo;
  ASSERT_TRUE(vmbuitest::SetRootProperty("_ICC_PROFILE", linear));

  CSettingsStore().WriteString(kSection, nullptr, nullptr);
  disp32SetColorProc(nullptr, nullptr);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(Shown(grey)[0], 55, 3);

  // The desktop drops its profile; OK with the profile left empty.
  ASSERT_TRUE(vmbuitest::SetRootProperty("_ICC_PROFILE", ""));
  vmbuitest::DialogScript ok;
  ok.Do([&](wxDialog* d) {
      EXPECT_TRUE(vmbuitest::FindControl<wxFilePickerCtrl>(d, kIdMonitorProfile)->GetPath().empty());
      EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "colour_management_desktop_profile").empty());
    }).Press(wxID_OK);
  ok.Run([&] {
    f->RouteCommand(kCmdColorManagement);
    return INT_PTR{IDOK};
  });
  EXPECT_TRUE(ok.Errors().empty()) << ok.Errors().front();
  EXPECT_EQ(Shown(grey), grey);
}

}  // namespace color_management_gui

namespace print_folder_gui {

// The program's hooks: the menu's card options open the card layout's
// dialog over the chosen pictures, and page setup opens its dialog once
// the desktop has a printer.
TEST_F(PrintAndFolderTest, TheProgramsLayoutsAnswerTheMenu) {
  vmbtest::PrivateCups cups;
  ASSERT_TRUE(cups.Ready()) << cups.Problem();
  ASSERT_TRUE(cups.AddPdfQueue("Photos", "A4")) << cups.Problem();
  CPrintCommands::UseHooks(CPrintCommands::ProgramHooks());
  const fs::path folder = vmbtest::MakeScratchDir("printed");
  for (int i = 0; i < 2; ++i)
    vmbtest::WritePicture(folder / ("p" + std::to_string(i) + ".png"), vmbtest::MakeGradient(120, 90, 3, i),
                          vmbtest::PictureFormat::Png);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  f->GetFileView()->GetList()->SelectAll();
  ASSERT_EQ(f->SelectedBrowserPaths().size(), 2u);
  // The thumbnails a contact sheet's preview may take, once the browser has
  // made them.
  EXPECT_TRUE(vmbuitest::PumpUntil(
      [f] {
        const auto thumbnails = f->SelectedBrowserThumbnails();
        return thumbnails.size() == 2 && !thumbnails[0].empty() && !thumbnails[1].empty();
      },
      "the selected pictures' thumbnails"));
  for (UINT id : {print_cmd::kCardOptions, print_cmd::kPageSetup}) {
    std::string title;
    vmbuitest::DialogScript script;
    script.Do([&](wxDialog* d) { title = d->GetTitle().utf8_string(); }).Press(IDCANCEL);
    script.Run([&] {
      f->RouteCommand(id);
      return INT_PTR(0);
    });
    EXPECT_TRUE(script.Errors().empty()) << id << ": " << script.Errors().front();
    EXPECT_FALSE(title.empty()) << id;
  }
}

}  // namespace print_folder_gui
