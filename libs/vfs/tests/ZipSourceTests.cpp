/*
 * Runs the virtual file system's zip support against real archives on disk, from listing and
 * extraction to passwords, changes and damage. Archives come from the zip program, from libzip or
 * from bytes laid out by hand, and are mostly used through a manager whose notifications end in
 * Frame. Frame's counters and answers are static and the archive cache is a single instance, so
 * both outlive a test: the fixture resets Frame, and tests compare cache counts with an earlier
 * value or expect zero open archives. The zip and unzip programs must be installed, since several
 * tests check results with them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeSource.h"
#include "platform/ByteOrder.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/MessageBoxCodes.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsFileFind.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsZipSource.h"

namespace fs = std::filesystem;

namespace {

// Runs a command line of our own making in a folder; answers its exit code.
int RunIn(const fs::path& folder, const std::string& command) {
  // The folder is put in single quotes, so it must not contain one itself. Output is discarded,
  // and only the exit code tells how the command went.
  const std::string line = "cd '" + folder.string() + "' && " + command + " >/dev/null 2>&1";
  const int status = std::system(line.c_str());
  // A command ended by a signal has no exit code and gives -1, which no expected value equals.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the main frame would do, recorded: password answers and error reports.
struct Frame {
  // The callback is a plain function without an object, so what it records and answers has to be
  // static.
  static inline int passwordQuestions = 0;
  static inline int errors = 0;
  static inline int lastError = 0;
  static inline std::string password;
  static inline bool cancel = false;
  static int Notify(int kind, int code, int value, CVfsSource* source) {
    EXPECT_EQ(kind, VFS_SOURCE_ZIP);
    EXPECT_EQ(code, 0);
    auto* zip = static_cast<CVfsZipSource*>(source);
    if (value == VFS_ZIP_PASSWORD_NEEDED) {
      ++passwordQuestions;
      // The answer's result goes back to the source as the callback's own. With cancel set, the
      // password is passed on as refused.
      return AnswerZipPasswordQuestion(*zip, password, !cancel);
    }
    if (value == VFS_ZIP_ERROR) {
      ++errors;
      lastError = zip->GetLastError();
    }
    return 0;
  }
  // Needed before each independent set of checks, because the counters and the password survive
  // from one test to the next.
  static void Reset() {
    passwordQuestions = errors = lastError = 0;
    password.clear();
    cancel = false;
  }
};

// Gives each test its own manager and scratch folder, with Frame cleared before the manager can
// notify it.
struct ZipFixture {
  CVfsManager manager;
  fs::path dir = vmbtest::MakeScratchDir();
  ZipFixture() {
    Frame::Reset();
    manager.SetNotifyCallback(&Frame::Notify);
  }
  std::string Disk(const std::string& name) const { return (dir / name).string(); }
  // An archive made by the zip program from files written below "in/" (each
  // given by its path there), its top-level names in the order given.
  std::string ZipWithProgram(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
                             const std::string& options = "") {
    // Only the first part of each path goes on the command line, and once: "a/b/c.jpg" and "d.jpg"
    // give "a d.jpg", and -r finds what lies below "a". Files left in "in/" by an earlier call
    // stay out unless their top-level name is given again.
    std::vector<std::string> top;
    for (const auto& [path, content] : files) {
      vmbtest::WriteFile(dir / "in" / path, content);
      const std::string first = path.substr(0, path.find('/'));
      if (std::find(top.begin(), top.end(), first) == top.end()) top.push_back(first);
    }
    // The command runs inside "in/", so "../" puts the archive next to that folder and the entry
    // names start below it.
    std::string command = "zip -r -X " + options + " ../" + name;
    for (const std::string& t : top) command += " " + t;
    EXPECT_EQ(RunIn(dir / "in", command), 0) << command;
    return Disk(name);
  }
  // Lists what a pattern finds in the order the finder gives it, with "/" after folders so that
  // tests can tell them from files.
  std::vector<std::string> List(const std::string& pattern) {
    std::vector<std::string> names;
    CVfsFileFind find(&manager);
    BOOL more = find.FindFile(pattern.c_str());
    while (more) {
      // FindNextFile loads an entry and tells whether another follows, so the current entry is
      // still used after it returns FALSE. Testing the result first would lose the last name.
      more = find.FindNextFile();
      if (find.IsDots()) continue;
      names.push_back(find.GetFileName() + (find.IsDirectory() ? "/" : ""));
    }
    return names;
  }
};

}  // namespace

TEST(ZipSource, ArchivesMadeHerePassUnzipTest) {
  ZipFixture f;
  const std::string zip = f.Disk("new.zip");
  // The zip source makes a new folder where nothing is as an empty archive
  // (through the manager the disk source would make a folder first).
  ASSERT_TRUE(f.manager.GetSource(VFS_SOURCE_ZIP)->CreateDirectory(zip, nullptr));
  // An archive without entries is just the end of central directory record, which takes 22 bytes
  // without a comment and begins with PK 5 6.
  EXPECT_EQ(fs::file_size(zip), 22u);
  EXPECT_EQ(vmbtest::ReadFile(zip).substr(0, 4), std::string("PK\x05\x06", 4));
  EXPECT_TRUE(f.manager.IsFolder(zip));

  vmbtest::WriteFile(f.dir / "a.jpg", std::string(5000, 'a'));
  vmbtest::WriteFile(f.dir / "b.jpg", "bbb");
  ASSERT_TRUE(f.manager.CreateDirectory(zip + "/day1"));
  // A folder is made only below one that exists, and "missing" does not.
  EXPECT_FALSE(f.manager.CreateDirectory(zip + "/missing/deeper"));
  ASSERT_TRUE(f.manager.CopyFile(f.Disk("a.jpg"), zip + "/day1/a.jpg", TRUE));
  ASSERT_TRUE(f.manager.CopyFile(f.Disk("b.jpg"), zip + "/b.jpg", TRUE));
  EXPECT_EQ(RunIn(f.dir, "unzip -t new.zip"), 0);
  // unzip -Z1 prints one entry name per line and grep -x wants the whole line, so "day1/a.jpg"
  // cannot pass for the folder entry "day1/".
  EXPECT_EQ(RunIn(f.dir, "unzip -Z1 new.zip | grep -qx 'day1/'"), 0);
  EXPECT_EQ(RunIn(f.dir, "unzip -Z1 new.zip | grep -qx 'day1/a.jpg'"), 0);

  EXPECT_EQ(f.List(zip + "/*"), (std::vector<std::string>{"day1/", "b.jpg"}));
  EXPECT_EQ(f.List(zip + "/day1/*"), (std::vector<std::string>{"a.jpg"}));

  // Delete entries and folders; the last deletion keeps an empty archive.
  EXPECT_TRUE(f.manager.DeleteFile(zip + "/b.jpg", FALSE));
  EXPECT_TRUE(f.manager.DeleteFolderTree(zip + "/day1", FALSE, nullptr));
  EXPECT_TRUE(f.List(zip + "/*").empty());
  // Back to the bare end record: the archive file itself survives losing its last entry.
  EXPECT_EQ(fs::file_size(zip), 22u);
}

TEST(ZipSource, ArchivesMadeByZipListAndExtract) {
  ZipFixture f;
  const std::string zip = f.ZipWithProgram("made.zip", {{"a/b/c.jpg", "deep"}, {"d.jpg", "top"}});

  auto& cache = CZipArchiveCache::Instance();
  // Opening counts references: a second open returns the same object with refs at 2, and it leaves
  // the cache's open count only after the second close. The pointer is not used after that.
  ZIPARCHIVE* archive = cache.OpenArchive(zip, 1, FALSE);
  ASSERT_NE(archive, nullptr);
  std::vector<std::string> names;
  for (const ZIPENTRY& e : archive->entries) names.push_back(e.name);
  // The zip program writes entries for the folders too, so "a/" and "a/b/" stand before the file
  // they hold.
  EXPECT_EQ(names, (std::vector<std::string>{"a/", "a/b/", "a/b/c.jpg", "d.jpg"}));
  EXPECT_EQ(cache.OpenArchive(zip, 1, FALSE), archive);
  EXPECT_EQ(archive->refs, 2);
  cache.CloseArchive(zip);
  EXPECT_EQ(archive->refs, 1);
  cache.CloseArchive(zip);
  EXPECT_EQ(cache.GetOpenCount(), 0u);

  EXPECT_EQ(f.List(zip + "/*"), (std::vector<std::string>{"a/", "d.jpg"}));
  // The pattern's case does not matter inside an archive either.
  EXPECT_EQ(f.List(zip + "/a/b/*.JPG"), (std::vector<std::string>{"c.jpg"}));
  EXPECT_TRUE(f.List(zip + "/*.png").empty());
  // 0x90 is the directory bit 0x10 together with the normal bit 0x80; a file entry has 0x80 alone.
  EXPECT_EQ(f.manager.GetFileAttributes(zip + "/a/b"), 0x90u);
  EXPECT_EQ(f.manager.GetFileAttributes(zip + "/a/b/c.jpg"), 0x80u);
  EXPECT_EQ(f.manager.GetFileAttributes(zip + "/a/b/none.jpg"), INVALID_FILE_ATTRIBUTES);

  // Extraction leaves only the destination: no "vmb_zip" leftovers.
  ASSERT_TRUE(f.manager.CopyFile(zip + "/a/b/c.jpg", f.Disk("x.jpg"), TRUE));
  EXPECT_EQ(vmbtest::ReadFile(f.dir / "x.jpg"), "deep");
  // The last argument TRUE means fail if the destination exists, and the copy above has just made
  // it.
  EXPECT_FALSE(f.manager.CopyFile(zip + "/a/b/c.jpg", f.Disk("x.jpg"), TRUE));
  // A folder entry cannot be copied as if it were a file.
  EXPECT_FALSE(f.manager.CopyFile(zip + "/a", f.Disk("folder"), TRUE));
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(platform::PrivateTempRoot(ec)))
    EXPECT_NE(e.path().filename().string().rfind("vmb_zip", 0), 0u) << e.path();

  // Find data: the entry's local date and time in UTC, and its size.
  WIN32_FIND_DATAA data{};
  HANDLE h = f.manager.FindFirstFile(zip + "/d.jpg", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 3u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  const int64_t listed = platform::UnixNanosecondsFromFileTime(data.ftLastWriteTime) / 1000000000;
  // The file clock may count from another start than the system clock, so the difference between
  // their present readings is taken off to get Unix seconds.
  const int64_t onDisk = static_cast<int64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(
          fs::last_write_time(f.dir / "in/d.jpg").time_since_epoch() -
          (fs::file_time_type::clock::now().time_since_epoch() -
           std::chrono::system_clock::now().time_since_epoch()))
          .count());
  EXPECT_LE(std::llabs(listed - onDisk), 62);  // the archive keeps minutes (and even seconds)
  f.manager.FindClose(h);
}

TEST(ZipSource, ListingDatesAndGrouping) {
  int y, m, d;
  // The first argument chooses the order of the three numbers: 0 is month, day, year, 1 is day,
  // month, year and 2 is year, month, day. Two-digit years fall on both sides of 2000: 99 becomes
  // 1999, 70 becomes 1970 and 5 becomes 2005.
  CZipArchiveCache::DecodeListingDate(0, 12, 31, 99, y, m, d);
  // Folding the date into one number compares all three parts at once: 1999, 12, 31 gives
  // 19991231.
  EXPECT_EQ(y * 10000 + m * 100 + d, 19991231);
  CZipArchiveCache::DecodeListingDate(0, 1, 2, 5, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20050102);
  CZipArchiveCache::DecodeListingDate(1, 2, 1, 98, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 19980102);
  CZipArchiveCache::DecodeListingDate(2, 70, 1, 2, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 19700102);

  std::vector<ZIPENTRY> entries;
  // The names are scattered on purpose: "a/" comes after a file below it, and "a/b/" and "q/" have
  // no entry of their own.
  for (const char* n : {"x.jpg", "a/b/c.jpg", "y.jpg", "a/", "a/z.jpg", "q/r.jpg"}) {
    ZIPENTRY e;
    e.name = n;
    e.size = 7;
    entries.push_back(e);
  }
  // Grouping puts the top-level files first in their old order, then each folder directly before
  // its contents, and adds the folder entries that were absent.
  CZipArchiveCache::GroupEntries(entries);
  std::vector<std::string> names;
  for (const ZIPENTRY& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"x.jpg", "y.jpg", "a/", "a/b/", "a/b/c.jpg", "a/z.jpg", "q/", "q/r.jpg"}));
  // Index 3 is "a/b/", which was not in the input. The given entries all have size 7, so 0 shows
  // that this one was made by the grouping.
  EXPECT_EQ(entries[3].size, 0);  // an added folder entry
}

TEST(ZipSource, PasswordIsAskedOnceAndRemembered) {
  ZipFixture f;
  const std::string zip =
      f.ZipWithProgram("locked.zip", {{"one.jpg", "first secret"}, {"two.jpg", "second secret"}}, "-P s3cret");

  Frame::password = "s3cret";
  std::string one, two;
  ASSERT_TRUE(f.manager.GetRealPath(zip + "/one.jpg", one));
  EXPECT_EQ(vmbtest::ReadFile(one), "first secret");
  // The first entry raises the question. The second extraction below finds the password
  // remembered, so the count stays at 1.
  EXPECT_EQ(Frame::passwordQuestions, 1);
  ASSERT_TRUE(f.manager.GetRealPath(zip + "/two.jpg", two));
  EXPECT_EQ(vmbtest::ReadFile(two), "second secret");
  EXPECT_EQ(Frame::passwordQuestions, 1);
  EXPECT_EQ(Frame::errors, 0);
  // Both copies are given back unchanged.
  EXPECT_TRUE(f.manager.ReleaseRealPath(zip + "/one.jpg", FALSE, TRUE));
  EXPECT_TRUE(f.manager.ReleaseRealPath(zip + "/two.jpg", FALSE, TRUE));
}

TEST(ZipSource, WrongCancelledAndSilentPasswords) {
  ZipFixture f;
  const std::string zip = f.ZipWithProgram("locked.zip", {{"one.jpg", "first"}, {"two.jpg", "second"}}, "-P right");
  std::string out;

  // A silent request (the thumbnail loader's) asks nothing and shows nothing.
  EXPECT_FALSE(f.manager.GetRealPath(zip + "/one.jpg", out, 1, TRUE));
  EXPECT_EQ(Frame::passwordQuestions, 0);
  EXPECT_EQ(Frame::errors, 0);

  // A wrong password fails with the wrong-password report and is forgotten.
  Frame::password = "wrong";
  EXPECT_FALSE(f.manager.GetRealPath(zip + "/one.jpg", out));
  EXPECT_EQ(Frame::passwordQuestions, 1);
  // The code comes from the source itself, read by Frame while the error was being reported.
  EXPECT_EQ(Frame::lastError, UNZ_BAD_PASSWORD);
  EXPECT_EQ(ZipErrorTextId(Frame::lastError), 24566u);

  // Asked again; cancelled: this and further requests fail, the later ones
  // at once with an error message.
  Frame::cancel = true;
  // The wrong password has already been reported, so the checks below look at the increase and not
  // at the total.
  const int errorsBefore = Frame::errors;
  // A second question shows that the wrong password was not kept. Cancelling it fails the request
  // without an error report, as the user already knows.
  EXPECT_FALSE(f.manager.GetRealPath(zip + "/one.jpg", out));
  EXPECT_EQ(Frame::passwordQuestions, 2);
  EXPECT_EQ(Frame::errors, errorsBefore);
  // The refusal is remembered beyond the entry it was given for: "two.jpg" brings no new question,
  // only one error report.
  EXPECT_FALSE(f.manager.GetRealPath(zip + "/two.jpg", out));
  EXPECT_EQ(Frame::passwordQuestions, 2);
  EXPECT_EQ(Frame::errors, errorsBefore + 1);
  EXPECT_EQ(ZipErrorTextId(Frame::lastError), 24564u);

  // Failed requests leave nothing behind in the temporary root.
  EXPECT_TRUE(fs::is_empty(f.manager.GetTempRoot()));
}

namespace {
// A smaller callback than Frame: it answers the password question with the typed text, ignores
// other notifications and counts nothing.
struct Asker {
  static inline std::string typed;
  static int Notify(int, int, int value, CVfsSource* s) {
    return value == VFS_ZIP_PASSWORD_NEEDED ? AnswerZipPasswordQuestion(*static_cast<CVfsZipSource*>(s), typed, true)
                                            : 0;
  }
};
}  // namespace

TEST(ZipSource, PasswordAnswerCopiesOnlyWhatFits) {
  // The source is used without a manager here, so the callback is set on it directly.
  CVfsZipSource source;
  source.SetNotifyCallback(&Asker::Notify);
  char buffer[8] = "";
  Asker::typed = "12345678";  // as long as the buffer: not copied, and not given
  // Eight characters need nine bytes with the terminator. The call answers 0 and leaves the buffer
  // empty instead of handing over a shortened password; seven characters fit exactly.
  EXPECT_EQ(source.OnZipPassword("/a.zip", "e.jpg", buffer, sizeof(buffer)), 0);
  EXPECT_STREQ(buffer, "");
  CVfsZipSource fresh;  // the refusal above keeps that source quiet
  fresh.SetNotifyCallback(&Asker::Notify);
  Asker::typed = "1234567";
  EXPECT_EQ(fresh.OnZipPassword("/b.zip", "e.jpg", buffer, sizeof(buffer)), 1);
  EXPECT_STREQ(buffer, "1234567");
  // The source keeps the name of the entry it asked about, so the one who answers can show it.
  EXPECT_EQ(fresh.GetPasswordEntry(), "e.jpg");

  // Text ids do not follow from the codes by one fixed offset: 1 and 11 lie 24550 below their ids,
  // 10002 and 10016 lie 14570 below, and 10008 and 10017 share one text.
  EXPECT_EQ(ZipErrorTextId(1), 24551u);
  EXPECT_EQ(ZipErrorTextId(11), 24561u);
  EXPECT_EQ(ZipErrorTextId(51), 24563u);
  EXPECT_EQ(ZipErrorTextId(79), 24570u);
  EXPECT_EQ(ZipErrorTextId(10002), 24572u);
  EXPECT_EQ(ZipErrorTextId(10008), 24571u);
  EXPECT_EQ(ZipErrorTextId(10016), 24586u);
  EXPECT_EQ(ZipErrorTextId(10017), 24571u);
  EXPECT_EQ(ZipErrorTextId(10018), 24587u);
}

TEST(ZipSource, HostileEntryNamesAreRefused) {
  ZipFixture f;
  const std::string zip = f.Disk("hostile.zip");
  {
    int err = 0;
    // The archive is built with libzip so that these entry names are stored just as given.
    zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const char* name : {"../../escaped.jpg", "/tmp/absolute.jpg", "ok/../../up.jpg", "good.jpg"}) {
      // The last argument 0 leaves the buffer with the caller. libzip reads it only in zip_close,
      // so it has to live until then, which a string literal does.
      zip_source_t* src = zip_source_buffer(za, "evil", 4, 0);
      ASSERT_GE(zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(za), 0);
  }
  // Only the harmless entry is listed.
  EXPECT_EQ(f.List(zip + "/*"), (std::vector<std::string>{"good.jpg"}));
  // Asking for a hostile entry by name writes nothing anywhere.
  const fs::path out = vmbtest::MakeScratchDir("out");
  UNZIPOPTIONS o;
  o.archive = zip.c_str();
  // The options hold bare pointers, so the strings behind them must outlive the unzip calls.
  const std::string target = out.string();
  o.targetFolder = target.c_str();
  // With folders recreated and overwriting allowed, neither a dropped path nor an existing file
  // can be what stops these entries; only the name check is left.
  o.recreateFolders = 1;
  o.overwrite = 1;
  for (const char* name : {"../../escaped.jpg", "/tmp/absolute.jpg", "ok/../../up.jpg"}) {
    const char* names[] = {name};
    // Calls the unzip function directly, so the refusal does not depend on the listing having
    // hidden the entry.
    EXPECT_EQ(Wiz_SingleEntryUnzip(1, names, 0, nullptr, &o, nullptr), UNZ_BAD_ARCHIVE) << name;
  }
  EXPECT_FALSE(fs::exists(out.parent_path() / "escaped.jpg"));
  EXPECT_FALSE(fs::exists("/tmp/absolute.jpg"));
  // "ok/../../up.jpg" goes down one folder and up two, so it would have landed next to the target
  // folder.
  EXPECT_FALSE(fs::exists(out.parent_path() / "up.jpg"));
  EXPECT_TRUE(fs::is_empty(out));
  std::string real;
  // The manager refuses the same kind of name when it is part of a path, while the harmless entry
  // of the same archive still comes out.
  EXPECT_FALSE(f.manager.GetRealPath(zip + "/../../escaped.jpg", real));
  ASSERT_TRUE(f.manager.GetRealPath(zip + "/good.jpg", real));
  EXPECT_EQ(vmbtest::ReadFile(real), "evil");

  // Nor are such names ever written into an archive.
  vmbtest::WriteFile(f.dir / "a.jpg", "a");
  const std::string src = f.Disk("a.jpg");
  // The file on disk comes first, and "-in" introduces the name its entry is to get. The count of
  // 3 in the call below covers all three strings.
  const char* names[] = {src.c_str(), "-in", "../a.jpg"};
  ZIPOPTIONS zo;
  ZpSetOptions(&zo);
  EXPECT_EQ(ZpArchive(3, zip.c_str(), names), ZIP_BAD_NAME);
}

TEST(ZipSource, ChangedRealPathGoesBackIntoTheArchive) {
  ZipFixture f;
  const std::string zip = f.ZipWithProgram("trip.zip", {{"pic.jpg", "before"}, {"other.jpg", "other"}});
  std::string real;
  ASSERT_TRUE(f.manager.GetRealPath(zip + "/pic.jpg", real));
  // Edits the temporary copy on disk; the archive still holds "before" until the copy is released.
  vmbtest::WriteFile(real, "after");
  // The first TRUE says that the copy was changed, which makes the release write it into the
  // archive. The copy itself is then removed.
  ASSERT_TRUE(f.manager.ReleaseRealPath(zip + "/pic.jpg", TRUE, TRUE));
  EXPECT_FALSE(fs::exists(real));
  // Extracts the entry anew, so the check reads what the archive holds and not a left-over copy.
  ASSERT_TRUE(f.manager.CopyFile(zip + "/pic.jpg", f.Disk("check.jpg"), TRUE));
  EXPECT_EQ(vmbtest::ReadFile(f.dir / "check.jpg"), "after");
  EXPECT_EQ(RunIn(f.dir, "unzip -t trip.zip"), 0);

  // Copying onto an existing entry replaces it only when asked to.
  vmbtest::WriteFile(f.dir / "new.jpg", "new");
  EXPECT_FALSE(f.manager.CopyFile(f.Disk("new.jpg"), zip + "/other.jpg", TRUE));
  EXPECT_TRUE(f.manager.CopyFile(f.Disk("new.jpg"), zip + "/other.jpg", FALSE));
  // A replaced entry keeps its place and does not appear twice.
  EXPECT_EQ(f.List(zip + "/*"), (std::vector<std::string>{"pic.jpg", "other.jpg"}));
}

TEST(ZipSource, FailedCopyBackLeavesTheArchiveIntactAndIsReported) {
  ZipFixture f;
  const std::string zip = f.ZipWithProgram("trip.zip", {{"pic.jpg", "before"}});
  // The whole archive is kept for a byte by byte comparison after the failed release.
  const std::string bytes = vmbtest::ReadFile(zip);
  std::string real;
  ASSERT_TRUE(f.manager.GetRealPath(zip + "/pic.jpg", real));
  // The edited copy cannot be read back: it went missing.
  fs::remove(real);
  EXPECT_FALSE(f.manager.ReleaseRealPath(zip + "/pic.jpg", TRUE, TRUE));
  EXPECT_EQ(vmbtest::ReadFile(zip), bytes);
  EXPECT_EQ(Frame::errors, 1);
  EXPECT_GT(Frame::lastError, 10000);
  // The copy stays registered after the failure, which is what makes another release possible.
  EXPECT_EQ(f.manager.GetSource(VFS_SOURCE_ZIP)->GetMaterialisedCount(), 1u);
  // The copy comes back: the next release succeeds.
  vmbtest::WriteFile(real, "fixed");
  // The release says FALSE for changed, yet "fixed" reaches the archive: the change that could not
  // be stored before is still pending.
  EXPECT_TRUE(f.manager.ReleaseRealPath(zip + "/pic.jpg", FALSE, TRUE));
  ASSERT_TRUE(f.manager.CopyFile(zip + "/pic.jpg", f.Disk("check.jpg"), TRUE));
  EXPECT_EQ(vmbtest::ReadFile(f.dir / "check.jpg"), "fixed");
}

TEST(ZipSource, MovesAndDeletesInsideArchives) {
  ZipFixture f;
  const std::string zip = f.ZipWithProgram("trip.zip", {{"day1/a.jpg", "a"}, {"day1/b.jpg", "b"}, {"c.jpg", "c"}});

  // Taking out "c.jpg" leaves "day1/" as the only top-level name.
  EXPECT_TRUE(f.manager.MoveFile(zip + "/c.jpg", zip + "/day1/c.jpg"));
  EXPECT_EQ(f.List(zip + "/*"), (std::vector<std::string>{"day1/"}));
  // Moving a folder renames what lies below it as well, so all three files turn up under "day2/".
  EXPECT_TRUE(f.manager.MoveFile(zip + "/day1", zip + "/day2"));
  EXPECT_EQ(f.List(zip + "/*"), (std::vector<std::string>{"day2/"}));
  EXPECT_EQ(f.List(zip + "/day2/*").size(), 3u);

  // The delete question: No keeps the entry.
  int answer = IDNO;
  // The answer is captured by reference, so changing the variable later changes the reply without
  // setting a new callback.
  f.manager.SetMessageBoxProc([&](UINT, UINT, const std::string&) { return answer; });
  // TRUE asks before deleting. A No makes the call fail, and the entry is still there for the
  // second attempt.
  EXPECT_FALSE(f.manager.DeleteFile(zip + "/day2/a.jpg", TRUE));
  answer = IDYES;
  EXPECT_TRUE(f.manager.DeleteFile(zip + "/day2/a.jpg", TRUE));
  EXPECT_EQ(f.List(zip + "/day2/*").size(), 2u);

  // Current folder inside an archive.
  EXPECT_TRUE(f.manager.SetCurrentDirectory(zip + "/day2"));
  char buf[MAX_PATH];
  // The result is the length without the terminator, as with the system call of the same name.
  EXPECT_EQ(f.manager.GetCurrentDirectory(sizeof(buf), buf), (zip + "/day2").size());
  EXPECT_STREQ(buf, (zip + "/day2").c_str());
  // A file inside the archive cannot become the current folder.
  EXPECT_FALSE(f.manager.SetCurrentDirectory(zip + "/day2/b.jpg"));
  EXPECT_EQ(RunIn(f.dir, "unzip -t trip.zip"), 0);
}

TEST(ZipSource, DamagedArchivesAreNoArchives) {
  ZipFixture f;
  vmbtest::WriteFile(f.dir / "broken.zip", "this is no archive at all");
  EXPECT_EQ(f.manager.GetFileAttributes(f.Disk("broken.zip")), 0x90u);  // the name says archive
  // The attributes of the archive come from its name, but a path inside it needs the archive's
  // directory, which cannot be read here.
  EXPECT_EQ(f.manager.GetFileAttributes(f.Disk("broken.zip/x.jpg")), INVALID_FILE_ATTRIBUTES);
  WIN32_FIND_DATAA data{};
  EXPECT_EQ(f.manager.FindFirstFile(f.Disk("broken.zip/*"), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(CZipArchiveCache::Instance().OpenArchive(f.Disk("broken.zip"), 1, FALSE), nullptr);
  // A failed open must not leave an entry in the cache's count, as nobody would close it.
  EXPECT_EQ(CZipArchiveCache::Instance().GetOpenCount(), 0u);
}

TEST(ZipSource, RenameInsideAnArchiveThroughTheShellOperation) {
  ZipFixture f;
  const std::string zip = f.ZipWithProgram("trip.zip", {{"a.jpg", "a"}, {"b.jpg", "b"}});
  // The operation takes lists of names, each ended by a zero and the list by another. Adding '\0'
  // as a character really appends it, while appending a literal "\0" would add nothing.
  const std::string from = zip + "/a.jpg" + '\0' + '\0';
  const std::string to = zip + "/c.jpg" + '\0' + '\0';
  SHFILEOPSTRUCTA op;
  op.wFunc = FO_RENAME;
  // op keeps only pointers, so the strings must stay alive and unchanged during the call.
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  EXPECT_EQ(f.manager.FileOperationMove(op), 0);
  // The renamed entry is listed after "b.jpg", although "a.jpg" was added first.
  EXPECT_EQ(f.List(zip + "/*"), (std::vector<std::string>{"b.jpg", "c.jpg"}));
  // Onto an existing entry: refused, both kept.
  const std::string onto = zip + "/b.jpg" + '\0' + '\0';
  const std::string again = zip + "/c.jpg" + '\0' + '\0';
  op.pFrom = again.c_str();
  op.pTo = onto.c_str();
  EXPECT_EQ(f.manager.FileOperationMove(op), -1);
  EXPECT_EQ(f.List(zip + "/*"), (std::vector<std::string>{"b.jpg", "c.jpg"}));
}

namespace {

// An archive of one entry written byte by byte: the DOS date 2020-01-02
// 12:00, the given flags, method and sizes; a size that needs more than 32
// bits goes into a zip64 extra field. The entry's data is not there: only
// its listing is read.
std::string HandMadeArchive(const std::string& name, uint16_t flags, uint16_t method, uint64_t size) {
  // 0xFFFFFFFF in the 32-bit field is itself the mark for look in the zip64 field, so a size of
  // just that value has to go there too.
  const bool zip64 = size >= 0xFFFFFFFFu;
  std::vector<uint8_t> extra;
  if (zip64) {
    // The extra field is its id 1, the length 8 and the 64-bit size with its low half first. Only
    // the size is given, because only its ordinary field carries the mark.
    platform::AppendLE16(extra, 0x0001);
    platform::AppendLE16(extra, 8);
    platform::AppendLE32(extra, static_cast<uint32_t>(size));
    platform::AppendLE32(extra, static_cast<uint32_t>(size >> 32));
  }
  // The hour starts at bit 11 of a DOS time, with the minutes and half seconds below it left at
  // zero.
  const uint16_t time = 12 << 11;
  // Years count from 1980 and start at bit 9, months at bit 5: 40 * 512 + 32 + 2 = 20514.
  const uint16_t date = ((2020 - 1980) << 9) | (1 << 5) | 2;
  const uint32_t size32 = zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
  std::vector<uint8_t> out;
  // The local header and the directory record share this run of fields in the same order. Each
  // call appends it at the current end of out, so it must follow directly on what the two records
  // start with.
  auto common = [&] {
    platform::AppendLE16(out, zip64 ? 45 : 20);  // version needed
    platform::AppendLE16(out, flags);
    platform::AppendLE16(out, method);
    platform::AppendLE16(out, time);
    platform::AppendLE16(out, date);
    platform::AppendLE32(out, 0);  // CRC
    platform::AppendLE32(out, 0);  // compressed size
    platform::AppendLE32(out, size32);
    platform::AppendLE16(out, static_cast<uint16_t>(name.size()));
    platform::AppendLE16(out, static_cast<uint16_t>(extra.size()));
  };
  platform::AppendLE32(out, 0x04034b50);
  common();
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), extra.begin(), extra.end());
  // Taken before the directory record is written: this is its offset, which the end record has to
  // give.
  const uint32_t directory = static_cast<uint32_t>(out.size());
  platform::AppendLE32(out, 0x02014b50);
  platform::AppendLE16(out, (3 << 8) | 45);  // made on Unix
  common();
  platform::AppendLE16(out, 0);  // comment
  platform::AppendLE16(out, 0);  // disk
  platform::AppendLE16(out, 0);  // internal attributes
  platform::AppendLE32(out, 0);  // external attributes
  platform::AppendLE32(out, 0);  // local header at 0
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), extra.begin(), extra.end());
  // Must be taken before the end record is appended, or that would be counted in.
  const uint32_t directorySize = static_cast<uint32_t>(out.size()) - directory;
  platform::AppendLE32(out, 0x06054b50);
  platform::AppendLE16(out, 0);
  platform::AppendLE16(out, 0);
  // The number of entries on this disk, then in the whole archive; both are one.
  platform::AppendLE16(out, 1);
  platform::AppendLE16(out, 1);
  platform::AppendLE32(out, directorySize);
  platform::AppendLE32(out, directory);
  platform::AppendLE16(out, 0);
  return std::string(out.begin(), out.end());
}

}  // namespace

TEST(ZipSource, EntriesBeyondFourGigabytesKeepTheirSize) {
  ZipFixture f;
  // 5 GiB + 7 is 4 GiB, which makes the high word 1, plus 1 GiB + 7 in the low word.
  constexpr uint64_t kSize = (5ull << 30) + 7;
  vmbtest::WriteFile(f.dir / "big.zip", HandMadeArchive("big.bin", 0, 8, kSize));
  const std::string entry = f.Disk("big.zip") + "/big.bin";

  WIN32_FIND_DATAA data{};
  HANDLE h = f.manager.FindFirstFile(entry, &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeHigh, 1u);
  EXPECT_EQ(data.nFileSizeLow, (1u << 30) + 7);
  f.manager.FindClose(h);

  CVfsFileStatus status;
  uint64_t size = 0;
  ASSERT_TRUE(f.manager.GetFileStatus(entry, status, &size));
  EXPECT_EQ(size, kSize);
  // The status structure holds only the low 32 bits. The whole size comes through the extra
  // pointer argument.
  EXPECT_EQ(status.m_size, (1u << 30) + 7);

  CVfsFileFind find(&f.manager);
  ASSERT_TRUE(find.FindFile((f.Disk("big.zip") + "/*").c_str()));
  // Loads the first entry. The result is not checked, as it only tells whether another follows and
  // the archive has one entry.
  find.FindNextFile();
  EXPECT_EQ(find.GetFileName(), "big.bin");
  EXPECT_EQ(find.GetLength64(), kSize);
  EXPECT_EQ(Frame::errors, 0);
}

TEST(ZipSource, OverlongAndDeeplyNestedNamesAreSkipped) {
  ZipFixture f;
  std::string deep;
  // A thousand folders of two bytes each and "x.jpg" make a name of 2005 bytes, far beyond the
  // limit.
  for (int i = 0; i < 1000; ++i) deep += "d/";
  deep += "x.jpg";
  const std::string folder(120, 'a');
  // 2 + 120 + 1 + 132 + 4 = 259 bytes. Split this way, both parts stay below the 255 bytes that
  // Linux file systems commonly allow for one name, which matters because this entry is extracted
  // below.
  const std::string fits = "k/" + folder + "/" + std::string(259 - 127, 'c') + ".jpg";  // the longest name kept
  // 2 + 254 + 4 = 260 bytes.
  const std::string tooLong = "l/" + std::string(260 - 6, 'b') + ".jpg";  // one byte more
  const std::string zip = f.Disk("names.zip");
  {
    int err = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const std::string& name : {std::string("top.jpg"), fits, tooLong, deep}) {
      zip_source_t* src = zip_source_buffer(za, "data", 4, 0);
      ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(za), 0);
  }
  // A skipped entry leaves no trace of its folders either: neither "l/" nor "d/" is listed.
  EXPECT_EQ(f.List(zip + "/*"), (std::vector<std::string>{"top.jpg", "k/"}));
  EXPECT_EQ(f.List(zip + "/k/*"), (std::vector<std::string>{folder + "/"}));
  EXPECT_EQ(f.manager.GetFileAttributes(zip + "/" + tooLong), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(f.manager.GetFileAttributes(zip + "/d"), INVALID_FILE_ATTRIBUTES);
  std::string real;
  ASSERT_TRUE(f.manager.GetRealPath(zip + "/" + fits, real));
  EXPECT_EQ(vmbtest::ReadFile(real), "data");
  EXPECT_TRUE(f.manager.ReleaseRealPath(zip + "/" + fits, FALSE, TRUE));
}

TEST(ZipSource, DamagedArchivesAreReportedOnce) {
  ZipFixture f;
  const std::string good = f.ZipWithProgram("good.zip", {{"a.jpg", std::string(4000, 'a')}, {"b.jpg", "b"}});
  const std::string bytes = vmbtest::ReadFile(good);
  vmbtest::WriteFile(f.dir / "empty.zip", "");
  // An archive's directory and end record stand at its end, so the first half has lost them.
  vmbtest::WriteFile(f.dir / "cut.zip", bytes.substr(0, bytes.size() / 2));
  vmbtest::WriteFile(f.dir / "text.zip", "this is no archive at all");
  // The name claims UTF-8, its bytes are none: the library refuses the archive.
  vmbtest::WriteFile(f.dir / "badname.zip", HandMadeArchive("\xff\xfe.jpg", 1 << 11, 0, 0));
  vmbtest::WriteFile(f.dir / "a.jpg", "a");

  for (const char* name : {"empty.zip", "cut.zip", "text.zip", "badname.zip"}) {
    SCOPED_TRACE(name);
    // The same counters serve all four archives, and each must bring exactly one report of its
    // own.
    Frame::Reset();
    const std::string zip = f.Disk(name);
    // A silent request (the thumbnail loader's) tells nothing, and the
    // report is still owed.
    std::string real;
    EXPECT_FALSE(f.manager.GetRealPath(zip + "/a.jpg", real, 1, TRUE));
    EXPECT_EQ(Frame::errors, 0);
    EXPECT_TRUE(f.List(zip + "/*").empty());
    // The listing is the first request that may speak, so it delivers the report the silent one
    // held back.
    EXPECT_EQ(Frame::errors, 1);
    EXPECT_NE(Frame::lastError, 0);
    // Further looks at the same archive tell nothing new.
    EXPECT_EQ(f.manager.GetFileAttributes(zip + "/a.jpg"), INVALID_FILE_ATTRIBUTES);
    // "a.jpg" exists on disk, so the copy fails because of the archive, and it does so without a
    // second report.
    EXPECT_FALSE(f.manager.CopyFile(f.Disk("a.jpg"), zip + "/a.jpg", TRUE));
    EXPECT_TRUE(f.List(zip + "/*").empty());
    EXPECT_EQ(Frame::errors, 1);
  }
  // A good archive says nothing.
  Frame::Reset();
  EXPECT_EQ(f.List(good + "/*").size(), 2u);
  EXPECT_EQ(Frame::errors, 0);
}

TEST(ZipSource, AnUnchangedArchiveIsReadOnceForAWholeCopy) {
  ZipFixture f;
  const std::string zip = f.ZipWithProgram("many.zip", {{"day/a.jpg", "a"}, {"day/b.jpg", "b"}, {"c.jpg", "c"}});
  auto& cache = CZipArchiveCache::Instance();
  // The cache is shared by all tests in the process, so the number of directory reads is compared
  // with its value here.
  const size_t before = cache.GetListingCount();
  ASSERT_TRUE(f.manager.CopyFolderTree(zip, f.Disk("out"), nullptr));
  EXPECT_EQ(vmbtest::ReadFile(f.dir / "out/day/b.jpg"), "b");
  EXPECT_EQ(vmbtest::ReadFile(f.dir / "out/c.jpg"), "c");
  // One read of the directory serves the walk through the tree and all three extractions.
  EXPECT_EQ(cache.GetListingCount(), before + 1);
  EXPECT_EQ(cache.GetOpenCount(), 0u);

  // Another archive under the same name is read anew.
  fs::remove(zip);
  // The older files still lie in "in/", but only "new.jpg" is named on the command line, so the
  // new archive holds just that.
  f.ZipWithProgram("many.zip", {{"new.jpg", "new"}});
  EXPECT_EQ(f.List(zip + "/*"), (std::vector<std::string>{"new.jpg"}));
  ASSERT_TRUE(f.manager.CopyFile(zip + "/new.jpg", f.Disk("new.jpg"), TRUE));
  EXPECT_EQ(vmbtest::ReadFile(f.dir / "new.jpg"), "new");
  // The new archive costs one further read, shared by the listing and the copy.
  EXPECT_EQ(cache.GetListingCount(), before + 2);
}

TEST(ZipSource, ExtractionReplacesAFileOnlyWithAWholeEntry) {
  ZipFixture f;
  const std::string zip = f.ZipWithProgram("plain.zip", {{"pic.jpg", "new"}});
  const std::string locked = f.ZipWithProgram("locked.zip", {{"pic.jpg", "secret"}}, "-P right");
  const fs::path out = vmbtest::MakeScratchDir("out");
  const std::string dest = (out / "pic.jpg").string();
  vmbtest::WriteFile(dest, "old");
  // A mode unlike the common default of 0644, so that keeping it can be told from making a new
  // file.
  fs::permissions(dest, fs::perms(0640));

  EXPECT_FALSE(f.manager.CopyFile(zip + "/pic.jpg", dest, TRUE));
  // Refused because the file is there, which is an ordinary file error: the archive is not at
  // fault, and nothing is reported.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(vmbtest::ReadFile(dest), "old");
  EXPECT_EQ(Frame::errors, 0);

  // Overwriting is allowed this time, so only the failed extraction can keep the old content in
  // place.
  Frame::password = "wrong";
  EXPECT_FALSE(f.manager.CopyFile(locked + "/pic.jpg", dest, FALSE));
  EXPECT_EQ(vmbtest::ReadFile(dest), "old");
  EXPECT_EQ(Frame::lastError, UNZ_BAD_PASSWORD);

  EXPECT_TRUE(f.manager.CopyFile(zip + "/pic.jpg", dest, FALSE));
  EXPECT_EQ(vmbtest::ReadFile(dest), "new");
  EXPECT_EQ(fs::status(dest).permissions(), fs::perms(0640)) << "the replaced file's mode";
  // Nothing but the destination in its folder.
  size_t files = 0;
  // The destination counts 1 and anything else 100, so the sum is 1 only if the destination is
  // there alone; one left-over would make it 101.
  for (const auto& e : fs::directory_iterator(out)) files += e.path() == dest ? 1 : 100;
  EXPECT_EQ(files, 1u);
}

// A folder's listing shows each archive a second time, as a folder, whatever
// the case of its ".zip" and whatever characters its name holds; names that
// merely contain "zip" are files only.
TEST(ZipSource, AFolderListsItsArchivesAsFolders) {
  ZipFixture f;
  const std::string zip = f.ZipWithProgram("trip.zip", {{"a.jpg", "a"}});
  // The folder serves as a plain one in the listing: it appears once, with its slash.
  fs::rename(f.dir / "in", f.dir / "src");
  for (const char* name : {"TRIP2.ZIP", "\xC3\xA9t\xC3\xA9.zip", "ete.Zip"}) fs::copy_file(zip, f.dir / name);
  for (const char* name : {"zip", "x.zipx", "a.jpg", "\xC3\xA9.jpg"}) vmbtest::WriteFile(f.dir / name, "x");
  std::vector<std::string> names = f.List(f.Disk("*"));
  // The order of the listing is not under test. Sorting goes by bytes, so capitals come first and
  // names that begin with \xC3 last.
  std::sort(names.begin(), names.end());
  const std::vector<std::string> want = {"TRIP2.ZIP", "TRIP2.ZIP/", "a.jpg", "ete.Zip", "ete.Zip/", "src/",
                                         "trip.zip", "trip.zip/", "x.zipx", "zip", "\xC3\xA9.jpg",
                                         "\xC3\xA9t\xC3\xA9.zip", "\xC3\xA9t\xC3\xA9.zip/"};
  EXPECT_EQ(names, want);
}

// Every entry of a copied archive arrives whole with its time: many small
// ones that share the reader's blocks, stored and deflated entries larger
// than a block, one that starts where a block ends, and an empty one.
TEST(ZipSource, ACopyOfAWholeArchiveBringsEveryEntryByteForByte) {
  ZipFixture f;
  struct Entry {
    std::string name;
    std::string bytes;
    bool stored;
  };
  std::vector<Entry> entries;
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  uint32_t x = 12345;
  auto noise = [&x](size_t n) {
    std::string s(n, '\0');
    // Takes the top byte of each step of the generator. Such bytes hardly shrink, so the deflated
    // entry stays large as well.
    for (char& c : s) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    return s;
  };
  // Sizes, content and method change with i. Entry 7 is "day1/IMG_7.JPG": 149 times 'h', then 7
  // noise bytes, deflated because 7 is odd.
  for (int i = 0; i < 300; ++i)
    entries.push_back({"day" + std::to_string(i % 3) + "/IMG_" + std::to_string(i) + ".JPG",
                       std::string(100 + i * 7, static_cast<char>('a' + i % 26)) + noise(i % 50), i % 2 == 0});
  entries.push_back({"big/stored.bin", noise(200 << 10), true});
  entries.push_back({"big/deflated.bin", noise(150 << 10), false});
  entries.push_back({"big/after.bin", noise((64 << 10) - 37), true});
  entries.push_back({"empty.jpg", "", false});
  const std::string zip = f.Disk("whole.zip");
  const time_t when = 1700000000;  // an even second: the archive keeps two
  {
    int err = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const Entry& e : entries) {
      // The source points into entries, which must not change or go away before zip_close has read
      // the bytes.
      zip_source_t* src = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
      const zip_int64_t at = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
      ASSERT_GE(at, 0) << e.name;
      zip_set_file_compression(za, static_cast<zip_uint64_t>(at), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
      zip_file_set_mtime(za, static_cast<zip_uint64_t>(at), when, 0);
    }
    ASSERT_EQ(zip_close(za), 0);
  }
  ASSERT_TRUE(f.manager.CopyFolderTree(zip, f.Disk("out"), nullptr));
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    const fs::path out = f.dir / "out" / e.name;
    ASSERT_TRUE(fs::is_regular_file(out));
    // Compares inside EXPECT_TRUE, so a mismatch does not print hundreds of kilobytes of binary
    // data.
    EXPECT_TRUE(vmbtest::ReadFile(out) == e.bytes);
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    // The times must agree exactly; an odd second could not be kept in the archive's two-second
    // steps.
    EXPECT_EQ(st.st_mtime, when);
  }
  EXPECT_EQ(Frame::errors, 0);
}

// Something named like an archive that is no regular file is no archive,
// and looking into it does not wait for a writer.
TEST(ZipSource, APipeNamedLikeAnArchiveIsNoArchive) {
  ZipFixture f;
  const std::string pipe = f.Disk("pipe.zip");
  // Opening a pipe for reading normally blocks until a writer opens it, and there is none here, so
  // a plain open would hang the test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_TRUE(f.List(pipe + "/*").empty());
  EXPECT_EQ(CZipArchiveCache::Instance().OpenArchive(pipe, 1, FALSE), nullptr);
  EXPECT_FALSE(f.manager.CopyFile(pipe + "/a.jpg", f.Disk("a.jpg"), TRUE));
  // The failed copy must not leave an empty destination behind.
  EXPECT_FALSE(fs::exists(f.dir / "a.jpg"));
}
