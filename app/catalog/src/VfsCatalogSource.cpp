/*
 * Serves the disc catalog as a read-only tree and maintains the records behind it. A virtual path
 * is split, turned into a catalog path, brought to the spelling of its node in the tree file and
 * used as the key of a cache entry. That entry's listing stays loaded until another is opened or
 * it is closed, and file facts and thumbnails are answered from it. Copies and real paths go on to
 * the drive whose disc has the right serial. One recursive lock guards the shared state, so
 * methods can call each other while holding it.
 */
#include "vfscatalog/VfsCatalogSource.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/ByteOrder.h"
#include "platform/LastError.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "vfs/VfsPath.h"
#include "vfscatalog/DiscDrives.h"

namespace {

// The catalog's cache keeps what it holds as long as the catalog does.
constexpr int64_t kCatalogCacheLimit = -1;
constexpr int kInsertDiscKind = VFS_SOURCE_CATALOG;

// Whole components are compared: "a/../b" is refused while "a..b" passes. The loop also runs at
// the end of the text, where a trailing separator gives an empty part that does no harm.
bool HasDotComponent(const std::string& rest) {
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(kVfsSeparator, start);
    if (end == std::string::npos) end = rest.size();
    const std::string_view part(rest.data() + start, end - start);
    if (part == "." || part == "..") return true;
    start = end + 1;
  }
  return false;
}

// A record has a single time, which stands for all three. The zero fill also leaves a terminator
// behind a name that is cut.
void FillFindData(const BROWSERITEM& item, WIN32_FIND_DATAA* data) {
  if (!data) return;
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = (item.nKind & BI_KIND_FOLDER) ? kCatalogFolderAttributes : kCatalogFileAttributes;
  data->ftCreationTime = data->ftLastAccessTime = data->ftLastWriteTime = item.ftModified;
  data->nFileSizeHigh = item.nSizeHigh;
  data->nFileSizeLow = item.nSizeLow;
  std::strncpy(data->cFileName, item.szName, sizeof data->cFileName - 1);
}

// The low half comes first: 0x0000000200000001 gives 1 and 2.
FILETIME AsFileTime(uint64_t value) {
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

}  // namespace

std::string CatalogPathOf(const std::string& rest) {
  std::string path = rest;
  std::replace(path.begin(), path.end(), kVfsSeparator, '\\');
  return path;
}

CVfsCatalogRoot::CVfsCatalogRoot(const char* rootName, const std::string& file)
    : CVfsRootInfo(rootName, VFS_SOURCE_CATALOG) {
  size = static_cast<int>(sizeof(CVfsRootInfo) + sizeof dataFile);
  std::strncpy(dataFile, file.c_str(), sizeof dataFile - 1);
}

// The state of one search. It owns copies of the records, so the search goes on undisturbed when
// another folder is opened or the listing is emptied between two calls.
struct CVfsCatalogSource::FindHandle {
  size_t position = 0;
  std::string pattern;
  std::vector<BROWSERITEM> snapshot;  // records without thumbnails
};

CVfsCatalogSource::CVfsCatalogSource() { m_type = VFS_SOURCE_CATALOG; }

CVfsCatalogSource::~CVfsCatalogSource() {
  ReleaseAll();
  std::lock_guard lock(m_lock);
  CloseAll();
}

// The entry goes first, because CloseEntry closes the cache's folder only while m_cacheOpen is
// still true.
void CVfsCatalogSource::CloseAll() {
  CloseEntry();
  m_file.Close();
  if (m_cacheOpen) m_cache.Close();
  m_cacheOpen = false;
  m_dataFile.clear();
}

void CVfsCatalogSource::SetNotifyCallback(VFSNOTIFYPROC proc) {
  std::lock_guard lock(m_lock);
  m_notify = proc;
}

// --- Roots ---------------------------------------------------------------------

BOOL CVfsCatalogSource::AddRoot(const CVfsRootInfo& info) {
  // Only the catalog's own descriptor carries a data file, so a plain root descriptor is refused.
  const auto* root = dynamic_cast<const CVfsCatalogRoot*>(&info);
  if (!root || root->dataFile[0] == '\0') return FALSE;
  std::lock_guard lock(m_lock);
  std::vector<std::string> roots;
  GetRoots(roots);
  if (!roots.empty()) return FALSE;  // one catalog, under one root
  const std::string dataFile(root->dataFile);
  const std::string folder(platform::PathFolder(dataFile));
  if (folder.empty()) return FALSE;
  // The cache opens before the catalog file, and each later failure closes what was opened, so a
  // refused root leaves nothing behind and AddRoot can be tried again.
  if (!m_cacheOpen) {
    if (!m_cache.Open(folder, kCatalogCacheLimit, FALSE)) return FALSE;
    m_cacheOpen = true;
  }
  if (!m_file.Open(dataFile)) {
    m_cache.Close();
    m_cacheOpen = false;
    return FALSE;
  }
  m_dataFile = dataFile;
  if (!CVfsSource::AddRoot(info)) {
    CloseAll();
    return FALSE;
  }
  return TRUE;
}

BOOL CVfsCatalogSource::RemoveRoot(const std::string& name) {
  std::lock_guard lock(m_lock);
  // Checked before anything is closed, so an unknown name leaves the open catalog alone.
  if (FindRoot(name) < 0) return FALSE;
  CloseAll();
  return CVfsSource::RemoveRoot(name);
}

void CVfsCatalogSource::ClearRoots() {
  std::lock_guard lock(m_lock);
  std::vector<std::string> roots;
  GetRoots(roots);
  // RemoveRoot locks again, which the recursive mutex allows. The loop runs over a copy of the
  // names, since each removal changes the source's list.
  for (const std::string& r : roots) RemoveRoot(r);
  CVfsSource::ClearRoots();
}

std::string CVfsCatalogSource::GetDataFile() {
  std::lock_guard lock(m_lock);
  return m_dataFile;
}

// --- Paths and entries -----------------------------------------------------------

bool CVfsCatalogSource::Split(const std::string& path, std::string* rest, std::string* folder, std::string* name) {
  // Root/Disc/Folder/a.jpg gives the rest Disc/Folder/a.jpg, the folder Disc/Folder and the name
  // a.jpg. A path right below the root has an empty folder, which callers use to tell a disc from
  // what lies inside it. A closed catalog file fails here too, so callers need no check of their
  // own.
  std::string root, r, f, n;
  SplitVfsPath(path, &root, &r, &f, &n);
  if (root.empty() || FindRoot(root) < 0 || !m_file.IsOpen()) return false;
  if (!r.empty() && r.back() == kVfsSeparator) {
    // "Root/Disc/" names the disc.
    r.pop_back();
    SplitVfsPath(root + kVfsSeparator + r, nullptr, nullptr, &f, &n);
  }
  // A backslash inside a name would read as a step down the catalog.
  if (HasDotComponent(r) || r.find('\\') != std::string::npos) return false;
  if (rest) *rest = r;
  if (folder) *folder = f;
  if (name) *name = n;
  return true;
}

// Cache entries are keyed by the node's spelling, so a request for trip\photos has to become
// Trip\Photos before the cache is asked. FindNode's index counts only together with its found
// flag.
std::string CVfsCatalogSource::CanonicalPath(const std::string& catalogPath) {
  if (catalogPath.empty()) return {};
  int found = 0;
  const int index = m_file.FindNode(catalogPath, -1, &found);
  if (!found || index < 0) return {};
  return m_file.GetNodePath(index);
}

// Empties the loaded listing, so a pointer obtained from FindItem must not be used after this
// call. With the key cleared, the next OpenEntry reads from the cache again.
void CVfsCatalogSource::CloseEntry() {
  if (!m_currentEntry.empty() && m_cacheOpen) m_cache.CloseFolder();
  m_listing.RemoveAll();
  m_listingLoaded = false;
  m_currentEntry.clear();
}

// An entry that is already open is used again, so looking up many files of one folder reads its
// records once. The key is kept only after the cache opened the folder; a failed open leaves no
// entry current.
bool CVfsCatalogSource::OpenEntry(const std::string& key) {
  if (key.empty() || !m_cacheOpen) return false;
  if (key != m_currentEntry) {
    CloseEntry();
    if (!m_cache.OpenFolder(key, FALSE)) return false;
    m_currentEntry = key;
  }
  if (!m_listingLoaded) {
    m_listing.RemoveAll();
    // Records that cannot be read make an empty folder, and the loaded flag is set all the same,
    // so the read is not repeated at each lookup.
    if (!m_cache.ReadFolderItems(m_listing, FALSE)) m_listing.RemoveAll();
    m_listingLoaded = true;
  }
  return true;
}

// An exact spelling wins over one that differs in case, wherever it stands. With IMG.JPG and
// img.jpg listed, img.jpg finds the second and Img.jpg the first.
int CVfsCatalogSource::FindListed(const std::string& name) {
  int loose = -1;
  for (int32_t i = 0; i < m_listing.GetSize(); ++i) {
    const char* listed = m_listing.GetItem(i)->szName;
    if (name == listed) return i;
    if (loose < 0 && platform::EqualsNoCase(name, listed)) loose = i;
  }
  return loose;
}

// The result points into the loaded listing and lasts only until that entry is closed or another
// is opened. A disc has no folder part and so is not found here.
BROWSERITEM* CVfsCatalogSource::FindItem(const std::string& folder, const std::string& name, int* index) {
  if (folder.empty() || name.empty()) return nullptr;
  const std::string key = CanonicalPath(CatalogPathOf(folder));
  if (key.empty() || !OpenEntry(key)) return nullptr;
  const int at = FindListed(name);
  if (at < 0) return nullptr;
  if (index) *index = at;
  return m_listing.GetItem(at);
}

// Without `out` a node in the tree is enough to report a folder. With `out` the item has to be in
// its parent's listing, since the facts come from there. Where both exist, the listing decides the
// attributes. The catalog root reports a folder and leaves `out` untouched.
DWORD CVfsCatalogSource::ItemInfo(const std::string& path, BROWSERITEM* out) {
  std::string rest, folder, name;
  if (!Split(path, &rest, &folder, &name)) return INVALID_FILE_ATTRIBUTES;
  if (rest.empty()) return kCatalogFolderAttributes;
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  if (!CanonicalPath(CatalogPathOf(rest)).empty()) attributes = kCatalogFolderAttributes;
  if (const BROWSERITEM* item = FindItem(folder, name)) {
    if (out) {
      *out = *item;
      out->thumb.Release();
    }
    attributes = (item->nKind & BI_KIND_FOLDER) ? kCatalogFolderAttributes : kCatalogFileAttributes;
  } else if (out) {
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributes;
}

// --- Listing -----------------------------------------------------------------------

HANDLE CVfsCatalogSource::FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data) {
  std::lock_guard lock(m_lock);
  std::string folder, name;
  if (!Split(pattern, nullptr, &folder, &name)) return INVALID_HANDLE_VALUE;
  auto handle = std::make_unique<FindHandle>();
  handle->pattern = name;
  if (!folder.empty()) {
    const std::string key = CanonicalPath(CatalogPathOf(folder));
    // An unknown folder and a known one without a match set different errors, so the caller can
    // tell them apart.
    if (key.empty() || !OpenEntry(key)) return platform::FailWith(ERROR_PATH_NOT_FOUND), INVALID_HANDLE_VALUE;
    handle->snapshot.reserve(static_cast<size_t>(m_listing.GetSize()));
    for (int32_t i = 0; i < m_listing.GetSize(); ++i) {
      BROWSERITEM record = CopyBrowserItemFacts(m_listing.GetItem(i));
      record.bVanished = 0;
      record.bCounted = 0;
      handle->snapshot.push_back(std::move(record));
    }
  } else {
    // The root has no cache entry; its records are made up from the disc list.
    for (const auto& [disc, serial] : m_file.ListDiscs()) {
      (void)serial;
      BROWSERITEM record;
      InitBrowserItem(&record);
      std::strncpy(record.szName, disc.c_str(), sizeof record.szName - 1);
      VOLUMEINFO info{};
      // The lock is already held, hence FALSE. A disc whose volume record cannot be read is still
      // listed, only without its catalog time.
      if (GetVolumeInfo(disc, &info, FALSE)) record.ftModified = AsFileTime(info.CatalogTime);
      record.nKind = BI_KIND_FOLDER;
      record.dwFlags = 0x40;
      handle->snapshot.push_back(record);
    }
  }
  for (size_t i = 0; i < handle->snapshot.size(); ++i) {
    if (MatchWildcard(handle->pattern, handle->snapshot[i].szName)) {
      handle->position = i;
      FillFindData(handle->snapshot[i], data);
      // The caller now owns the search and has to give it back through FindClose. When nothing
      // matches, the unique_ptr frees it and there is nothing to close.
      return handle.release();
    }
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}

BOOL CVfsCatalogSource::FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) {
  if (!find || find == INVALID_HANDLE_VALUE) return FALSE;
  auto* handle = static_cast<FindHandle*>(find);
  // The position is that of the last match handed out. With matches at 0 and 3, FindFirstFile
  // leaves 0, and this loop starts at 1 and stops at 3.
  for (size_t i = handle->position + 1; i < handle->snapshot.size(); ++i) {
    if (MatchWildcard(handle->pattern, handle->snapshot[i].szName)) {
      handle->position = i;
      FillFindData(handle->snapshot[i], data);
      return TRUE;
    }
  }
  // Moved past the end, so that further calls fail without comparing names again.
  handle->position = handle->snapshot.size();
  return platform::FailWith(ERROR_NO_MORE_FILES);
}

BOOL CVfsCatalogSource::FindClose(HANDLE find) {
  if (!find || find == INVALID_HANDLE_VALUE) return FALSE;
  std::unique_ptr<FindHandle> handle(static_cast<FindHandle*>(find));
  return TRUE;
}

// --- Item information --------------------------------------------------------------

BOOL CVfsCatalogSource::IsReadOnly(const std::string&) { return TRUE; }

// Only a whole disc qualifies: Root/Disc has no folder part and passes, Root/Disc/Folder does not.
// Such a rest holds no separator, so it serves as a catalog path unchanged.
BOOL CVfsCatalogSource::CanDelete(const std::string& path) {
  std::lock_guard lock(m_lock);
  CloseEntry();
  std::string rest, folder;
  if (!Split(path, &rest, &folder, nullptr) || rest.empty() || !folder.empty()) return FALSE;
  return CanonicalPath(rest).empty() ? FALSE : TRUE;
}

DWORD CVfsCatalogSource::GetFileAttributes(const std::string& path) {
  std::lock_guard lock(m_lock);
  return ItemInfo(path, nullptr);
}

BOOL CVfsCatalogSource::GetItemInfo(const std::string& path, BROWSERITEM* out) {
  if (!out) return FALSE;
  std::lock_guard lock(m_lock);
  std::string folder;
  // Discs appear in no listing, so a path without a folder part has no record to return.
  if (!Split(path, nullptr, &folder, nullptr) || folder.empty()) return FALSE;
  return ItemInfo(path, out) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
}

DWORD CVfsCatalogSource::QueryDropEffect(const std::vector<std::string>&, const std::string&) {
  return DROPEFFECT_NONE;
}

// --- Reaching the disc -----------------------------------------------------------------

void CVfsCatalogSource::RescanDrives() {
  // Emptied first, so a drive that has gone no longer offers its old serial. This also drops what
  // SetDriveSerial recorded.
  m_driveSerials.clear();
  CDiscDrives& drives = CDiscDrives::Current();
  for (const std::string& root : drives.ListDrives()) {
    VOLUMEINFO volume{};
    m_driveSerials[root] = drives.ReadVolume(root, &volume) ? volume.SerialNumber : 0;
  }
}

std::string CVfsCatalogSource::DriveOfSerial(DWORD serial) {
  // Serial 0 is what an empty or unreadable drive holds: it names no disc.
  if (serial == 0) return {};
  // When two drives hold the same serial, the first root in the map's order is taken.
  for (const auto& [root, held] : m_driveSerials)
    if (held == serial) return root;
  return {};
}

BOOL CVfsCatalogSource::SetDriveSerial(const std::string& root, DWORD serial) {
  if (!platform::IsAbsolutePath(root)) return FALSE;
  std::lock_guard lock(m_lock);
  m_driveSerials[root] = serial;
  return TRUE;
}

BOOL CVfsCatalogSource::ReachDisc(const std::string& path, const std::string& to, BOOL failIfExists,
                                  std::string* real) {
  std::lock_guard lock(m_lock);
  std::string folder, name;
  if (!Split(path, nullptr, &folder, &name) || folder.empty()) return FALSE;
  // Only what the catalog lists is looked for on the disc, under the names
  // the catalog keeps (a request may spell them in another case).
  const BROWSERITEM* item = FindItem(folder, name);
  if (!item) return FALSE;
  const std::string key = CanonicalPath(CatalogPathOf(folder));
  // The key Trip\Photos with the item a.jpg splits into the disc Trip and Photos/a.jpg inside it.
  // A key without a backslash is the disc's top folder, and only the file name remains.
  const size_t cut = key.find('\\');
  const std::string disc = key.substr(0, cut);
  std::string inside = cut == std::string::npos ? std::string() : key.substr(cut + 1) + "\\";
  inside += item->szName;
  std::replace(inside.begin(), inside.end(), '\\', kVfsSeparator);
  // Filled before the question is asked, so that the handler can get the disc's name and serial
  // through GetCurrentDisc. The lock is held meanwhile, but being recursive it lets a handler on
  // the same thread in.
  if (!GetVolumeInfo(disc, &m_currentDisc, FALSE)) return FALSE;
  for (;;) {
    // Read afresh on each turn, since the user may have changed the disc while the question was
    // open.
    RescanDrives();
    const std::string drive = DriveOfSerial(m_currentDisc.SerialNumber);
    if (!drive.empty()) {
      const std::string onDrive = platform::AddTrailingSeparator(drive) + inside;
      // With `real` set nothing is copied, and the path is given without a look at whether the
      // file is on the disc.
      if (real) {
        *real = onDrive;
        return TRUE;
      }
      // The disc is there: a failed copy is an error of the copy, not a
      // reason to ask for the disc again.
      return CopyFileA(onDrive.c_str(), to.c_str(), failIfExists);
    }
    // With nobody to ask, a missing disc is an error at once; a refused question below gives a
    // different one.
    if (IsQuiet() || !m_notify) return platform::FailWith(ERROR_NOT_READY);
    // Only a confirmed insertion tries again: an answer that is no answer
    // (a handler that does not know the question) would ask forever.
    if (m_notify(kInsertDiscKind, 0, VFS_CATALOG_INSERT_DISC, this) != VFS_ANSWER_DISC_INSERTED)
      return platform::FailWith(ERROR_CANCELLED);
  }
}

BOOL CVfsCatalogSource::CopyFile(const std::string& from, const std::string& to, BOOL failIfExists) {
  if (to.empty()) return FALSE;
  return ReachDisc(from, to, failIfExists, nullptr);
}

BOOL CVfsCatalogSource::GetRealPath(const std::string& path, int, std::string& out, int, BOOL silent, BOOL) {
  std::lock_guard lock(m_lock);
  // Quiet holds for this one call. The guard resets it on each way out, so a later CopyFile can
  // ask for the disc again.
  m_quiet = silent;
  struct ClearQuiet {
    int& quiet;
    ~ClearQuiet() { quiet = 0; }
  } clearQuiet{m_quiet};
  std::string real;
  if (!ReachDisc(path, {}, FALSE, &real)) return FALSE;
  out = real;
  return TRUE;
}

// The path given out is the file on the disc itself, not a temporary copy, so there is nothing to
// put back and only the item's presence is reported.
BOOL CVfsCatalogSource::ReleaseRealPath(const std::string& path, int, BOOL, BOOL) {
  std::lock_guard lock(m_lock);
  return ItemInfo(path, nullptr) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
}

VOLUMEINFO CVfsCatalogSource::GetCurrentDisc() {
  std::lock_guard lock(m_lock);
  return m_currentDisc;
}

// --- Thumbnails ------------------------------------------------------------------------

HGLOBAL CVfsCatalogSource::GetThumbnail(const std::string& path, int* width, int* height, DWORD* size, int* stop) {
  // `stop` stays 0 for a path that is not inside a disc of this catalog. It becomes 1 once the
  // path is, even if no thumbnail is found afterwards.
  if (stop) *stop = 0;
  std::lock_guard lock(m_lock);
  std::string folder, name;
  if (!Split(path, nullptr, &folder, &name) || folder.empty()) return nullptr;
  if (stop) *stop = 1;
  const BROWSERITEM* item = FindItem(folder, name);
  if (!item || item->nBlobOffset == -1) return nullptr;
  std::vector<uint8_t> dib;
  if (!m_cache.ReadThumbnail(item->nBlobOffset, &dib) || dib.empty()) return nullptr;
  // The caller gets a malloc block of its own. Width and height come from the record, not from the
  // thumbnail's header.
  void* block = std::malloc(dib.size());
  if (!block) return nullptr;
  std::memcpy(block, dib.data(), dib.size());
  if (width) *width = item->nWidth;
  if (height) *height = item->nHeight;
  if (size) *size = static_cast<DWORD>(dib.size());
  return block;
}

BOOL CVfsCatalogSource::StoreThumbnail(const std::string& path, HGLOBAL thumbnail, DWORD packedSize) {
  std::lock_guard lock(m_lock);
  std::string folder, name;
  int index = -1;
  if (!Split(path, nullptr, &folder, &name)) return FALSE;
  BROWSERITEM* item = FindItem(folder, name, &index);
  if (!item || !thumbnail || packedSize == 0 || packedSize > 0x7FFFFFFF) return FALSE;
  // The cell the thumbnail was made for: the bitmap's own size.
  int cellWidth = 0, cellHeight = 0;
  // In a bitmap header the width lies at byte 4 and the height at byte 8. A top-down bitmap has a
  // negative height, so -96 counts as 96. A block too short to hold both leaves the cell at 0 by
  // 0.
  if (packedSize >= 12) {
    const auto* head = static_cast<const uint8_t*>(thumbnail);
    cellWidth = static_cast<int32_t>(platform::LoadLE32(head + 4));
    cellHeight = std::abs(static_cast<int32_t>(platform::LoadLE32(head + 8)));
  }
  // The record holds a copy while it is stored; the caller keeps its bitmap.
  if (!item->thumb.Set(std::span<const uint8_t>(static_cast<const uint8_t*>(thumbnail), packedSize))) return FALSE;
  const BOOL stored = m_cache.StoreThumbnail(m_listing, index, cellWidth, cellHeight);
  m_listing.GetItem(index)->thumb.Release();
  return stored;
}

BOOL CVfsCatalogSource::DropThumbnail(const std::string& path) {
  std::lock_guard lock(m_lock);
  std::string folder, name;
  if (!Split(path, nullptr, &folder, &name)) return FALSE;
  BROWSERITEM* item = FindItem(folder, name);
  if (!item) return FALSE;
  item->nBlobOffset = -1;
  item->thumb.Clear();
  m_cache.DropThumbnail(item, FALSE);
  return FALSE;
}

BOOL CVfsCatalogSource::ForgetFolderThumbnails(const std::string& folderPath) {
  std::lock_guard lock(m_lock);
  std::string rest;
  if (!Split(folderPath, &rest, nullptr, nullptr)) return FALSE;
  const std::string key = CanonicalPath(CatalogPathOf(rest));
  if (key.empty()) return FALSE;
  // Closed before the cache changes the folder, so the next lookup reads it anew instead of using
  // the loaded listing.
  CloseEntry();
  m_cache.RemoveFolder(key, TRUE, FALSE);
  return FALSE;
}

BOOL CVfsCatalogSource::UpdateItemAndThumbnail(const std::string& path, const BROWSERITEM* from) {
  if (!from) return FALSE;
  std::lock_guard lock(m_lock);
  std::string folder, name;
  if (!Split(path, nullptr, &folder, &name)) return FALSE;
  BROWSERITEM* item = FindItem(folder, name);
  if (!item) return FALSE;
  // The facts change in the loaded listing. StoreThumbnail then finds the same record through the
  // entry that is still open and passes the listing on to the cache with these changes in it.
  item->dwFlags = from->dwFlags;
  item->nWidth = from->nWidth;
  item->nHeight = from->nHeight;
  item->nBitCount = from->nBitCount;
  item->ftTaken = from->ftTaken;
  const std::span<const uint8_t> dib = from->thumb.Bytes();
  // The cast only fits the parameter type; StoreThumbnail reads the block and makes its own copy.
  return StoreThumbnail(path, const_cast<uint8_t*>(dib.data()), static_cast<DWORD>(dib.size()));
}

// --- Catalog operations -------------------------------------------------------------------

BOOL CVfsCatalogSource::AddEntry(const std::string& catalogPath, CBrowserItemArray& listing) {
  std::lock_guard lock(m_lock);
  // The node has to exist before the key can be formed, as CanonicalPath looks it up in the tree.
  if (!m_cacheOpen || catalogPath.empty() || !m_file.AddNode(catalogPath)) return FALSE;
  const std::string key = CanonicalPath(catalogPath);
  CloseEntry();
  if (key.empty() || !m_cache.OpenFolder(key, FALSE)) return FALSE;
  // Set by hand so that the CloseEntry below closes the cache's folder. The listing is not loaded
  // here, so the next lookup reads what was written.
  m_currentEntry = key;
  const BOOL written = m_cache.WriteFolderItems(listing);
  CloseEntry();
  return written;
}

BOOL CVfsCatalogSource::DeleteDisc(const std::string& catalogPath) {
  std::lock_guard lock(m_lock);
  return DeleteDiscLocked(CatalogPathOf(catalogPath));
}

BOOL CVfsCatalogSource::DeleteDiscLocked(const std::string& catalogPath) {
  int found = 0;
  const int top = m_file.FindNode(catalogPath, -1, &found);
  if (!found || top < 0) return FALSE;
  // Every folder below, children before their parent; the walk is bounded
  // by the node count, as the file's own walks are.
  std::vector<std::string> keys;
  struct Frame {
    int node;
    bool expanded;
  };
  std::vector<Frame> stack{{top, false}};
  // A node is handled twice, once to push its children and once to be taken off. Three nodes need
  // 6 turns and have a budget of 8, so a damaged tree cannot keep the loop running.
  int budget = m_file.GetNodeCount() * 2 + 2;
  while (!stack.empty() && budget-- > 0) {
    Frame& f = stack.back();
    if (!f.expanded) {
      f.expanded = true;
      // Copied out, because push_back may move the stack's storage and leave `f` dangling.
      const int node = f.node;
      for (int c = m_file.GetFirstChild(node), n = m_file.GetNodeCount(); c >= 0 && n-- > 0; c = m_file.GetNextSibling(c))
        stack.push_back({c, false});
      continue;
    }
    // All paths are collected while the nodes still exist; the nodes themselves are deleted last,
    // after the cache entries.
    keys.push_back(m_file.GetNodePath(f.node));
    stack.pop_back();
  }
  CloseEntry();
  for (const std::string& key : keys)
    if (!key.empty()) m_cache.RemoveFolder(key, FALSE, FALSE);
  return m_file.DeleteNodeByPath(catalogPath) ? TRUE : FALSE;
}

BOOL CVfsCatalogSource::SetVolumeInfo(const std::string& discPath, const VOLUMEINFO& info) {
  std::lock_guard lock(m_lock);
  const std::vector<uint8_t> bytes = EncodeVolumeInfo(info);
  // The record is written before the serial, so a failed write leaves the disc's serial in the
  // tree as it was.
  if (!m_file.WriteSideFile(discPath, bytes.data(), bytes.size())) return FALSE;
  m_file.SetDiscSerial(discPath, info.SerialNumber);
  return TRUE;
}

BOOL CVfsCatalogSource::GetVolumeInfo(const std::string& discPath, VOLUMEINFO* out, BOOL takeMutex) {
  // The lock is built unlocked and taken only on request; callers that hold it already pass FALSE.
  std::unique_lock lock(m_lock, std::defer_lock);
  if (takeMutex) lock.lock();
  std::vector<uint8_t> bytes;
  if (!out || m_file.ReadSideFile(discPath, &bytes) < 0) return FALSE;
  // A shorter record is not a disc record.
  return DecodeVolumeInfo(bytes.data(), bytes.size(), out) ? TRUE : FALSE;
}

BOOL CVfsCatalogSource::FindDiscBySerial(DWORD serial, std::string* name) {
  if (serial == 0) return FALSE;
  std::lock_guard lock(m_lock);
  for (const auto& [disc, held] : m_file.ListDiscs()) {
    if (held != serial) continue;
    if (name) *name = disc;
    return TRUE;
  }
  return FALSE;
}

BOOL CVfsCatalogSource::GetDiscPathBySerial(DWORD serial, std::string* path) {
  std::lock_guard lock(m_lock);
  std::vector<std::string> roots;
  GetRoots(roots);
  std::string name;
  if (roots.empty() || !FindDiscBySerial(serial, &name)) return FALSE;
  // AddRoot admits a single root, so the first one is the catalog's. A serial of 0 has already
  // failed in FindDiscBySerial.
  if (path) *path = roots.front() + kVfsSeparator + name;
  return TRUE;
}

BOOL CVfsCatalogSource::HasDisc(const std::string& name) {
  std::lock_guard lock(m_lock);
  // A backslash would make this the path of a folder inside a disc, not the name of a disc.
  if (name.empty() || name.find('\\') != std::string::npos) return FALSE;
  for (const auto& [disc, serial] : m_file.ListDiscs())
    if (platform::EqualsNoCase(disc, name)) return TRUE;
  return FALSE;
}

BOOL CVfsCatalogSource::Flush() {
  std::lock_guard lock(m_lock);
  CloseEntry();
  if (!m_file.IsOpen()) return FALSE;
  m_file.Flush();
  return TRUE;
}

BOOL CVfsCatalogSource::GetEntrySize(const std::string& path, uint32_t* size) {
  std::lock_guard lock(m_lock);
  std::string folder;
  if (!size || !Split(path, nullptr, &folder, nullptr)) return FALSE;
  const std::string key = CanonicalPath(CatalogPathOf(folder));
  if (key.empty()) return FALSE;
  int32_t bytes = 0;
  if (!m_cache.GetFolderSize(key, &bytes)) return FALSE;
  *size = static_cast<uint32_t>(bytes);
  return TRUE;
}
