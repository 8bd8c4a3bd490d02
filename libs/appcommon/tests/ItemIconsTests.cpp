/*
 * Checks which special icon an item gets from its source, kind and path. The result tells whether
 * a source claimed the item, and the index names the icon; a claimed item can still have
 * kIconNone, as a plain file inside an archive does. Without an item record, the kind is looked up
 * on disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "appcommon/ItemIcons.h"
#include "vfs/VfsTypes.h"

TEST(ItemIcons, SpecialIndexesBySourceAndKind) {
  const ITEMICONKIND folder{kItemKindFolder, 0};
  const ITEMICONKIND file{kItemKindOther, 0};
  const ITEMICONKIND zipFolder{kItemKindFolder, kItemFlagZipArchive};
  // One row per combination. Path depth matters for catalogs: "Disc 1" is the disc itself, while
  // "Disc 1/DCIM" is a folder within it.
  struct Case {
    int source;
    const ITEMICONKIND* item;
    const char* path;
    BOOL result;
    int index;
  } cases[] = {
      {VFS_SOURCE_DISK, &file, "/pics/a.zip", 1, kIconZipArchive},     // an archive in a local folder
      {VFS_SOURCE_ZIP, &zipFolder, "/pics/a.zip", 1, kIconZipArchive}, // the same browsed inside
      {VFS_SOURCE_ZIP, &folder, "/pics/a.zip/sub", 1, kIconVirtualFolder},
      {VFS_SOURCE_ZIP, &file, "/pics/a.zip/x.jpg", 1, kIconNone},
      {VFS_SOURCE_CATALOG, &folder, "Disc 1", 1, kIconCatalogDisc},
      {VFS_SOURCE_CATALOG, &folder, "Disc 1/DCIM", 1, kIconVirtualFolder},
      {VFS_SOURCE_CATALOG, &file, "Disc 1/x.jpg", 1, kIconNone},
      {VFS_SOURCE_SEARCH, &folder, "found/a", 1, kIconSearchFolder},
      {VFS_SOURCE_ALBUM, &folder, "album/a", 1, kIconAlbumFolder},
      {VFS_SOURCE_CAMERA, &folder, "cam/DCIM", 1, kIconVirtualFolder},
      {VFS_SOURCE_DISK, &folder, "/pics/sub", 0, kIconNone},          // ordinary
      {VFS_SOURCE_DISK, &file, "/pics/a.jpg", 0, kIconNone},
      {-1, &file, "/pics/a.zip", 0, kIconNone},                        // no source claims it
  };
  for (const auto& c : cases) {
    // Starts at a value no row expects, so a call that left the index unwritten would fail, even
    // where the result is 0.
    int index = 99;
    EXPECT_EQ(GetItemIconIndexForType(c.source, c.item, c.path, &index), c.result) << c.path;
    EXPECT_EQ(index, c.index) << c.path;
  }
  EXPECT_EQ(GetSpecialIconResource(-6), 15139u);
  // Indexes without a resource of their own answer 0.
  EXPECT_EQ(GetSpecialIconResource(-1), 0u);
  EXPECT_EQ(GetSpecialIconResource(-10), 0u);
}

TEST(ItemIcons, WithoutAnItemTheKindComesFromTheFileSystem) {
  const std::filesystem::path dir = std::filesystem::path(std::getenv("TMPDIR")) / "folder";
  // The folder must really exist, because its kind is read from the file system.
  std::filesystem::create_directories(dir);
  int index = 0;
  EXPECT_EQ(GetItemIconIndex(nullptr, nullptr, dir.string(), &index), 0);  // a local folder
  EXPECT_EQ(index, kIconNone);
  // The same folder now counts as special, since the source is given as a search.
  EXPECT_EQ(GetItemIconIndexForType(VFS_SOURCE_SEARCH, nullptr, dir.string(), &index), 1);
  EXPECT_EQ(index, kIconSearchFolder);
}
