// The commands that load feature libraries by name: the web site download
// (the real downloader against a site served on 127.0.0.1, its wizard
// driven from the main window) and the video front end and PC disc wizard
// (stand-ins that record their calls).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/toplevel.h>

#include "FrameGuiFixture.h"
#include "TestSite.h"
#include "mainframeui/FeatureLibraryCommands.h"
#include "mainframeui/FramePlayCommands.h"
#include "mainframeui/MainFrame.h"
#include "platform/ui/MessageBox.h"
#include "platform/uiframe/PropertySheet.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace feature_library_gui {

class FeatureLibraryTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    log_ = vmbtest::TempDir() / "tools.log";
    setenv("VMB_FAKE_TOOL_LOG", log_.c_str(), 1);
    CFeatureLibraryCommands::UseLibraryPath(featurelib::kVideoLibrary, FAKE_VMBVIDEO_LIBRARY);
    CFeatureLibraryCommands::UseLibraryPath(featurelib::kDownloadLibrary, DOWNLOAD_LIBRARY);
    CFramePlayCommands::UseDiscLibraryPath(FAKE_VMBWVCD_LIBRARY);
  }
  void TearDown() override {
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
    unsetenv("VMB_FAKE_TOOL_LOG");
  }
  void RestoreHooks() override {
    CFeatureLibraryCommands::UseLibraryPath(featurelib::kVideoLibrary, {});
    CFeatureLibraryCommands::UseLibraryPath(featurelib::kDownloadLibrary, {});
    CFramePlayCommands::UseDiscLibraryPath({});
    platform::ui::SetMessageBoxSink({});
  }
  std::vector<std::string> Calls() {
    std::vector<std::string> lines;
    if (!fs::exists(log_)) return lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove(log_);
    return lines;
  }
  fs::path log_;
};

TEST_F(FeatureLibraryTest, VideoCommandsAndThePcDiscCallTheirLibrariesWithTheChosenPaths) {
  const fs::path dir = vmbtest::MakeScratchDir("videos");
  for (const char* name : {"clip.avi", "other.avi"}) std::ofstream(dir / name) << "not really a video";
  fs::copy_file(fs::path(VMB_CAMERA_EXIF_DIR) / "KodakDX6490.jpg", dir / "photo.jpg");
  fs::permissions(dir / "photo.jpg", fs::perms(0644));
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  for (UINT id : {10610u, 10721u, 10722u, 10726u, 10723u, 10724u, 10725u, 10728u, 10513u})
    EXPECT_NE(f->GetMenuBar()->FindItem(int(id)), nullptr) << id;

  // Convert and trim want exactly one video.
  Select(f, {"clip.avi", "other.avi"});
  EXPECT_FALSE(Enabled(f, featurelib::kCmdConvertVideo));
  EXPECT_FALSE(Enabled(f, featurelib::kCmdTrimVideo));
  Select(f, {"photo.jpg"});
  EXPECT_FALSE(Enabled(f, featurelib::kCmdConvertVideoMail));
  Select(f, {"clip.avi"});
  EXPECT_TRUE(Enabled(f, featurelib::kCmdConvertVideo));
  EXPECT_TRUE(Enabled(f, featurelib::kCmdTrimVideoClips));

  const std::string clip = (dir / "clip.avi").string();
  const std::pair<UINT, std::string> cases[] = {
      {featurelib::kCmdVideoCapture, "kfnShowVideoCaptureDB " + dir.string() + "/"},
      {featurelib::kCmdStillCapture, "kfnShowImageCaptureDB " + dir.string() + "/"},
      {featurelib::kCmdCapturePlugin, "kfnShowSwitchPluginDB"},
      {featurelib::kCmdConvertVideo, "kfnShowConvertVideoDB " + clip + " 0"},
      {featurelib::kCmdConvertVideoMail, "kfnShowConvertVideoDB " + clip + " 1"},
      {featurelib::kCmdTrimVideo, "kfnShowTrimVideoDB " + clip},
      {featurelib::kCmdTrimVideoClips, "kfnShowTrimVideoDBEx " + clip},
  };
  for (const auto& [command, call] : cases) {
    f->RouteCommand(command);
    EXPECT_EQ(Calls(), std::vector<std::string>{call}) << command;
  }
  EXPECT_EQ(f->Busy().Count(), 0);

  Select(f, {"photo.jpg"});
  EXPECT_TRUE(Enabled(f, frameplay::kCmdSlideshowPcDisc));
  f->RouteCommand(frameplay::kCmdSlideshowPcDisc);
  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("WritePCDisc ", 0), 0u) << calls[0];
  EXPECT_NE(calls[0].find(" readable"), std::string::npos) << calls[0];

  // Without the library the commands do nothing and leave no bracket open.
  CFeatureLibraryCommands::UseLibraryPath(featurelib::kVideoLibrary, (dir / "missing.so").string());
  Select(f, {"clip.avi"});
  f->RouteCommand(featurelib::kCmdTrimVideo);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(f->Busy().Count(), 0);
}

// A trimmed clip saved beside the video joins the list; the thumbnails the
// other items show stay as they are (no placeholders, no reload).
TEST_F(FeatureLibraryTest, ASavedTrimAddsTheClipAndKeepsTheOtherThumbnails) {
  const fs::path dir = vmbtest::MakeScratchDir("trim");
  std::ofstream(dir / "clip.avi") << "not really a video";
  for (int i = 0; i < 4; ++i)
    vmbtest::WritePicture(dir / ("p" + std::to_string(i) + ".jpg"), vmbtest::MakeGradient(160, 120, 3, i),
                          vmbtest::PictureFormat::Jpeg);
  setenv("VMB_FAKE_TRIM_SAVES", "1", 1);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  CFolderModel* model = f->GetFileView()->GetModel();
  const auto shown = [&] {
    std::vector<const uint8_t*> thumbs;
    model->WithItems([&] {
      for (int i = 0; i < 4; ++i) {
        const int32_t at = model->FindItem(("p" + std::to_string(i) + ".jpg").c_str());
        const BROWSERITEM* item = at >= 0 ? model->GetItemAt(at) : nullptr;
        thumbs.push_back(item && item->thumb.Held() ? item->thumb.Bytes().data() : nullptr);
      }
    });
    return thumbs;
  };
  ASSERT_TRUE(vmbuitest::PumpUntil([&] {
    const auto t = shown();
    return std::find(t.begin(), t.end(), nullptr) == t.end();
  }, "the pictures' thumbnails", vmbuitest::kBusyMachineLimit));
  const std::vector<const uint8_t*> before = shown();

  Select(f, {"clip.avi"});
  f->RouteCommand(featurelib::kCmdTrimVideoClips);
  unsetenv("VMB_FAKE_TRIM_SAVES");
  EXPECT_EQ(Calls(), std::vector<std::string>{"kfnShowTrimVideoDBEx " + (dir / "clip.avi").string()});
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return model->FindItem("clip clip 1.avi") >= 0; }, "the clip listed"));
  // Whatever the refresh posted is handled before the thumbnails are looked at.
  wxMilliSleep(300);
  vmbuitest::PumpPending();
  EXPECT_EQ(shown(), before);
  EXPECT_EQ(f->Busy().Count(), 0);
}

TEST_F(FeatureLibraryTest, DownloadEndsAndAMissingLibraryAreReportedAndLeaveTheWindowEnabled) {
  std::vector<std::string> boxes;
  platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    boxes.push_back(r.text);
    return IDOK;
  });
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(vmbtest::MakeScratchDir("here").string()));
  CFeatureLibraryCommands::UseLibraryPath(featurelib::kDownloadLibrary, (vmbtest::TempDir() / "none.so").string());
  f->RouteCommand(featurelib::kCmdWebDownload);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("download.dll"), std::string::npos) << boxes[0];
  EXPECT_TRUE(f->IsEnabled());
  EXPECT_FALSE(FindFeatureLibraryCommands(*f)->DownloadRunning());

  // The end of a run: 9999 stands for no file found; 0 shows nothing.
  const struct {
    WPARAM code;
    LPARAM value;
    const char* shown;
  } cases[] = {{0, 9999, "0 files"}, {0, 0, nullptr}, {6, 0, "not found"}, {2, 0, "user name"}};
  for (const auto& c : cases) {
    boxes.clear();
    f->SendMessage(featurelib::kMsgDownloadNotify, c.code, c.value);
    if (c.shown) {
      ASSERT_EQ(boxes.size(), 1u) << c.code;
      EXPECT_NE(boxes[0].find(c.shown), std::string::npos) << boxes[0];
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_TRUE(f->IsEnabled());
  }
  // A saved file: the window takes the path buffer and frees it.
  char* path = static_cast<char*>(std::calloc(260, 1));
  f->SendMessage(featurelib::kMsgDownloadNotify, 1, reinterpret_cast<LPARAM>(path));
}

TEST_F(FeatureLibraryTest, TheDownloadWizardFetchesATestSiteAndTheBrowserOpensTheFolder) {
  // One picture is held back until the test has shot the progress window,
  // which the download's end closes (bounded, should the test fail before).
  std::atomic<bool> shot = false;  // outlives the server's threads
  sitetest::TestServer server;
  sitetest::ServeGeneratedSite(server.Server(), 7, 2, 3000);
  server.Server().Get("/slow/wait.png", [&shot](const httplib::Request&, httplib::Response& res) {
    for (const auto until = std::chrono::steady_clock::now() + vmbuitest::kBusyMachineLimit;
         !shot && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    res.set_content(sitetest::PictureBody("wait", 500), "image/png");
  });
  server.Server().Get("/start.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<a href=\"p0.html\">in</a><img src=\"slow/wait.png\">", "text/html");
  });
  server.Start();
  const fs::path target = vmbtest::MakeScratchDir("downloads") / "site";
  const fs::path start = vmbtest::MakeScratchDir("start");
  std::vector<std::string> boxes;
  platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    boxes.push_back(r.text);
    return IDYES;  // the folder is made when asked
  });

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(start.string()));
  EXPECT_TRUE(Enabled(f, featurelib::kCmdWebDownload));
  vmbuitest::DialogScript script;
  // An address of another scheme is refused and the page stays.
  script.Set(1000, "ftp://127.0.0.1/")
      .Set(1002, target.string())
      .Press(ID_WIZNEXT)
      .Do([&](wxDialog* d) {
        EXPECT_NE(vmbuitest::FindChildById(d, 1000), nullptr);
        EXPECT_TRUE(vmbuitest::FindChildById(d, 1000)->IsShownOnScreen());
      })
      .Set(1000, "127.0.0.1:" + std::to_string(server.Port()) + "/start.html")
      .Set(1001, "3")
      .Set(1002, target.string())
      .Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "download-wizard-address"); })
      .Press(ID_WIZNEXT)
      .Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "download-wizard-kinds"); })
      .Press(ID_WIZFINISH);
  // Screenshots of the pages and a site fetched: more than the script's few
  // seconds by default on a loaded machine.
  script.Run([&] {
    f->RouteCommand(featurelib::kCmdWebDownload);
    return INT_PTR(ID_WIZFINISH);
  }, vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  auto* commands = FindFeatureLibraryCommands(*f);
  ASSERT_NE(commands, nullptr);
  EXPECT_TRUE(commands->DownloadRunning());
  EXPECT_FALSE(f->IsEnabled());

  EXPECT_TRUE(vmbuitest::PumpUntil(
      [&] {
        if (!shot) {
          for (wxWindow* w : wxTopLevelWindows)
            if (w->IsShown() && vmbuitest::FindChildById(w, 1024) && vmbuitest::FindChildById(w, 1041)) {
              // The shot runs the event loop, which changes the list of
              // windows: no further step through it.
              EXPECT_FALSE(vmbuitest::SaveScreenshot(w, "download-progress").empty());
              shot = true;
              break;
            }
        }
        return !commands->DownloadRunning();
      },
      "download ended"));
  EXPECT_TRUE(shot) << "the progress window never showed";
  EXPECT_TRUE(f->IsEnabled());
  // Three levels: start, p0, p1 and p2, with their pictures.
  for (const char* name : {"wait.png", "p0_0.jpg", "p0_1.jpg", "p1_0.jpg", "p2_1.jpg", "shared.gif"})
    EXPECT_TRUE(fs::exists(target / name)) << name;
  EXPECT_FALSE(fs::exists(target / "p3_0.jpg"));
  EXPECT_TRUE(fs::exists(target / "download.log"));
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_NE(boxes[0].find("http:// or https://"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find("does not exist. Create it?"), std::string::npos) << boxes[1];
  EXPECT_NE(boxes.back().find("download is over"), std::string::npos) << boxes.back();
  EXPECT_EQ(fs::path(f->GetCurrentFolder()).lexically_normal(), (target / "").lexically_normal());
  vmbuitest::SaveScreenshot(f, "download-folder-shown");
}

// An address typed with a login: the site is fetched with that login (the
// server refuses any other), and the address is shown and stored without
// it; the password is nowhere in the clear among the program's files.
TEST_F(FeatureLibraryTest, AnAddressWithALoginFetchesWithItAndKeepsThePasswordOutOfTheClear) {
  sitetest::TestServer server;
  std::mutex loginsLock;
  std::vector<std::string> logins;  // the login of every request
  server.Server().set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    const std::string login = req.get_header_value("Authorization");
    {
      std::lock_guard g(loginsLock);
      logins.push_back(login);
    }
    if (login == "Basic Ym9iOnNlY3JldA==") return httplib::Server::HandlerResponse::Unhandled;
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"pics\"");
    return httplib::Server::HandlerResponse::Handled;
  });
  sitetest::ServeGeneratedSite(server.Server(), 3, 2, 2000);
  server.Start();
  const fs::path target = vmbtest::MakeScratchDir("downloads");
  const fs::path start = vmbtest::MakeScratchDir("start");
  std::vector<std::string> boxes;
  platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    boxes.push_back(r.text);
    return IDOK;
  });
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(start.string()));
  const std::string withLogin = "http://bob:secret@" + server.Host() + "/p0.html";
  const std::string shown = "http://" + server.Host() + "/p0.html";
  std::string addressAfter;
  vmbuitest::DialogScript script;
  script.Set(1000, withLogin)
      .Set(1001, "1")
      .Set(1002, target.string())
      .Press(ID_WIZNEXT)
      .Do([&](wxDialog* d) {
        if (auto* combo = vmbuitest::FindControl<wxComboBox>(d, 1000)) addressAfter = combo->GetValue().utf8_string();
      })
      .Press(ID_WIZFINISH);
  script.Run([&] {
    f->RouteCommand(featurelib::kCmdWebDownload);
    return INT_PTR(ID_WIZFINISH);
  }, vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  auto* commands = FindFeatureLibraryCommands(*f);
  ASSERT_NE(commands, nullptr);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !commands->DownloadRunning(); }, "download ended"));
  for (const char* name : {"p0_0.jpg", "p0_1.jpg", "shared.gif"}) EXPECT_TRUE(fs::exists(target / name)) << name;
  std::lock_guard g(loginsLock);
  EXPECT_FALSE(logins.empty());
  for (const std::string& a : logins) EXPECT_EQ(a, "Basic Ym9iOnNlY3JldA==");
  EXPECT_EQ(addressAfter, shown);
  // The password is in none of the files the program wrote (its settings,
  // the recent addresses, the download log).
  for (const fs::path& root : {vmbtest::HomeDir(), vmbtest::ConfigDir(), target}) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
      if (!e.is_regular_file()) continue;
      EXPECT_EQ(vmbtest::ReadFile(e.path()).find("secret"), std::string::npos) << e.path();
    }
  }
}

}  // namespace feature_library_gui
