/*
 * Checks disc names and records a whole disc in the catalog. Adding a disc refuses a known serial
 * or an unusable name, then recurses through the folders: each is listed in full, written as one
 * catalog entry and only then descended into. The walk object carries its depth, the disc's root
 * path and the state of the progress window across the recursive calls. A failure or a cancel
 * travels up as 0, upon which the half-added disc is deleted.
 */
#include "vfscatalog/CatalogWalk.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "appcommon/FolderCount.h"
#include "appcore/FileKinds.h"
#include "appcore/Shortcut.h"
#include "browser/BrowserItemArray.h"
#include "platform/Files.h"
#include "platform/FolderEntries.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "vfscatalog/VfsCatalogSource.h"

// The first rule broken gives the reason. A null catalog leaves out the check for a name in use.
DiscNameCheck CheckDiscName(const std::string& name, CVfsCatalogSource* catalog) {
  if (name.empty()) return DiscNameCheck::Empty;
  if (name.find_first_of("\\/:*?\"<>|") != std::string::npos) return DiscNameCheck::BadCharacter;
  if (name == "." || name == "..") return DiscNameCheck::Dots;
  if (name.size() > kDiscNameLimit) return DiscNameCheck::TooLong;
  if (catalog && catalog->HasDisc(name)) return DiscNameCheck::Taken;
  return DiscNameCheck::Ok;
}

namespace {

// A shortcut whose target can be read takes its kind and flags from the target and keeps the
// target's path. One that cannot be resolved keeps the kind of its own name and loses the shortcut
// flag.
void ClassifyEntry(const std::string& full, const WIN32_FIND_DATAA& found, BROWSERITEM* item) {
  if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    item->nKind = BI_KIND_FOLDER;
    return;
  }
  DWORD flags = 0;
  item->nKind = appcore::GetFileTypeEx(found.cFileName, &flags);
  if (flags & appcore::FILEKIND_F_SHORTCUT) {
    char target[MAX_PATH] = {};
    if (appcore::GetShortcutTarget(full.c_str(), target) == 1) {
      item->szTarget = target;
      flags = appcore::FILEKIND_F_SHORTCUT;
      item->nKind = appcore::GetFileTypeEx(target, &flags);
    } else {
      flags &= ~appcore::FILEKIND_F_SHORTCUT;
    }
  }
  item->dwFlags = flags;
}

}  // namespace

int CCatalogWalk::AddFolderToCatalog(const VOLUMEINFO& volume, const std::string& path, int total, bool close) {
  // The level starts at -1, so the outermost call runs at 0 and is the one that sets the root and
  // opens the window. Each return has to undo this step, or the next walk of the same object would
  // not count as outermost.
  ++m_level;
  if (m_level == 0) {
    m_root = path;
    if (!m_open) {
      if (!m_progress.Begin(total)) {
        --m_level;
        return 0;
      }
      m_open = true;
    }
  }
  m_progress.ShowFolder(path);
  // The folder's place on the disc: empty for the disc itself.
  std::string relative = path.size() > m_root.size() ? path.substr(m_root.size()) : std::string();
  while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
  m_progress.Step();

  int result = 1;
  bool cancelled = false;
  CBrowserItemArray listing;
  const std::string folder = platform::AddTrailingSeparator(path);
  for (const WIN32_FIND_DATAA& found : platform::FolderEntries(folder + "*")) {
    if (m_progress.IsCancelled()) {
      cancelled = true;
      result = 0;
      break;
    }
    BROWSERITEM item;
    InitBrowserItem(&item);
    std::strncpy(item.szName, found.cFileName, sizeof item.szName - 1);
    ClassifyEntry(folder + found.cFileName, found, &item);
    item.nSizeLow = found.nFileSizeLow;
    item.nSizeHigh = found.nFileSizeHigh;
    item.ftModified = found.ftLastWriteTime;
    item.thumb.Clear();
    item.nDescIndex = -1;
    item.nRank = 0;
    listing.AddItem(std::move(item));
  }

  // The field has a fixed size, so the length is bounded by it in case no terminator is there.
  const std::string name(volume.CatalogName, strnlen(volume.CatalogName, sizeof volume.CatalogName));
  if (!cancelled) {
    // With the root /media/cd and the path /media/cd/Photos/2001, a disc named Trip gets the entry
    // Trip\Photos\2001; the root itself gets Trip.
    std::string entry = name;
    if (!relative.empty()) entry += "\\" + CatalogPathOf(relative);
    result = m_catalog.AddEntry(entry, listing) ? 1 : 0;
    if (result && relative.empty()) result = m_catalog.SetVolumeInfo(name, volume) ? 1 : 0;
  }
  // The loop above asks only when it has an entry, so a cancel in an empty folder or after the
  // last entry is caught here.
  if (m_progress.IsCancelled()) result = 0;
  // Catalog names compare without case: of folders whose names differ only
  // in case the first is entered, so that a later one never writes over its
  // listing.
  std::set<std::string> entered;
  for (int32_t i = 0; result == 1 && i < listing.GetSize(); ++i) {
    const BROWSERITEM* item = listing.GetItem(i);
    if (!(item->nKind & BI_KIND_FOLDER)) continue;
    if (!entered.insert(platform::FoldNoCase(item->szName)).second) continue;
    // A name with a backslash cannot be a step of a catalog path; such a
    // folder is listed but not entered.
    if (std::strchr(item->szName, '\\')) continue;
    const std::string child = folder + item->szName;
    // Links to folders are listed, never followed: they may lead anywhere.
    std::error_code ec;
    if (std::filesystem::is_symlink(child, ec)) continue;
    if (!AddFolderToCatalog(volume, child, total, close)) result = 0;
  }
  // Only the outermost call closes the window, after a failure as well. With `close` false it
  // stays open, and the next walk of this object goes on without a new Begin.
  if (m_level == 0 && close && m_open) {
    m_progress.End();
    m_open = false;
  }
  --m_level;
  return result;
}

AddDiscResult AddDiscToCatalog(CVfsCatalogSource& catalog, const VOLUMEINFO& volume, const std::string& driveRoot,
                               ICatalogWalkProgress& progress, std::string* known) {
  std::string drive = driveRoot;
  while (drive.size() > 1 && drive.back() == '/') drive.pop_back();
  int folders = 0, files = 0;
  int64_t bytes = 0;
  // The folder count becomes the range of the progress window, as the walk makes one step for each
  // folder it enters.
  CountFolderContents(platform::AddTrailingSeparator(drive) + "*.*", &folders, &files, &bytes);
  std::string name;
  // Serial 0 never matches, so a disc without a usable serial is held back only by its name.
  if (catalog.FindDiscBySerial(volume.SerialNumber, &name)) {
    if (known) *known = name;
    return AddDiscResult::KnownSerial;
  }
  // A new disc never takes the place of another one's listings, and failing
  // never removes a disc that was there before.
  const std::string catalogName(volume.CatalogName, strnlen(volume.CatalogName, sizeof volume.CatalogName));
  if (CheckDiscName(catalogName, &catalog) != DiscNameCheck::Ok) {
    if (known) *known = catalogName;
    return AddDiscResult::NameRefused;
  }
  CCatalogWalk walk(catalog, progress);
  const int walked = walk.AddFolderToCatalog(volume, drive, folders, true);
  // The walk's result alone is not enough: a disc taken out midway may leave listings cut short.
  if (walked && ::access(drive.c_str(), F_OK) == 0) {
    catalog.Flush();
    return AddDiscResult::Added;
  }
  catalog.DeleteDisc(catalogName);
  return AddDiscResult::Failed;
}
