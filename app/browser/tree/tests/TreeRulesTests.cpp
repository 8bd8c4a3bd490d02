// Editing decisions of the folder tree and the recent folders' list.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "browsertree/RecentFolders.h"
#include "browsertree/TreeRules.h"
#include "testing/TestEnvironment.h"

using namespace browsertree;
namespace fs = std::filesystem;

namespace {

// Each row renames the folder "/p/old" below "/p". Blanks around a name stay in the new path, yet
// a name of blanks alone counts as unchanged and " .. " is refused like "..".
TEST(TreeRulesTest, RenameDecisions) {
  struct Case {
    const char* typed;
    bool drive;
    FolderRenameVerdict verdict;
    const char* result;  // new path or label
  };
  const Case cases[] = {
      {"Trips", false, FolderRenameVerdict::Rename, "/p/Trips"},
      {"  Trips ", false, FolderRenameVerdict::Rename, "/p/  Trips "},  // used as typed
      {"old", false, FolderRenameVerdict::Unchanged, ""},
      {"OLD", false, FolderRenameVerdict::Rename, "/p/OLD"},  // letter case counts
      {"   ", false, FolderRenameVerdict::Unchanged, ""},
      {"", false, FolderRenameVerdict::Unchanged, ""},
      {"a/b", false, FolderRenameVerdict::BadName, ""},
      {"a\\b", false, FolderRenameVerdict::BadName, ""},
      {"..", false, FolderRenameVerdict::BadName, ""},
      {" .. ", false, FolderRenameVerdict::BadName, ""},
      {".", false, FolderRenameVerdict::BadName, ""},
      {"..x", false, FolderRenameVerdict::Rename, "/p/..x"},
      {"CARD", true, FolderRenameVerdict::VolumeLabel, "CARD"},
  };
  for (const Case& c : cases) {
    const FolderRenameDecision d = DecideFolderRename(c.typed, "/p/old", "/p", c.drive);
    EXPECT_EQ(d.verdict, c.verdict) << c.typed;
    // A drive answers in label, a folder in newPath. The rows with an empty result also check that
    // a refused or unchanged name leaves no path behind.
    EXPECT_EQ(c.drive ? d.label : d.newPath, c.result) << c.typed;
  }
  // The length is given because a string made from the bare literal would end at the zero byte and
  // test only "a".
  EXPECT_EQ(DecideFolderRename(std::string("a\0b", 3), "/p/old", "/p", false).verdict, FolderRenameVerdict::BadName);
  EXPECT_EQ(FolderLabelLimit("/p"), 256);
  // A parent path longer than the limit still leaves one character, not zero or a negative length.
  EXPECT_EQ(FolderLabelLimit(std::string(300, 'x')), 1);
  EXPECT_EQ(FolderLabelLimit("/p", std::string(255, 'F')), 256);
  EXPECT_EQ(FolderLabelLimit(std::string(300, 'x'), std::string(255, 'F')), 255);  // shown whole
}

TEST(TreeRulesTest, NewFolderTakesTheFirstFreeNumber) {
  std::set<std::string> taken;
  // The set is captured by reference, so the later assignment to taken changes what the callback
  // answers.
  auto isFolder = [&](const std::string& p) { return taken.count(p) > 0; };
  EXPECT_EQ(NewFolderPath("/p/", "New Folder", isFolder), "/p/New Folder");
  // The plain name counts as the first, so the numbers start at (2) and the next free one is (3).
  taken = {"/p/New Folder", "/p/New Folder (2)"};
  EXPECT_EQ(NewFolderPath("/p", "New Folder", isFolder), "/p/New Folder (3)");
}

TEST(TreeRulesTest, DropEffects) {
  const DWORD both = kDropEffectCopy | kDropEffectMove;
  // The arguments are same drive, Ctrl, Shift and the effects the source allows.
  EXPECT_EQ(TreeDropEffect(true, false, false, both), kDropEffectMove);
  EXPECT_EQ(TreeDropEffect(true, true, false, both), kDropEffectCopy);
  EXPECT_EQ(TreeDropEffect(false, false, false, both), kDropEffectCopy);
  EXPECT_EQ(TreeDropEffect(false, false, true, both), kDropEffectMove);
  EXPECT_EQ(TreeDropEffect(true, true, true, both), kDropEffectMove);
  // A move that the source does not allow ends in no effect; it does not fall back to a copy.
  EXPECT_EQ(TreeDropEffect(true, false, false, kDropEffectCopy), kDropEffectNone);
}

// One drive is one device, whatever the paths look like.
TEST(TreeRulesTest, SameDriveComparesDevices) {
  const fs::path dir = vmbtest::MakeScratchDir("drive");
  fs::create_directories(dir / "a" / "b");
  EXPECT_TRUE(SameDrive((dir / "a").string(), (dir / "a" / "b").string()));
  EXPECT_TRUE(SameDrive((dir / "a").string(), (dir / "not-yet" / "x").string()));  // through its parent
  struct stat proc {}, here {};
  ASSERT_EQ(stat("/proc", &proc), 0);
  ASSERT_EQ(stat(dir.c_str(), &here), 0);
  // The next check means something only where /proc is a device of its own.
  if (proc.st_dev != here.st_dev) {
    EXPECT_FALSE(SameDrive("/proc/self", dir.string()));
  }
  // A symbolic link to another drive lies on the drive of the link.
  fs::create_directory_symlink("/proc", dir / "link");
  EXPECT_TRUE(SameDrive((dir / "link").string(), dir.string()));
}

TEST(TreeRulesTest, TrashFoldersRefuseDrops) {
  const fs::path home = vmbtest::HomeDir();
  // Either place of the trash will do. An unset variable becomes an empty string, because a path
  // cannot be built from a null pointer.
  EXPECT_TRUE(IsTrashFolder((home / ".local/share/Trash/files").string()) ||
              IsTrashFolder((fs::path(getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "") / "Trash").string()));
  EXPECT_FALSE(IsTrashFolder((home / "Pictures").string()));
}

TEST(RecentFoldersTest, MissingFoldersAreDroppedInOneFill) {
  appcore::CRecentList list;
  list.SetShownCount(8);
  // The two missing folders are neighbours, so a fill that skipped the entry after a removed one
  // would keep /gone2.
  for (const char* p : {"/e", "/d", "/gone2", "/gone1", "/b", "/a"}) list.Add(p);
  // Newest first: /a /b /gone1 /gone2 /d /e
  auto exists = [](const std::string& p) { return p.find("gone") == std::string::npos; };
  EXPECT_EQ(CollectRecentFolders(list, exists), (std::vector<std::string>{"/a", "/b", "/d", "/e"}));
  // The list itself has shrunk: place 2 held /gone1 before, and place 4 is now past the end and
  // reads as empty.
  EXPECT_EQ(list[2], "/d");
  EXPECT_EQ(list[4], "");
}

}  // namespace
