/*
 * Checks the path helpers on plain C strings: splitting a path into name and folder, and editing a
 * buffer in place. The edge cases are empty strings, the root folder and names longer than the
 * buffer.
 */
#include <gtest/gtest.h>
#include <string>

#include "k32Comm/PathHelpers.h"

TEST(k32CommPaths, SplitPathname) {
  struct Case {
    const char* path;
    const char* name;
    const char* folder;
  } cases[] = {
      {"/photos/trip/a.jpg", "a.jpg", "/photos/trip/"},
      {"a.jpg", "a.jpg", ""},
      {"/photos/trip/", "", "/photos/trip/"},
      {"", "", ""},
  };
  // The folder keeps its final slash, so folder followed by name gives the path again:
  // "/photos/trip/" and "a.jpg".
  for (const auto& c : cases) {
    char name[MAX_PATH], folder[MAX_PATH];
    kfdSplitPathname(c.path, name, folder);
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(folder, c.folder) << c.path;
  }
  // Over-long parts are cut, never overrun.
  std::string longName(400, 'x');
  char name[MAX_PATH];
  // 400 characters go in and MAX_PATH - 1 come out, leaving one byte for the terminator.
  kfdSplitPathname(("/d/" + longName).c_str(), name, nullptr);
  EXPECT_EQ(std::string(name).size(), MAX_PATH - 1);
}

TEST(k32CommPaths, SlashesAndBlanks) {
  char buf[MAX_PATH] = "/photos";
  kfdAddSlash(buf);
  EXPECT_STREQ(buf, "/photos/");
  kfdAddSlash(buf);
  EXPECT_STREQ(buf, "/photos/");
  kfdDelSlash(buf);
  EXPECT_STREQ(buf, "/photos");
  char empty[MAX_PATH] = "";
  kfdAddSlash(empty);
  EXPECT_STREQ(empty, "") << "an empty folder must not turn into the root";
  char root[MAX_PATH] = "/";
  kfdDelSlash(root);
  EXPECT_STREQ(root, "/");
  char blanks[MAX_PATH] = " \t my folder  ";
  kfdRemoveBlanks(blanks);
  EXPECT_STREQ(blanks, "my folder");
}
