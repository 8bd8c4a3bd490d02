/*
 * Pins down the rules of the path helpers: wildcard matching, splitting paths, extensions,
 * slashes, archive detection, drop lists and entry names. The wildcard, splitting and entry name
 * checks run over tables or lists of inputs and print the failing input. The rest call a helper
 * directly, and the slash checks carry one string or buffer through several calls, so their order
 * matters. Files are touched only by the archive detection test, in a scratch folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/TestEnvironment.h"
#include "vfs/VfsPath.h"
#include "vfs/ZipLib.h"

// Case is ignored, and "*.*" also matches a name without a dot. The star in "*.jpg" does not reach
// over an earlier dot, so "a.b.jpg" fails, while a lone "*" takes "anything.at.all".
TEST(VfsPath, MatchWildcardFollowsTheSystemsRule) {
  struct Case {
    const char* pattern;
    const char* name;
    BOOL match;
  } cases[] = {
      {"*.*", "README", TRUE},       {"*.*", "photo.jpg", TRUE},     {"*", "anything.at.all", TRUE},
      {"*.jpg", "photo.jpg", TRUE},  {"*.jpg", "PHOTO.JPG", TRUE},   {"*.jpg", "a.b.jpg", FALSE},
      {"*.jpg", "photo.png", FALSE}, {"IMG?.JPG", "img1.jpg", TRUE}, {"IMG?.JPG", "img12.jpg", FALSE},
      {"", "", TRUE},                {"", "a", FALSE},               {"abc", "ABC", TRUE},
      {"a*", "", FALSE},             {"*.zip", "trip.zip", TRUE},    {"?", "", FALSE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

// The second argument is not a real file: the folder's own "*.zip" is passed as if it were a name,
// so a pattern that matches it lets archives through.
TEST(VfsPath, MatchWildcardDecidesWhichFolderPatternsAdmitArchives) {
  EXPECT_TRUE(MatchWildcard("/p/*", "/p/*.zip"));
  EXPECT_TRUE(MatchWildcard("/p/*.*", "/p/*.zip"));
  EXPECT_TRUE(MatchWildcard("/p/*.zip", "/p/*.zip"));
  EXPECT_FALSE(MatchWildcard("/p/*.jpg", "/p/*.zip"));
}

TEST(VfsPath, SplitVfsPathGivesRootRestFolderAndName) {
  struct Case {
    const char* path;
    const char* root;
    const char* rest;
    const char* folder;
    const char* name;
  } cases[] = {
      {"/home/a/b/c.jpg", "", "home/a/b/c.jpg", "home/a/b", "c.jpg"},
      {"Catalog/Disc/Folder/file.jpg", "Catalog", "Disc/Folder/file.jpg", "Disc/Folder", "file.jpg"},
      {"Search/IMG_1 (#1).jpg", "Search", "IMG_1 (#1).jpg", "", "IMG_1 (#1).jpg"},
      {"Search", "Search", "", "", ""},
  };
  for (const Case& c : cases) {
    // The outputs start as "x" so that one the call leaves untouched fails against an expected
    // empty string.
    std::string root = "x", rest = "x", folder = "x", name = "x";
    SplitVfsPath(c.path, &root, &rest, &folder, &name);
    EXPECT_EQ(root, c.root) << c.path;
    EXPECT_EQ(rest, c.rest) << c.path;
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
  EXPECT_EQ(VfsParentFolder("/home/a/b.jpg"), "/home/a");
  // A file directly below the root has "/" as its parent, not an empty string.
  EXPECT_EQ(VfsParentFolder("/b.jpg"), "/");
  EXPECT_EQ(VfsParentFolder("Album/IMG_0001 (#1).JPG"), "Album");
  EXPECT_EQ(VfsParentFolder("/p/trip.zip/day1/img.jpg"), "/p/trip.zip/day1");
}

TEST(VfsPath, ExtensionsAndTrailingSlashes) {
  EXPECT_EQ(GetFileExtension("/a.b/file"), "");
  EXPECT_EQ(GetFileExtension("/a/photo.JPG"), "JPG");
  EXPECT_EQ(RemoveFileExtension("photo.jpg"), "photo");
  EXPECT_EQ(RemoveFileExtension("README"), "README");
  EXPECT_TRUE(HasExtension("/a/TRIP.ZIP", "zip"));
  EXPECT_FALSE(HasExtension("/a/zip", "zip"));

  std::string p = "/photos";
  AddTrailingSlash(p);
  EXPECT_EQ(p, "/photos/");
  AddTrailingSlash(p);
  EXPECT_EQ(p, "/photos/");
  RemoveTrailingSlash(p);
  EXPECT_EQ(p, "/photos");
  std::string empty;
  AddTrailingSlash(empty);
  EXPECT_EQ(empty, "/");

  // "abc" and its terminator fill the four bytes, so a slash would need a fifth.
  char small[4] = "abc";
  EXPECT_FALSE(AddTrailingSlashBuf(small, sizeof(small)));  // no room: left alone
  EXPECT_STREQ(small, "abc");
  char buf[8] = "ab";
  EXPECT_TRUE(AddTrailingSlashBuf(buf, sizeof(buf)));
  EXPECT_STREQ(buf, "ab/");
  RemoveTrailingSlashBuf(buf);
  EXPECT_STREQ(buf, "ab");

  std::string left, right;
  // The result is the index of the slash used. "a/b/c" has slashes at 1 and 3: TRUE splits at the
  // first, FALSE at the last, and without a slash the result is -1.
  EXPECT_EQ(SplitPathAtSlash("a/b/c", TRUE, &left, &right), 1);
  EXPECT_EQ(left, "a");
  EXPECT_EQ(right, "b/c");
  EXPECT_EQ(SplitPathAtSlash("a/b/c", FALSE, &left, &right), 3);
  EXPECT_EQ(right, "c");
  EXPECT_EQ(SplitPathAtSlash("abc", FALSE, &left, &right), -1);
}

TEST(VfsPath, IsZipFileWantsAnExistingFile) {
  const auto dir = vmbtest::MakeScratchDir();
  vmbtest::WriteFile(dir / "trip.ZIP", "x");
  // The extension alone is not enough: a folder with an archive's name is no zip file, though
  // FileExists accepts it below.
  std::filesystem::create_directory(dir / "folder.zip");
  EXPECT_TRUE(IsZipFile((dir / "trip.ZIP").string()));
  EXPECT_FALSE(IsZipFile((dir / "folder.zip").string()));
  EXPECT_FALSE(IsZipFile((dir / "missing.zip").string()));
  EXPECT_TRUE(FileExists((dir / "folder.zip").string()));
  EXPECT_FALSE(FileExists("relative/path"));
}

TEST(VfsPath, GetDropFileListReadsAndBoundsTheBlock) {
  // The first byte holds the offset of the names, here 20. The names follow, each with its
  // terminator, and one more zero ends the list: 20 + 9 + 7 + 1 = 37 bytes, so an offset of 200
  // points past the end.
  std::vector<unsigned char> block(20, 0);
  block[0] = 20;
  for (const char* name : {"/a/b.jpg", "/c.png"}) block.insert(block.end(), name, name + std::strlen(name) + 1);
  block.push_back(0);
  std::vector<std::string> files;
  ASSERT_TRUE(GetDropFileList(block.data(), block.size(), files));
  EXPECT_EQ(files, (std::vector<std::string>{"/a/b.jpg", "/c.png"}));

  std::vector<std::string> none;
  EXPECT_FALSE(GetDropFileList(nullptr, 0, none));
  block[0] = 200;  // names beyond the block
  EXPECT_FALSE(GetDropFileList(block.data(), block.size(), none));
  // The first 24 bytes end after "/a/b", in the middle of a name and before a terminator. The
  // offset is set back to 20 so that only the missing end can cause the refusal.
  std::vector<unsigned char> unterminated(block.begin(), block.begin() + 24);
  unterminated[0] = 20;
  EXPECT_FALSE(GetDropFileList(unterminated.data(), unterminated.size(), none));
}

TEST(VfsPath, SafeEntryNamesStayInsideTheirFolder) {
  // Dots are refused only when a whole path part is "." or "..", so "a..b.jpg" and "..a" pass. A
  // trailing slash is allowed, as folder entries have one.
  for (const char* ok : {"a.jpg", "day1/img.jpg", "day1/", "a..b.jpg", "..a"})
    EXPECT_TRUE(IsSafeZipEntryName(ok)) << ok;
  // Backslashes count as separators too, and a ".." is refused even where the path would stay
  // inside, as in "a/..".
  for (const char* bad : {"", "/etc/passwd", "\\evil", "C:evil", "../evil.jpg", "a/../../evil", "a\\..\\..\\x",
                          "..", "a/..", "./a", "a//b"})
    EXPECT_FALSE(IsSafeZipEntryName(bad)) << bad;
  // As long as an entry record's name field holds, and no longer.
  EXPECT_TRUE(IsSafeZipEntryName(std::string(kZipEntryNameMax, 'a')));
  EXPECT_FALSE(IsSafeZipEntryName(std::string(kZipEntryNameMax + 1, 'a')));
}
