// Every file below a folder, depth first, never the folders themselves.

#include <filesystem>
#include <gtest/gtest.h>

#include "metadata/CollapseFolders.h"
#include "metadata/FileCollection.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

// Covers two folder operations on scratch trees: listing the files below a folder, and collapsing
// subfolders by copying their files up into a target folder. CollapseFolders copies first and
// hands the emptied-out folders to a trash callback only afterwards, so its tests vary that
// callback and the target to reach each result. The second test reuses one tree, and files left by
// a step are still there for the next.
TEST(FileCollection, SubFoldersAreListedWhereTheyAreMet) {
  const fs::path dir = vmbtest::MakeScratchDir();
  vmbtest::WriteFile(dir / "a" / "1.jpg", "x");
  vmbtest::WriteFile(dir / "a" / "2.jpg", "x");
  vmbtest::WriteFile(dir / "b" / "3.jpg", "x");
  vmbtest::WriteFile(dir / "c.jpg", "x");
  fs::create_directory(dir / "empty");
  // Points back to the root: following it would list the same files again and again.
  fs::create_directory_symlink(dir, dir / "b" / "loop");
  // The entry already present shows that results are appended and the list is not cleared.
  std::vector<std::string> list{"kept"};
  metadata::CollectFilesRecursive(list, dir.string());
  // Folders and files are met in name order, and a folder's files appear at its place. The empty
  // folder and the link add nothing.
  EXPECT_EQ(list, (std::vector<std::string>{"kept", (dir / "a" / "1.jpg").string(), (dir / "a" / "2.jpg").string(),
                                            (dir / "b" / "3.jpg").string(), (dir / "c.jpg").string()}));
  // A missing folder adds nothing and leaves the list as it was.
  metadata::CollectFilesRecursive(list, (dir / "missing").string());
  EXPECT_EQ(list.size(), 5u);
}

TEST(CollapseFolders, CopiesFirstAndTrashesOnlyAfterEveryFileArrived) {
  const fs::path root = vmbtest::MakeScratchDir("collapse");
  vmbtest::WriteFile(root / "x.jpg", "shown");
  vmbtest::WriteFile(root / "a" / "x.jpg", "first");
  vmbtest::WriteFile(root / "a" / "sub" / "y.jpg", "deep");
  vmbtest::WriteFile(root / "b" / "x.jpg", "second");
  std::vector<std::string> trashed;
  auto trash = [&](const std::string& folder) {
    trashed.push_back(folder);
    // The folder is really deleted, so the reads below succeed only if the copies were made
    // before.
    fs::remove_all(folder);
    return true;
  };
  const std::vector<std::string> folders{(root / "a").string(), (root / "b").string()};
  metadata::CollapseReport r = metadata::CollapseFolders(root.string(), folders, trash);
  EXPECT_EQ(r.result, metadata::CollapseResult::Done);
  EXPECT_EQ(trashed, folders);
  EXPECT_EQ(vmbtest::ReadFile(root / "x.jpg"), "shown");  // taken names get a free one
  EXPECT_EQ(vmbtest::ReadFile(root / "x~1.jpg"), "first");
  EXPECT_EQ(vmbtest::ReadFile(root / "y.jpg"), "deep");
  // Both x.jpg and x~1.jpg are taken by now, so the number counts on to 2.
  EXPECT_EQ(vmbtest::ReadFile(root / "x~2.jpg"), "second");
  // The sizes of "first", "deep" and "second"; the file already in the target is not counted.
  EXPECT_EQ(r.bytes, 5u + 4u + 6u);

  // No trash: the copies stay, the folders too.
  vmbtest::WriteFile(root / "c" / "z.jpg", "zed");
  r = metadata::CollapseFolders(root.string(), {(root / "c").string()}, [](const std::string&) { return false; });
  EXPECT_EQ(r.result, metadata::CollapseResult::NoTrash);
  EXPECT_TRUE(fs::exists(root / "c" / "z.jpg"));
  EXPECT_TRUE(fs::exists(root / "z.jpg"));

  // A copy that fails takes the others back and trashes nothing.
  vmbtest::WriteFile(root / "d" / "one.jpg", "1");
  vmbtest::WriteFile(root / "d" / "two.jpg", "2");
  // Still holds a and b from the first run, which would spoil the empty check below.
  trashed.clear();
  // The target folder does not exist, which is what makes the copying fail.
  r = metadata::CollapseFolders((root / "missing").string(), {(root / "d").string()}, trash);
  EXPECT_EQ(r.result, metadata::CollapseResult::CopyFailed);
  EXPECT_TRUE(trashed.empty());
  EXPECT_TRUE(fs::exists(root / "d" / "two.jpg"));
  EXPECT_TRUE(r.copied.empty());
}
