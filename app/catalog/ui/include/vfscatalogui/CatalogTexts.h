#pragma once
// The disc catalog's texts by number: the resource library's when it has
// them, else the catalog's own wording.

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

constexpr UINT IDS_CATALOG_BAD_NAME = 24540;
constexpr UINT IDS_CATALOG_ADD_THIS_DISC = 24541;
constexpr UINT IDS_CATALOG_ROOT = 24542;
constexpr UINT IDS_CATALOG_ADD_DISC = 24543;
constexpr UINT IDS_CATALOG_PROPERTIES = 24544;
constexpr UINT IDS_CATALOG_ADD_BUTTON = 25058;
constexpr UINT IDS_CATALOG_INSERT_DISC = 25445;
constexpr UINT IDS_CATALOG_WALK_CAPTION = 25448;
constexpr UINT IDS_CATALOG_DRIVE_NOT_READY = 25449;
constexpr UINT IDS_CATALOG_KNOWN_DISC = 25450;
constexpr UINT IDS_CATALOG_NAME_TAKEN = 25452;
constexpr UINT IDS_CATALOG_DAMAGED = 25453;

std::string CatalogText(UINT id);
std::string FormatCatalogText(UINT id, std::initializer_list<std::string_view> args);
int ShowCatalogText(HWND owner, UINT id, UINT style, std::initializer_list<std::string_view> args = {});
// The serial number as the catalog shows it: "%04X-%04X".
std::string SerialText(DWORD serial);

class CVfsCatalogSource;
// The main window's answer to the catalog's insert-disc question: OK (the
// disc is in) 1, Cancel 2.
int AskInsertDisc(CVfsCatalogSource& source, HWND owner = nullptr);

class CVfsManager;
// Adds the disc catalog's root (text 24542) over the catalog folder of the
// user's setting `preferred` (empty: the default folder); the folder used.
// A catalog that cannot be opened (damaged, unreadable) is left as it is,
// with a message owned by `owner`, and the answer is empty.
std::string AddDiscCatalogRoot(CVfsManager& vfs, const std::string& preferred = {}, HWND owner = nullptr);
// The message that the catalog in `folder` cannot be opened.
void ShowCatalogUnreadable(HWND owner, const std::string& folder);
