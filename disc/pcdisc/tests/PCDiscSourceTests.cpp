// The contents of a PC slideshow disc: disc names, the file list for a
// package with media, the package copy and the settings made for the disc,
// the player's libraries, and the launcher's command from a disc mounted at
// a path with blanks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "VmbSlide/VmbSlide.h"
#include "k32Comm/SystemInfo.h"
#include "pcdisc/DiscLayout.h"
#include "data/KLXSimpleDataWriter.h"
#include "pcdisc/ElfNeeds.h"
#include "pcdisc/PCDiscExtraFiles.h"
#include "pcdisc/PCDiscSource.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "platform/Sync.h"
#include "testing/BusyMachine.h"

namespace fs = std::filesystem;

namespace {

using pcdisc::CPCDiscSource;

const fs::path kProgramFolder = VMB_PROGRAM_FOLDER;

fs::path Scratch(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void Write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PCDiscNames, ShortenedAndMadeUnique) {
  const std::string title70(66, 't');
  const std::string name63 = std::string(59, 'k') + ".jpg";
  EXPECT_EQ(pcdisc::ShortDiscName(title70 + ".jpg"), std::string(60, 't') + ".jpg");
  EXPECT_EQ(pcdisc::ShortDiscName(name63), name63);
  EXPECT_EQ(pcdisc::ShortDiscName(std::string(70, 'n')), std::string(63, 'n'));
  // A long name is never cut inside a character.
  std::string accents;
  for (int i = 0; i < 40; ++i) accents += "\xC3\xA9";  // é
  const std::string cut = pcdisc::ShortDiscName(accents + ".png");
  EXPECT_LE(cut.size(), 64u);
  EXPECT_EQ(cut.substr(cut.size() - 4), ".png");
  EXPECT_EQ((cut.size() - 4) % 2, 0u);

  CPCDiscSource source(kProgramFolder);
  const std::pair<const char*, const char*> cases[] = {
      {"/one/a.jpg", "a.jpg"},   {"/two/a.jpg", "a-1.jpg"}, {"/three/A.JPG", "A-2.JPG"},
      {"/four/a-1.jpg", "a-1-1.jpg"}, {"/five/notes", "notes"}, {"/six/NOTES", "NOTES-1"},
  };
  int index = 0;
  for (const auto& [path, expected] : cases) {
    std::string name;
    EXPECT_EQ(source.AddMedia(path, name), index++);
    EXPECT_EQ(name, expected) << path;
  }
  EXPECT_EQ(source.MediaSources().size(), std::size(cases));
}

class PCDiscBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = Scratch("pcdisc-build");
    Write(root_ / "trip" / "a.jpg", "picture one");
    Write(root_ / "home" / "a.jpg", "picture two");
    Write(root_ / "trip" / "clip.mp4", "video");
    Write(root_ / "trip" / "talk.wav", "narration");
    Write(root_ / "music" / "song.mp3", "music");
    CSliderArray slides;
    auto add = [&](int kind, const fs::path& path) {
      CSliderItem item;
      item.m_nKind = kind;
      std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", path.c_str());
      slides.fnAdd(item);
      return slides.fnGetAt(slides.fnGetSize() - 1);
    };
    CSliderItem* first = add(SLIDE_KIND_PICTURE, root_ / "trip" / "a.jpg");
    first->m_bNarration = 1;
    first->m_nNarrationSource = 1;
    std::snprintf(first->m_szNarration, sizeof first->m_szNarration, "%s", (root_ / "trip" / "talk.wav").c_str());
    add(SLIDE_KIND_BLANK, root_ / "blank.png");
    add(SLIDE_KIND_PICTURE, root_ / "home" / "a.jpg");
    add(SLIDE_KIND_VIDEO, root_ / "trip" / "clip.mp4");
    add(SLIDE_KIND_PICTURE, root_ / "gone.jpg");  // missing: not copied
    CSliderData settings;
    CSSAudioSectionArray sections;
    auto* section = new CSSAudioSection();
    section->AddMusic((root_ / "music" / "song.mp3").string());
    section->AddBgSlideData(new CBgSlideData{0, 0});
    sections.Add(section);
    package_ = (root_ / "My Trip.kes").string();
    ASSERT_TRUE(vmbSaveSlideFile(package_.c_str(), &slides, &settings, &sections));
    // The user's settings, which the disc gets a copy of.
    char folder[4096];
    ASSERT_TRUE(k32GetAppDataFolder(folder, sizeof folder, 1, 1));
    userSettings_ = fs::path(folder) / "vmb.ini";
    ASSERT_TRUE(WritePrivateProfileString("View", "Zoom", "3", userSettings_.c_str()));
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  std::string package_;
  fs::path userSettings_;
};

TEST_F(PCDiscBuild, TheDiscCarriesThePackageItsMediaThePlayerAndTheAutorunFiles) {
  fs::path privateFolder;
  {
    CPCDiscSource source(kProgramFolder);
    ASSERT_TRUE(source.Build(package_)) << source.Error();
    privateFolder = source.PrivateFolder();
    // The generated files live in a folder of their own, for this user only.
    EXPECT_EQ(privateFolder.filename().string().rfind("vmb-pcdisc-", 0), 0u);
    EXPECT_NE(privateFolder.filename().string(), "vmb-pcdisc-XXXXXX");
    struct stat info{};
    ASSERT_EQ(::stat(privateFolder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    EXPECT_EQ(source.DiscNames(), (std::vector<std::string>{"a.jpg", "talk.wav", "a-1.jpg", "clip.mp4", "song.mp3",
                                                              "AutoSlideShow.kes"}));
    std::map<std::string, fs::path> files;
    for (const auto& file : source.Files(true)) files[file.discPath] = file.source;
    for (const char* expected :
         {"autorun.inf", "autorun.sh", "Discstart", "Kavlo/Showplayer", "Kavlo/lib/libVmbSlide.so",
          "Kavlo/lib/libVmbSlidePlayer.so", "Kavlo/lib/libSHOWPLAYER_Res.so", "Kavlo/k32comm.ini",
          "Kavlo/Kavlo.dat/vmb.ini", "Media/a.jpg", "Media/a-1.jpg", "Media/talk.wav", "Media/clip.mp4",
          "Media/song.mp3", "Media/AutoSlideShow.kes"})
      EXPECT_EQ(files.count(expected), 1u) << expected;
    // Of the libraries, the program's own, each from the program folder,
    // and the toolkit's from the system (the desktop's are the computer's).
    int toolkit = 0;
    for (const auto& [place, from] : files) {
      if (place.rfind("Kavlo/lib/", 0) != 0) continue;
      if (from.parent_path() == kProgramFolder) continue;
      EXPECT_EQ(fs::path(place).filename().string().rfind("libwx_", 0), 0u) << place << " from " << from;
      EXPECT_EQ(from.filename(), fs::path(place).filename()) << place;
      ++toolkit;
    }
    EXPECT_EQ(files.count("Kavlo/lib/libwx_baseu-3.2.so.0"), 1u);
    EXPECT_EQ(files.count("Kavlo/lib/libwx_gtk3u_core-3.2.so.0"), 1u);
    EXPECT_GE(toolkit, 2);
    EXPECT_EQ(files["Media/a-1.jpg"], root_ / "home" / "a.jpg");
    EXPECT_EQ(Read(files["autorun.inf"]), "[autorun]\r\nopen=Discstart\r\nicon=Discstart\r\n");
    EXPECT_NE(fs::status(files["autorun.sh"]).permissions() & fs::perms::owner_exec, fs::perms::none);

    // With autorun off the launcher is still there.
    std::set<std::string> plain;
    for (const auto& file : source.Files(false)) plain.insert(file.discPath);
    EXPECT_EQ(plain.count("autorun.inf") + plain.count("autorun.sh"), 0u);
    EXPECT_EQ(plain.count("Discstart"), 1u);
    int count = 0;
    EXPECT_GT(source.TotalSize(count), 0u);
    EXPECT_EQ(count, static_cast<int>(files.size()));

    // The package copy names its files by their disc names; a blank slide
    // and a missing file keep their paths.
    CSliderArray slides;
    CSliderData settings;
    CSSAudioSectionArray sections;
    ASSERT_TRUE(vmbLoadSlideFile(files["Media/AutoSlideShow.kes"].c_str(), &slides, &settings, &sections));
    ASSERT_EQ(slides.fnGetSize(), 5);
    EXPECT_STREQ(slides.fnGetAt(0)->m_szPath, "a.jpg");
    EXPECT_STREQ(slides.fnGetAt(0)->m_szNarration, "talk.wav");
    EXPECT_EQ(slides.fnGetAt(1)->m_szPath, (root_ / "blank.png").string());
    EXPECT_STREQ(slides.fnGetAt(2)->m_szPath, "a-1.jpg");
    EXPECT_STREQ(slides.fnGetAt(3)->m_szPath, "clip.mp4");
    EXPECT_EQ(slides.fnGetAt(4)->m_szPath, (root_ / "gone.jpg").string());
    EXPECT_EQ(sections.GetAt(0)->GetAudioFilename(), std::vector<std::string>{"song.mp3"});

    // The settings copy: the user's values, the video driver's own play off.
    const std::string copy = files["Kavlo/Kavlo.dat/vmb.ini"].string();
    EXPECT_EQ(GetPrivateProfileInt("View", "Zoom", 0, copy.c_str()), 3u);
    EXPECT_EQ(GetPrivateProfileInt("VIODRIVER", "KavloVideoPlay", 9, copy.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileInt("VIODRIVER", "KavloAudioPlay", 9, copy.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileInt("VIODRIVER", "KavloVideoPlay", 9, userSettings_.c_str()), 9u);
    char appIni[64] = {};
    GetPrivateProfileString("Info", "AppIni", "", appIni, sizeof appIni, files["Kavlo/k32comm.ini"].c_str());
    EXPECT_STREQ(appIni, "kesview.ini");
  }
  // The generated files go with the source.
  EXPECT_FALSE(fs::exists(privateFolder));
}

// The data disc writer makes the disc from the source: every file under its
// disc path, with its size and bytes, as xorriso reads the image back.
TEST_F(PCDiscBuild, TheDataWriterPutsEveryFileOnTheDisc) {
  CPCDiscSource source(kProgramFolder);
  ASSERT_TRUE(source.Build(package_)) << source.Error();
  const fs::path image = root_ / "pc disc.ixa";
  pcdisc::CPCDiscExtraFiles hook(source, true);
  discplan::KLXSimpleDataWriter writer;
  ASSERT_EQ(writer.Write(discplan::kDataWriteCd | discplan::kDataWriteJoliet, "SLIDESHOW", image.c_str(), &hook,
                         nullptr),
            S_OK);
  std::map<std::string, uintmax_t> expected;
  for (const auto& file : source.Files(true)) expected["/" + file.discPath] = fs::file_size(file.source);
  const std::string command =
      "xorriso -abort_on FAILURE -indev '" + image.string() + "' -find / -type f -exec lsdl 2>/dev/null";
  // "-r-xr-xr-x    1 0        0            5000 Jan  1 00:00 '/Media/...'"
  std::map<std::string, uintmax_t> listed;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      std::string text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      const size_t quote = text.find(" '");
      if (text.empty() || text[0] != '-' || quote == std::string::npos || text.back() != '\'') continue;
      std::istringstream fields(text.substr(0, quote));
      std::string mode, links, user, group;
      uintmax_t size = 0;
      fields >> mode >> links >> user >> group >> size;
      listed[text.substr(quote + 2, text.size() - quote - 3)] = size;
    }
    EXPECT_EQ(::pclose(pipe), 0);
  }
  EXPECT_EQ(listed, expected);
  const fs::path back = root_ / "back.kes";
  const std::string extract = "xorriso -osirrox on -indev '" + image.string() +
                              "' -extract /Media/AutoSlideShow.kes '" + back.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(extract.c_str()), 0);
  EXPECT_EQ(Read(back), Read(source.PackageCopy()));
}

TEST_F(PCDiscBuild, FailsWithoutThePlayerOrWithAPackageItCannotRead) {
  CPCDiscSource empty(root_);
  EXPECT_FALSE(empty.Build(package_));
  EXPECT_NE(empty.Error().find("player"), std::string::npos);
  CPCDiscSource source(kProgramFolder);
  Write(root_ / "broken.kes", "VMBSLIDE");
  EXPECT_FALSE(source.Build((root_ / "broken.kes").string()));
  EXPECT_NE(source.Error().find("broken.kes"), std::string::npos);
}

// Every library of the program that the loader finds for the player is on
// the disc, and so is every one of the toolkit's, the same file the loader
// finds; the other libraries it finds elsewhere are the computer's.
TEST(PCDiscRuntime, ThePlayersOwnLibrariesAreAllThere) {
  std::set<std::string> closure;
  std::map<std::string, fs::path> toolkit;
  const std::vector<fs::path> ours = pcdisc::LibraryClosure(kProgramFolder, {pcdisc::kPlayerName});
  for (const fs::path& file : ours) closure.insert(file.filename().string());
  for (const fs::path& file : pcdisc::CarriedSystemLibraries(kProgramFolder, ours))
    EXPECT_TRUE(toolkit.emplace(file.filename().string(), file).second) << file;
  ASSERT_EQ(closure.count("Showplayer"), 1u);
  const std::string command = "ldd '" + (kProgramFolder / "Showplayer").string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[4096];
  int own = 0, system = 0, toolkits = 0;
  while (std::fgets(line, sizeof line, pipe)) {
    const std::string text = line;
    const std::string entry = text.substr(text.find_first_not_of(" \t"));
    const std::string name = entry.substr(0, entry.find(' '));
    if (text.find(kProgramFolder.string() + "/") == std::string::npos) {
      const size_t arrow = text.find("=> /");
      if (arrow == std::string::npos) continue;  // the loader, the kernel's page
      EXPECT_EQ(closure.count(name), 0u) << text;
      if (name.rfind("libwx_", 0) != 0) {
        ++system;
        EXPECT_EQ(toolkit.count(name), 0u) << text;
        continue;
      }
      ++toolkits;
      const std::string loaded = text.substr(arrow + 3, text.find(" (", arrow) - arrow - 3);
      ASSERT_EQ(toolkit.count(name), 1u) << text;
      EXPECT_EQ(fs::canonical(toolkit[name]), fs::canonical(loaded)) << text;
      continue;
    }
    ++own;
    EXPECT_EQ(closure.count(name), 1u) << text;
  }
  ::pclose(pipe);
  EXPECT_GT(own, 10);
  EXPECT_GT(system, 10);
  EXPECT_GE(toolkits, 2);
  // No more of the toolkit than the player needs.
  EXPECT_EQ(int(toolkit.size()), toolkits);

  const fs::path dir = Scratch("pcdisc-elf");
  Write(dir / "text.so", "not a library at all, just text");
  EXPECT_FALSE(pcdisc::ReadNeededLibraries(dir / "text.so"));
  const std::string player = Read(kProgramFolder / "libVmbSlide.so");
  Write(dir / "cut.so", player.substr(0, 200));
  EXPECT_FALSE(pcdisc::ReadNeededLibraries(dir / "cut.so"));
  fs::remove_all(dir);
}

// The launcher started from a disc mounted at a path with blanks: the player
// beside it gets its path and the package as whole arguments, and the
// disc's library folder first in the loader's search.
TEST(PCDiscLauncher, StartsThePlayerWithTheDiscsPackage) {
  const fs::path mount = Scratch("pcdisc launcher") / "My Photos disc";
  const fs::path record = mount.parent_path() / "arguments.txt";
  Write(mount / "Kavlo" / "Showplayer",
        "#!/bin/sh\n{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; "
        "printf '%s\\n' \"${LD_LIBRARY_PATH%%:*}\"; } > '" +
            record.string() + ".part' && mv '" + record.string() + ".part' '" + record.string() + "'\n");
  fs::permissions(mount / "Kavlo" / "Showplayer", fs::perms::owner_all);
  Write(mount / "Media" / "AutoSlideShow.kes", "the show");
  const std::vector<std::string> argv{(kProgramFolder / "Discstart").string()};
  HANDLE launcher = platform::SpawnProcess(argv, mount);
  ASSERT_NE(launcher, nullptr);
  ASSERT_EQ(WaitForSingleObject(launcher, vmbtest::kBusyMachineLimitMs), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(launcher, &code);
  CloseHandle(launcher);
  EXPECT_EQ(code, 0u);
  (void)vmbtest::WaitUntil([&] { return fs::exists(record); }, "the player's record");  // read below
  EXPECT_EQ(Read(record), (mount / "Kavlo" / "Showplayer").string() + "\n-s\n" +
                              (mount / "Media" / "AutoSlideShow.kes").string() + "\n" +
                              (mount / "Kavlo" / "lib").string() + "\n");
  // With no player on the disc it says so and ends with 1.
  fs::remove(mount / "Kavlo" / "Showplayer");
  launcher = platform::SpawnProcess(argv, mount);
  ASSERT_NE(launcher, nullptr);
  ASSERT_EQ(WaitForSingleObject(launcher, vmbtest::kBusyMachineLimitMs), WAIT_OBJECT_0);
  GetExitCodeProcess(launcher, &code);
  CloseHandle(launcher);
  EXPECT_EQ(code, 1u);
  fs::remove_all(mount.parent_path());
}

}  // namespace
