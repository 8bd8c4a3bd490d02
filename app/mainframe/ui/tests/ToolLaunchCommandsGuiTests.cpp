// The commands that hand the chosen items to the rename, stamp and
// slideshow disc libraries: camera photos renamed from the main window with
// a saved rule (descriptions and ranks follow the names), the stamp library
// called with the chosen pictures, and the disc wizard with a package.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FrameGuiFixture.h"
#include "VmbExif/VmbExif.h"
#include "VmbComm/FileDialogs.h"
#include "browser/FolderModel.h"
#include "mainframeui/FramePlayCommands.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/ToolLaunchCommands.h"
#include "mainframe/ToolLaunchRules.h"
#include "platform/KnownFolders.h"
#include "platform/ui/MessageBox.h"
#include "testing/TestEnvironment.h"
#include "vmbDesc/vmbDesc.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace tool_launch_gui {

// Runs main window commands on copies of camera photos and checks what reaches the tool libraries
// and the disk. SetUp points the stamper and disc paths at fakes and exports a log path; a test
// then browses the photo folder, selects items, routes a command and reads the log through Calls.
// Two tests put the real libraries in place of the fakes and drive their dialogs with a script.
// Hooks and paths have to be set before the command is routed, and they are process-wide, so
// RestoreHooks resets them.
class ToolLaunchTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    log_ = vmbtest::TempDir() / "tools.log";
    setenv("VMB_FAKE_TOOL_LOG", log_.c_str(), 1);
    CToolLaunchCommands::UseStamperPath(FAKE_STAMPER_LIBRARY);
    CFramePlayCommands::UseDiscLibraryPath(FAKE_VMBWVCD_LIBRARY);
  }
  // An ASSERT that fails leaves the test body early with the window still open, so the frame is
  // closed here if one remains, before the base fixture is torn down.
  void TearDown() override {
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
    unsetenv("VMB_FAKE_TOOL_LOG");
  }
  // The file chooser and message box sinks that tests install capture locals by reference. They
  // have to go once the test body has ended, or a later call would reach dead variables.
  void RestoreHooks() override {
    CToolLaunchCommands::UseStamperPath({});
    CFramePlayCommands::UseDiscLibraryPath({});
    vmbcomm::SetFileChooser({});
    platform::ui::SetMessageBoxSink({});
  }
  // Reading also removes the log, so each call returns just the lines added since the previous
  // one. No log file gives an empty list, which is how a test sees that no library call was
  // recorded.
  std::vector<std::string> Calls() {
    std::vector<std::string> lines;
    if (!fs::exists(log_)) return lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove(log_);
    return lines;
  }
  // Twenty camera photos (the sample cameras, in turn) named cam01 to cam20.
  fs::path CameraPhotos(std::vector<std::string>& names) {
    // Names are appended to the caller's vector, which is not cleared first. The sample folder
    // must hold at least one .jpg, because the index is taken modulo their count.
    const fs::path dir = vmbtest::MakeScratchDir("camera");
    std::vector<fs::path> sources;
    for (const auto& e : fs::directory_iterator(VMB_CAMERA_EXIF_DIR))
      if (e.path().extension() == ".jpg") sources.push_back(e.path());
    // Directory order is unspecified, so sorting is what ties a number to the same sample on each
    // machine. Adding or removing a sample can shift that, and the print matching test counts on
    // what cam04 and cam14 hold.
    std::sort(sources.begin(), sources.end());
    for (int i = 0; i < 20; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "cam%02d.jpg", i + 1);
      fs::copy_file(sources[size_t(i) % sources.size()], dir / name);
      // copy_file carries the source's permissions along. A read-only sample would give a
      // read-only copy, which the stamp commands ask about, so every copy is made writable.
      fs::permissions(dir / name, fs::perms(0644));
      names.push_back(name);
    }
    return dir;
  }
  fs::path log_;
};

// Four bytes, lowest first, whatever the machine's own order: Le(20) gives 14 00 00 00 in hex. The
// cast to unsigned keeps the shift well defined for negative values.
std::string Le(int32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
  return out;
}

TEST_F(ToolLaunchTest, CameraPhotosRenamedWithASavedRuleKeepTheirDescriptions) {
  std::vector<std::string> names;
  const fs::path dir = CameraPhotos(names);
  // Saved under the old names before the window opens. cam03 gets both a description and a rank,
  // and cam20 checks that the last item of the batch is carried over too.
  ASSERT_TRUE(vmbDesc_SaveDesc(nullptr, (dir / "cam03.jpg").c_str(), "Harbour at dawn"));
  ASSERT_TRUE(vmbDesc_SaveRank(nullptr, (dir / "cam03.jpg").c_str(), emDescRank(4)));
  ASSERT_TRUE(vmbDesc_SaveDesc(nullptr, (dir / "cam20.jpg").c_str(), "Last evening"));
  // A saved rule: "Trip_" and two digits from 1, step 1.
  const fs::path rules = vmbtest::TempDir() / "trip.aur";
  // Six numbers of four bytes, the five letters and two more numbers make 37 bytes. Appending the
  // literal adds no terminating zero, so the next number follows the underscore directly.
  vmbtest::WriteFile(rules, Le(1) + Le(0) + Le(20) + Le(1) + Le(2) + Le(5) + "Trip_" + Le(1) + Le(0));
  // Answers the file dialog that the load button opens, so no real dialog waits for input.
  // Returning true stands for a chosen file.
  vmbcomm::SetFileChooser([&](const vmbcomm::FileDialogRequest&, std::string& path, int& index) {
    path = rules.string();
    index = 0;
    return true;
  });

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  for (UINT id : {toollaunch::kCmdBatchRename, toollaunch::kCmdStampFirst, frameplay::kCmdSlideshowDisc})
    EXPECT_NE(f->GetMenuBar()->FindItem(int(id)), nullptr) << id;
  Select(f, {});
  EXPECT_FALSE(Enabled(f, toollaunch::kCmdBatchRename));
  Select(f, names);
  EXPECT_TRUE(Enabled(f, toollaunch::kCmdBatchRename));
  vmbuitest::DialogScript script;
  std::string description;
  script.Press(1013)  // load the saved rule
      .Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "rename-from-main-window"); })
      .Press(IDOK);
  // Twenty photos renamed after a screenshot: more than the script's few
  // seconds by default on a loaded machine.
  script.Run([&] {
    f->RouteCommand(toollaunch::kCmdBatchRename);
    return INT_PTR(IDOK);
  }, vmbuitest::kBusyMachineLimit);
  // The streamed part runs only when the expectation fails, so front() is not reached on an empty
  // error list.
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  for (int i = 1; i <= 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Trip_%02d.jpg", i);
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  }
  // The old name must be gone as well, which tells a rename from a copy.
  EXPECT_FALSE(fs::exists(dir / "cam01.jpg"));
  ASSERT_TRUE(vmbDesc_LoadDesc(nullptr, (dir / "Trip_03.jpg").c_str(), description));
  EXPECT_EQ(description, "Harbour at dawn");
  emDescRank rank{};
  ASSERT_TRUE(vmbDesc_LoadRank(nullptr, (dir / "Trip_03.jpg").c_str(), rank));
  EXPECT_EQ(int(rank), 4);
  ASSERT_TRUE(vmbDesc_LoadDesc(nullptr, (dir / "Trip_20.jpg").c_str(), description));
  EXPECT_EQ(description, "Last evening");
  // The list shows the new names.
  CFolderModel* model = f->GetFileView()->GetModel();
  // The lookup goes by index, with a negative result for a name that is not there. The folder is
  // not browsed again, so the command itself must have brought the model up to date.
  model->WithItems([&] {
    EXPECT_GE(model->FindItem("Trip_01.jpg"), 0);
    EXPECT_LT(model->FindItem("cam01.jpg"), 0);
  });
  vmbuitest::SaveScreenshot(f, "rename-main-window-after");
}

TEST_F(ToolLaunchTest, StampsGetTheChosenPicturesAndAReadOnlyRefusalStopsAll) {
  std::vector<std::string> names;
  const fs::path dir = CameraPhotos(names);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  Select(f, {"cam01.jpg", "cam02.jpg"});
  // The number after the function name in the log tells the commands apart: 10421 is logged with
  // 2, while 10419 gives 0 in the print matching test.
  f->RouteCommand(10421);
  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "ksStampers 2 " + (dir / "cam01.jpg").string() + " " + (dir / "cam02.jpg").string());

  // The second of three is read-only and the user keeps it so: nothing is
  // stamped.
  fs::permissions(dir / "cam05.jpg", fs::perms(0444));
  int asked = 0;
  platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest&) {
    ++asked;
    return IDNO;
  });
  Select(f, {"cam04.jpg", "cam05.jpg", "cam06.jpg"});
  f->RouteCommand(10419);
  // One question for three files, and then no call at all: the refusal also holds back cam04,
  // which comes before the read-only photo.
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ToolLaunchTest, PrintMatchingDataWarnsOnceAndThePicturesAreStillStamped) {
  std::vector<std::string> names;
  const fs::path dir = CameraPhotos(names);  // cam04 and cam14 carry print image matching data
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  f->Preferences().EnablePIM = 1;
  std::vector<std::string> texts;
  platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    texts.push_back(r.text);
    return IDOK;
  });
  // Selects and reads the log afresh each time. Even where the result is ignored, the log is
  // emptied, so the last run still counts a single call.
  const auto run = [&] {
    Select(f, {"cam03.jpg", "cam04.jpg", "cam14.jpg"});
    f->RouteCommand(10419);
    return Calls();
  };
  std::vector<std::string> calls = run();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "ksStampers 0 " + (dir / "cam03.jpg").string() + " " + (dir / "cam04.jpg").string() + " " +
                          (dir / "cam14.jpg").string());
  // Two of the three pictures carry the data, yet one message is expected for the whole command.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("print image matching"), std::string::npos) << texts[0];
  // Each command warns again; with the warning switched off nothing is shown.
  texts.clear();
  run();
  EXPECT_EQ(texts.size(), 1u);
  texts.clear();
  f->Preferences().EnablePIM = 0;
  calls = run();
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_TRUE(texts.empty());
}

TEST_F(ToolLaunchTest, StampBatchOverTwoPhotosFromTheMainWindow) {
  std::vector<std::string> names;
  const fs::path dir = CameraPhotos(names);
  // Replaces the fake from SetUp with the real library, since this test needs its dialog and a
  // photo actually written.
  CToolLaunchCommands::UseStamperPath(STAMPER_LIBRARY);
  platform::ui::SetMessageBoxSink([](const platform::ui::MessageBoxRequest&) { return IDYES; });
  // Both times are taken before the window opens. Later cam01 must differ and cam02 must not,
  // which shows that only the photo with a placed stamp was written.
  const auto before = fs::last_write_time(dir / "cam02.jpg");
  const auto first = fs::last_write_time(dir / "cam01.jpg");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  Select(f, {"cam01.jpg", "cam02.jpg"});
  vmbuitest::DialogScript script;
  std::string second;
  script.Set(1031, "Trip")
      .Set(8011, "12")
      .Do([](wxDialog* d) {
        // A click on the picture places the stamp.
        wxWindow* preview = vmbuitest::FindChildById(d, 8017)->GetChildren().front();
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetPosition(wxPoint(preview->GetClientSize().x / 2, preview->GetClientSize().y / 2));
        // The event goes straight to the handler and is finished on return, without moving the
        // pointer. Its position is in the preview's own coordinates, so a 400 by 300 preview is
        // clicked at 200, 150.
        preview->GetEventHandler()->ProcessEvent(click);
      })
      .Press(6000)
      .Press(6000)
      .Press(6000)
      .Press(6000)
      .Press(6000)
      .Press(6000)
      .Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "stamp-from-main-window"); })
      .Press(1030)  // Next writes the first photo
      .Read(1031, &second)
      .Press(1029)  // nothing placed on the second: it is not written
      .Press(IDCANCEL);
  // The script places the stamp, zooms in six times, photographs the dialog
  // and writes a photo: on a loaded machine more than the script's few
  // seconds by default.
  script.Run([&] {
    f->RouteCommand(toollaunch::kCmdStampFirst);
    return INT_PTR(IDCANCEL);
  }, vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  // Read after moving on to the second photo, so the text typed for the first one must have been
  // kept.
  EXPECT_EQ(second, "Trip");
  EXPECT_EQ(fs::last_write_time(dir / "cam02.jpg"), before);
  EXPECT_NE(fs::last_write_time(dir / "cam01.jpg"), first);
  CVmbExifObj exif;
  std::string make;
  // Writing the stamped photo must not drop its camera data: the manufacturer is still readable
  // from the new file.
  ASSERT_TRUE(exif.fnIsExifExist((dir / "cam01.jpg").c_str(), 1));
  EXPECT_TRUE(exif.fnGetInfo_ManufacturerName(make));
  EXPECT_FALSE(make.empty());
}

TEST_F(ToolLaunchTest, SlideshowDiscWizardGetsAPackageThatIsRemovedAfter) {
  std::vector<std::string> names;
  const fs::path dir = CameraPhotos(names);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  Select(f, {"cam01.jpg", "cam02.jpg", "cam03.jpg"});
  EXPECT_TRUE(Enabled(f, frameplay::kCmdSlideshowDisc));
  f->RouteCommand(frameplay::kCmdSlideshowDisc);
  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].rfind("WritdOridiVCD2 ", 0), 0u) << calls[0];
  EXPECT_NE(calls[0].find(".kes readable"), std::string::npos) << calls[0];
  // The prefix with its space is 15 characters long. For "WritdOridiVCD2 /t/a.kes readable" the
  // search finds 23, and 23 - 15 = 8 characters give "/t/a.kes".
  const std::string package = calls[0].substr(15, calls[0].find(" readable") - 15);
  EXPECT_FALSE(fs::exists(package));
}

TEST_F(ToolLaunchTest, SlideshowDiscCommandOpensTheDiscWizard) {
  std::vector<std::string> names;
  const fs::path dir = CameraPhotos(names);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  Select(f, {"cam01.jpg", "cam02.jpg"});
  // Takes the place of the fake before the command is routed, so that a real wizard opens for the
  // script.
  CFramePlayCommands::UseDiscLibraryPath(VMBWVCD_LIBRARY);
  std::error_code ec;
  const fs::path temp = platform::PrivateTempRoot(ec);
  std::vector<fs::path> packages;
  vmbuitest::DialogScript script;
  script
      .Do([&](wxDialog* d) {
        vmbuitest::SaveScreenshot(d, "disc-wizard-from-main-window");
        // The search has to happen while the wizard is open, because the package is gone once the
        // command returns. With the error code, a folder that cannot be opened yields no entries
        // instead of throwing, and the count check below then fails.
        for (const auto& entry : fs::directory_iterator(temp, ec))
          if (entry.path().extension() == ".kes") packages.push_back(entry.path());
      })
      .Press(IDCANCEL);
  script.Run([&] {
    f->RouteCommand(frameplay::kCmdSlideshowDisc);
    return INT_PTR(IDCANCEL);
  });
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  ASSERT_EQ(packages.size(), 1u) << "the wizard works on the package the window wrote";
  EXPECT_FALSE(fs::exists(packages[0])) << "and it is gone after";
}

}  // namespace tool_launch_gui
