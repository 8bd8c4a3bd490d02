#pragma once
// Which special icon the browser shows for items that are no plain files:
// folders of the virtual sources, zip archives, discs of the catalog,
// search results and album folders. The icons themselves are the resource
// library's (see appdialogs/SpecialIcons.h).

#include <string>

#include "platform/WinTypes.h"

class CVfsSource;

// Special icon indexes; -1: none.
constexpr int kIconNone = -1;
constexpr int kIconVirtualFolder = -5;  // camera, disc catalog or zip folder
constexpr int kIconZipArchive = -6;
constexpr int kIconSearchFolder = -7;
constexpr int kIconCatalogDisc = -8;
constexpr int kIconAlbumFolder = -9;

constexpr int kItemKindFolder = 8;
constexpr int kItemKindOther = 16;
constexpr DWORD kItemFlagZipArchive = 0x200;

// What the rules read of a browser item.
struct ITEMICONKIND {
  int nKind = kItemKindOther;
  DWORD dwFlags = 0;
};

// Sets *index (-1 first). 1 when the item has a special index or none at
// all, 0 for an ordinary file or folder (and when no source claims the
// path). Without a source the file system manager names the one that
// claims the path; without an item its kind comes from the path's
// attributes.
BOOL GetItemIconIndex(CVfsSource* source, const ITEMICONKIND* item, const std::string& path,
                      int* index);
// The same for a source given by its type (tests and callers that know it).
BOOL GetItemIconIndexForType(int sourceType, const ITEMICONKIND* item, const std::string& path,
                             int* index);
// The resource number of special index -2 .. -9; 0 for any other index.
UINT GetSpecialIconResource(int index);
