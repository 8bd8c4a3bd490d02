/*
 * Runs the find object over a disk folder, a virtual source and the manager's current folder.
 * FindFile only starts a search; FindNextFile makes an entry current, and its result says whether
 * another one follows. The loops therefore read the entry after each call, even the one that
 * returned FALSE.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "FakeSource.h"
#include "platform/LastError.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsFileFind.h"
#include "vfs/VfsManager.h"

namespace fs = std::filesystem;

TEST(VfsFileFind, WalksADiskFolderAndKeepsTheLastEntry) {
  CVfsManager manager;
  const fs::path dir = vmbtest::MakeScratchDir();
  // Taken before the file is written, so that its write time can be checked against a lower and an
  // upper bound.
  const time_t beforeWrite = time(nullptr);
  vmbtest::WriteFile(dir / "a.jpg", "12345");
  fs::create_directory(dir / "sub");
  CVfsFileFind find(&manager);
  ASSERT_TRUE(find.FindFile((dir.string() + "/*.jpg").c_str()));
  EXPECT_EQ(find.GetFileName(), "");  // nothing current yet
  EXPECT_EQ(find.GetLength(), 0u);
  EXPECT_FALSE(find.FindNextFile());  // the only entry is the last
  EXPECT_EQ(find.GetFileName(), "a.jpg");
  EXPECT_EQ(find.GetFilePath(), dir.string() + "/a.jpg");
  EXPECT_EQ(find.GetRoot(), dir.string());
  EXPECT_EQ(find.GetFileTitle(), "a");
  EXPECT_EQ(find.GetFileURL(), "file://" + dir.string() + "/a.jpg");
  EXPECT_EQ(find.GetLength(), 5u);
  time_t t = 0;
  EXPECT_TRUE(find.GetLastWriteTime(t));
  // Written in between (the file system's clock may lag a tick behind).
  EXPECT_GE(t, beforeWrite - 1);
  EXPECT_LE(t, time(nullptr));
  // A null output pointer makes the call fail instead of being written through.
  EXPECT_FALSE(find.GetCreationTime(static_cast<FILETIME*>(nullptr)));

  // Dots are folders named "." or "..".
  ASSERT_TRUE(find.FindFile((dir.string() + "/*").c_str()));
  int dots = 0, folders = 0;
  BOOL more = TRUE;
  while (more) {
    more = find.FindNextFile();
    if (find.IsDots()) ++dots;
    else if (find.IsDirectory()) ++folders;
  }
  EXPECT_EQ(dots, 2);
  EXPECT_EQ(folders, 1);
  find.Close();
  // After Close there is no search to go on with, so the call fails instead of returning old
  // entries.
  EXPECT_FALSE(find.FindNextFile());
  EXPECT_FALSE(find.FindFile((dir.string() + "/none*").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(VfsFileFind, VirtualRootsAreThePatternsOwnText) {
  CVfsManager manager;
  auto album = std::make_unique<CFakeSource>(VFS_SOURCE_ALBUM, "Album");
  album->files["Album/IMG_0001 (#1).JPG"] = "x";
  // The source reports this entry as a plain file, which shows that IsDots needs the folder
  // attribute as well as the name.
  album->files["Album/."] = "";  // a file that happens to be named "."
  manager.InstallSource(std::move(album));
  CVfsFileFind find(&manager);
  ASSERT_TRUE(find.FindFile("Album/*"));
  std::vector<std::string> paths;
  BOOL more = TRUE;
  while (more) {
    more = find.FindNextFile();
    EXPECT_FALSE(find.IsDots());  // "." without the folder attribute
    paths.push_back(find.GetFilePath());
  }
  EXPECT_EQ(find.GetRoot(), "Album");
  // The order is fixed because the fake lists its map in key order, and '.' sorts before 'I'.
  EXPECT_EQ(paths, (std::vector<std::string>{"Album/.", "Album/IMG_0001 (#1).JPG"}));
}

TEST(VfsFileFind, NullPatternSearchesTheCurrentFolder) {
  CVfsManager manager;
  const fs::path dir = vmbtest::MakeScratchDir();
  vmbtest::WriteFile(dir / "only.txt", "x");
  ASSERT_TRUE(manager.SetCurrentDirectory(dir.string()));
  CVfsFileFind find(&manager);
  ASSERT_TRUE(find.FindFile());
  std::vector<std::string> names;
  BOOL more = TRUE;
  while (more) {
    more = find.FindNextFile();
    // Listing a disk folder also gives the dot entries, which are left out here.
    if (!find.IsDots()) names.push_back(find.GetFileName());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"only.txt"}));
}
