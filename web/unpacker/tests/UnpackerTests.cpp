/*
 * Builds real packages in temporary folders, runs ExtractPackage over them and checks the result,
 * the messages and the files on disk. MakePackage writes a small album and packs it, and can
 * overwrite a name inside the finished cabinet. ScriptUi takes the user's place, feeding prepared
 * answers in and collecting what the run showed. Each test has its own folders, which vanish when
 * it ends. Some packages are written byte by byte instead, to reach the trailer checks.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>

#include "albumgen/AlbumPackage.h"
#include "cabpack/Package.h"
#include "testing/SpecialFiles.h"
#include "unpacker/Unpacker.h"

namespace fs = std::filesystem;
using namespace unpacker;

namespace {

// A fresh temporary folder, removed with its contents at the end of the scope. The path stays
// empty if it could not be created.
class Folder {
 public:
  Folder() {
    std::string dir = (fs::temp_directory_path() / "unpacker-test-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so `dir` holds the real name afterwards.
    if (::mkdtemp(dir.data())) path_ = dir;
  }
  ~Folder() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Answers the program's questions from a script and records what it showed.
class ScriptUi : public UnpackerUi {
 public:
  // Used from the front, one for each yes/no question; once they run out, the answer is No.
  std::deque<bool> answers;
  // Left empty, the folder question counts as cancelled.
  std::string chosen;
  std::vector<std::string> errors, reports, opened;
  bool AskYesNo(const std::string&, const std::string& text) override {
    asked.push_back(text);
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  bool ChooseFolder(const std::string&, std::string& path) override {
    if (chosen.empty()) return false;
    path = chosen;
    return true;
  }
  void ShowError(const std::string&, const std::string& text) override { errors.push_back(text); }
  void ShowReport(const std::string&, const std::string& text) override { reports.push_back(text); }
  bool OpenPage(const std::string& path) override {
    opened.push_back(path);
    return true;
  }
  // The text of each yes/no question, in the order asked.
  std::vector<std::string> asked;
};

// A package over an album of two pages and a read-only picture; the cabinet
// names may then be changed in place (same length) to hostile ones.
std::string MakePackage(const Folder& work, const std::string& start = "index.html",
                        const std::string& rename = {}, const std::string& to = {}) {
  const fs::path album = work.Path() / "album";
  fs::create_directories(album);
  std::ofstream(album / "index.html") << "<html></html>";
  std::ofstream(album / "xx_evil.html") << "<html></html>";
  std::ofstream(album / "pic.jpg") << "jpeg";
  // Leaves the access time alone and sets a fixed modification time, so that a time carried
  // through the package can be told from one given on writing.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1262347200, 0}};
  ::utimensat(AT_FDCWD, (album / "pic.jpg").c_str(), times, 0);
  ::chmod((album / "pic.jpg").c_str(), 0444);
  std::ofstream(album / "kavloweb.ini") << start;
  std::string error;
  // Filler in place of the unpacking program; the tests never execute it.
  const std::vector<uint8_t> stub(64, 0x90);
  if (!albumgen::BuildPackageProgram(album.string() + "/", work.Path().string() + "/", "pkg.exe",
                                     stub, error))
    return {};
  const std::string pkg = (work.Path() / "pkg.exe").string();
  if (!rename.empty()) {
    std::fstream f(pkg, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The added NUL makes the search match a name that ends there, as a stored cabinet name does.
    const size_t at = bytes.find(rename + '\0');
    if (at == std::string::npos) return {};
    f.seekp(static_cast<std::streamoff>(at));
    // Overwrites without shifting anything, so `to` must be as long as `rename`: xx_evil.html and
    // ../evil.html are both 12 bytes.
    f.write(to.data(), static_cast<std::streamsize>(to.size()));
  }
  return pkg;
}

}  // namespace

// Covers the plain run and a repeat over its own output. The folder must hold exactly four
// entries: two pages, the picture and kavloweb.ini.
TEST(Unpacker, UnpacksIntoTheDefaultFolderAndOpensTheStartPage) {
  Folder work, home;
  const std::string pkg = MakePackage(work);
  ASSERT_FALSE(pkg.empty());
  ScriptUi ui;
  ui.answers = {true, true};  // the default folder, then the browser
  EXPECT_EQ(ExtractPackage(pkg, home.Path().string(), ui), 1);
  const fs::path out = home.Path() / "KavloWeb";
  EXPECT_EQ(ui.asked.at(0), "Output to " + out.string() + "/");
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_EQ(ui.reports, std::vector<std::string>{"Decompress successful\n"});
  ASSERT_EQ(ui.opened.size(), 1u);
  EXPECT_EQ(ui.opened[0], (out / "index.html").string());
  EXPECT_TRUE(fs::exists(out / "xx_evil.html"));
  // The picture's time and its read-only state must both survive packing and unpacking.
  EXPECT_EQ(fs::last_write_time(out / "pic.jpg"), fs::last_write_time(work.Path() / "album" / "pic.jpg"));
  EXPECT_EQ(fs::status(out / "pic.jpg").permissions() & fs::perms::owner_write, fs::perms::none);
  // Nothing of the work folder stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 4);

  // Again into the existing folder, declining the browser: 1, nothing opened.
  ScriptUi again;
  // This run finds the folder already there and a read-only pic.jpg in it, and must still succeed.
  again.answers = {true, false};
  EXPECT_EQ(ExtractPackage(pkg, home.Path().string(), again), 1);
  EXPECT_TRUE(again.opened.empty());
}

TEST(Unpacker, ChosenFolderAndCancel) {
  Folder work, home, chosen;
  const std::string pkg = MakePackage(work);
  ScriptUi ui;
  // The first No leads to the folder question, the second declines the browser.
  ui.answers = {false, false};
  ui.chosen = chosen.Path().string();
  EXPECT_EQ(ExtractPackage(pkg, home.Path().string(), ui), 1);
  EXPECT_TRUE(fs::exists(chosen.Path() / "index.html"));
  ScriptUi cancel;  // No to the default folder, then no folder chosen
  EXPECT_EQ(ExtractPackage(pkg, home.Path().string(), cancel), 0);
  // Cancelling is the user's choice, so it returns 0 without an error message.
  EXPECT_TRUE(cancel.errors.empty());
}

// The four renamed cases fail on the cabinet's names, before any file is written. The three start
// page cases unpack normally and fail afterwards, when kavloweb.ini is read.
TEST(Unpacker, BadPackagesAreRefusedAndWriteNothing) {
  struct Case {
    const char* what;
    std::string rename, to;
    std::string start;
    const char* error;
  };
  const Case cases[] = {
      {"traversal name", "xx_evil.html", "../evil.html", "index.html", "Invalidate file data."},
      {"folder in a name", "xx_evil.html", "a/_evil.html", "index.html", "Invalidate file data."},
      {"backslash in a name", "xx_evil.html", "a\\_evil.html", "index.html", "Invalidate file data."},
      {"drive form", "xx_evil.html", "C:_evil.html", "index.html", "Invalidate file data."},
      {"start page outside", "", "", "../../etc/passwd.html", "Invalidate file data."},
      {"start page not a page", "", "", "pic.jpg", "Invalidate file data."},
      {"absolute start page", "", "", "/etc/index.html", "Invalidate file data."},
  };
  for (const Case& c : cases) {
    Folder work, home;
    const std::string pkg = MakePackage(work, c.start, c.rename, c.to);
    ASSERT_FALSE(pkg.empty()) << c.what;
    ScriptUi ui;
    // The second Yes is a spare: were a bad package to reach the browser question, the page would
    // be opened and the check on `opened` would fail.
    ui.answers = {true, true};
    EXPECT_EQ(ExtractPackage(pkg, home.Path().string(), ui), 0) << c.what;
    EXPECT_EQ(ui.errors, std::vector<std::string>{c.error}) << c.what;
    EXPECT_TRUE(ui.opened.empty()) << c.what;
    // The default folder lies directly in `home`, so ../evil.html would have landed here.
    EXPECT_FALSE(fs::exists(home.Path() / "evil.html")) << c.what;
    EXPECT_FALSE(fs::exists(work.Path() / "evil.html")) << c.what;
    // Start page cases are left out, as their album is already unpacked by the time the name is
    // refused.
    if (!c.rename.empty()) {  // refused before anything was written
      EXPECT_TRUE(fs::is_empty(home.Path() / "KavloWeb")) << c.what;
    }
  }
}

// A package name that is a FIFO or a link to a device is bad data at once:
// no open that waits for a writer, no device read whole.
TEST(Unpacker, FifosAndDevicesAreRefusedAtOnce) {
  Folder work, home;
  vmbtest::MakeFifo(work.Path() / "pipe.exe");
  vmbtest::LinkToZeroDevice(work.Path() / "zero.exe");
  // Taken before both runs, so the limit at the end applies to the two together.
  const uint64_t readBefore = vmbtest::BytesReadSoFar();
  for (const char* name : {"pipe.exe", "zero.exe"}) {
    ScriptUi ui;
    ui.answers = {true, true};
    // ExtractPackage returns 0 or 1, so -1 can't be mistaken for a refusal if the call never
    // finished.
    int result = -1;
    ASSERT_TRUE(vmbtest::EndsWithin(
        vmbtest::kBusyMachineLimit,
        [&] { result = ExtractPackage((work.Path() / name).string(), home.Path().string(), ui); },
        {work.Path() / "pipe.exe"}))
        << name;
    EXPECT_EQ(result, 0) << name;
    EXPECT_EQ(ui.errors, std::vector<std::string>{"Invalidate file data."}) << name;
  }
  // Less than 1 MiB for both names: reading the endless device would soon pass that.
  EXPECT_LT(vmbtest::BytesReadSoFar() - readBefore, uint64_t{1} << 20);
}

// Each case gets one check further: no trailer at all, a trailer asking for 1000 bytes where only
// 200 precede it, and one whose 50 bytes are there but are no cabinet.
TEST(Unpacker, TrailersThatDoNotFitAreRefused) {
  Folder work, home;
  struct Case { std::vector<uint8_t> bytes; const char* error; };
  std::vector<uint8_t> stubOnly(200, 0x90);
  std::vector<uint8_t> tooLong(stubOnly);
  const auto trailer = cabpack::MakeTrailer(1000);
  tooLong.insert(tooLong.end(), trailer.begin(), trailer.end());
  std::vector<uint8_t> notCab(stubOnly);
  const auto t2 = cabpack::MakeTrailer(50);
  notCab.insert(notCab.end(), t2.begin(), t2.end());
  const Case cases[] = {
      {stubOnly, "Invalidate file data."},
      {tooLong, "Fail to create CAB file."},
      {notCab, "Fail to decompress CAB file."},
  };
  for (const Case& c : cases) {
    const fs::path p = work.Path() / "pkg";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before ExtractPackage reads it.
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    ScriptUi ui;
    ui.answers = {true, true};
    EXPECT_EQ(ExtractPackage(p.string(), home.Path().string(), ui), 0);
    ASSERT_FALSE(ui.errors.empty());
    // Only the last message is compared, the one that ended the run.
    EXPECT_EQ(ui.errors.back(), c.error);
    // The folder is created before the package is read, so it exists but must be empty. All cases
    // share `home`, so leftovers of an earlier one would show too.
    EXPECT_TRUE(fs::is_empty(home.Path() / "KavloWeb"));
  }
}
