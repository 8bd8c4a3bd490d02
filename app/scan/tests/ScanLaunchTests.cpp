#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "K32SCAN/K32SCAN.h"
#include "scan/AcquireManager.h"
#include "settings/SettingsStore.h"
#include "testing/TestEnvironment.h"

// SANE's test device sometimes leaves its reader's buffer behind when the
// process ends; that leak is the device's, not this code's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace {

namespace fs = std::filesystem;

class RecordingHost : public scan::IAcquireHost {
 public:
  std::string folder;
  std::vector<UINT> messages;
  std::vector<std::string> selected;
  std::string GetFolderPath() const override { return folder; }
  void BeginBusy() override {}
  void EndBusy() override {}
  void ShowMessage(UINT id) override { messages.push_back(id); }
  std::string LoadString(UINT id) const override { return id == scan::kIdsDefaultPrefix ? "Page" : "Test"; }
  void SelectFiles(const std::vector<std::string>& names, const std::string&) override { selected = names; }
};

// SANE's test device only, configured before the library first starts.
void UseSaneTestDevice() {
  static const bool once = [] {
    const fs::path dir = fs::temp_directory_path() / ("scan-sane-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "dll.conf") << "test\n";
    setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
    return true;
  }();
  (void)once;
}

TEST(ScanFromDevice, WritesTheFirstNumberedPageAndSelectsIt) {
  UseSaneTestDevice();
  RecordingHost host;
  host.folder = vmbtest::MakeScratchDir("browsed").string();
  scan::CAcquireManager& manager = scan::TheAcquireManager();
  manager.SetHost(&host);
  ASSERT_TRUE(manager.Init(nullptr));
  ASSERT_TRUE(manager.SelectSourceByName("TEST:0"));  // names match without case
  ASSERT_TRUE(k32ScanSetOption("mode", "Color"));
  ASSERT_TRUE(k32ScanSetOption("resolution", "75"));
  ASSERT_TRUE(manager.Acquire(1, TRUE));
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(fs::is_regular_file(host.folder + "/Page0000.JPG"));
  EXPECT_EQ(host.selected, std::vector<std::string>{"Page0000.JPG"});
  manager.Close();
  EXPECT_EQ(CSettingsStore().GetString(scan::kAcquireSection, "DeviceName"), "test:0");
  EXPECT_EQ(CSettingsStore().GetInt(scan::kAcquireSection, "FileCount", -1), 1);
  manager.SetHost(nullptr);
}

TEST(ScanFromDevice, TheButtonStartIsHandedToTheRunningInstance) {
  UseSaneTestDevice();
  RecordingHost host;
  host.folder = vmbtest::MakeScratchDir("browsed").string();
  // The second instance, started by the button, leaves its event behind.
  scan::CAcquireManager second;
  ASSERT_TRUE(second.InitSti({"VMB", "StiDevice:test:1", "StiEvent:ToWeb"}));
  ASSERT_TRUE(second.SaveStiLaunch());
  const std::string path = scan::CAcquireManager::GetStiHandOverPath();
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The running instance takes it over: the web event sets the option for
  // the acquisition, whose end clears it again.
  scan::CAcquireManager first;
  first.SetHost(&host);
  first.LoadSettings();
  K32SCANINIT init{};
  ASSERT_TRUE(k32ScanInit(&init));
  ASSERT_TRUE(first.SelectStiSource(TRUE));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(first.StiSourceName(), "test:1");
  EXPECT_TRUE(first.IsToWebEvent());
  ASSERT_TRUE(scan::CAcquireManager::SetToWebOption(TRUE));
  const std::string oem = fs::path(path).parent_path() / scan::kOemOptionFile;
  EXPECT_EQ(CSettingsStore().GetInt("TWAIN_UI_OPTION", "ToWeb", -1, oem.c_str()), 1);
  first.OnScanDone();
  EXPECT_EQ(CSettingsStore().GetInt("TWAIN_UI_OPTION", "ToWeb", -1, oem.c_str()), 0);
  EXPECT_FALSE(first.IsToWebEvent());
  char name[35] = {};
  EXPECT_TRUE(k32ScanGetSource(name, K32SCAN_TYPE_SCANNER));
  EXPECT_STREQ(name, "test:1");
}

TEST(ScanFromDevice, HandOverValuesAreBoundedAndIncompleteFilesRefused) {
  scan::CAcquireManager second;
  // A line break in the event cannot add lines to the file.
  ASSERT_TRUE(second.InitSti({"StiDevice:dev", "StiEvent:" + std::string(400, 'e') + "\nDeviceType=9"}));
  ASSERT_TRUE(second.SaveStiLaunch());
  scan::CAcquireManager first;
  std::string name, event;
  int type = 0;
  ASSERT_TRUE(first.ReadStiHandOver(&name, &event, &type));
  EXPECT_EQ(event.size(), scan::kStiEventChars);
  EXPECT_EQ(type, 1);
  // A source name too long for a source is no start by a button.
  EXPECT_FALSE(second.InitSti({"StiDevice:" + std::string(40, 'd'), "StiEvent:x"}));
  // Without its type the file is refused, and gone afterwards.
  const std::string path = scan::CAcquireManager::GetStiHandOverPath();
  std::ofstream(path) << "[STI]\nDeviceName=dev\nEvent=x\n";
  EXPECT_FALSE(first.ReadStiHandOver(&name, &event, &type));
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
