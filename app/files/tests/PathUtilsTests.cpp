/*
 * Checks the path helpers mostly through tables of inputs and expected results, each failure
 * printing the input that caused it. Helpers that need to know what exists get a lookup over a set
 * of strings, so those cases depend on no real files. The last test is different: it works in a
 * scratch folder with a real link and real permission bits, and has to restore the permissions it
 * takes away.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "files/PathUtils.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace files;

TEST(PathUtils, ExtensionsAndRoots) {
  EXPECT_FALSE(HasFileExtension("a.jpg", "jpg"));  // fewer than 5 characters
  EXPECT_TRUE(HasFileExtension("ab.jpg", "JPG"));
  EXPECT_FALSE(HasFileExtension("/x.y/name", "jpg"));
  // The match is made at the end of the whole path and may reach across a separator, so ".y/name"
  // counts as an extension here.
  EXPECT_TRUE(HasFileExtension("/x.y/name", "y/name"));

  struct Split {
    const char* path;
    const char* extension;
    const char* base;
    // Index where the extension starts, or the length of the path when there is none. A missing
    // extension and a lone trailing dot both give ".", so the position tells them apart: 11 is the
    // full length of "/dir.d/file", while 4 is the dot in "name.".
    size_t position;
  };
  for (const Split& c : {Split{"/dir.d/file", ".", "/dir.d/file", 11}, Split{"/p/a.b.jpg", ".jpg", "/p/a.b", 6},
                         Split{"name.", ".", "name", 4}, Split{".hidden", ".hidden", "", 0}}) {
    std::string extension, base;
    EXPECT_EQ(SplitFileExtension(c.path, &extension, &base), c.position) << c.path;
    EXPECT_EQ(extension, c.extension) << c.path;
    EXPECT_EQ(base, c.base) << c.path;
  }

  struct Root {
    const char* path;
    // Length of the root including its closing separator: "//srv/share/" is 12 characters, and a
    // relative path has 0.
    size_t length;
    // True when nothing follows the root. The empty path has no root and so does not count.
    bool only;
  };
  for (const Root& c : {Root{"//srv/share/dir", 12, false}, Root{"//srv", 5, true}, Root{"//srv/share/", 12, true},
                        Root{"dir/file", 0, false}, Root{"/home/a", 1, false}, Root{"/", 1, true}, Root{"", 0, false}}) {
    std::string root;
    EXPECT_EQ(GetRootPart(c.path, &root), c.length) << c.path;
    EXPECT_EQ(root.size(), c.length);
    EXPECT_EQ(IsRootPathOnly(c.path) != FALSE, c.only) << c.path;
  }
  // The sign is not counted, and zero still has one digit.
  for (const auto& [value, digits] : std::initializer_list<std::pair<int64_t, int>>{{0, 1}, {9, 1}, {10, 2}, {-123, 3}, {1000000, 7}})
    EXPECT_EQ(CountDigits(value), digits) << value;

  std::string quoted = "\"/a b/c.jpg\"";
  StripQuotes(quoted);
  EXPECT_EQ(quoted, "/a b/c.jpg");
  std::string folder = "/a";
  AppendSeparator(folder);
  // The second call must change nothing, because the separator is already there.
  AppendSeparator(folder);
  EXPECT_EQ(folder, "/a/");
  std::string empty;
  // An empty path has to stay empty; with a separator added it would turn into the root folder.
  AppendSeparator(empty);
  EXPECT_EQ(empty, "");

  const std::set<std::string> folders = {"/", "/a", "/a/b"};
  auto isFolder = [&](const std::string& p) { return folders.count(p) > 0; };
  // The search climbs from the file: "/a/b/c" is refused by the lookup and "/a/b" is accepted. A
  // relative path with no accepted parent gives an empty string.
  EXPECT_EQ(FindExistingParentFolder("/a/b/c/d.jpg", isFolder), "/a/b");
  EXPECT_EQ(FindExistingParentFolder("/x/y", isFolder), "/");
  EXPECT_EQ(FindExistingParentFolder("rel", isFolder), "");
}

TEST(PathUtils, ValidNames) {
  struct Case {
    const char* path;
    // The first flag lets wildcard characters pass, the second demands a path that starts at a
    // root.
    BOOL wildcards, root;
    NameCheck mode;
    // Applies the 8.3 limits to the names in the path.
    BOOL shortNames;
    bool valid;
  };
  // The rows mostly come in pairs that differ in one flag or one character. Under the 8.3 limits
  // "longname" with 8 characters passes and "longname9" with 9 fails, as do a four-letter
  // extension and a second dot. A folder step ".." is still accepted there, while "..x" is not.
  const Case cases[] = {
      {"/dir/a*.jpg", FALSE, TRUE, NameCheck::Path, FALSE, false},
      {"/dir/a*.jpg", TRUE, TRUE, NameCheck::Path, FALSE, true},
      {"dir/file.jpg", FALSE, TRUE, NameCheck::Path, FALSE, false},
      {"dir/file.jpg", FALSE, FALSE, NameCheck::Path, FALSE, true},
      {"file.jpg", FALSE, TRUE, NameCheck::Path, FALSE, false},  // no folder, root required
      {"a<b.jpg", FALSE, FALSE, NameCheck::NameOnly, FALSE, false},
      {"a:b.jpg", FALSE, FALSE, NameCheck::NameOnly, FALSE, false},
      {"...", FALSE, FALSE, NameCheck::NameOnly, FALSE, false},
      {"", FALSE, FALSE, NameCheck::NameOnly, FALSE, false},
      {"a b+c.jpg", FALSE, FALSE, NameCheck::NameOnly, FALSE, true},
      {"a b.jpg", FALSE, FALSE, NameCheck::NameOnly, TRUE, false},  // 8.3: no blanks
      {"longname.jpg", FALSE, FALSE, NameCheck::NameOnly, TRUE, true},
      {"longname9.jpg", FALSE, FALSE, NameCheck::NameOnly, TRUE, false},
      {"a.jpeg", FALSE, FALSE, NameCheck::NameOnly, TRUE, false},
      {"a.b.c", FALSE, FALSE, NameCheck::NameOnly, TRUE, false},
      {"//srv/share/pics/a.jpg", FALSE, TRUE, NameCheck::Path, FALSE, true},
      {"//srv/pics.jpg", FALSE, TRUE, NameCheck::Path, FALSE, false},  // no share
      {"//s.rv/share/a.jpg", FALSE, TRUE, NameCheck::Path, FALSE, false},
      {"/a//b/c.jpg", FALSE, TRUE, NameCheck::Path, FALSE, true},
      {"/a|b/c.jpg", FALSE, TRUE, NameCheck::Path, FALSE, false},
      {"/photos/2004", FALSE, TRUE, NameCheck::FolderOnly, FALSE, true},
      {"photos", FALSE, TRUE, NameCheck::FolderOnly, FALSE, false},
      {"/a/..x/b.jpg", FALSE, TRUE, NameCheck::Path, TRUE, false},
      {"/a/../b.jpg", FALSE, TRUE, NameCheck::Path, TRUE, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidFileName(c.path, c.wildcards, c.root, c.mode, c.shortNames) != FALSE, c.valid) << c.path;
  // The slash and 259 letters make 260 characters, which is refused although each character is
  // allowed.
  EXPECT_FALSE(IsValidFileName("/" + std::string(259, 'a'), FALSE, TRUE, NameCheck::Path, FALSE));
}

TEST(PathUtils, OutputPathsAndUniqueNames) {
  struct Case {
    const char* source;
    const char* destination;
    const char* out;
  };
  // The form of the destination decides: empty keeps the source path, a trailing separator means a
  // folder that receives the source's name, a bare name lands in the source's folder, and a full
  // path is taken as it is.
  for (const Case& c : {Case{"/pics/2004/a.jpg", "", "/pics/2004/a.jpg"}, Case{"/pics/2004/a.jpg", "/out/", "/out/a.jpg"},
                        Case{"/pics/2004/a.jpg", "b.png", "/pics/2004/b.png"},
                        Case{"/pics/2004/a.jpg", "/out/b.png", "/out/b.png"}})
    EXPECT_EQ(BuildOutputPath(c.source, c.destination), c.out) << c.destination;

  std::set<std::string> taken = {"/p/img~3.jpg", "/p/img~1.jpg", "/p/free.jpg", "/p/longname.jpg"};
  auto exists = [&](const std::string& p) { return taken.count(p) > 0; };
  std::string out;
  // FALSE means that the wanted name was free and is handed back unchanged; TRUE means that a new
  // name had to be made.
  EXPECT_FALSE(MakeUniqueFileName("/p/new.jpg", out, TRUE, exists));
  EXPECT_EQ(out, "/p/new.jpg");
  EXPECT_TRUE(MakeUniqueFileName("/p/img~3.jpg", out, TRUE, exists));
  EXPECT_EQ(out, "/p/img~2.jpg");  // the suffix is replaced, ~1 is taken
  // With FALSE the name keeps to 8 characters, so "longname" is cut to "longna" to make room for
  // "~1".
  EXPECT_TRUE(MakeUniqueFileName("/p/longname.jpg", out, FALSE, exists));
  EXPECT_EQ(out, "/p/longna~1.jpg");
  const std::string longPath = "/p/" + std::string(252, 'n') + ".jpg";  // 259 characters
  taken.insert(longPath);
  // The path has no room to grow, so two of the 252 letters give way to "~1" and the length stays
  // at 259.
  EXPECT_TRUE(MakeUniqueFileName(longPath, out, TRUE, exists));
  EXPECT_EQ(out.size(), 259u);
  EXPECT_TRUE(out.ends_with("n~1.jpg"));

  // The longer side becomes 200 and the other follows in proportion: 500 * 200 / 1000 = 100.
  EXPECT_EQ(ScaleToLongSide(1000, 500, 200), (SizeWH{200, 100}));
  // In proportion the short side would be 0.1; it is raised to 1 so that no picture ends up
  // without width or height.
  EXPECT_EQ(ScaleToLongSide(1, 1000, 100), (SizeWH{1, 100}));
  EXPECT_EQ(ScaleToLongSide(1000, 1, 100), (SizeWH{100, 1}));
  // A negative side is answered with -1 for both, while a target length of 0 gives the smallest
  // size, 1 by 1.
  EXPECT_EQ(ScaleToLongSide(-1, 10, 100), (SizeWH{-1, -1}));
  EXPECT_EQ(ScaleToLongSide(10, 20, 0), (SizeWH{1, 1}));
}

TEST(PathUtils, SizeTexts) {
  // A unit is used only above its limit: 1024 is still shown in bytes and 1025 in KB, and 1048576
  // is still 1024.00 KB. MB is the largest unit, so 5000000000 / 1048576 gives 4768.37 MB.
  const SizeUnits units;
  struct Case {
    int64_t size;
    const char* text;
  };
  // Every group of three digits gets its separator.
  for (const Case& c : {Case{0, "0 bytes (0 bytes)"}, Case{1024, "1024 bytes (1024 bytes)"},
                        Case{1025, "1.00 KB (1,025 bytes)"}, Case{1048576, "1024.00 KB (1,048,576 bytes)"},
                        Case{1048577, "1.00 MB (1,048,577 bytes)"},
                        Case{5000000000LL, "4768.37 MB (5,000,000,000 bytes)"}})
    EXPECT_EQ(FormatFileSize(c.size, units), c.text) << c.size;

  // The limits differ from those above: 1024 is already shown in KB here, yet 1048576 still is not
  // shown in MB. A negative size gives an empty text.
  const SizeUnits replaceUnits{"bytes", "KB", "MB"};
  for (const Case& c : {Case{-1, ""}, Case{1023, "1023 bytes"}, Case{1024, "1.00 KB"}, Case{1048576, "1024.00 KB"},
                        Case{1048577, "1.00 MB"}, Case{6LL << 30, "6144.00 MB"}})
    EXPECT_EQ(FormatReplaceSize(c.size, replaceUnits), c.text) << c.size;
}

TEST(PathUtils, WritableProbeNeverFollowsALink) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path victim = dir / "victim.txt";
  vmbtest::WriteFile(victim, "keep me");
  // The link occupies the name of the probe's temporary file. A probe that opened it for writing
  // through the link would change the victim's contents.
  fs::create_symlink(victim, dir / "~~~kavlo.tmp");
  EXPECT_TRUE(IsFolderWritable(dir.string(), TRUE));
  EXPECT_EQ(vmbtest::ReadFile(victim), "keep me");
  // symlink_status looks at the link itself; a plain exists would follow it and report on the
  // victim instead.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "~~~kavlo.tmp")));
  // With FALSE the path may name a file instead of a folder.
  EXPECT_TRUE(IsFolderWritable((dir / "victim.txt").string(), FALSE));
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  // The superuser may write despite the permission bits, so the refusal can only be expected for
  // other users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(IsFolderWritable(dir.string(), TRUE));
  }
  // Write permission is given back so that the scratch folder's contents can be removed again.
  fs::permissions(dir, fs::perms::owner_all);
}
