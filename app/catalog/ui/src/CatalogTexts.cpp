/*
 * Supplies the catalog's wording and the messages built from it. CatalogText finds a text by
 * number, FormatCatalogText fills in its arguments, and ShowCatalogText puts the result in a
 * message box; the functions after them are built on these. AddDiscCatalogRoot also ties the
 * catalog folder to the file system manager and reports a failure to the user.
 */
#include "vfscatalogui/CatalogTexts.h"

#include <cstdio>
#include <utility>

#include "appcommon/AppText.h"
#include "platform/ui/MessageBox.h"
#include "vfscatalog/CatalogSetup.h"
#include "vfscatalog/VfsCatalogSource.h"

namespace {
// The arguments are matched by position, so a reworded text must keep their order: the insert-disc
// text takes name then serial, the known-disc text serial then name.
constexpr std::pair<UINT, const char*> kOwnTexts[] = {
    {IDS_CATALOG_BAD_NAME, "A disc name cannot be empty, \".\" or \"..\", nor contain any of these characters: "
                           "\\ / : * ? \" < > |"},
    {IDS_CATALOG_ADD_THIS_DISC, "Add This Disc to the Disc Catalog"},
    {IDS_CATALOG_ROOT, "Disc Catalog"},
    {IDS_CATALOG_ADD_DISC, "Add a Disc to the Catalog..."},
    {IDS_CATALOG_PROPERTIES, "Properties of the Disc \"%s\""},
    {IDS_CATALOG_ADD_BUTTON, "&Add"},
    {IDS_CATALOG_INSERT_DISC, "Please insert the disc \"%s\" (serial number %s) into a drive, then choose OK."},
    {IDS_CATALOG_WALK_CAPTION, "Adding the Disc to the Catalog"},
    {IDS_CATALOG_DRIVE_NOT_READY, "The drive is not ready. Insert the disc and choose OK, or choose Cancel."},
    {IDS_CATALOG_KNOWN_DISC, "This disc (serial number %s) is in the catalog already, under the name \"%s\"."},
    {IDS_CATALOG_NAME_TAKEN, "A disc named \"%s\" is in the catalog already. Choose another name."},
    {IDS_CATALOG_DAMAGED, "The disc catalog \"%s\" is damaged or cannot be read. It is left as it is, and no disc "
                          "can be added or browsed until it is mended or moved away."},
};
}  // namespace

// The library's text wins when it is not empty. A number found in neither place gives an empty
// string.
std::string CatalogText(UINT id) {
  std::string text = appcommon::LoadAppText(id);
  if (!text.empty()) return text;
  for (const auto& [number, own] : kOwnTexts)
    if (number == id) return own;
  return {};
}

std::string FormatCatalogText(UINT id, std::initializer_list<std::string_view> args) {
  return appcommon::FormatText(CatalogText(id), args);
}

int ShowCatalogText(HWND owner, UINT id, UINT style, std::initializer_list<std::string_view> args) {
  const std::string text = FormatCatalogText(id, args);
  return MessageBox(owner, text.c_str(), nullptr, style);
}

// Both halves are padded to four digits: 0x26122026 gives "2612-2026", and 100 gives "0000-0064".
std::string SerialText(DWORD serial) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X-%04X", static_cast<unsigned>(serial >> 16), static_cast<unsigned>(serial & 0xFFFF));
  return text;
}

int AskInsertDisc(CVfsCatalogSource& source, HWND owner) {
  const VOLUMEINFO disc = source.GetCurrentDisc();
  const std::string name(disc.CatalogName, strnlen(disc.CatalogName, sizeof disc.CatalogName));
  // The arguments are views; the temporary from SerialText lives until this statement ends, which
  // is after the message box has closed.
  const int answer = ShowCatalogText(owner, IDS_CATALOG_INSERT_DISC, MB_OKCANCEL | MB_ICONEXCLAMATION,
                                     {name, SerialText(disc.SerialNumber)});
  // Any answer but OK counts as cancelled.
  return answer == IDOK ? VFS_ANSWER_DISC_INSERTED : VFS_ANSWER_DISC_CANCELLED;
}

// The folder is returned only once the root has been added, so an empty result means that there is
// no catalog root to work with.
std::string AddDiscCatalogRoot(CVfsManager& vfs, const std::string& preferred, HWND owner) {
  const std::string folder = LocateCatalogFolder(preferred);
  if (AddCatalogRoot(vfs, CatalogText(IDS_CATALOG_ROOT), folder)) return folder;
  ShowCatalogUnreadable(owner, folder);
  return {};
}

// The message names the data file inside the folder, not the folder itself.
void ShowCatalogUnreadable(HWND owner, const std::string& folder) {
  const std::string data = folder + "/" + kCatalogDataFile;
  ShowCatalogText(owner, IDS_CATALOG_DAMAGED, MB_OK | MB_ICONEXCLAMATION, {data});
}
