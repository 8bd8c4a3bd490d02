#pragma once
// The disc catalog as a source of the file system manager: a read-only tree
// below one virtual root with the catalogued discs, their folders and, in
// each folder, the files that were on the disc when it was catalogued, with
// their thumbnails. The tree is the catalog file; each folder's records and
// thumbnails lie in the source's own thumbnail cache beside it, keyed by the
// folder's catalog path. Browsing needs no disc; the bytes of a file are read
// from the drive that holds the disc, found by its volume serial number, and
// when none holds it the source asks the user (notification 3, 0, 1) to
// insert it.
//
// Virtual paths: Root/Disc/Folder/file.jpg. Catalog paths (the tree file's
// own): Disc\Folder.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "browser/BrowserItemArray.h"
#include "browser/ThumbnailCache.h"
#include "vfs/VfsCatalogFile.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsSource.h"

// The descriptor of the catalog root: its name and the catalog's data file.
class CVfsCatalogRoot : public CVfsRootInfo {
 public:
  CVfsCatalogRoot(const char* rootName, const std::string& dataFile);
  char dataFile[MAX_PATH] = {};
};

// Values of the catalog's notification (kind 3, code 0).
constexpr int VFS_CATALOG_INSERT_DISC = 1;  // answer 2: the user cancelled
constexpr int VFS_ANSWER_DISC_INSERTED = 1;
constexpr int VFS_ANSWER_DISC_CANCELLED = 2;

// Attributes of the catalog's items.
constexpr DWORD kCatalogFolderAttributes = 0x91;  // directory, normal, read-only
constexpr DWORD kCatalogFileAttributes = 0x81;    // normal, read-only

class CVfsCatalogSource : public CVfsSource, public IVfsDiscCatalog {
 public:
  CVfsCatalogSource();
  ~CVfsCatalogSource() override;

  void SetNotifyCallback(VFSNOTIFYPROC proc) override;
  // Opens the cache in the data file's folder and the catalog file; FALSE
  // (no root added) when either cannot be opened or the file is damaged.
  BOOL AddRoot(const CVfsRootInfo& info) override;
  BOOL RemoveRoot(const std::string& name) override;
  void ClearRoots() override;
  HANDLE FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data) override;
  BOOL FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) override;
  BOOL FindClose(HANDLE find) override;
  BOOL IsReadOnly(const std::string& path) override;
  BOOL CanDelete(const std::string& path) override;
  DWORD GetFileAttributes(const std::string& path) override;
  BOOL CopyFile(const std::string& from, const std::string& to, BOOL failIfExists) override;
  BOOL GetRealPath(const std::string& path, int resultIndex, std::string& out, int reserved, BOOL silent,
                   BOOL byAttributes) override;
  BOOL ReleaseRealPath(const std::string& path, int resultIndex, BOOL modified, BOOL discard) override;
  DWORD QueryDropEffect(const std::vector<std::string>& files, const std::string& target) override;
  HGLOBAL GetThumbnail(const std::string& path, int* width, int* height, DWORD* size, int* stop) override;
  BOOL StoreThumbnail(const std::string& path, HGLOBAL thumbnail, DWORD packedSize) override;
  BOOL DropThumbnail(const std::string& path) override;
  // The folder's cached thumbnails go; its records stay.
  BOOL ForgetFolderThumbnails(const std::string& folderPath) override;
  // Copies the picture facts of `item` into the catalogued record of `path`
  // and stores its thumbnail.
  BOOL UpdateItemAndThumbnail(const std::string& path, const BROWSERITEM* item) override;

  // --- Catalog operations (catalog paths: disc name first, '\' between) ---
  // Adds the folder's node and writes `listing` as its cache entry.
  BOOL AddEntry(const std::string& catalogPath, CBrowserItemArray& listing);
  // Removes the cache entries of the disc (or folder) and everything below
  // it, then its nodes and side file. A virtual rest ("Disc/Folder") is
  // taken as well.
  BOOL DeleteDisc(const std::string& catalogPath) override;
  BOOL SetVolumeInfo(const std::string& discPath, const VOLUMEINFO& info);
  // 1 when the disc's side file holds a whole record.
  BOOL GetVolumeInfo(const std::string& discPath, VOLUMEINFO* out, BOOL takeMutex = TRUE);
  // Serial 0 stands for "unknown" and never finds a disc.
  BOOL FindDiscBySerial(DWORD serial, std::string* name);
  // Root/Disc of the disc with that serial number.
  BOOL GetDiscPathBySerial(DWORD serial, std::string* path) override;
  // A disc of that name (without case) is in the catalog.
  BOOL HasDisc(const std::string& name);
  BOOL Flush();
  BOOL GetItemInfo(const std::string& path, BROWSERITEM* out) override;
  // Records the serial of the disc in the drive at `root` (a mount point)
  // until the drives are read again.
  BOOL SetDriveSerial(const std::string& root, DWORD serial);
  // The recorded size of the cache entry of the folder part of `path`
  // ("Root/Disc/Folder/*.*" names Disc\Folder).
  BOOL GetEntrySize(const std::string& path, uint32_t* size);
  // The disc that the last copy or real-path request needed (the insert-disc
  // question shows its name and serial number).
  VOLUMEINFO GetCurrentDisc();
  // The catalog's data file, empty while no root is added.
  std::string GetDataFile();

 private:
  struct FindHandle;

  // Splits a virtual path of this source; false when the root is not ours
  // or a component is "." or "..".
  bool Split(const std::string& path, std::string* rest, std::string* folder, std::string* name);
  // The node's own spelling of a catalog path, empty when it names no node.
  std::string CanonicalPath(const std::string& catalogPath);
  bool OpenEntry(const std::string& key);
  void CloseEntry();
  int FindListed(const std::string& name);
  // Opens the entry of `folder` (a catalog path) and finds `name` in it.
  BROWSERITEM* FindItem(const std::string& folder, const std::string& name, int* index = nullptr);
  DWORD ItemInfo(const std::string& path, BROWSERITEM* out);
  void RescanDrives();
  std::string DriveOfSerial(DWORD serial);
  // Finds the disc of `path` and copies the file from it (`to` not empty)
  // or gives its path on the drive.
  BOOL ReachDisc(const std::string& path, const std::string& to, BOOL failIfExists, std::string* real);
  BOOL DeleteDiscLocked(const std::string& catalogPath);
  void CloseAll();

  std::recursive_mutex m_lock;
  bool m_cacheOpen = false;
  CThumbnailCache m_cache;
  std::string m_currentEntry;
  CBrowserItemArray m_listing;
  bool m_listingLoaded = false;
  VOLUMEINFO m_currentDisc{};
  CVfsCatalogFile m_file;
  std::string m_dataFile;
  VFSNOTIFYPROC m_notify = nullptr;
  std::map<std::string, DWORD> m_driveSerials;
};

// Catalog path of a virtual rest: '/' becomes '\'.
std::string CatalogPathOf(const std::string& rest);
