/*
 * Lists folders through range-for loops, first on real scratch folders and then on a scripted
 * search whose open and close calls are counted. The real-folder tests compare names as sets and
 * tell a missing folder, an empty one and a pattern without matches apart through Found() and
 * Error(). The scripted test plugs CountingFinder into BasicFolderEntries and reads its counters
 * once the listing object is gone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/FolderEntries.h"
#include "platform/LastError.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Collecting into a set makes the checks independent of the order in which the folder yields its
// names, but a name listed twice would go unnoticed.
std::set<std::string> Names(platform::FolderEntries& entries) {
  std::set<std::string> names;
  for (const WIN32_FIND_DATAA& e : entries) names.insert(e.cFileName);
  return names;
}

// Hands out a fixed listing and counts what is opened and closed.
struct CountingFinder {
  std::vector<std::string> listing;
  size_t next = 0;
  int opened = 0;
  int closed = 0;
  HANDLE FindFirstFile(const std::string&, WIN32_FIND_DATAA* data) {
    if (listing.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    ++opened;
    next = 0;
    // The finder's own address serves as the search handle: it is neither null nor
    // INVALID_HANDLE_VALUE, and the other calls ignore it.
    return Fill(data) ? this : INVALID_HANDLE_VALUE;
  }
  BOOL FindNextFile(HANDLE, WIN32_FIND_DATAA* data) { return Fill(data) ? TRUE : FALSE; }
  BOOL FindClose(HANDLE) {
    ++closed;
    return TRUE;
  }
  bool Fill(WIN32_FIND_DATAA* data) {
    if (next >= listing.size()) return false;
    *data = {};
    std::snprintf(data->cFileName, sizeof(data->cFileName), "%s", listing[next++].c_str());
    return true;
  }
};

}  // namespace

TEST(FolderEntries, ListsTheFolderWithoutDotsAndTellsEmptyFromMissing) {
  const fs::path dir = vmbtest::MakeScratchDir("entries");
  fs::create_directory(dir / "empty");
  fs::create_directory(dir / "full");
  // Names with bytes that are no text, spaces, wildcards and a newline.
  const std::set<std::string> odd = {"a.jpg", "\xff\xfe.jpg", " lead", "star*?", "line\nbreak", ".hidden"};
  for (const std::string& name : odd) vmbtest::WriteFile(dir / "full" / name, "x");

  platform::FolderEntries full((dir / "full" / "*").string());
  EXPECT_TRUE(full.Found());
  EXPECT_EQ(Names(full), odd);

  platform::FolderEntries withDots((dir / "full" / "*").string(), platform::FindDots::kWithDots);
  std::set<std::string> all = odd;
  all.insert({".", ".."});
  EXPECT_EQ(Names(withDots), all);

  // An empty folder is found (its dots) yet gives nothing.
  platform::FolderEntries empty((dir / "empty" / "*").string());
  EXPECT_TRUE(empty.Found());
  EXPECT_TRUE(Names(empty).empty());

  platform::FolderEntries missing((dir / "gone" / "*").string());
  EXPECT_FALSE(missing.Found());
  EXPECT_EQ(missing.Error(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(Names(missing).empty());

  // The folder exists here but no name fits, so the error is "file not found", where the missing
  // folder above gave "path not found".
  platform::FolderEntries noMatch((dir / "full" / "*.tif").string());
  EXPECT_FALSE(noMatch.Found());
  EXPECT_EQ(noMatch.Error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(FolderEntries, AFolderRemovedWhileListedEndsTheListing) {
  const fs::path dir = vmbtest::MakeScratchDir("entries-gone");
  for (int i = 0; i < 50; ++i) vmbtest::WriteFile(dir / "f" / ("p" + std::to_string(i) + ".jpg"), "x");
  platform::FolderEntries entries((dir / "f" / "*").string());
  size_t seen = 0;
  for (const WIN32_FIND_DATAA& e : entries) {
    EXPECT_NE(e.cFileName[0], 0);
    // The post-increment makes this true on the first entry only, so the folder vanishes while its
    // search is still open.
    if (seen++ == 0) fs::remove_all(dir / "f");
  }
  // Entries read ahead of the removal may still arrive, so the exact count is open; more than 50
  // would mean a dot entry or a repeat.
  EXPECT_GE(seen, 1u);
  EXPECT_LE(seen, 50u);
}

TEST(FolderEntries, ClosesTheSearchOnceWhateverEndsTheLoop) {
  struct Case {
    std::vector<std::string> listing;
    int stopAfter;  // -1: run to the end
    std::vector<std::string> want;
    int closed;
  };
  const Case cases[] = {
      {{".", "..", "a", "b"}, -1, {"a", "b"}, 1},
      {{"a", ".", "b", ".."}, -1, {"a", "b"}, 1},
      {{".", ".."}, -1, {}, 1},
      {{"a", "b", "c"}, 1, {"a"}, 1},  // a break closes it
      {{}, -1, {}, 0},                 // nothing found: nothing to close
  };
  for (const Case& c : cases) {
    CountingFinder finder{c.listing};
    std::vector<std::string> got;
    {
      platform::BasicFolderEntries<CountingFinder> entries(finder, "x/*");
      for (const WIN32_FIND_DATAA& e : entries) {
        got.emplace_back(e.cFileName);
        // With stopAfter 1 and a, b, c, got holds one name after "a", so the loop breaks before
        // "b".
        if (c.stopAfter >= 0 && static_cast<int>(got.size()) == c.stopAfter) break;
      }
    }
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(finder.closed, c.closed);
    // The same number is expected for both counters: an empty listing returns before ++opened,
    // giving 0 and 0.
    EXPECT_EQ(finder.opened, c.closed);
  }
}
