// The camera source over libgphoto2's directory driver, pointed at a folder
// of real camera pictures: it lists what the gphoto2 command lists, gives
// thumbnails and copies files byte for byte.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "testing/TestEnvironment.h"
#include "vfscamera/VfsCameraSource.h"

namespace fs = std::filesystem;


namespace {

constexpr char kRoot[] = "Directory Browse";

// Each test gets its own scratch card with two folders and three pictures, and a source over the
// program's own back-end, which finds the card through VMB_CAMERA_PORTS.
class DirectoryCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    card = vmbtest::MakeScratchDir("card");
    fs::create_directories(card / "DCIM" / "100TEST");
    fs::create_directories(card / "DCIM" / "101TEST");
    const fs::path pictures = VMB_CAMERA_FIXTURES;
    fs::copy_file(pictures / "NikonD70.jpg", card / "DCIM" / "100TEST" / "DSC_0001.JPG");
    fs::copy_file(pictures / "CanonEOS450D.jpg", card / "DCIM" / "100TEST" / "IMG_0002.JPG");
    fs::copy_file(pictures / "KodakDX6490.jpg", card / "DCIM" / "101TEST" / "DCP_0003.JPG");
    // Set before the back-end is made, so the port is there however early it looks; the final 1
    // replaces a value already in the environment.
    setenv("VMB_CAMERA_PORTS", ("disk:" + card.string()).c_str(), 1);
    source = std::make_unique<CVfsCameraSource>(MakeProgramCameraBackend());
  }
  void TearDown() override {
    // The source goes first, since destroying it joins its watch thread, which then cannot be
    // running while the environment changes. A test that already reset it loses nothing here.
    source.reset();
    unsetenv("VMB_CAMERA_PORTS");
  }

  // Collects the files below `folder` at any depth with the root's name cut off, so "Directory
  // Browse/DCIM/a.jpg" becomes "/DCIM/a.jpg", the form GphotoListing gives. A folder that cannot
  // be listed adds nothing.
  void Walk(const std::string& folder, std::set<std::string>& out) {
    WIN32_FIND_DATAA data{};
    HANDLE h = source->FindFirstFile(folder + "/*.*", &data);
    if (h == INVALID_HANDLE_VALUE) return;
    // Subfolders wait here until the handle is closed, so the recursion holds one open search at a
    // time.
    std::vector<std::string> folders;
    do {
      const std::string path = folder + "/" + data.cFileName;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        folders.push_back(path);
      else
        out.insert(path.substr(std::string(kRoot).size()));
    } while (source->FindNextFile(h, &data));
    source->FindClose(h);
    for (const std::string& f : folders) Walk(f, out);
  }

  fs::path card;
  std::unique_ptr<CVfsCameraSource> source;
};

// The files that `gphoto2 --list-files` names, as "/folder/name".
std::set<std::string> GphotoListing(const fs::path& card) {
  const std::string command = "gphoto2 --camera 'Directory Browse' --port 'disk:" + card.string() +
                              "' --list-files 2>/dev/null";
  std::set<std::string> files;
  FILE* pipe = popen(command.c_str(), "r");
  // When the shell runs but finds no gphoto2, the pipe opens and stays silent; that also gives an
  // empty set, so the comparison fails instead of passing unnoticed.
  if (!pipe) return files;
  // A heading sets the folder for the file lines after it. A heading without a number does not
  // match and leaves the folder as it was.
  const std::regex folderLine("There (?:is|are) [0-9]+ files? in folder '([^']*)'.*");
  const std::regex fileLine("#[0-9]+ +([^ ]+) .*");
  std::string folder;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    // The line end has to go, because regex_match needs the whole text and '.' does not match a
    // newline.
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::smatch m;
    if (std::regex_match(text, m, folderLine))
      folder = m[1];
    else if (std::regex_match(text, m, fileLine))
      files.insert((folder == "/" ? "" : folder) + "/" + m[1].str());
  }
  pclose(pipe);
  return files;
}

TEST_F(DirectoryCameraTest, ListsWhatTheGphotoCommandLists) {
  std::vector<std::string> roots;
  source->GetRoots(roots);
  ASSERT_EQ(roots, std::vector<std::string>{kRoot});
  EXPECT_EQ(source->GetFileAttributes(std::string(kRoot) + "/DCIM/100TEST"), kCameraFolderAttributes);
  EXPECT_EQ(source->GetFileAttributes(std::string(kRoot) + "/DCIM/100TEST/DSC_0001.JPG"), kCameraFileAttributes);

  std::set<std::string> ours;
  Walk(kRoot, ours);
  // The fixed list keeps two empty listings from counting as agreement.
  const std::set<std::string> expected{"/DCIM/100TEST/DSC_0001.JPG", "/DCIM/100TEST/IMG_0002.JPG",
                                       "/DCIM/101TEST/DCP_0003.JPG"};
  EXPECT_EQ(ours, expected);
  EXPECT_EQ(ours, GphotoListing(card));

  WIN32_FIND_DATAA data{};
  HANDLE h = source->FindFirstFile(std::string(kRoot) + "/DCIM/101TEST/*.JPG", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, fs::file_size(card / "DCIM" / "101TEST" / "DCP_0003.JPG"));
  source->FindClose(h);
}

TEST_F(DirectoryCameraTest, CopiesAndThumbnails) {
  const fs::path out = vmbtest::MakeScratchDir("out");
  const std::string item = std::string(kRoot) + "/DCIM/100TEST/IMG_0002.JPG";
  ASSERT_TRUE(source->CopyFile(item, (out / "IMG_0002.JPG").string(), TRUE));
  EXPECT_EQ(vmbtest::ReadFile(out / "IMG_0002.JPG"), vmbtest::ReadFile(card / "DCIM" / "100TEST" / "IMG_0002.JPG"));
  // The same copy again must be refused, because the target now exists and failIfExists is TRUE.
  EXPECT_FALSE(source->CopyFile(item, (out / "IMG_0002.JPG").string(), TRUE));

  int w = 0, h = 0, stop = 0;
  DWORD size = 0;
  void* dib = source->GetThumbnail(item, &w, &h, &size, &stop);
  EXPECT_EQ(stop, 1);
  ASSERT_NE(dib, nullptr);
  EXPECT_LE(w, 160);
  EXPECT_LE(h, 120);
  // The picture fills the 160 by 120 box in at least one direction.
  EXPECT_TRUE(w == 160 || h == 120);
  // A 40-byte header, then 24-bit rows padded to four bytes: 160 by 120 gives 40 + 480 * 120 =
  // 57640, and a width of 90 pads 270 bytes to 272.
  EXPECT_EQ(size, 40u + ((static_cast<DWORD>(w) * 3 + 3) & ~3u) * static_cast<DWORD>(h));
  std::free(dib);
}

int g_events = 0;
int CountEvent(int, int, int, CVfsSource*) { return ++g_events, 0; }

TEST_F(DirectoryCameraTest, EventWatchRunsAndStopsWithTheSource) {
  g_events = 0;
  // An open camera is asked for its events once a second; a folder reports none.
  EXPECT_EQ(source->GetFileAttributes(std::string(kRoot) + "/DCIM"), kCameraFolderAttributes);
  source->SetNotifyCallback(&CountEvent);
  // Long enough for at least one of the once-a-second polls.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_EQ(g_events, 0);
  source->SetNotifyCallback(nullptr);
  // Set again so that the source is destroyed with a callback still in place.
  source->SetNotifyCallback(&CountEvent);
  source.reset();  // the watch thread is joined here
  EXPECT_EQ(g_events, 0);
}

}  // namespace
