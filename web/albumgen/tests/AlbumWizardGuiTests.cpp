// The album wizard on the display, through the library's export as the main
// window calls it: an album written into a folder, a package to mail, and
// Cancel. Screenshots of the six pages are kept beside the test program.

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AlbumTestSupport.h"
#include "cabpack/Package.h"
#include "platform/Modules.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace {

using ExportFn = int (*)(HINSTANCE, const char*, char*, int);

class AlbumWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibrary(ALBUMGEN_MODULE);
    ASSERT_NE(module_, nullptr);
    export_ = reinterpret_cast<ExportFn>(GetProcAddress(module_, "kwExportHtml"));
    ASSERT_NE(export_, nullptr);
    for (int i = 1; i <= 3; ++i) {
      const std::string path = (pictures_ / ("beach " + std::to_string(i) + ".jpg")).string();
      ASSERT_TRUE(albumtest::MakeJpeg(path, 800 + 100 * i, 600));
      list_ += path;
      list_.push_back('\0');
    }
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  INT_PTR Run(vmbuitest::DialogScript& script, char* result, int flag = 0) {
    return script.Run([&] { return static_cast<INT_PTR>(export_(nullptr, list_.c_str(), result, flag)); },
                      std::chrono::milliseconds(60000));
  }

  HMODULE module_ = nullptr;
  ExportFn export_ = nullptr;
  albumtest::TempFolder pictures_;
  std::string list_;
};

}  // namespace

TEST_F(AlbumWizard, StartWritesTheAlbumIntoANewFolder) {
  albumtest::TempFolder out;
  const std::string folder = (out / "album").string();
  vmbuitest::MessageBoxRecorder boxes;
  boxes.QueueAnswer(IDYES);  // create the folder
  vmbuitest::DialogScript script;
  for (int page = 0; page < 6; ++page) {
    script.Set(5000, "#" + std::to_string(page)).Do([page](wxDialog* d) {
      EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "album-wizard-page" + std::to_string(page + 1)).empty());
    });
  }
  script.Set(5000, "#0").Set(5106, folder).Set(5108, "Start Page").Check(10077, 1);
  script.Set(5000, "#4").Check(5502, 1);
  script.Press(10063);
  char result[MAX_PATH] = {};
  EXPECT_EQ(Run(script, result), 1);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  EXPECT_EQ(result[0], '\0');
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Texts()[0].find(folder), std::string::npos);
  for (const char* f : {"Start Page.html", "Thum1.html", "Image3.html", "img1.jpg", "beach 2.jpg", "autorun.inf"})
    EXPECT_TRUE(fs::exists(fs::path(folder) / f)) << f;
  std::ifstream in(fs::path(folder) / "Thum1.html");
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(page.find("beach 3.jpg<br>"), std::string::npos);

  // The next wizard shows what was saved.
  vmbuitest::DialogScript again;
  std::string shown;
  again.Read(5106, &shown).Press(10064);
  EXPECT_EQ(Run(again, result), 1);
  EXPECT_EQ(shown, folder + "/");
}

TEST_F(AlbumWizard, PackageForMailIsHandedBack) {
  vmbuitest::DialogScript script;
  script.Set(5101, "1").Check(5105, 1).Press(10063);
  char result[MAX_PATH] = {};
  EXPECT_EQ(Run(script, result, 1), 1);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  ASSERT_NE(result[0], '\0');
  const std::string package = result;
  EXPECT_EQ(fs::path(package).filename(), "kavloweb.exe");
  std::ifstream in(package, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(std::memcmp(bytes.data(), "\x7f" "ELF", 4), 0);
  albumtest::TempFolder back;
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(cabpack::ExtractCabinet(cabpack::FindCabinet(bytes), back.Path(), &names, error)) << error;
  EXPECT_TRUE(fs::exists(back / "kavloweb.ini"));
  EXPECT_TRUE(fs::exists(back / "Image1.html"));
  EXPECT_FALSE(fs::exists(back / "Thum1.html"));  // a slide show has no thumbnail pages
  fs::remove_all(fs::path(package).parent_path());
}

TEST_F(AlbumWizard, CancelAndNoList) {
  vmbuitest::DialogScript script;
  script.Press(10064);
  char result[MAX_PATH] = "unchanged";
  EXPECT_EQ(Run(script, result), 1);
  EXPECT_STREQ(result, "unchanged");
  EXPECT_EQ(export_(nullptr, nullptr, result, 0), 0);
}

// Preview builds the album in a private folder, opens its start page and
// leaves the wizard open; the folder goes with the wizard.
TEST_F(AlbumWizard, PreviewOpensATemporaryAlbumThatGoesWithTheWizard) {
  albumtest::TempFolder bin;
  const fs::path opened = bin / "opened.txt";
  {
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << ".part'\n"
           << "cp \"$1\" '" << (bin / "page.html").string() << "'\n"
           << "mv '" << opened.string() << ".part' '" << opened.string() << "'\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin.Path() + ":" + path).c_str(), 1);
  vmbuitest::DialogScript script;
  script.Press(5001).Do([&](wxDialog*) {
    for (int i = 0; i < 300 && !fs::exists(opened); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }).Press(10064);
  char result[MAX_PATH] = {};
  EXPECT_EQ(Run(script, result), 1);
  setenv("PATH", path.c_str(), 1);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  ASSERT_TRUE(fs::exists(opened));
  std::ifstream in(opened);
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(fs::path(page).filename(), "index.html");
  EXPECT_TRUE(fs::exists(bin / "page.html"));
  EXPECT_FALSE(fs::exists(fs::path(page).parent_path())) << "the preview folder is gone";
}
