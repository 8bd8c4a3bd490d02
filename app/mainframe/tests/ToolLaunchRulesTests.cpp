// When batch rename is offered and which pictures the stamps take.

#include <gtest/gtest.h>

#include "mainframe/ToolLaunchRules.h"
#include "vfs/VfsTypes.h"

// Several file kinds may be mixed, and folders may be chosen together, but files with folders (1
// with 8) are refused, as is an empty choice. A camera counts as changeable here; search results,
// albums and archives do not, even with readOnly false.
TEST(ToolLaunchRules, BatchRenameNeedsFilesOrFoldersInAFolderThatCanChange) {
  struct Case {
    int source;
    bool readOnly;
    std::vector<int> kinds;
    bool on;
  } cases[] = {
      {VFS_SOURCE_DISK, false, {1, 2, 4, 16}, true}, {VFS_SOURCE_DISK, false, {8, 8}, true},
      {VFS_SOURCE_DISK, false, {1, 8}, false},       {VFS_SOURCE_DISK, false, {}, false},
      {VFS_SOURCE_DISK, true, {1}, false},           {VFS_SOURCE_SEARCH, false, {1}, false},
      {VFS_SOURCE_ALBUM, false, {1}, false},         {VFS_SOURCE_ZIP, false, {1}, false},
      {VFS_SOURCE_CAMERA, false, {1}, true},         {VFS_SOURCE_DISK, false, {32}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(toollaunch::CanBatchRename(c.source, c.readOnly, c.kinds), c.on) << c.source << " " << c.kinds.size();
}

// The flag decides for a.nef, while editor and project files are known by their extension.
// Upper-case KFO and TPL check that letter case does not matter.
TEST(ToolLaunchRules, StampTakesPlainPictures) {
  EXPECT_EQ(toollaunch::ClassifyStampItem("/p/a.jpg", false), toollaunch::StampItem::Take);
  EXPECT_EQ(toollaunch::ClassifyStampItem("", false), toollaunch::StampItem::SkipEmpty);
  EXPECT_EQ(toollaunch::ClassifyStampItem("/p/a.KFO", false), toollaunch::StampItem::SkipEditor);
  EXPECT_EQ(toollaunch::ClassifyStampItem("/p/a.nef", true), toollaunch::StampItem::SkipRaw);
  for (const char* p : {"/p/a.tpx", "/p/a.kpx", "/p/a.TPL"}) EXPECT_EQ(toollaunch::ClassifyStampItem(p, false), toollaunch::StampItem::SkipProject);
}
