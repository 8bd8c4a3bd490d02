#include "vmbwvcd/FileHelpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace vmbwvcd;

TEST(WvcdFileHelpers, NameParts) {
  struct Case {
    const char* path;
    const char* name;
    const char* title;
    const char* extension;
  };
  const Case cases[] = {
      {"/a/b/photo.jpg", "photo.jpg", "photo", "jpg"},
      {"/a/b/.hidden", ".hidden", ".hidden", "hidden"},
      // The only dot in a folder name: the extension runs past the slash.
      {"/a/b.d/photo", "photo", "photo", "d/photo"},
      {"photo", "photo", "photo", ""},
      {".jpg", ".jpg", ".jpg", ""},
      {"/a/b/archive.tar.gz", "archive.tar.gz", "archive.tar", "gz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileNamePart(c.path), c.name);
    EXPECT_EQ(FileTitle(c.path), c.title);
    EXPECT_EQ(FileExtension(c.path), c.extension);
  }
  EXPECT_EQ(FileNamePart("/a/" + std::string(300, 'n')).size(), 255u);
  EXPECT_EQ(FolderPart("/a/b/c.jpg", false), "/a/b/");
  EXPECT_EQ(FolderPart("/a/b/c.jpg", true), "/a/b");
  EXPECT_EQ(FolderPart("/c.jpg", true), "/");
}

TEST(WvcdFileHelpers, JoinPathKeepsTheLimit) {
  EXPECT_EQ(JoinPath("/work", "name", "mpg"), "/work/name.mpg");
  EXPECT_EQ(JoinPath("/work/", "name"), "/work/name");
  EXPECT_EQ(JoinFolderName("/work", "audio_ts"), "/work/audio_ts");

  // A folder of 200 characters with its slash, a name of 80 and "iso":
  // the name is cut to 55 so that the path has 259 characters.
  const std::string folder = "/" + std::string(198, 'f') + "/";
  ASSERT_EQ(folder.size(), 200u);
  const std::string path = JoinPath(folder, std::string(80, 'n'), "iso");
  EXPECT_EQ(path.size(), 259u);
  EXPECT_EQ(path, folder + std::string(55, 'n') + ".iso");

  // Nothing is left of the name to cut to: the path stays long.
  const std::string deep = "/" + std::string(270, 'f');
  EXPECT_EQ(JoinPath(deep, "n", "iso"), deep + "/n.iso");
  // Without an extension the name alone takes the room.
  EXPECT_EQ(JoinPath(folder, std::string(80, 'n')).size(), 259u);
}

TEST(WvcdFileHelpers, TempNamesAreNewFilesOfTheirOwn) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string a = MakeTempName(dir.string(), "mpg");
  const std::string b = MakeTempName(dir.string(), "mpg");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(fs::path(a).parent_path(), dir);
  EXPECT_EQ(fs::path(a).extension(), ".mpg");
  EXPECT_EQ(fs::path(a).filename().string().rfind("vmb", 0), 0u);
  EXPECT_TRUE(fs::is_regular_file(a));  // reserved, so no one else gets it
  EXPECT_EQ(fs::path(MakeTempName(dir.string(), "")).extension(), ".tmp");
  // A missing folder falls back to the temporary folder.
  const std::string fallback = MakeTempName((dir / "missing").string(), "tmp");
  EXPECT_EQ(fs::path(fallback).parent_path(), vmbtest::TempDir());

  const std::string folder = MakeTempFolder(dir.string());
  ASSERT_FALSE(folder.empty());
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(MakeTempFolder((dir / "missing").string()).empty());
}

TEST(WvcdFileHelpers, DeleteFolderTreeRemovesLinksNotWhatTheyPointAt) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path outside = dir / "outside";
  vmbtest::WriteFile(outside / "keep.jpg", "photo");
  vmbtest::WriteFile(dir / "tree" / "a.tmp", "a");
  vmbtest::WriteFile(dir / "tree" / "sub" / "b.tmp", "b");
  fs::permissions(dir / "tree" / "sub" / "b.tmp", fs::perms::owner_read);
  fs::create_directory_symlink(outside, dir / "tree" / "folder-link");
  fs::create_symlink(outside / "keep.jpg", dir / "tree" / "sub" / "file-link");

  EXPECT_EQ(DeleteFolderTree((dir / "tree").string()), 4);
  EXPECT_FALSE(fs::exists(dir / "tree"));
  EXPECT_EQ(vmbtest::ReadFile(outside / "keep.jpg"), "photo");

  // A link given as the folder itself is not followed either.
  fs::create_directory_symlink(outside, dir / "link-root");
  EXPECT_EQ(DeleteFolderTree((dir / "link-root").string()), 0);
  EXPECT_TRUE(fs::exists(outside / "keep.jpg"));
  EXPECT_EQ(DeleteFolderTree((dir / "missing").string()), 0);
}

TEST(WvcdFileHelpers, CopyIntoFolderNumbersTakenNames) {
  const fs::path dir = vmbtest::MakeScratchDir();
  vmbtest::WriteFile(dir / "src" / "photo.jpg", "new");
  vmbtest::WriteFile(dir / "dst" / "photo.jpg", "first");
  vmbtest::WriteFile(dir / "dst" / "photo2.jpg", "second");
  const std::string dst = (dir / "dst").string();
  const std::string src = (dir / "src" / "photo.jpg").string();

  ASSERT_TRUE(CopyIntoFolder(dst, src, true));
  EXPECT_EQ(vmbtest::ReadFile(dir / "dst" / "photo3.jpg"), "new");
  EXPECT_EQ(vmbtest::ReadFile(dir / "dst" / "photo.jpg"), "first");
  // Without numbering the own name is overwritten; a new name is taken as is.
  ASSERT_TRUE(CopyIntoFolder(dst, src, false));
  EXPECT_EQ(vmbtest::ReadFile(dir / "dst" / "photo.jpg"), "new");
  ASSERT_TRUE(CopyIntoFolder(dst, src, true, "other.jpg"));
  EXPECT_EQ(vmbtest::ReadFile(dir / "dst" / "other.jpg"), "new");
  // A link at the target is replaced, not written through.
  vmbtest::WriteFile(dir / "victim.txt", "keep");
  fs::create_symlink(dir / "victim.txt", dir / "dst" / "linked.jpg");
  ASSERT_TRUE(CopyIntoFolder(dst, src, false, "linked.jpg"));
  EXPECT_EQ(vmbtest::ReadFile(dir / "victim.txt"), "keep");
  EXPECT_EQ(vmbtest::ReadFile(dir / "dst" / "linked.jpg"), "new");
  EXPECT_FALSE(CopyIntoFolder(dst, (dir / "src" / "missing.jpg").string(), true));
}

TEST(WvcdFileHelpers, FileExistsGivesTheSize) {
  const fs::path dir = vmbtest::MakeScratchDir();
  vmbtest::WriteFile(dir / "five.bin", "12345");
  uint64_t size = 0;
  EXPECT_TRUE(FileExists((dir / "five.bin").string(), &size));
  EXPECT_EQ(size, 5u);
  EXPECT_TRUE(FileExists(dir.string()));
  EXPECT_FALSE(FileExists((dir / "none").string(), &size));
  EXPECT_FALSE(FileExists(""));
}
