/*
 * Runs the Win32-style file calls and the platform helpers against real files in scratch folders,
 * and checks the return value, the last error and then what is left on disk. Files are prepared
 * and inspected through std::filesystem and the vmbtest helpers, so a fault in a tested call is
 * not hidden by using that same call to look at the result. The last error has to be read straight
 * after the failing call, before another call can replace it. Moves between file systems use a
 * folder in /dev/shm and are skipped where that is not a second writable device. A few tests
 * change state of the whole process: the time zone, the umask or the current folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/Files.h"
#include "platform/LastError.h"
#include "platform/TemporaryName.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using vmbtest::ReadFile;
using vmbtest::WriteFile;

namespace {

// Runs a whole search and also checks that it ends with ERROR_NO_MORE_FILES and closes. A search
// that cannot start gives an empty list. Attributes are appended in step with the names, so the
// caller must pass an empty vector for the indexes to agree.
std::vector<std::string> Find(const std::string& pattern, std::vector<DWORD>* attributes = nullptr) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    names.emplace_back(data.cFileName);
    if (attributes) attributes->push_back(data.dwFileAttributes);
  } while (FindNextFileA(h, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  return names;
}

// The kernel lists a folder in no fixed order, so names are compared as a set. Duplicates vanish
// here; a test that cares about them has to count the vector.
std::set<std::string> Sorted(std::vector<std::string> v) { return {v.begin(), v.end()}; }

// Lists through the standard library, without "." and "..", so that a leftover temporary file
// shows up as an extra name.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// A fresh folder on another file system than the scratch folder `dir`
// (/dev/shm, a memory file system on every Linux we build on), removed with
// the returned guard; empty when there is none.
struct OtherFolder {
  // Empty means that no second file system was found; tests then skip.
  fs::path path;
  // Runs on every return from a test, including a failed ASSERT or a skip. The error_code form
  // keeps a failed removal from throwing out of a destructor.
  ~OtherFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

// Answers an empty path unless /dev/shm exists, is writable and has another device number than
// `dir`. On the same device a move would be a plain rename and the copying path would go untested.
fs::path OtherFileSystem(const fs::path& dir, const std::string& hint) {
  struct stat a {}, b {};
  if (::stat("/dev/shm", &b) != 0 || ::stat(dir.c_str(), &a) != 0 || a.st_dev == b.st_dev ||
      ::access("/dev/shm", W_OK) != 0) {
    return {};
  }
  // The process id separates test programs running side by side, the serial number separates calls
  // within one.
  static int serial = 0;
  const fs::path other = fs::path("/dev/shm") /
                         ("vmbtest-" + std::to_string(::getpid()) + "-" + hint + std::to_string(++serial));
  fs::create_directories(other);
  return other;
}

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type. stat follows
// links, so for a link this is the mode of the file it names. A failed stat is reported and
// answers 0.
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

}  // namespace

// The offsets follow from the fields: 4 bytes of attributes and three 8-byte times make 28; four
// 4-byte words make 44; a 260-byte name makes 304; the 14-byte short name ends at 318, padded to
// 320. A packing or type change that moves a field fails here.
TEST(FindFile, RecordHasTheWindowsLayout) {
  EXPECT_EQ(sizeof(WIN32_FIND_DATAA), 320u);
  EXPECT_EQ(offsetof(WIN32_FIND_DATAA, nFileSizeHigh), 28u);
  EXPECT_EQ(offsetof(WIN32_FIND_DATAA, cFileName), 44u);
  EXPECT_EQ(offsetof(WIN32_FIND_DATAA, cAlternateFileName), 304u);
}

TEST(FindFile, MatchesTheLastComponentWithoutCase) {
  const fs::path dir = vmbtest::MakeScratchDir("find");
  // Six entries in all: upper and lower case, a dot file, a name with two dots and a folder whose
  // name looks like a photo. Five of them match "*.jpg".
  WriteFile(dir / "a.jpg", "12345");
  WriteFile(dir / "B.JPG", "");
  WriteFile(dir / "c.png", "");
  WriteFile(dir / ".hidden.jpg", "");
  WriteFile(dir / "a.b.jpg", "");
  fs::create_directory(dir / "sub.jpg");

  std::vector<DWORD> attrs;
  const auto jpgs = Find((dir / "*.jpg").string(), &attrs);
  EXPECT_EQ(Sorted(jpgs), (std::set<std::string>{"a.jpg", "B.JPG", ".hidden.jpg", "a.b.jpg", "sub.jpg"}));
  // The listing order is not fixed, so the expected attributes are chosen by name. A leading dot
  // is what makes a file hidden.
  for (size_t i = 0; i < jpgs.size(); ++i) {
    SCOPED_TRACE(jpgs[i]);
    if (jpgs[i] == "sub.jpg") {
      EXPECT_EQ(attrs[i], FILE_ATTRIBUTE_DIRECTORY);
    } else if (jpgs[i] == ".hidden.jpg") {
      EXPECT_EQ(attrs[i], FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    } else {
      EXPECT_EQ(attrs[i], FILE_ATTRIBUTE_ARCHIVE);
    }
  }

  // "*" reports "." and ".." first, as folders and not hidden.
  attrs.clear();
  const auto all = Find((dir / "*").string(), &attrs);
  // The six entries and the two dots.
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[0], ".");
  EXPECT_EQ(all[1], "..");
  EXPECT_EQ(attrs[0], FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(attrs[1], FILE_ATTRIBUTE_DIRECTORY);
  // "*.*" has to pick the same eight entries as "*".
  EXPECT_EQ(Find((dir / "*.*").string()).size(), 8u);
  // "?" stands for exactly one character, so just c.png has a fitting stem and extension.
  EXPECT_EQ(Sorted(Find((dir / "?.PNG").string())), (std::set<std::string>{"c.png"}));

  // Size and times of an entry.
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((dir / "a.jpg").c_str(), &data);  // a plain name: that entry
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "a.jpg");
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_NE(platform::FileTimeToUInt64(data.ftLastWriteTime), 0u);
  // A plain name opens no folder: the search holds that one entry and ends at the second call, yet
  // its handle must still be closed.
  EXPECT_FALSE(FindNextFileA(h, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
}

TEST(FindFile, FailsAsWindowsDoes) {
  const fs::path dir = vmbtest::MakeScratchDir("find");
  WriteFile(dir / "a.jpg", "");
  WIN32_FIND_DATAA data;
  // The two errors tell what is missing: an absent entry in an existing folder gives
  // ERROR_FILE_NOT_FOUND, while a folder part that is absent, or is a file, gives
  // ERROR_PATH_NOT_FOUND. A trailing slash leaves an empty last component, which names no entry.
  const struct {
    std::string pattern;
    DWORD error;
  } cases[] = {
      {(dir / "*.gif").string(), ERROR_FILE_NOT_FOUND},
      {(dir / "missing" / "*.jpg").string(), ERROR_PATH_NOT_FOUND},
      {(dir / "a.jpg" / "*").string(), ERROR_PATH_NOT_FOUND},
      {(dir / "nothing.jpg").string(), ERROR_FILE_NOT_FOUND},
      {(dir / "missing" / "x.jpg").string(), ERROR_PATH_NOT_FOUND},
      {dir.string() + "/", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // Cleared so that the code left by the case before cannot satisfy this one.
    SetLastError(0);
    EXPECT_EQ(FindFirstFileA(c.pattern.c_str(), &data), INVALID_HANDLE_VALUE) << c.pattern;
    EXPECT_EQ(GetLastError(), c.error) << c.pattern;
  }
  // The address of a local variable is a handle that no search gave out. It is looked up among the
  // live searches and refused without being read as a search.
  int notASearch = 0;
  EXPECT_FALSE(FindNextFileA(&notASearch, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindClose(&notASearch));
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

// A folder larger than one read of the kernel's names: every entry comes
// once, with its own size, whatever the pattern picks.
TEST(FindFile, ALargeFolderListsEveryEntryOnceWithItsSize) {
  const fs::path dir = vmbtest::MakeScratchDir("find-large");
  // A directory record for these 23-character names takes 48 bytes, so 3000 of them need about
  // 144000 bytes, more than two of the 65536-byte blocks that the search reads. The entries also
  // span many runs of 64.
  constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d_long_name.JPG", i);
    // The size is tied to the number in the name. Since 97 is no divisor of the run length 64, a
    // status paired with the name one run away would show a wrong size.
    WriteFile(dir / name, std::string(static_cast<size_t>(i % 97), 'x'));
  }
  fs::create_symlink(dir / "gone", dir / "dangling.jpg");  // reports itself
  // "*" and "*.jpg" also count the dangling link, hence 3001. "IMG_01*" covers 01000 to 01999, and
  // "IMG_0299?" covers 02990 to 02999. The lower-case pattern must match the upper-case extension.
  const struct {
    const char* pattern;
    size_t count;  // without the dots
    bool dots;
  } cases[] = {{"*", kFiles + 1u, true}, {"*.jpg", kFiles + 1u, false}, {"IMG_01*", 1000u, false},
               {"IMG_0299?_long_name.JPG", 10u, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::map<std::string, uint32_t> seen;
    size_t dots = 0;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((dir / c.pattern).c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
      const std::string name = data.cFileName;
      if (name == "." || name == "..") {
        // Nothing may have been seen yet when a dot entry arrives.
        EXPECT_EQ(seen.size(), 0u) << "the dots come first";
        ++dots;
        continue;
      }
      // emplace answers false in `second` for a name already in the map, which is how an entry
      // listed twice is caught.
      EXPECT_TRUE(seen.emplace(name, data.nFileSizeLow).second) << name << " twice";
    } while (FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    EXPECT_EQ(dots, c.dots ? 2u : 0u);
    ASSERT_EQ(seen.size(), c.count);
    for (const auto& [name, size] : seen) {
      if (name == "dangling.jpg") continue;
      // Characters 4 to 8 are the number: "02990" gives 2990, and 2990 % 97 = 80 bytes. The link
      // is left out because its size is that of the link itself.
      EXPECT_EQ(size, static_cast<uint32_t>(std::stoi(name.substr(4, 5)) % 97)) << name;
    }
  }
}

// In the root folder ".." is the same inode as ".", and the search recognises the root by that and
// reports neither.
TEST(FindFile, TheRootFolderHasNoDots) {
  const auto names = Find("/*");
  EXPECT_FALSE(names.empty());
  EXPECT_EQ(std::count(names.begin(), names.end(), "."), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 0);
}

TEST(FileAttributes, HiddenReadOnlyAndMissing) {
  const fs::path dir = vmbtest::MakeScratchDir("attr");
  WriteFile(dir / ".config", "x");
  WriteFile(dir / "photo.jpg", "x");
  fs::create_directory(dir / ".folder");

  EXPECT_EQ(GetFileAttributesA((dir / ".config").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesA((dir / ".folder").c_str()), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  // A trailing slash must not hide the leading dot of the last component.
  EXPECT_EQ(GetFileAttributesA((dir / ".folder/").c_str()), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesA((dir / "photo.jpg").c_str()), FILE_ATTRIBUTE_ARCHIVE);

  // Read-only is the mode bits, whoever runs the test (also the superuser).
  const std::string photo = (dir / "photo.jpg").string();
  ASSERT_TRUE(SetFileAttributesA(photo.c_str(), FILE_ATTRIBUTE_READONLY));
  // No write bit may remain, neither the owner's nor that of group or others.
  EXPECT_EQ(ModeOf(photo) & 0222, 0u);
  EXPECT_EQ(GetFileAttributesA(photo.c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(SetFileAttributesA(photo.c_str(), FILE_ATTRIBUTE_NORMAL));
  // ERROR-free calls are not enough here: FILE_ATTRIBUTE_NORMAL must give the owner's write bit
  // back, or the file would stay read-only.
  EXPECT_NE(ModeOf(photo) & S_IWUSR, 0u);
  EXPECT_EQ(GetFileAttributesA(photo.c_str()), FILE_ATTRIBUTE_ARCHIVE);

  // On a folder the bit is not applied: it would lock the folder.
  const std::string folder = (dir / ".folder").string();
  const mode_t folderMode = ModeOf(folder);
  ASSERT_TRUE(SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ModeOf(folder), folderMode);

  WIN32_FILE_ATTRIBUTE_DATA ex;
  ASSERT_TRUE(GetFileAttributesExA(photo.c_str(), GetFileExInfoStandard, &ex));
  EXPECT_EQ(ex.nFileSizeLow, 1u);
  EXPECT_EQ(ex.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);

  // INVALID_FILE_ATTRIBUTES is the failure value; the last error then tells a missing file from a
  // missing folder.
  EXPECT_EQ(GetFileAttributesA((dir / "none.jpg").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA((dir / "none" / "x.jpg").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(SetFileAttributesA((dir / "none.jpg").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileTimes, ConvertBetweenFileTimeAndCalendar) {
  // The third field is the day of the week and the fourth the day of the month, so this is
  // 1601-01-01. The weekday is left 0 because the conversion ignores it.
  SYSTEMTIME st{1601, 1, 0, 1, 0, 0, 0, 0};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  EXPECT_EQ(platform::FileTimeToUInt64(ft), 0u);
  st = SYSTEMTIME{1970, 1, 0, 1, 0, 0, 0, 0};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  // 134774 days lie between 1601 and 1970: 134774 * 86400 seconds * 10000000 ticks.
  EXPECT_EQ(platform::FileTimeToUInt64(ft), 116444736000000000u);
  EXPECT_EQ(platform::UnixNanosecondsFromFileTime(ft), 0);

  // A leap day late in the evening, with every smaller field non-zero, so that a carry or a
  // rounding error shows in the way back.
  st = SYSTEMTIME{2024, 2, 0, 29, 23, 59, 58, 789};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  SYSTEMTIME back{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wYear, 2024);
  EXPECT_EQ(back.wMonth, 2);
  EXPECT_EQ(back.wDay, 29);
  // The weekday is computed, not carried over: the date is day 19782 since 1970, a multiple of 7,
  // and day 0 was a Thursday.
  EXPECT_EQ(back.wDayOfWeek, 4);  // a Thursday
  EXPECT_EQ(back.wHour, 23);
  EXPECT_EQ(back.wMinute, 59);
  EXPECT_EQ(back.wSecond, 58);
  EXPECT_EQ(back.wMilliseconds, 789);

  // In turn: 29 February outside a leap year, month 13, a year before 1601 and hour 24.
  for (SYSTEMTIME bad : {SYSTEMTIME{2023, 2, 0, 29, 0, 0, 0, 0}, SYSTEMTIME{2024, 13, 0, 1, 0, 0, 0, 0},
                         SYSTEMTIME{1600, 12, 0, 31, 0, 0, 0, 0}, SYSTEMTIME{2024, 1, 0, 1, 24, 0, 0, 0}}) {
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }

  // The first field is the low word. `a` is 1 and `b` is 4294967296, so comparing the low words
  // first would give the wrong order.
  FILETIME a{1, 0}, b{0, 1};
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

// In a TZ string the sign is reversed: "CET-1" is one hour ahead of UTC. The rules put summer time
// between the last Sundays of March and October. tzset makes the C library take up the changed
// variable, both here and when it is removed at the end.
TEST(FileTimes, LocalTimeFollowsTheZoneOfThatMoment) {
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  SYSTEMTIME summer{2024, 7, 0, 1, 10, 0, 0, 0}, winter{2024, 1, 0, 1, 10, 0, 0, 0};
  // The offset must be that of the converted date: 2 hours in July, 1 in January. Using the offset
  // of the day the test runs would fail one of the two.
  for (auto [utc, hours] : {std::pair{summer, 2}, std::pair{winter, 1}}) {
    FILETIME ft, local, back;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
    EXPECT_EQ(platform::FileTimeToUInt64(local) - platform::FileTimeToUInt64(ft),
              static_cast<uint64_t>(hours) * 3600 * 10000000);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(platform::FileTimeToUInt64(back), platform::FileTimeToUInt64(ft));
  }
  ::unsetenv("TZ");
  ::tzset();
}

TEST(FileTimes, SetAndGetTimesOfAFile) {
  const fs::path file = vmbtest::MakeScratchDir("times") / "a.jpg";
  WriteFile(file, "x");
  SYSTEMTIME st{2020, 5, 0, 17, 8, 30, 15, 250};
  FILETIME when;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &when));
  // The null creation and access times are left as they are. The 250 ms in `when` need a file
  // system that stores fractions of a second.
  ASSERT_TRUE(platform::SetFileTimes(file.c_str(), nullptr, nullptr, &when));
  FILETIME write{}, access{};
  ASSERT_TRUE(platform::GetFileTimes(file.c_str(), nullptr, &access, &write));
  // Both values are exact multiples of a tick, so the way through nanoseconds must lose nothing.
  EXPECT_EQ(platform::FileTimeToUInt64(write), platform::FileTimeToUInt64(when));
  uint64_t size = 0;
  ASSERT_TRUE(platform::GetFileSize64(file.c_str(), &size));
  EXPECT_EQ(size, 1u);
  EXPECT_FALSE(platform::GetFileTimes((file.string() + "x").c_str(), nullptr, nullptr, &write));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(CopyFile, CopiesBytesAndTimesAndHonoursFailIfExists) {
  const fs::path dir = vmbtest::MakeScratchDir("copy");
  const std::string src = (dir / "src.jpg").string(), dst = (dir / "dst.jpg").string();
  std::string bytes(300000, '\0');
  // The bytes vary with their position, so a shifted or zeroed stretch makes the comparison fail.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  WriteFile(src, bytes);
  ::chmod(src.c_str(), 0640);
  SYSTEMTIME st{2019, 3, 0, 4, 5, 6, 7, 0};
  FILETIME when;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &when));
  // An old date: a copy that merely got the current time cannot pass the check on the target.
  ASSERT_TRUE(platform::SetFileTimes(src.c_str(), nullptr, nullptr, &when));

  ASSERT_TRUE(CopyFileA(src.c_str(), dst.c_str(), TRUE));
  EXPECT_EQ(ReadFile(dst), bytes);
  EXPECT_EQ(ModeOf(dst), 0640u);
  FILETIME write{};
  ASSERT_TRUE(platform::GetFileTimes(dst.c_str(), nullptr, nullptr, &write));
  EXPECT_EQ(platform::FileTimeToUInt64(write), platform::FileTimeToUInt64(when));

  // Fail-if-exists leaves the existing target alone.
  WriteFile(dst, "older");
  // Source and target differ in content here, so an overwrite despite the flag would be seen.
  EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(ReadFile(dst), "older");
  // Without it the target is replaced.
  ASSERT_TRUE(CopyFileA(src.c_str(), dst.c_str(), FALSE));
  EXPECT_EQ(ReadFile(dst), bytes);
  // A read-only target is not replaced.
  WriteFile(dst, "kept");
  ASSERT_TRUE(SetFileAttributesA(dst.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadFile(dst), "kept");

  EXPECT_FALSE(CopyFileA((dir / "none").c_str(), (dir / "x").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(CopyFileA(src.c_str(), (dir / "none" / "x").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A folder as source is refused with ERROR_ACCESS_DENIED and must leave no target behind, as the
  // listing at the end confirms.
  EXPECT_FALSE(CopyFileA(dir.c_str(), (dir / "x").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // No temporary file stays behind.
  EXPECT_EQ(Listing(dir), (std::set<std::string>{"src.jpg", "dst.jpg"}));
}

TEST(MoveFile, NeverReplacesUnlessAsked) {
  const fs::path dir = vmbtest::MakeScratchDir("move");
  const std::string a = (dir / "a.jpg").string(), b = (dir / "b.jpg").string();
  WriteFile(a, "A");
  WriteFile(b, "B");
  EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ReadFile(a), "A");
  EXPECT_EQ(ReadFile(b), "B");
  // Permission to copy is not permission to replace; the two flags are independent.
  EXPECT_FALSE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(ReadFile(b), "B");

  ASSERT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(ReadFile(b), "A");

  // Folders move, and do not land on an existing name either.
  fs::create_directories(dir / "f1" / "inner");
  fs::create_directories(dir / "f2");
  // f2 is an empty folder, which a plain rename on Linux would silently replace. The move has to
  // refuse it as an existing name.
  EXPECT_FALSE(MoveFileA((dir / "f1").c_str(), (dir / "f2").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(MoveFileA((dir / "f1").c_str(), (dir / "f3").c_str()));
  EXPECT_TRUE(fs::is_directory(dir / "f3" / "inner"));

  EXPECT_FALSE(MoveFileA((dir / "none").c_str(), (dir / "x").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFileA(b.c_str(), (dir / "none" / "x").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A delayed move is refused outright, and the file stays where it is.
  EXPECT_FALSE(MoveFileExA(b.c_str(), (dir / "c").c_str(), MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(ReadFile(b), "A");
}

TEST(MoveFile, AcrossFileSystemsCopiesVerifiesAndRemoves) {
  // /dev/shm is a memory file system on every Linux we build on; the test
  // needs it on another device than the scratch folder.
  const fs::path dir = vmbtest::MakeScratchDir("xmove");
  const OtherFolder guard{OtherFileSystem(dir, "xmove")};
  const fs::path& other = guard.path;
  if (other.empty()) GTEST_SKIP() << "no second writable file system (/dev/shm)";

  const std::string src = (dir / "photo.jpg").string();
  const std::string dst = (other / "photo.jpg").string();
  const std::string bytes(100000, 'q');
  WriteFile(src, bytes);
  SYSTEMTIME st{2018, 8, 0, 8, 8, 8, 8, 0};
  FILETIME when;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &when));
  ASSERT_TRUE(platform::SetFileTimes(src.c_str(), nullptr, nullptr, &when));

  // Without MOVEFILE_COPY_ALLOWED the move may only rename, which cannot cross devices. MoveFileA
  // further down does the same move by copying.
  EXPECT_FALSE(MoveFileExA(src.c_str(), dst.c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
  EXPECT_TRUE(fs::exists(src));

  WriteFile(dst, "there");
  EXPECT_FALSE(MoveFileA(src.c_str(), dst.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ReadFile(src), bytes);
  EXPECT_EQ(ReadFile(dst), "there");
  // A refused move must not leave its temporary copy at either end.
  EXPECT_EQ(Listing(dir), (std::set<std::string>{"photo.jpg"}));
  EXPECT_EQ(Listing(other), (std::set<std::string>{"photo.jpg"}));

  fs::remove(dst);
  ASSERT_TRUE(MoveFileA(src.c_str(), dst.c_str()));
  EXPECT_FALSE(fs::exists(src));
  EXPECT_EQ(ReadFile(dst), bytes);
  FILETIME write{};
  ASSERT_TRUE(platform::GetFileTimes(dst.c_str(), nullptr, nullptr, &write));
  // The date has to be carried over by the copy, since a new file would otherwise get the current
  // time.
  EXPECT_EQ(platform::FileTimeToUInt64(write), platform::FileTimeToUInt64(when));
  EXPECT_TRUE(Listing(dir).empty());

  // Folders stay on their file system.
  fs::create_directory(dir / "folder");
  // The copying path takes files only, so a folder is refused even by MoveFileA.
  EXPECT_FALSE(MoveFileA((dir / "folder").c_str(), (other / "folder").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
}

namespace {
// The step callback below captures nothing and reads its step from here. It is set in the forked
// child alone; the parent keeps -1, which matches no step.
int g_stopAtStep = -1;
}  // namespace

TEST(MoveFile, AcrossFileSystemsKeepsTheFileUnderItsNameWhenKilledAtAnyStep) {
  // A mover killed at each step of a move to another file system: the file
  // is always found whole under its own name at one end or both, and what
  // is left besides is only our own temporary files.
  const fs::path scratch = vmbtest::MakeScratchDir("xmovekill");
  const OtherFolder guard{OtherFileSystem(scratch, "xmovekill")};
  if (guard.path.empty()) GTEST_SKIP() << "no second writable file system (/dev/shm)";
  std::string bytes(700000, '\0');
  // The added i / 256 keeps neighbouring 256-byte stretches different, so a partial or misplaced
  // copy never equals the whole.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + i / 256);
  for (const bool replace : {false, true}) {
    for (int step = 0; step <= 4; ++step) {
      SCOPED_TRACE("replace " + std::to_string(replace) + ", killed after step " + std::to_string(step));
      // Each combination has its own pair of folders, so temporary files left by one killed move
      // are not charged to the next.
      const fs::path from = scratch / ("s" + std::to_string(step) + std::to_string(replace));
      const fs::path to = guard.path / from.filename();
      fs::create_directories(from);
      fs::create_directories(to);
      const std::string src = (from / "photo.jpg").string(), dst = (to / "photo.jpg").string();
      WriteFile(src, bytes);
      if (replace) WriteFile(dst, "the older photo");
      // The move runs in a child that ends with _exit, which skips destructors: `guard` in the
      // child must not delete the folder that the parent still checks.
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        g_stopAtStep = step;
        platform::MoveFileWithSteps(src.c_str(), dst.c_str(),
                                    MOVEFILE_COPY_ALLOWED | (replace ? MOVEFILE_REPLACE_EXISTING : 0), [](int at) {
                                      // 7 means killed at the wanted step. If the move returns
                                      // without reaching it, the child ends with 1, and the check
                                      // on the status fails instead of passing for a step that
                                      // never ran.
                                      if (at == g_stopAtStep) ::_exit(7);
                                    });
        ::_exit(1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "the move did not reach the step";
      // Being present is not enough: the file must have its full content. Both ends may hold it,
      // for a move killed between putting the target in place and removing the source.
      const bool atSource = fs::exists(src) && ReadFile(src) == bytes;
      const bool atTarget = fs::exists(dst) && ReadFile(dst) == bytes;
      EXPECT_TRUE(atSource || atTarget) << "the photo is under neither name";
      // A target without the new content can be the untouched older photo and nothing else.
      // Without a file to replace, a half-written target under the final name fails here too.
      if (!atTarget && fs::exists(dst)) {
        EXPECT_EQ(ReadFile(dst), "the older photo");
      }
      for (const fs::path& folder : {from, to}) {
        for (const std::string& name : Listing(folder)) {
          if (name != "photo.jpg") {
            // Leftovers are allowed under names that the program recognises as its own temporary
            // files.
            EXPECT_TRUE(platform::IsOurTemporaryName(name)) << name;
          }
        }
      }
    }
  }
}

// A copy over a file keeps the replaced file's mode (a private temporary
// file copied over a shared photo leaves it shared); a copy to a new name
// takes the source's mode less the umask.
TEST(CopyFile, AReplacedFileKeepsItsModeAndANewCopyTheSourcesLessTheUmask) {
  const fs::path dir = vmbtest::MakeScratchDir("copymode");
  // Fixed so that the expected modes do not depend on the environment, and restored at the end.
  const mode_t savedMask = ::umask(022);
  struct Case {
    const char* name;
    mode_t source;
    mode_t target;  // 0: no target yet
    mode_t want;
  };
  // Over an existing file the wanted mode equals the target's. For a new file it is the source's
  // less the umask: 0666 without 022 is 0644, and 0600 loses nothing.
  const Case cases[] = {
      {"private over shared", 0600, 0644, 0644},
      {"shared over private", 0644, 0600, 0600},
      {"private over group", 0600, 0664, 0664},
      {"private to new", 0600, 0, 0600},
      {"open to new", 0666, 0, 0644},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string src = (dir / ("src" + std::to_string(n))).string();
    const std::string dst = (dir / ("dst" + std::to_string(n++))).string();
    WriteFile(src, "new content");
    ::chmod(src.c_str(), c.source);
    // chmod sets the exact mode, whatever the umask did when the file was written.
    if (c.target) {
      WriteFile(dst, "old");
      ::chmod(dst.c_str(), c.target);
    }
    ASSERT_TRUE(CopyFileA(src.c_str(), dst.c_str(), FALSE)) << c.name;
    EXPECT_EQ(ReadFile(dst), "new content") << c.name;
    EXPECT_EQ(ModeOf(dst), c.want) << c.name;
  }
  ::umask(savedMask);
}

// A copy over a symbolic link (a plug-in's result over the photo it
// changed) replaces the file the link names and keeps its mode; the link
// stays. A link to nothing is refused.
TEST(CopyFile, ACopyOverALinkReplacesTheFileItNames) {
  const fs::path dir = vmbtest::MakeScratchDir("copylink");
  fs::create_directories(dir / "real");
  const std::string real = (dir / "real" / "p.jpg").string();
  WriteFile(real, "old");
  ::chmod(real.c_str(), 0604);
  const fs::path link = dir / "link.jpg";
  // The link's text is relative to the folder of the link, not to the current folder, so the copy
  // has to resolve it from there.
  fs::create_symlink("real/p.jpg", link);
  const std::string src = (dir / "result").string();
  WriteFile(src, "new content");
  ASSERT_TRUE(CopyFileA(src.c_str(), link.c_str(), FALSE));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(real), "new content");
  // 0604 is an unusual mode, so it can hardly come from a default or from the source file.
  EXPECT_EQ(ModeOf(real), 0604u);
  // The link leads to an existing file, so fail-if-exists applies to it as well.
  EXPECT_FALSE(CopyFileA(src.c_str(), link.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

  const fs::path dangling = dir / "gone.jpg";
  fs::create_symlink("real/missing.jpg", dangling);
  EXPECT_FALSE(CopyFileA(src.c_str(), dangling.c_str(), FALSE));
  EXPECT_TRUE(fs::is_symlink(dangling));
  // The refused copy must not have created the missing file through the link.
  EXPECT_FALSE(fs::exists(dir / "real" / "missing.jpg"));
}

TEST(CopyAndMove, NamesOfTheLongestLengthCopyOverAFileAndMoveAcrossFileSystems) {
  // 255 bytes, the longest name Linux takes, ending inside several-byte
  // characters; temporary names beside it must still fit.
  std::string name;
  while (name.size() + 5 <= 251) name += "\xC3\xA9t\xC3\xA9";  // "été"
  // Fifty pieces of 5 bytes make 250; one "x" fills up to 251 and ".jpg" makes 255. A temporary
  // name formed by adding to this one would be too long.
  name.resize(255 - 4, 'x');
  name += ".jpg";
  ASSERT_EQ(name.size(), 255u);
  const fs::path dir = vmbtest::MakeScratchDir("longname");
  const std::string a = (dir / name).string();
  fs::create_directory(dir / "copies");
  const std::string b = (dir / "copies" / name).string();
  WriteFile(a, "new photo");
  WriteFile(b, "old photo");
  ASSERT_TRUE(CopyFileA(a.c_str(), b.c_str(), FALSE)) << GetLastError();
  EXPECT_EQ(ReadFile(b), "new photo");
  // The single name shows that the temporary file used for the replacement is gone.
  EXPECT_EQ(Listing(dir / "copies"), (std::set<std::string>{name}));

  // The part above runs on any machine; from here a second file system is needed.
  const OtherFolder guard{OtherFileSystem(dir, "longname")};
  if (guard.path.empty()) GTEST_SKIP() << "no second writable file system (/dev/shm)";
  const std::string c = (guard.path / name).string();
  ASSERT_TRUE(MoveFileA(a.c_str(), c.c_str())) << GetLastError();
  EXPECT_EQ(ReadFile(c), "new photo");
  EXPECT_FALSE(fs::exists(a));
  WriteFile(a, "newer photo");
  // Now the target exists, so a temporary file has to fit beside the longest name on the other
  // file system too.
  ASSERT_TRUE(MoveFileExA(a.c_str(), c.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING))
      << GetLastError();
  EXPECT_EQ(ReadFile(c), "newer photo");
  EXPECT_EQ(Listing(guard.path), (std::set<std::string>{name}));
  EXPECT_EQ(Listing(dir), (std::set<std::string>{"copies"}));
}

TEST(FileOps, DeleteAndFolders) {
  const fs::path dir = vmbtest::MakeScratchDir("ops");
  const std::string file = (dir / "a.jpg").string();
  WriteFile(file, "x");
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
  // On Linux a read-only file can be deleted if its folder is writable, so the refusal has to come
  // from a check of the file's own mode.
  EXPECT_FALSE(DeleteFileA(file.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA(file.c_str()));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(DeleteFileA(file.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  const std::string sub = (dir / "sub").string();
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA((dir / "x" / "y").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Deleting files and removing folders stay apart: a folder is refused here even while it is
  // empty.
  EXPECT_FALSE(DeleteFileA(sub.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  WriteFile(dir / "sub" / "f", "x");
  EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  fs::remove(dir / "sub" / "f");
  EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));
  // A folder that is already gone reports ERROR_FILE_NOT_FOUND, as its parent still exists.
  EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileOps, FreeSpaceOfTheScratchFileSystem) {
  ULARGE_INTEGER avail{}, total{}, free{};
  ASSERT_TRUE(GetDiskFreeSpaceExA(vmbtest::TempDir().c_str(), &avail, &total, &free));
  EXPECT_GT(total.QuadPart, 0u);
  EXPECT_LE(free.QuadPart, total.QuadPart);
  // A file system may keep blocks back for the superuser, so what the caller can use may be less
  // than what is free.
  EXPECT_LE(avail.QuadPart, free.QuadPart);
  // Each of the three outputs is optional.
  EXPECT_TRUE(GetDiskFreeSpaceExA(vmbtest::TempDir().c_str(), nullptr, nullptr, nullptr));
  EXPECT_FALSE(GetDiskFreeSpaceExA((vmbtest::TempDir() / "none").c_str(), &avail, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  DWORD spc = 0, bps = 0, freeC = 0, totalC = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA(vmbtest::TempDir().c_str(), &spc, &bps, &freeC, &totalC));
  // One sector per cluster is reported, so the bytes per sector alone give the cluster size. The
  // free count is not checked, as a full disk is no failure.
  EXPECT_EQ(spc, 1u);
  EXPECT_GT(bps, 0u);
  EXPECT_GT(totalC, 0u);
}

TEST(FileOps, TemporaryNamesAndTheCurrentFolder) {
  const fs::path dir = vmbtest::MakeScratchDir("tempname");
  char a[MAX_PATH], b[MAX_PATH];
  // With number 0 the call picks a free name and creates the file, which claims the name; that is
  // why the second call must answer another one.
  const UINT na = GetTempFileNameA(dir.c_str(), "vmb_vfs", 0, a);
  const UINT nb = GetTempFileNameA(dir.c_str(), "vmb_vfs", 0, b);
  ASSERT_NE(na, 0u);
  ASSERT_NE(nb, 0u);
  EXPECT_NE(std::string(a), std::string(b));
  EXPECT_TRUE(fs::is_regular_file(a));
  EXPECT_EQ(ModeOf(a), 0600u);
  EXPECT_EQ(fs::path(a).parent_path(), dir);
  // rfind with position 0 tests for a prefix. The whole prefix must be kept, not its first three
  // characters.
  EXPECT_EQ(fs::path(a).filename().string().rfind("vmb_vfs", 0), 0u);

  // The given number is returned and appears in the name in hexadecimal.
  ASSERT_EQ(GetTempFileNameA(dir.c_str(), "vmb", 0x1234, a), 0x1234u);
  EXPECT_EQ(std::string(a), (dir / "vmb1234.tmp").string());
  EXPECT_FALSE(fs::exists(a));  // a given number only forms the name

  // The folder name alone has 250 characters, so the full path cannot fit in MAX_PATH. The length
  // is reported although the folder does not exist either.
  const std::string deep = dir.string() + "/" + std::string(250, 'd');
  EXPECT_EQ(GetTempFileNameA(deep.c_str(), "vmb", 1, a), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(GetTempFileNameA((dir / "none").c_str(), "vmb", 0, a), 0u);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
  char cwd[MAX_PATH];
  // On success the answer is the length without the terminating null. A buffer that is too small
  // gets the size needed with the null, one more.
  EXPECT_EQ(GetCurrentDirectoryA(sizeof cwd, cwd), dir.string().size());
  EXPECT_EQ(std::string(cwd), fs::canonical(dir).string());
  char tiny[2];
  EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), dir.string().size() + 1);
  EXPECT_FALSE(SetCurrentDirectoryA((dir / "none").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A relative pattern searches the current folder.
  vmbtest::WriteFile(dir / "rel.jpg", "");
  EXPECT_EQ(Sorted(Find("*.JPG")), (std::set<std::string>{"rel.jpg"}));
}
