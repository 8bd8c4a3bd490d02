// Every file below a folder, depth first, never the folders themselves.

#include <filesystem>
#include <gtest/gtest.h>

#include "metadata/FileCollection.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

TEST(FileCollection, SubFoldersAreListedWhereTheyAreMet) {
  const fs::path dir = vmbtest::MakeScratchDir();
  vmbtest::WriteFile(dir / "a" / "1.jpg", "x");
  vmbtest::WriteFile(dir / "a" / "2.jpg", "x");
  vmbtest::WriteFile(dir / "b" / "3.jpg", "x");
  vmbtest::WriteFile(dir / "c.jpg", "x");
  fs::create_directory(dir / "empty");
  fs::create_directory_symlink(dir, dir / "b" / "loop");
  std::vector<std::string> list{"kept"};
  metadata::CollectFilesRecursive(list, dir.string());
  EXPECT_EQ(list, (std::vector<std::string>{"kept", (dir / "a" / "1.jpg").string(), (dir / "a" / "2.jpg").string(),
                                            (dir / "b" / "3.jpg").string(), (dir / "c.jpg").string()}));
  metadata::CollectFilesRecursive(list, (dir / "missing").string());
  EXPECT_EQ(list.size(), 5u);
}
