// The favourites' folder of shortcuts and their order file.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "browsertree/FavoriteStore.h"
#include "browsertree/TreeRules.h"
#include "testing/TestEnvironment.h"

using namespace browsertree;
namespace fs = std::filesystem;

namespace {

// Reduces the items to their names in store order, so one comparison checks both content and
// order.
std::vector<std::string> Names(const CFavoriteStore& store) {
  std::vector<std::string> out;
  for (const Favorite& f : store.Items()) out.push_back(f.name);
  return out;
}

class FavoriteStoreTest : public ::testing::Test {
 protected:
  // Creates the targets but not the favourites' folder, so a test can check that the store makes
  // it itself.
  void SetUp() override {
    root = vmbtest::MakeScratchDir("fav");
    folder = root / "Favorite";
    for (const char* t : {"A", "B", "C", "D"}) fs::create_directories(root / "targets" / t);
  }
  // Puts a shortcut on the disk without going through the store, as a symbolic link with the
  // ending ".lnk". The target need not exist.
  void Link(const std::string& name, const fs::path& target) {
    fs::create_directories(folder);
    fs::create_symlink(target, folder / (name + ".lnk"));
  }
  // Reads the order file raw, so that line ends are checked too.
  std::string ListBytes() { return vmbtest::ReadFile(folder / kFavoriteListFile); }

  fs::path root, folder;
};

TEST(FavoriteListTest, ParseAndFormat) {
  // Each case gives the raw bytes and the names expected from them. Both kinds of line end are
  // accepted, and a trailing space belongs to the name.
  struct Case {
    std::string bytes;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"B\r\nA\r\n", {"B", "A"}},
      {"B\r\nA", {"B", "A"}},       // the last line keeps its characters
      {"B\r\nx", {"B", "x"}},       // also a single one
      {"\r\nB\r\n\r\n", {"B"}},     // empty lines are no names
      {"B\nA\n", {"B", "A"}},
      {"Trip 2024 \r\n", {"Trip 2024 "}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFavoriteList(c.bytes), c.names) << c.bytes;
  // Writing always ends lines with CR LF, including the last one.
  EXPECT_EQ(FormatFavoriteList({"B", "A"}), "B\r\nA\r\n");
}

TEST_F(FavoriteStoreTest, OrderFileFirstThenOtherShortcutsAndNamesWithoutShortcutDropped) {
  Link("A", root / "targets/A");
  Link("B", root / "targets/B");
  Link("C", root / "targets/C");
  // "Gone" has no shortcut and C is not listed, so the file covers both kinds of mismatch at once.
  vmbtest::WriteFile(folder / kFavoriteListFile, "B\r\nGone\r\nA\r\n");
  CFavoriteStore store(folder.string(), [](const std::string& p) { return fs::is_directory(p); });
  store.Reload();
  // B and A follow the file, and C comes after them because only its shortcut is known.
  EXPECT_EQ(Names(store), (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(store.Items()[0].target, (root / "targets/B").string());
  ASSERT_TRUE(store.Save());
  // Saving writes the merged order back, which drops "Gone" and adds C.
  EXPECT_EQ(ListBytes(), "B\r\nA\r\nC\r\n");
}

// A shortcut to a folder that is away (a disc out of its drive) stays a
// favourite; it cannot be opened meanwhile.
TEST_F(FavoriteStoreTest, UnreachableTargetIsKeptAndUnavailable) {
  // The link dangles at first, because cdrom/Photos is created only further down.
  Link("Disc", root / "cdrom/Photos");
  Link("A", root / "targets/A");
  CFavoriteStore store(folder.string(), [](const std::string& p) { return fs::is_directory(p); });
  store.Reload();
  ASSERT_EQ(Names(store), (std::vector<std::string>{"A", "Disc"}));
  EXPECT_TRUE(store.Items()[0].available);
  EXPECT_FALSE(store.Items()[1].available);
  EXPECT_EQ(store.CheckUsable(1), kFavNotFolderText);
  EXPECT_TRUE(fs::is_symlink(folder / "Disc.lnk"));
  fs::create_directories(root / "cdrom/Photos");
  // Availability is taken up again by a reload, after the target has appeared.
  store.Reload();
  EXPECT_TRUE(store.Items()[1].available);
  EXPECT_EQ(store.CheckUsable(1), 0u);
  // Removed behind the store's back and without a reload: CheckUsable has to notice the missing
  // shortcut itself.
  fs::remove(folder / "A.lnk");
  EXPECT_EQ(store.CheckUsable(0), kFavNoShortcutText);
}

TEST_F(FavoriteStoreTest, AddRenameRemoveAndReorder) {
  CFavoriteStore store(folder.string(), [](const std::string& p) { return fs::is_directory(p); });
  // The folder is made with the first favourite.
  for (const char* t : {"A", "B", "C"}) ASSERT_EQ(store.Add(t, (root / "targets" / t).string()), 0u) << t;
  EXPECT_EQ(Names(store), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(ListBytes(), "A\r\nB\r\nC\r\n");

  // The first dropped on the lower half of the third.
  ASSERT_TRUE(store.MoveTo(0, 2, true));
  // With true the item lands behind the target: index 0 moved past index 2 turns A, B, C into B,
  // C, A.
  EXPECT_EQ(Names(store), (std::vector<std::string>{"B", "C", "A"}));
  ASSERT_TRUE(store.MoveTo(2, 0, false));
  // With false it lands in front of the target, so moving index 2 to 0 restores the first order.
  EXPECT_EQ(Names(store), (std::vector<std::string>{"A", "B", "C"}));
  // Moving an item onto itself changes nothing and is reported as false.
  EXPECT_FALSE(store.MoveTo(1, 1, false));

  // Separators, dot names and a blank name must be refused before anything on the disk is touched.
  for (const char* bad : {"x/y", "..", ".", " ", "a\\b"}) EXPECT_EQ(store.Rename(0, bad), kBadNameText) << bad;
  EXPECT_EQ(store.Add("../escape", root.string()), kBadNameText);
  // The name would have led out of the favourites' folder, so the place it points to is checked as
  // well.
  EXPECT_FALSE(fs::exists(root / "escape.lnk"));
  EXPECT_EQ(store.Rename(0, "B"), kFavRenameFailedText);  // its shortcut exists
  // A failed rename must leave the name in memory as it was.
  EXPECT_EQ(Names(store)[0], "A");
  EXPECT_EQ(store.Rename(0, "Alpha"), 0u);
  EXPECT_TRUE(fs::is_symlink(folder / "Alpha.lnk"));
  // The renamed item keeps its place in the order file.
  EXPECT_EQ(ListBytes(), "Alpha\r\nB\r\nC\r\n");

  EXPECT_EQ(store.Remove(1), 0u);
  EXPECT_FALSE(fs::exists(folder / "B.lnk"));
  // The reload shows that the removal reached the disk and not just the list in memory.
  store.Reload();
  EXPECT_EQ(Names(store), (std::vector<std::string>{"Alpha", "C"}));
  EXPECT_EQ(ListBytes(), "Alpha\r\nC\r\n");

  // Adding an existing name points it elsewhere.
  ASSERT_EQ(store.Add("C", (root / "targets/D").string()), 0u);
  // The entry keeps its position, index 1, and only its target changes.
  EXPECT_EQ(store.Items()[1].target, (root / "targets/D").string());
}

}  // namespace
