/*
 * Pins down the path functions, the short aliases for long paths and the mount table, mostly with
 * tables of inputs and expected results. The text-only tests need no files, and the parser test
 * brings its own mount text. The alias test creates a real file, and the last test reads the live
 * mount table, so it asserts only what holds on an ordinary Linux system.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/LastError.h"
#include "platform/MountTable.h"
#include "platform/PathAlias.h"
#include "platform/Paths.h"
#include "testing/TestEnvironment.h"

using namespace platform;

TEST(Paths, SplitsFolderNameAndExtension) {
  // One row holds a path and what each of the four splitting functions must make of it.
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
    const char* noExt;
  } cases[] = {
      {"/a/b/c.jpg", "/a/b", "c.jpg", "jpg", "/a/b/c"},
      {"c.jpg", "", "c.jpg", "jpg", "c"},
      {"/c", "/", "c", "", "/c"},
      {"/a.b/file", "/a.b", "file", "", "/a.b/file"},  // the dot belongs to the folder
      {"x/a.b.tar", "x", "a.b.tar", "tar", "x/a.b"},
      {"x/.hidden", "x", ".hidden", "hidden", "x/"},
      {"x/", "x", "", "", "x/"},
  };
  for (const auto& c : cases) {
    // Adds the path to any failure message, as the checks below do not print which row they belong
    // to.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathFolder(c.path), c.folder);
    EXPECT_EQ(PathName(c.path), c.name);
    EXPECT_EQ(PathExtension(c.path), c.ext);
    EXPECT_EQ(PathWithoutExtension(c.path), c.noExt);
  }
  EXPECT_TRUE(HasExtension("/p/PHOTO.JPG", "jpg"));
  EXPECT_TRUE(HasExtension("/p/photo.jpg", ".JPG"));
  // An empty extension does not match a name without a dot.
  EXPECT_FALSE(HasExtension("/p/photo", ""));
  EXPECT_FALSE(HasExtension("/p/photo.jpeg", "jpg"));
}

TEST(Paths, JoinsAndHandlesTrailingSeparators) {
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  // Separators on both sides must collapse into one.
  EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
  EXPECT_EQ(JoinPath("", "b"), "b");
  EXPECT_EQ(JoinPath("/a", ""), "/a");
  EXPECT_EQ(AddTrailingSeparator("/photos"), "/photos/");
  EXPECT_EQ(AddTrailingSeparator("/photos/"), "/photos/");
  EXPECT_EQ(AddTrailingSeparator(""), "/");
  EXPECT_EQ(RemoveTrailingSeparator("/photos/"), "/photos");
  EXPECT_EQ(RemoveTrailingSeparator("/photos"), "/photos");
  EXPECT_EQ(RemoveTrailingSeparator("/"), "/");  // the root stays the root
}

TEST(Paths, NormalisesLexically) {
  // The rows cover ".." at the root, ".." that cancels everything and leaves ".", and a leading
  // ".." that has to survive.
  const std::pair<const char*, const char*> cases[] = {
      {"/a//b/./c/", "/a/b/c"}, {"/a/b/../c", "/a/c"}, {"/../a", "/a"},
      {"/", "/"},               {"//", "/"},           {"a/../..", ".."},
      {"./a", "a"},             {"", "."},             {"a/b/../../", "."},
      {"../x/../y", "../y"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalizePath(in), out) << in;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The expected side is normalised too, so that both sides have the same form whatever getcwd
  // returns.
  EXPECT_EQ(MakeAbsolutePath("x/./y"), NormalizePath(std::string(cwd) + "/x/y"));
}

TEST(Paths, ComparesPathsExactlyAndNamesWithoutCase) {
  // Spelling differences such as doubled or trailing separators do not make paths different.
  EXPECT_TRUE(SamePath("/a/b/", "/a//b"));
  EXPECT_FALSE(SamePath("/a/B", "/a/b"));  // Linux names are case-sensitive
  EXPECT_LT(ComparePaths("/a/a", "/a/b"), 0);
  EXPECT_TRUE(IsPathInside("/media/usb/x", "/media/usb"));
  EXPECT_TRUE(IsPathInside("/media/usb", "/media/usb/"));
  // A shared text prefix is not enough; the folder has to end at a separator.
  EXPECT_FALSE(IsPathInside("/media/usb2", "/media/usb"));
  EXPECT_TRUE(IsPathInside("/anything", "/"));
  EXPECT_TRUE(SameName("Descript.ION", "descript.ion"));
  // Case folding has to reach beyond ASCII, here for a letter of two bytes.
  EXPECT_TRUE(SameName("ÄRGER.jpg", "ärger.JPG"));
  EXPECT_FALSE(SameName("a.jpg", "b.jpg"));
}

TEST(Paths, MatchesWildcardsWithoutCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "anything", true},      {"*.*", "README", true},      {"*.*", "a.b", true},
      {"*.jpg", "A.JPG", true},     {"*.jpg", "a.b.jpg", true},   {"*.jpg", "a.jpeg", false},
      {"*.jpg", "jpg", false},      {"IMG?.JPG", "img1.jpg", true}, {"IMG?.JPG", "img.jpg", false},
      {"IMG?.JPG", "img12.jpg", false}, {"a*b*c", "aXXbYYc", true}, {"a*b*c", "aXXbYY", false},
      {"*x", "xxx", true},          {"", "", true},               {"", "a", false},
      {"IMG*.*", "IMG0001", true},  {"??", "äö", true},           {"Ä*", "ärger", true},
      {"photo.jpg", "PHOTO.JPG", true}, {"*.", "a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
  EXPECT_TRUE(HasWildcards("/x/*.jpg"));
  EXPECT_FALSE(HasWildcards("/x/a.jpg"));
}

TEST(Paths, RefusesPathsLongerThanTheFlatBuffer) {
  char buffer[MAX_PATH];
  // Filled with a marker so that the terminating zero must come from the copy.
  std::memset(buffer, 'x', sizeof buffer);
  // The longest path that fits: with its zero it fills the buffer exactly.
  const std::string fits(MAX_PATH - 1, 'a');
  EXPECT_TRUE(CopyPathToBuffer(fits, buffer));
  EXPECT_EQ(std::string(buffer), fits);

  std::memset(buffer, 'x', sizeof buffer);
  SetLastError(ERROR_SUCCESS);
  // One character more leaves no room for the zero and must be refused.
  EXPECT_FALSE(CopyPathToBuffer(std::string(MAX_PATH, 'a'), buffer));
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(buffer[0], 'x');  // untouched
  EXPECT_TRUE(FitsMaxPath(fits));
  EXPECT_FALSE(FitsMaxPath(std::string(MAX_PATH, 'a')));
}

TEST(Paths, LongPathsAreReadThroughAShortAlias) {
  // The process id keeps test programs that run at the same time apart.
  const std::string folder = vmbtest::TempDir().string() + "/alias-" + std::to_string(getpid());
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // 251 letters and ".jpg" make a name of 255 bytes, the usual limit for one name on Linux, so the
  // folder in front pushes the path over the limit.
  const std::string longPath = folder + "/" + std::string(251, 'M') + ".jpg";
  // Without this the path might be returned as it is, and the rest would prove nothing about
  // links.
  ASSERT_GE(longPath.size(), MAX_PATH);
  FILE* f = std::fopen(longPath.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("picture", f);
  std::fclose(f);

  EXPECT_EQ(ReadablePathAlias(folder), folder);  // fits: itself
  const std::string alias = ReadablePathAlias(longPath);
  ASSERT_FALSE(alias.empty());
  EXPECT_TRUE(FitsMaxPath(alias));
  EXPECT_EQ(alias.substr(alias.size() - 4), ".jpg");  // readers still see the kind
  EXPECT_EQ(ReadablePathAlias(longPath), alias);      // one link per path
  // Zero-filled and read one byte short of its size, so the text stays terminated for the
  // comparison below.
  char text[16] = {};
  FILE* r = std::fopen(alias.c_str(), "rb");
  ASSERT_NE(r, nullptr);
  // Seven bytes are the length of "picture": opening the alias must reach the long file's content.
  EXPECT_EQ(std::fread(text, 1, sizeof text - 1, r), 7u);
  std::fclose(r);
  EXPECT_STREQ(text, "picture");
  struct stat st {};
  // Cutting the alias at its last separator gives the private folder that holds the links.
  ASSERT_EQ(stat(alias.substr(0, alias.rfind('/')).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // nobody else can swap the link
  // A long relative path gets no alias: a link's relative target would be looked up from the
  // link's own folder, not from the current one.
  EXPECT_TRUE(ReadablePathAlias("relative/" + std::string(300, 'x')).empty());

  // The file goes first because rmdir only removes an empty folder. The link itself stays until
  // the process ends.
  unlink(longPath.c_str());
  rmdir(folder.c_str());
}

TEST(Paths, GetFullPathNameFollowsTheWin32Shape) {
  char buffer[MAX_PATH];
  LPSTR name = nullptr;
  const DWORD n = GetFullPathNameA("/a/./b//c.jpg", MAX_PATH, buffer, &name);
  // "/a/b/c.jpg" has 10 characters, counted without the zero.
  EXPECT_EQ(n, 10u);
  EXPECT_STREQ(buffer, "/a/b/c.jpg");
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "c.jpg");
  char small[4] = "abc";
  // Four bytes cannot hold the path, so the result is the size needed with the zero, 10 + 1. A
  // null name pointer is allowed.
  EXPECT_EQ(GetFullPathNameA("/a/b/c.jpg", sizeof small, small, nullptr), 11u);
  EXPECT_STREQ(small, "abc");
}

TEST(MountTable, ParsesMountInfoAndFindsTheDriveOfAPath) {
  // Built to hit the parser's branches: an escaped space, no, one and two optional fields before
  // the dash, a line with too few fields, and two mounts at the same place.
  const char* text =
      "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "40 27 8:17 / /media/my\\040card rw,nosuid shared:5 - vfat /dev/sdb1 rw,fmask=0022\n"
      "41 27 0:50 / /media/my\\040card/inner ro - iso9660 /dev/sr0 ro\n"
      "garbage line\n"
      "42 27 0:51 / /tmp rw master:1 unbindable - tmpfs tmpfs rw\n"
      "43 27 0:52 / /tmp rw - tmpfs tmpfs2 rw\n";
  const auto table = ParseMountInfo(text);
  // Six lines went in and only "garbage line" is dropped, so the indexes below follow the order of
  // the others.
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(table[1].mountPoint, "/media/my card");
  EXPECT_EQ(table[1].fsType, "vfat");
  EXPECT_EQ(table[1].source, "/dev/sdb1");
  EXPECT_EQ(table[1].major, 8u);
  EXPECT_EQ(table[1].minor, 17u);
  EXPECT_EQ(table[1].parentId, 27);
  EXPECT_FALSE(table[1].ReadOnly());
  EXPECT_TRUE(table[2].ReadOnly());

  // The results are used without a null check because the "/" entry holds every absolute path.
  EXPECT_EQ(FindMountFor(table, "/media/my card/DCIM/a.jpg")->mountPoint, "/media/my card");
  EXPECT_EQ(FindMountFor(table, "/media/my card/inner/x")->fsType, "iso9660");
  // "my cardigan" merely starts like "my card", so the path falls back to the root mount.
  EXPECT_EQ(FindMountFor(table, "/media/my cardigan")->mountPoint, "/");
  EXPECT_EQ(FindMountFor(table, "/tmp/x")->source, "tmpfs2");  // the later mount covers
  // The exact lookup ignores the trailing separator and also picks the later mount.
  EXPECT_EQ(FindMountAt(table, "/tmp/")->source, "tmpfs2");
  // Being above a mount point does not make a folder one itself.
  EXPECT_EQ(FindMountAt(table, "/media"), nullptr);
}

TEST(MountTable, TheRootFolderIsADrive) {
  EXPECT_FALSE(ReadMountTable().empty());
  EXPECT_EQ(GetDriveRoot("/"), "/");
  EXPECT_TRUE(IsDriveRoot("/"));
  EXPECT_TRUE(IsDriveRoot("/proc/"));
  const std::string tmp = vmbtest::TempDir().string();
  // The temporary folder may be a mount of its own on some systems, so the negative check runs
  // only where it is not.
  if (GetDriveRoot(tmp) != tmp) {
    EXPECT_FALSE(IsDriveRoot(tmp));
  }
  EXPECT_FALSE(IsDriveRoot(""));
  const std::string root = GetDriveRoot(vmbtest::TempDir().string());
  ASSERT_FALSE(root.empty());
  // Holds for either case, as a path also counts as inside itself.
  EXPECT_TRUE(IsPathInside(vmbtest::TempDir().string(), root));
}
