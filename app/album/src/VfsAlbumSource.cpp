/*
 * Presents media files scattered over many folders as one flat virtual folder, backed by a record
 * database and two arrays of record numbers, sorted by real path and by time taken. An item name
 * is resolved to a record number and then to the real path, on which the manager or the platform
 * acts. Adding and removing keep the database and both arrays in step. A synchronisation first
 * scans the watched folders and then applies the differences. m_albumMutex guards the shared
 * state, and OpenDatabase has to succeed before records can be added or listed.
 */
#include "vfsalbum/VfsAlbumSource.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <utility>

#include "VmbExif/VmbExif.h"
#include "appcore/FileKinds.h"
#include "appcore/KnownPaths.h"
#include "platform/FileTimeEpoch.h"
#include "platform/LastError.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "search/CalendarGrid.h"
#include "vfsalbum/AlbumSetup.h"
#include "vfs/VfsLocalSource.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsPath.h"

namespace {

constexpr DWORD kAlbumRootAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL;  // 0x90

// Drops the fraction of a second, so two times less than a second apart can be equal in the time
// index.
int64_t SecondsOfFileTime(const FILETIME& t) {
  return (static_cast<int64_t>(platform::FileTimeToUInt64(t)) - platform::kUnixEpochAsFileTime) /
         platform::kFileTimeTicksPerSecond;
}

int64_t UtcSecondsOfLocal(const FILETIME& local) {
  FILETIME utc{};
  // A time that cannot be converted is used unchanged, so a record gets a sort value either way.
  // The time index is ordered by this value; changing the conversion would break the order its
  // binary search relies on.
  if (!LocalFileTimeToFileTime(&local, &utc)) utc = local;
  return SecondsOfFileTime(utc);
}

// A local day and time as UTC seconds; 0 when year, month and day are all 0.
int64_t MakeUtcSeconds(int year, int month, int day, int hour, int minute, int second) {
  if (year == 0 && month == 0 && day == 0) return 0;
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // Minus one lets mktime decide from the date whether daylight saving time applies. A fixed 0
  // would shift summer day bounds by an hour in zones that have it.
  t.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&t));
}

// Orders days without counting them: 31 December 2023 is 809200 + 372 + 31 = 809603, and 1 January
// 2024 is 809600 + 31 + 1 = 809632. Keys have gaps, so they can be compared but not subtracted to
// get a number of days.
int DayKey(int year, int month, int day) { return year * 400 + month * 31 + day; }

// 0, 0, 0 stands for no date. One part other than 0 is enough to pass, as ranges are not checked
// here.
bool DayGiven(int y, int m, int d) { return y != 0 || m != 0 || d != 0; }

// The record of a file as it is now; no wildcard in the name can make it
// another file's.
bool ReadLiveFindData(const std::string& path, WIN32_FIND_DATAA* out) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return false;
  // Fields the attribute query does not supply, such as the alternate name, become zero instead of
  // keeping what the caller's buffer held.
  std::memset(out, 0, sizeof *out);
  out->dwFileAttributes = info.dwFileAttributes;
  out->ftCreationTime = info.ftCreationTime;
  out->ftLastAccessTime = info.ftLastAccessTime;
  out->ftLastWriteTime = info.ftLastWriteTime;
  out->nFileSizeHigh = info.nFileSizeHigh;
  out->nFileSizeLow = info.nFileSizeLow;
  const std::string_view name = platform::PathName(path);
  CopyToField(out->cFileName, sizeof out->cFileName, name);
  return true;
}

// The find data of one file of another source, by its exact name.
BOOL FindFirstOf(CVfsManager& manager, const std::string& path, WIN32_FIND_DATAA* out) {
  const int owner = manager.FindSourceIndex(path);
  // A disk file has already been tried by ReadLiveFindData, and a path of the album would lead the
  // question back to this source.
  if (owner < 0 || owner == VFS_SOURCE_DISK || owner == VFS_SOURCE_ALBUM) return FALSE;
  const std::string name(platform::PathName(path));
  // The manager's search takes a pattern, so a name with * or ? could match some other file. The
  // comparison with the name returned is exact in case for the same reason.
  if (name.find_first_of("*?") != std::string::npos) return FALSE;
  WIN32_FIND_DATAA data{};
  const HANDLE find = manager.FindFirstFile(path, &data);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  manager.FindClose(find);
  if (name != data.cFileName) return FALSE;
  *out = data;
  return TRUE;
}

bool DefaultIsMediaFile(const std::string& path) {
  DWORD flags = 0;
  const int kind = appcore::GetFileTypeEx(path.c_str(), &flags);
  return kind == appcore::FILEKIND_IMAGE || kind == appcore::FILEKIND_VIDEO || kind == appcore::FILEKIND_AUDIO ||
         (kind == appcore::FILEKIND_OTHER && (flags & appcore::FILEKIND_F_SLIDESHOW));
}

int DefaultAddDefaultFolder() { return appcore::GetOemDataInt("Album", "Add Default Folder", 1); }

std::string DefaultFolder() {
  // A configured path wins, then the pictures folder, then the personal folder. An empty result
  // means there is no default, and the watched list then starts empty.
  std::string folder = appcore::GetOemDataString("Album", "Default Folder Path", "");
  if (!folder.empty()) return folder;
  char path[MAX_PATH] = {};
  if (appcore::GetShellFolderPath(nullptr, appcore::CSIDL_MYPICTURES, nullptr, 0, path) == 0 && path[0]) return path;
  if (appcore::GetShellFolderPath(nullptr, appcore::CSIDL_PERSONAL, nullptr, 0, path) == 0 && path[0]) return path;
  return {};
}

// Fills the hooks the caller left unset, so the class can call them without testing. A caller can
// replace one, such as isMediaFile, and keep the defaults for the others.
AlbumEnvironment WithDefaults(AlbumEnvironment env) {
  if (!env.addDefaultFolder) env.addDefaultFolder = DefaultAddDefaultFolder;
  if (!env.defaultFolder) env.defaultFolder = DefaultFolder;
  if (!env.isMediaFile) env.isMediaFile = DefaultIsMediaFile;
  return env;
}

FILETIME NowLocal() {
  const FILETIME utc = platform::FileTimeFromUnixNanoseconds(static_cast<int64_t>(std::time(nullptr)) * 1000000000);
  FILETIME local{};
  if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
  return local;
}

// True for what lies below the folder, not for the folder itself. An empty folder name contains
// nothing, so a blank entry cannot match the whole album.
bool Inside(const std::string& path, const std::string& folder) {
  return !folder.empty() && platform::IsPathInside(path, folder) && !platform::SamePath(path, folder);
}

// A folder's entries, sorted by name, without "." and "..". Symbolic links
// are followed; each folder is entered once, by its device and inode.
struct DirEntry {
  std::string path;
  bool folder = false;
};

bool ListFolder(const std::string& folder, std::set<std::pair<dev_t, ino_t>>& visited, std::vector<DirEntry>& out) {
  out.clear();
  struct stat self {};
  if (stat(folder.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return false;
  // Marked before the entries are read, so a link that leads back up ends here: with /p/a/link
  // pointing to /p, the device and inode of /p are already in the set. The caller gets false and
  // an empty list, as for a folder that cannot be opened.
  if (!visited.emplace(self.st_dev, self.st_ino).second) return false;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  closedir(dir);
  // readdir promises no order; sorting makes repeated scans visit the files in the same one.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    DirEntry entry;
    entry.path = platform::JoinPath(folder, name);
    struct stat st {};
    // stat follows links, so a dangling link fails here and is left out. Sockets, pipes and
    // devices are dropped below.
    if (stat(entry.path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      entry.folder = true;
    else if (!S_ISREG(st.st_mode))
      continue;
    out.push_back(std::move(entry));
  }
  return true;
}

int CountFiles(const std::string& folder, std::set<std::pair<dev_t, ino_t>>& visited) {
  std::vector<DirEntry> entries;
  if (!ListFolder(folder, visited, entries)) return 0;
  int files = 0;
  // Files count whether they are media or not, because ScanSyncFile steps the progress for both. A
  // folder that cannot be listed adds 0.
  for (const DirEntry& e : entries) files += e.folder ? CountFiles(e.path, visited) : 1;
  return files;
}

}  // namespace

// The state of one listing, filled completely by FindFirstFile and then walked by FindNextFile.
// The entries are copies, so records added or removed during the walk do not disturb it. position
// is the index of the next entry to hand out.
struct CVfsAlbumSource::FindHandle {
  struct Entry {
    std::string displayName;
    std::string realPath;
    WIN32_FIND_DATAA stored;
  };
  std::string pattern;
  std::vector<Entry> entries;
  size_t position = 0;

  void Fill(const Entry& e, WIN32_FIND_DATAA* data) const {
    if (!data) return;
    // The file's present size and times are preferred; the record stands in when the disk cannot
    // tell, as for a file inside another source. The alternate name is cleared below because it
    // would belong to the real file, not to the display name.
    if (!ReadLiveFindData(e.realPath, data)) *data = e.stored;
    CopyToField(data->cFileName, sizeof data->cFileName, e.displayName);
    std::memset(data->cAlternateFileName, 0, sizeof data->cAlternateFileName);
  }
};

CVfsAlbumSource::CVfsAlbumSource() : CVfsAlbumSource(AlbumEnvironment{}) {}

CVfsAlbumSource::CVfsAlbumSource(const AlbumEnvironment& environment) : m_env(WithDefaults(environment)) {
  m_type = VFS_SOURCE_ALBUM;
  // The sizes have to be set before anything is loaded: LoadRecordArray reads records of the
  // array's element size, and InsertNumber does nothing unless it is 4.
  m_nameIndex.SetElementSize(4);
  m_timeIndex.SetElementSize(4);
  m_watched.SetElementSize(kWatchedFolderSize);
}

CVfsAlbumSource::~CVfsAlbumSource() {
  // Gives back the copies obtained through the manager before Close saves the indexes. In a
  // destructor both calls run this class's versions, even if a derived class overrides them.
  ReleaseAll();
  Close();
}

void CVfsAlbumSource::SetNotifyCallback(VFSNOTIFYPROC proc) {
  std::lock_guard lock(m_albumMutex);
  m_notify = proc;
}

// --- Paths and records --------------------------------------------------------

bool CVfsAlbumSource::IsOwnRoot(const std::string& root) { return !root.empty() && FindRoot(root) >= 0; }

bool CVfsAlbumSource::ItemOf(const std::string& path, std::string* item) {
  std::string root, rest;
  SplitVfsPath(path, &root, &rest);
  // The album has no sub-folders, so an item is exactly one name below one of its roots. The root
  // alone and deeper paths are refused. item may be null when only the test is wanted, and it is
  // written on success only.
  if (!IsOwnRoot(root) || rest.empty() || rest.find(kVfsSeparator) != std::string::npos) return false;
  if (rest == "." || rest == "..") return false;
  if (item) *item = rest;
  return true;
}

std::string CVfsAlbumSource::GetRootName() {
  std::vector<std::string> roots;
  GetRoots(roots);
  return roots.empty() ? std::string() : roots.front();
}

bool CVfsAlbumSource::ReadRecordAt(int number, ALBUMRECORD* out) const { return m_db.ReadRecord(number, out) != 0; }

// A record that cannot be read gives an empty path, which sorts before a real one, so the searches
// go on instead of failing.
std::string CVfsAlbumSource::RecordPath(int number) const {
  ALBUMRECORD record;
  return ReadRecordAt(number, &record) ? AlbumRecordPath(record) : std::string();
}

int64_t CVfsAlbumSource::RecordTakenUtc(int number) const {
  ALBUMRECORD record;
  return ReadRecordAt(number, &record) ? UtcSecondsOfLocal(record.ftTakenLocal) : 0;
}

bool CVfsAlbumSource::RecordLocalDate(int number, int* year, int* month, int* day) const {
  ALBUMRECORD record;
  SYSTEMTIME st{};
  // The date is taken from the stored local time without conversion. On failure the outputs are
  // left alone.
  if (!ReadRecordAt(number, &record) || !FileTimeToSystemTime(&record.ftTakenLocal, &st)) return false;
  *year = st.wYear;
  *month = st.wMonth;
  *day = st.wDay;
  return true;
}

// Binary search in the name index, by exact, case-sensitive comparison. Without a match it returns
// the place where the path belongs: looking for b in a, c compares with c, then with a, and ends
// at 1. AddFileLocked inserts there, which keeps the index sorted.
int CVfsAlbumSource::FindByPath(const std::string& path, bool* found) const {
  int lo = 0, hi = m_nameIndex.GetCount();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = RecordPath(static_cast<int>(m_nameIndex.GetNumber(mid))).compare(path);
    if (c == 0) {
      if (found) *found = true;
      return mid;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (found) *found = false;
  return lo;
}

// Mode 0 finds the first record at or after the time, mode 1 the first one after it. With times
// 10, 20, 20, 30 and 20 wanted, mode 0 gives 1 and mode 1 gives 3, so the difference is the number
// of equal records. Used as a pair, the modes form a half-open range.
int CVfsAlbumSource::FindTimePos(int64_t utcSeconds, int mode, bool* exact) const {
  int lo = 0, hi = m_timeIndex.GetCount();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const int64_t t = RecordTakenUtc(static_cast<int>(m_timeIndex.GetNumber(mid)));
    if (t < utcSeconds || (mode == 1 && t == utcSeconds))
      lo = mid + 1;
    else
      hi = mid;
  }
  if (exact) {
    *exact = false;
    // In mode 0 an equal record would be at the result, in mode 1 just before it, so each mode
    // looks at its own neighbour.
    if (mode == 0 && lo < m_timeIndex.GetCount())
      *exact = RecordTakenUtc(static_cast<int>(m_timeIndex.GetNumber(lo))) == utcSeconds;
    else if (mode == 1 && lo > 0)
      *exact = RecordTakenUtc(static_cast<int>(m_timeIndex.GetNumber(lo - 1))) == utcSeconds;
  }
  return lo;
}

int CVfsAlbumSource::ResolveItem(const std::string& item, int listingPosition) {
  if (!m_db.IsOpen()) return -1;
  // The position belongs to the latest listing, which may be out of date, so it counts only if
  // that record is still in use and carries the name. Otherwise the name is looked up in the
  // database. Callers pass -1 when they have no position.
  if (listingPosition >= 0 && static_cast<size_t>(listingPosition) < m_listing.size()) {
    const int number = m_listing[static_cast<size_t>(listingPosition)];
    if (m_db.IsInUse(number) && platform::EqualsNoCase(m_db.GetDisplayName(number), item)) return number;
  }
  return m_db.FindDisplayName(item);
}

// The indexes are the data's mirror: what the ".name" and ".time" files
// hold is checked against the records in use and made again from them when
// it does not fit (a file lost or damaged, or written by another copy).
void CVfsAlbumSource::CheckIndexes() {
  std::vector<int> inUse;
  for (int i = 0; i < m_db.GetRecordCount(); ++i)
    if (m_db.IsInUse(i)) inUse.push_back(i);

  auto sameSet = [&](const CRecordArray& index) {
    if (index.GetCount() != static_cast<int>(inUse.size())) return false;
    std::vector<int> numbers;
    for (int p = 0; p < index.GetCount(); ++p) numbers.push_back(static_cast<int>(index.GetNumber(p)));
    std::sort(numbers.begin(), numbers.end());
    return numbers == inUse;
  };
  // First each array must hold every number in use exactly once; inUse is ascending, so comparing
  // with the sorted numbers proves it. Then the order is checked: paths must strictly rise, as a
  // file has one record, while equal times are allowed.
  bool sound = sameSet(m_nameIndex) && sameSet(m_timeIndex);
  for (int p = 1; sound && p < m_nameIndex.GetCount(); ++p)
    sound = RecordPath(static_cast<int>(m_nameIndex.GetNumber(p - 1))) <
            RecordPath(static_cast<int>(m_nameIndex.GetNumber(p)));
  for (int p = 1; sound && p < m_timeIndex.GetCount(); ++p)
    sound = RecordTakenUtc(static_cast<int>(m_timeIndex.GetNumber(p - 1))) <=
            RecordTakenUtc(static_cast<int>(m_timeIndex.GetNumber(p)));
  if (sound) return;

  std::vector<std::pair<std::string, int>> byPath;
  std::vector<std::pair<int64_t, int>> byTime;
  for (int n : inUse) {
    byPath.emplace_back(RecordPath(n), n);
    byTime.emplace_back(RecordTakenUtc(n), n);
  }
  // The number decides between equal paths, so the record with the lower number comes first and is
  // the one kept.
  std::sort(byPath.begin(), byPath.end());
  std::stable_sort(byTime.begin(), byTime.end());
  m_nameIndex.Clear();
  m_timeIndex.Clear();
  for (size_t i = 0; i < byPath.size(); ++i) {
    // Two records of one file: the later one goes.
    if (i > 0 && byPath[i].first == byPath[i - 1].first) {
      m_db.DeleteRecord(byPath[i].second);
      continue;
    }
    m_nameIndex.InsertNumber(m_nameIndex.GetCount(), static_cast<uint32_t>(byPath[i].second));
  }
  // The time list was built before duplicates were deleted, so each number is tested again. A
  // deleted one would otherwise stay in the time index alone, and the two indexes would no longer
  // hold the same records.
  for (const auto& t : byTime)
    if (m_db.IsInUse(t.second)) m_timeIndex.InsertNumber(m_timeIndex.GetCount(), static_cast<uint32_t>(t.second));
  m_indexesDirty = true;
}

// --- The database ---------------------------------------------------------------

BOOL CVfsAlbumSource::OpenDatabase(const std::string& dataPath) {
  std::lock_guard lock(m_albumMutex);
  // An open database has to be closed before another can be opened.
  if (m_db.IsOpen() || dataPath.empty()) return FALSE;
  // The companion files share the base name: /a/DataBase.data goes with /a/DataBase.index, .name,
  // .time and .dirs. m_dataPath is set even if opening fails, so GetDataPath then tells which file
  // was tried.
  const std::string base(platform::PathWithoutExtension(dataPath));
  m_dataPath = dataPath;
  if (!m_db.Open(dataPath, base + ".index")) {
    m_openError = m_db.GetOpenError();
    return FALSE;
  }
  m_openError.clear();
  m_namePath = base + ".name";
  m_timePath = base + ".time";
  m_dirsPath = base + ".dirs";
  m_nameIndex.Clear();
  m_timeIndex.Clear();
  // An index that cannot be read is made again from the data below.
  if (!LoadRecordArray(m_namePath, kAlbumNameIndexMagic, m_nameIndex)) m_nameIndex.Clear();
  if (!LoadRecordArray(m_timePath, kAlbumTimeIndexMagic, m_timeIndex)) m_timeIndex.Clear();
  // Has to come before CheckIndexes, which sets the mark when it rebuilds. A missing index file
  // loads as an empty array, and the check notices the difference if the data holds records.
  m_indexesDirty = false;
  CheckIndexes();
  m_namesUnsorted = true;
  // Positions from an earlier listing would lead to the wrong records. The watched folders are
  // emptied here and read by LoadWatchedFolders.
  m_listing.clear();
  m_watched.Clear();
  return TRUE;
}

bool CVfsAlbumSource::IsOpen() {
  std::lock_guard lock(m_albumMutex);
  return m_db.IsOpen();
}

std::string CVfsAlbumSource::GetOpenError() {
  std::lock_guard lock(m_albumMutex);
  return m_openError;
}

std::string CVfsAlbumSource::GetDataPath() {
  std::lock_guard lock(m_albumMutex);
  return m_dataPath;
}

void CVfsAlbumSource::Close() {
  std::lock_guard lock(m_albumMutex);
  if (!m_db.IsOpen()) return;
  // Saving needs the database open, so it comes before m_db.Close. The watched folders are not
  // written here; changes to them have to be saved before.
  SaveIndexesLocked();
  m_db.Close();
  m_nameIndex.Clear();
  m_timeIndex.Clear();
  m_watched.Clear();
  m_listing.clear();
}

BOOL CVfsAlbumSource::SaveIndexesLocked() {
  if (!m_db.IsOpen()) return FALSE;
  // The data is written before the arrays that refer to it, so if it fails the index files are
  // left as they were. The caller holds the mutex.
  if (!m_db.Flush()) return FALSE;
  // Unchanged arrays are skipped only while both files exist, so an index file deleted from
  // outside is written again.
  if (!m_indexesDirty && std::filesystem::exists(m_namePath) && std::filesystem::exists(m_timePath)) return TRUE;
  if (!SaveRecordArray(m_namePath, kAlbumNameIndexMagic, m_nameIndex, true) ||
      !SaveRecordArray(m_timePath, kAlbumTimeIndexMagic, m_timeIndex, true))
    return FALSE;
  m_indexesDirty = false;
  return TRUE;
}

BOOL CVfsAlbumSource::SaveIndexes() {
  std::lock_guard lock(m_albumMutex);
  return SaveIndexesLocked();
}

void CVfsAlbumSource::SetListMode(int mode) {
  std::lock_guard lock(m_albumMutex);
  m_listMode = mode;
}

void CVfsAlbumSource::SetDateFilter(int y1, int m1, int d1, int y2, int m2, int d2) {
  std::lock_guard lock(m_albumMutex);
  // Both dates are needed; if either is missing the filter is removed. It acts on listings by time
  // and is ignored in those by name.
  if (DayGiven(y1, m1, d1) && DayGiven(y2, m2, d2)) {
    if (DayKey(y2, m2, d2) < DayKey(y1, m1, d1)) {
      std::swap(y1, y2);
      std::swap(m1, m2);
      std::swap(d1, d2);
    }
    m_filterFrom = MakeUtcSeconds(y1, m1, d1, 0, 0, 0);
    // The last day counts to its final second, so equal dates select one whole day. Both bounds
    // are local times turned into UTC seconds.
    m_filterTo = MakeUtcSeconds(y2, m2, d2, 23, 59, 59);
    m_filterSet = true;
  } else {
    m_filterFrom = m_filterTo = 0;
    m_filterSet = false;
  }
}

int CVfsAlbumSource::GetFilesByDateRange(int y1, int m1, int d1, int y2, int m2, int d2,
                                         std::vector<std::string>* out) {
  std::lock_guard lock(m_albumMutex);
  if (!m_db.IsOpen() || !DayGiven(y1, m1, d1) || !DayGiven(y2, m2, d2)) return 0;
  if (DayKey(y2, m2, d2) < DayKey(y1, m1, d1)) {
    std::swap(y1, y2);
    std::swap(m1, m2);
    std::swap(d1, d2);
  }
  const int64_t from = MakeUtcSeconds(y1, m1, d1, 0, 0, 0);
  const int64_t to = MakeUtcSeconds(y2, m2, d2, 23, 59, 59);
  // Mode 0 includes records at the first second, mode 1 those at the last. The number is returned
  // even when out is null.
  const int lo = FindTimePos(from, 0);
  const int hi = FindTimePos(to, 1);
  for (int p = lo; p < hi; ++p)
    if (out) out->push_back(m_db.GetDisplayName(static_cast<int>(m_timeIndex.GetNumber(p))));
  return std::max(0, hi - lo);
}

int CVfsAlbumSource::GetDayCounts(int year, int month, int* counts, int length) {
  std::lock_guard lock(m_albumMutex);
  if (!m_db.IsOpen()) return 0;
  // Cleared before the month is checked, so the caller gets zeros for a bad month too.
  if (counts)
    for (int i = 0; i < length; ++i) counts[i] = 0;
  if (month < 1 || month > 12) return 0;
  const int days = GetDaysInMonth(year, month);
  const int lo = FindTimePos(MakeUtcSeconds(year, month, 1, 0, 0, 0), 0);
  const int hi = FindTimePos(MakeUtcSeconds(year, month, days, 23, 59, 59), 1);
  if (!counts) return std::max(0, hi - lo);
  int counted = 0;
  for (int p = lo; p < hi; ++p) {
    int y = 0, m = 0, d = 0;
    // The range was found in UTC seconds, but the cell comes from the stored local date. A record
    // whose local date lies outside the month is skipped, so it cannot land on a wrong day.
    if (!RecordLocalDate(static_cast<int>(m_timeIndex.GetNumber(p)), &y, &m, &d) || y != year || m != month) continue;
    // A day beyond the caller's array is not stored but still counts in the total.
    if (d >= 1 && d <= length) ++counts[d - 1];
    ++counted;
  }
  return counted;
}

BOOL CVfsAlbumSource::FindPreviousDate(int y, int m, int d, int* year, int* month, int* day) {
  std::lock_guard lock(m_albumMutex);
  if (!m_db.IsOpen()) return FALSE;
  // The record just before the day's first second is the latest of the earlier ones. Position 0
  // means that there is none.
  const int pos = FindTimePos(MakeUtcSeconds(y, m, d, 0, 0, 0), 0);
  int ry = 0, rm = 0, rd = 0;
  if (pos <= 0 || !RecordLocalDate(static_cast<int>(m_timeIndex.GetNumber(pos - 1)), &ry, &rm, &rd)) return FALSE;
  if (year) *year = ry;
  if (month) *month = rm;
  if (day) *day = rd;
  return TRUE;
}

BOOL CVfsAlbumSource::FindNextDate(int y, int m, int d, int* year, int* month, int* day) {
  std::lock_guard lock(m_albumMutex);
  if (!m_db.IsOpen()) return FALSE;
  const int key = DayKey(y, m, d);
  // Starts behind the last second of the given day. The key test below passes over records whose
  // local date is still not later, and the first one left is the nearest, as the index rises with
  // time.
  for (int p = FindTimePos(MakeUtcSeconds(y, m, d, 23, 59, 59), 1); p < m_timeIndex.GetCount(); ++p) {
    int ry = 0, rm = 0, rd = 0;
    if (!RecordLocalDate(static_cast<int>(m_timeIndex.GetNumber(p)), &ry, &rm, &rd)) continue;
    if (DayKey(ry, rm, rd) <= key) continue;
    if (year) *year = ry;
    if (month) *month = rm;
    if (day) *day = rd;
    return TRUE;
  }
  return FALSE;
}

BOOL CVfsAlbumSource::AddFileLocked(const std::string& realPath, const char* displayName) {
  if (!m_db.IsOpen() || realPath.empty()) return FALSE;
  bool found = false;
  const int namePos = FindByPath(realPath, &found);
  // A known path counts as success and its record is not refreshed. A changed file therefore has
  // to be removed before it is added again, as ApplySync does.
  if (found) return TRUE;

  ALBUMRECORD record;
  std::memset(&record, 0, sizeof record);
  const std::string folder(platform::PathFolder(realPath));
  const std::string name(platform::PathName(realPath));
  // Folder and name have to be accepted by their fixed fields, because the path put together from
  // the two is the key of the name index.
  if (folder.empty() || name.empty() || !CopyToField(record.szFolder, sizeof record.szFolder, folder) ||
      !CopyToField(record.szFileName, sizeof record.szFileName, name))
    return FALSE;
  if (!ReadLiveFindData(realPath, &record.FindData)) {
    // A file of another source (inside an archive): its own listing tells.
    if (!m_manager || !IsNativeVfsPath(realPath) || FindFirstOf(*m_manager, realPath, &record.FindData) == FALSE)
      return FALSE;
  }
  if (record.FindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FALSE;
  if (!FileTimeToLocalFileTime(&record.FindData.ftLastWriteTime, &record.ftModifiedLocal))
    record.ftModifiedLocal = record.FindData.ftLastWriteTime;
  // The write time serves as the date taken unless the Exif data supplies one. All the calls below
  // must succeed before it is replaced, so a picture without a readable date is still filed.
  record.ftTakenLocal = record.ftModifiedLocal;
  if (VmbExif_IsFileWithExifExtension(realPath.c_str())) {
    CVmbExifObj exif;
    SYSTEMTIME taken{};
    FILETIME local{};
    if (exif.fnIsExifExist(realPath.c_str(), 1) && exif.fnGetInfo_PictureTakenDate(taken) &&
        SystemTimeToFileTime(&taken, &local))
      record.ftTakenLocal = local;  // the camera's clock is local time already
  }

  const int number = m_db.AddRecord(record, displayName ? std::string_view(displayName) : std::string_view());
  if (number < 0) return FALSE;
  // namePos still holds, since nothing has changed the name index after the search.
  m_nameIndex.InsertNumber(namePos, static_cast<uint32_t>(number));
  // Mode 1 places the number behind records of the same second, so those keep the order in which
  // they were added.
  m_timeIndex.InsertNumber(FindTimePos(UtcSecondsOfLocal(record.ftTakenLocal), 1), static_cast<uint32_t>(number));
  m_namesUnsorted = true;
  m_indexesDirty = true;
  return TRUE;
}

BOOL CVfsAlbumSource::AddFile(const std::string& realPath, const char* displayName) {
  std::lock_guard lock(m_albumMutex);
  return AddFileLocked(realPath, displayName);
}

void CVfsAlbumSource::RemoveRecordLocked(int number) {
  if (!m_db.IsInUse(number)) return;
  bool found = false;
  // Both positions are looked up before DeleteRecord, because the searches read the record's path
  // and time from the database.
  int namePos = FindByPath(RecordPath(number), &found);
  if (!found || static_cast<int>(m_nameIndex.GetNumber(namePos)) != number)
    namePos = m_nameIndex.FindNumber(static_cast<uint32_t>(number));
  int timePos = -1;
  const int64_t taken = RecordTakenUtc(number);
  // Several records can share a second, so the run of equal times is walked until the number
  // matches. With times 10, 20, 20 held by records 4, 7, 2, removing 2 starts at position 1,
  // passes 7 and stops at position 2.
  for (int p = FindTimePos(taken, 0); p < m_timeIndex.GetCount(); ++p) {
    if (static_cast<int>(m_timeIndex.GetNumber(p)) == number) {
      timePos = p;
      break;
    }
    if (RecordTakenUtc(static_cast<int>(m_timeIndex.GetNumber(p))) != taken) break;
  }
  // A plain search by number is the fallback. If that fails too, the position is -1 and RemoveAt
  // does nothing.
  if (timePos < 0) timePos = m_timeIndex.FindNumber(static_cast<uint32_t>(number));
  m_db.DeleteRecord(number);
  m_nameIndex.RemoveAt(namePos);
  m_timeIndex.RemoveAt(timePos);
  m_namesUnsorted = true;
  m_indexesDirty = true;
}

void CVfsAlbumSource::RemoveByPath(const std::string& realPath) {
  std::lock_guard lock(m_albumMutex);
  bool found = false;
  const int pos = FindByPath(realPath, &found);
  if (found) RemoveRecordLocked(static_cast<int>(m_nameIndex.GetNumber(pos)));
}

void CVfsAlbumSource::RemoveRecord(int number) {
  std::lock_guard lock(m_albumMutex);
  RemoveRecordLocked(number);
}

BOOL CVfsAlbumSource::GetRecordByPath(const std::string& realPath, WIN32_FIND_DATAA* out, int* number) {
  std::lock_guard lock(m_albumMutex);
  if (!m_db.IsOpen()) return FALSE;
  bool found = false;
  const int pos = FindByPath(realPath, &found);
  if (!found) return FALSE;
  const int n = static_cast<int>(m_nameIndex.GetNumber(pos));
  ALBUMRECORD record;
  if (!ReadRecordAt(n, &record)) return FALSE;
  // This is the data stored when the record was written, not the file's present state.
  if (out) *out = record.FindData;
  if (number) *number = n;
  return TRUE;
}

int CVfsAlbumSource::GetRecordCount() {
  std::lock_guard lock(m_albumMutex);
  // Counts the database's slots, as CheckIndexes walks them; those not in use are included.
  return m_db.GetRecordCount();
}

std::string CVfsAlbumSource::GetDisplayNameOf(const std::string& realPath) {
  std::lock_guard lock(m_albumMutex);
  bool found = false;
  const int pos = FindByPath(realPath, &found);
  return found ? m_db.GetDisplayName(static_cast<int>(m_nameIndex.GetNumber(pos))) : std::string();
}

// --- Listing ------------------------------------------------------------------------

HANDLE CVfsAlbumSource::FindFirstFile(const std::string& patternPath, WIN32_FIND_DATAA* data) {
  std::lock_guard lock(m_albumMutex);
  std::string root, pattern;
  SplitVfsPath(patternPath, &root, &pattern);
  if (!m_db.IsOpen() || !IsOwnRoot(root) || pattern.find(kVfsSeparator) != std::string::npos)
    return INVALID_HANDLE_VALUE;
  // The listing is built completely while the mutex is held. The caller owns the handle afterwards
  // and must pass it to FindClose, even after FindNextFile has returned FALSE.
  auto handle = std::make_unique<FindHandle>();
  handle->pattern = pattern;
  m_listing.clear();

  auto list = [&](int number) {
    const std::string name = m_db.GetDisplayName(number);
    if (name.empty() || !MatchWildcard(pattern, name)) return;
    ALBUMRECORD record;
    if (!ReadRecordAt(number, &record)) return;
    handle->entries.push_back({name, AlbumRecordPath(record), record.FindData});
    // Pushed together with the entry, so entry n of the listing is record m_listing[n].
    // ResolveItem uses this to find an item by its position. A new listing replaces the numbers of
    // the one before.
    m_listing.push_back(number);
  };
  if (m_listMode == kListByName) {
    for (int p = 0; p < m_nameIndex.GetCount(); ++p) list(static_cast<int>(m_nameIndex.GetNumber(p)));
  } else {
    int lo = 0, hi = m_timeIndex.GetCount();
    if (m_filterSet) {
      // The filter's last second is included by mode 1, so the loop runs from lo up to but not
      // including hi.
      lo = FindTimePos(m_filterFrom, 0);
      hi = FindTimePos(m_filterTo, 1);
    }
    for (int p = lo; p < hi; ++p) list(static_cast<int>(m_timeIndex.GetNumber(p)));
  }
  if (handle->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  handle->Fill(handle->entries.front(), data);
  // Entry 0 has gone out with this call, so FindNextFile goes on with entry 1.
  handle->position = 1;
  return handle.release();
}

BOOL CVfsAlbumSource::FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) {
  if (!find || find == INVALID_HANDLE_VALUE) return FALSE;
  auto* handle = static_cast<FindHandle*>(find);
  if (handle->position >= handle->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  handle->Fill(handle->entries[handle->position++], data);
  return TRUE;
}

BOOL CVfsAlbumSource::FindClose(HANDLE find) {
  if (!find || find == INVALID_HANDLE_VALUE) return FALSE;
  // Taking ownership frees the handle on return; it must not be used after this.
  std::unique_ptr<FindHandle> handle(static_cast<FindHandle*>(find));
  return TRUE;
}

// The album is a flat view of files kept elsewhere, so there is no current folder to set and
// nothing to create or remove below a root.
BOOL CVfsAlbumSource::SetCurrentDirectory(const std::string&) { return FALSE; }
DWORD CVfsAlbumSource::GetCurrentDirectory(DWORD, char*) { return 0; }
BOOL CVfsAlbumSource::CreateDirectory(const std::string&, LPVOID) { return FALSE; }
BOOL CVfsAlbumSource::RemoveDirectory(const std::string&, int) { return FALSE; }
BOOL CVfsAlbumSource::IsReadOnly(const std::string&) { return FALSE; }
BOOL CVfsAlbumSource::SetVolumeLabel(const std::string&, const std::string&) { return FALSE; }

BOOL CVfsAlbumSource::CanDelete(const std::string& path) {
  // Looks for a separator only, so an item path passes and a bare root name does not. Whether the
  // item exists is found out by DeleteFile.
  return path.find(kVfsSeparator) != std::string::npos ? TRUE : FALSE;
}

DWORD CVfsAlbumSource::GetFileAttributes(const std::string& path) {
  std::string root, rest;
  SplitVfsPath(path, &root, &rest);
  if (!IsOwnRoot(root)) return INVALID_FILE_ATTRIBUTES;
  // No record stands behind the root, so its attributes are fixed.
  if (rest.empty()) return kAlbumRootAttributes;
  std::string realPath;
  {
    std::lock_guard lock(m_albumMutex);
    std::string item;
    if (!ItemOf(path, &item)) return INVALID_FILE_ATTRIBUTES;
    const int number = ResolveItem(item, -1);
    if (number < 0) return INVALID_FILE_ATTRIBUTES;
    realPath = RecordPath(number);
  }
  // The mutex is free during this call, so a slow source does not hold up other users of the
  // album. The manager is preferred because the real path may belong to another source.
  if (m_manager) return m_manager->GetFileAttributes(realPath);
  return GetFileAttributesA(realPath.c_str());
}

// --- Operations on the real files ---------------------------------------------------

BOOL CVfsAlbumSource::MoveFile(const std::string& from, const std::string& to) {
  std::string realFrom, target;
  {
    std::lock_guard lock(m_albumMutex);
    std::string item, newName;
    if (!ItemOf(from, &item) || !ItemOf(to, &newName)) return FALSE;
    const int number = ResolveItem(item, -1);
    if (number < 0) return FALSE;
    realFrom = RecordPath(number);
    // The new name applies within the real folder: if item a.jpg is /p/x/a.jpg, moving it to b.jpg
    // in the album gives /p/x/b.jpg. A move to a path outside the album was refused above.
    target = platform::JoinPath(platform::PathFolder(realFrom), newName);
  }
  if (m_manager) return m_manager->MoveFile(realFrom, target);
  return MoveFileA(realFrom.c_str(), target.c_str());
}

BOOL CVfsAlbumSource::CopyFile(const std::string& from, const std::string& to, BOOL failIfExists) {
  std::string realFrom;
  {
    std::lock_guard lock(m_albumMutex);
    std::string item;
    // The target has to lie outside the album, neither an item nor a root of it, because the album
    // has no storage of its own to put a copy in.
    if (!ItemOf(from, &item) || ItemOf(to, nullptr)) return FALSE;
    std::string toRoot;
    SplitVfsPath(to, &toRoot);
    if (IsOwnRoot(toRoot)) return FALSE;
    const int number = ResolveItem(item, -1);
    if (number < 0) return FALSE;
    realFrom = RecordPath(number);
  }
  if (m_manager) return m_manager->CopyFile(realFrom, to, failIfExists);
  return CopyFileA(realFrom.c_str(), to.c_str(), failIfExists);
}

int CVfsAlbumSource::FileOperationMove(SHFILEOPSTRUCTA& op) {
  // This changes the caller's structure, and the copies made below for the single moves inherit
  // the flag.
  op.fFlags |= FOF_NOERRORUI;
  const auto from = SplitNameList(op.pFrom);
  const auto to = SplitNameList(op.pTo);
  // Names are paired by position, and those beyond the shorter list are ignored. The first failure
  // ends the loop with -1, and pairs moved before it stay moved.
  for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
    std::string realFrom, target;
    {
      std::lock_guard lock(m_albumMutex);
      std::string item, newName;
      if (!ItemOf(from[i], &item) || !ItemOf(to[i], &newName)) return -1;
      const int number = ResolveItem(item, -1);
      if (number < 0) return -1;
      realFrom = RecordPath(number);
      target = platform::JoinPath(platform::PathFolder(realFrom), newName);
    }
    // One pair at a time, each name list ended by an empty name.
    std::string fromList = realFrom + '\0' + '\0';
    std::string toList = target + '\0' + '\0';
    // A copy, so the caller's list pointers stay as they were. The structure holds bare pointers,
    // so fromList and toList have to outlive the call.
    SHFILEOPSTRUCTA real = op;
    real.pFrom = fromList.c_str();
    real.pTo = toList.c_str();
    const int result = m_manager ? m_manager->FileOperationMove(real) : SHFileOperationA(&real);
    if (result != 0) return -1;
  }
  return 0;
}

BOOL CVfsAlbumSource::DeleteFile(const std::string& path, BOOL confirm, int toRecycleBin) {
  std::unique_lock lock(m_albumMutex);
  std::string item;
  if (!ItemOf(path, &item)) return FALSE;
  int number = ResolveItem(item, -1);
  if (number < 0) return FALSE;
  // Kept for the comparison after the question: the display name may lead to another file by then,
  // and that one must not be deleted.
  const std::string realPath = RecordPath(number);
  if (confirm) {
    // The question waits for the user with the album free: the window
    // thread may read the album meanwhile (a refresh, the menus' states).
    lock.unlock();
    // Without a manager nobody can be asked, which counts as a no.
    if (!m_manager ||
        m_manager->AskMessageBox(IDS_ALBUM_CONFIRM_DELETE, MB_YESNO | MB_ICONQUESTION, item) != IDYES)
      return FALSE;
    lock.lock();
    // The album may have changed while the question was open.
    if (!ItemOf(path, &item) || (number = ResolveItem(item, -1)) < 0 || RecordPath(number) != realPath) return FALSE;
  }
  BOOL ok = FALSE;
  // The trash takes files that lie on disk. A file inside another source is deleted there by the
  // manager, even if the trash was asked for.
  if (toRecycleBin && IsNativeVfsPath(realPath) && (!m_manager || m_manager->FindSourceIndex(realPath) == VFS_SOURCE_DISK)) {
    ok = platform::MoveToTrash(realPath.c_str(), nullptr);
  } else {
    // FALSE because the user has already been asked, about the display name.
    ok = m_manager ? m_manager->DeleteFile(realPath, FALSE) : DeleteFileA(realPath.c_str());
  }
  if (!ok) return FALSE;
  // The record goes after the file, so a failed delete leaves the album unchanged. RemoveByPath
  // locks the mutex that is already held here, so m_albumMutex has to stay re-entrant.
  RemoveByPath(realPath);
  SaveIndexesLocked();
  // Copied while the mutex is held and called without it, so the receiver may use the album, even
  // from another thread.
  const VFSNOTIFYPROC notify = m_notify;
  lock.unlock();
  if (notify) notify(VFS_SOURCE_ALBUM, 4, 0, this);
  lock.lock();
  return TRUE;
}

BOOL CVfsAlbumSource::GetRealPath(const std::string& path, int listingPosition, std::string& out, int reserved,
                                  BOOL silent, BOOL byAttributes) {
  // Asks for the real file's attributes through the album, so a record whose file has gone fails
  // here before anything is fetched.
  if (byAttributes && GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return FALSE;
  std::string realPath;
  {
    std::lock_guard lock(m_albumMutex);
    std::string item;
    if (!ItemOf(path, &item)) return FALSE;
    const int number = ResolveItem(item, listingPosition);
    if (number < 0) return FALSE;
    realPath = RecordPath(number);
  }
  const int owner = m_manager ? m_manager->FindSourceIndex(realPath) : VFS_SOURCE_DISK;
  if (owner < 0 || owner == VFS_SOURCE_DISK) {
    out = realPath;  // a disk file is its own real path
    return TRUE;
  }
  // A file of another source (an archive, a camera) is materialised there;
  // its release goes back there too.
  std::string copy;
  // m_manager is not null here: without one, owner is VFS_SOURCE_DISK and the function has
  // returned. The copy is made with the mutex free, and out is left alone if it fails.
  if (!m_manager->GetRealPath(realPath, copy, reserved, silent)) return FALSE;
  std::lock_guard lock(m_albumMutex);
  auto it = std::find_if(m_forwarded.begin(), m_forwarded.end(), [&](const Forwarded& f) { return f.albumPath == path; });
  if (it == m_forwarded.end()) it = m_forwarded.insert(m_forwarded.end(), Forwarded{path, realPath, 0});
  // Each successful call adds a reference and ReleaseRealPath takes one off. After two calls for
  // one path refs is 2, and the entry stays until the second release.
  ++it->refs;
  out = copy;
  return TRUE;
}

BOOL CVfsAlbumSource::ReleaseRealPath(const std::string& path, int, BOOL modified, BOOL discard) {
  std::string realPath;
  {
    std::lock_guard lock(m_albumMutex);
    if (!ItemOf(path, nullptr)) return FALSE;
    auto it = std::find_if(m_forwarded.begin(), m_forwarded.end(), [&](const Forwarded& f) { return f.albumPath == path; });
    if (it == m_forwarded.end()) return TRUE;  // a disk file: nothing was made for it
    // Copied out first, because erasing the entry would destroy the string before the manager is
    // called.
    realPath = it->realPath;
    if (--it->refs == 0) m_forwarded.erase(it);
  }
  return m_manager ? m_manager->ReleaseRealPath(realPath, modified, discard) : FALSE;
}

void CVfsAlbumSource::ReleaseAll() {
  std::vector<Forwarded> forwarded;
  {
    std::lock_guard lock(m_albumMutex);
    // Taken out under the mutex and released without it. The loop releases once per reference,
    // matching the calls that obtained the copies.
    forwarded.swap(m_forwarded);
  }
  if (m_manager)
    for (const Forwarded& f : forwarded)
      for (unsigned i = 0; i < f.refs; ++i) m_manager->ReleaseRealPath(f.realPath, FALSE, TRUE);
  CVfsSource::ReleaseAll();
}

// Nothing can be dropped on the album; both drop functions have to agree in this.
DWORD CVfsAlbumSource::QueryDropEffect(const std::vector<std::string>&, const std::string&) { return DROPEFFECT_NONE; }
BOOL CVfsAlbumSource::Drop(const std::vector<std::string>&, const std::string&, DWORD) { return FALSE; }
HGLOBAL CVfsAlbumSource::GetThumbnail(const std::string&, int*, int*, DWORD*, int* stop) {
  if (stop) *stop = 0;
  return nullptr;
}
BOOL CVfsAlbumSource::GetOriginalPath(const std::string&, std::string&) { return FALSE; }

// --- Watched folders ---------------------------------------------------------------------

void CVfsAlbumSource::LoadWatchedFoldersLocked() {
  if (!m_db.IsOpen()) return;
  m_watched.Clear();
  std::error_code ec;
  // Tested before loading, because opening a missing record file creates it and would pass for an
  // empty list. A saved list is respected even when it is empty, so the default folder does not
  // come back after the user removed it.
  if (std::filesystem::exists(m_dirsPath, ec)) {
    if (!LoadRecordArray(m_dirsPath, kAlbumDirsMagic, m_watched)) m_watched.Clear();
    return;
  }
  if (m_env.addDefaultFolder() == 0) return;
  const std::string folder = platform::RemoveTrailingSeparator(m_env.defaultFolder());
  if (folder.empty()) return;
  WATCHEDFOLDER entry;
  // The zero scan time marks the folder as never scanned, so SyncFolders picks it up. The entry
  // exists in memory until the list is saved.
  std::memset(&entry, 0, sizeof entry);
  if (!CopyToField(entry.szPath, sizeof entry.szPath, folder)) return;
  uint8_t bytes[kWatchedFolderSize];
  EncodeWatchedFolder(entry, bytes);
  m_watched.Add(bytes);
}

void CVfsAlbumSource::LoadWatchedFolders() {
  std::lock_guard lock(m_albumMutex);
  LoadWatchedFoldersLocked();
}

BOOL CVfsAlbumSource::SaveWatchedFoldersLocked() {
  if (!m_db.IsOpen()) return FALSE;
  return SaveRecordArray(m_dirsPath, kAlbumDirsMagic, m_watched, true);
}

BOOL CVfsAlbumSource::SaveWatchedFolders() {
  std::lock_guard lock(m_albumMutex);
  return SaveWatchedFoldersLocked();
}

BOOL CVfsAlbumSource::IsDatabaseMissing() {
  std::lock_guard lock(m_albumMutex);
  std::error_code ec;
  // Looks at the list of watched folders, not at the data file. The path is empty until
  // OpenDatabase has succeeded once, and that counts as missing too.
  return m_dirsPath.empty() || !std::filesystem::exists(m_dirsPath, ec) ? TRUE : FALSE;
}

int CVfsAlbumSource::GetWatchedFolderCount() {
  std::lock_guard lock(m_albumMutex);
  return m_watched.GetCount();
}

WATCHEDFOLDER CVfsAlbumSource::GetWatchedFolder(int position) {
  std::lock_guard lock(m_albumMutex);
  WATCHEDFOLDER folder;
  std::memset(&folder, 0, sizeof folder);
  // A position out of range leaves the entry all zero, with an empty path.
  if (const uint8_t* p = m_watched.GetAt(position)) DecodeWatchedFolder(p, &folder);
  return folder;
}

void CVfsAlbumSource::RemoveWatchedFolderAt(int position) {
  std::lock_guard lock(m_albumMutex);
  m_watched.RemoveAt(position);
}

BOOL CVfsAlbumSource::AddWatchedFolder(const std::string& pathIn, BOOL save) {
  std::unique_lock lock(m_albumMutex);
  if (!m_db.IsOpen() || pathIn.empty()) return FALSE;
  const std::string path = platform::RemoveTrailingSeparator(pathIn);
  for (int i = 0; i < m_watched.GetCount(); ++i) {
    WATCHEDFOLDER f;
    DecodeWatchedFolder(m_watched.GetAt(i), &f);
    if (platform::SamePath(FieldText(f.szPath, sizeof f.szPath), path)) {
      // The message waits for the user, so the mutex is given up before it. Nothing of the list is
      // used afterwards.
      lock.unlock();
      if (m_manager) m_manager->AskMessageBox(IDS_ALBUM_FOLDER_WATCHED, MB_OK | MB_ICONEXCLAMATION, path);
      return FALSE;
    }
  }
  WATCHEDFOLDER entry;
  std::memset(&entry, 0, sizeof entry);
  if (!CopyToField(entry.szPath, sizeof entry.szPath, path)) return FALSE;
  uint8_t bytes[kWatchedFolderSize];
  EncodeWatchedFolder(entry, bytes);
  // Added at the end; CManageAlbumModel::Add relies on this when it takes the last position for
  // the new row.
  m_watched.Add(bytes);
  if (save && !SaveWatchedFoldersLocked()) return FALSE;
  return TRUE;
}

void CVfsAlbumSource::RemoveFolders(const std::vector<std::string>& foldersIn) {
  std::lock_guard lock(m_albumMutex);
  if (!m_db.IsOpen()) return;
  std::vector<std::string> folders;
  for (const std::string& f : foldersIn)
    if (!f.empty()) folders.push_back(platform::RemoveTrailingSeparator(f));
  auto insideAny = [&](const std::string& path) {
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& f) { return Inside(path, f); });
  };
  // Numbers are collected first, because RemoveRecordLocked shifts the name index this loop walks
  // through.
  std::vector<int> gone;
  for (int p = 0; p < m_nameIndex.GetCount(); ++p) {
    const int number = static_cast<int>(m_nameIndex.GetNumber(p));
    if (insideAny(RecordPath(number))) gone.push_back(number);
  }
  for (int number : gone) RemoveRecordLocked(number);
  SaveIndexesLocked();
  for (int i = 0; i < m_watched.GetCount(); ++i) {
    WATCHEDFOLDER f;
    DecodeWatchedFolder(m_watched.GetAt(i), &f);
    if (!insideAny(FieldText(f.szPath, sizeof f.szPath))) continue;
    // Records below a removed folder went, even if a folder deeper down is watched on its own.
    // With /p removed and /p/a still watched, /p/a now counts as never scanned, so the next
    // automatic sync brings its files back.
    f.ftLastScan = FILETIME{0, 0};
    EncodeWatchedFolder(f, m_watched.GetAt(i));
  }
  SaveWatchedFoldersLocked();
}

// One synchronisation's findings: a mark for each record the scan may vouch
// for (cleared when its file is found), the files changed and added, the
// folders enumerated to their end, and whether the user cancelled.
struct CVfsAlbumSource::SyncScan {
  // The display name is carried along because the old record is deleted before the file is added
  // again, and the item should appear under the same name.
  struct Changed {
    std::string path;
    std::string displayName;
  };
  // Indexed by record number, not by position in an index.
  std::vector<char> marked;
  std::vector<Changed> changed;
  std::vector<std::string> added;
  std::set<std::string> completedFolders;
  bool cancelled = false;
};

void CVfsAlbumSource::MarkSyncRecords(SyncScan& scan, BOOL limit, const std::vector<std::string>& folders) {
  // A mark that remains after the scan means the file was not met. With limit only records below
  // the given folders are marked, since the scan can say nothing about others. Without it the
  // whole album is marked, so records outside the folders scanned go as well.
  scan.marked.assign(static_cast<size_t>(m_db.GetRecordCount()), 0);
  for (int p = 0; p < m_nameIndex.GetCount(); ++p) {
    const int number = static_cast<int>(m_nameIndex.GetNumber(p));
    if (static_cast<size_t>(number) >= scan.marked.size()) continue;
    if (!limit || std::any_of(folders.begin(), folders.end(),
                              [&](const std::string& f) { return Inside(RecordPath(number), f); }))
      scan.marked[static_cast<size_t>(number)] = 1;
  }
}

void CVfsAlbumSource::ScanSyncFile(SyncScan& scan, const std::string& path, int& media,
                                   IAlbumSyncProgress* progress) {
  const bool isMedia = m_env.isMediaFile(path);
  if (isMedia) {
    ++media;
    if (progress) progress->ShowItem(path);
  }
  bool found = false;
  const int pos = FindByPath(path, &found);
  if (found) {
    const int number = static_cast<int>(m_nameIndex.GetNumber(pos));
    // The file exists, so its record must not be removed. Records that were not marked are
    // unaffected.
    if (static_cast<size_t>(number) < scan.marked.size()) scan.marked[static_cast<size_t>(number)] = 0;
    ALBUMRECORD record;
    WIN32_FIND_DATAA live;
    if (ReadRecordAt(number, &record) && ReadLiveFindData(path, &live)) {
      // Size and write time decide whether the file has changed; its contents are not read.
      const bool differs = live.nFileSizeHigh != record.FindData.nFileSizeHigh ||
                           live.nFileSizeLow != record.FindData.nFileSizeLow ||
                           CompareFileTime(&live.ftLastWriteTime, &record.FindData.ftLastWriteTime) != 0;
      if (differs || !isMedia) scan.changed.push_back({path, m_db.GetDisplayName(number)});
    }
  } else if (isMedia) {
    scan.added.push_back(path);
  }
  if (progress) {
    // Stepped for media and other files alike, matching the total from CountFiles. Cancelling is
    // checked after each file, so the file at hand is still recorded.
    progress->Step();
    if (progress->IsCancelled()) scan.cancelled = true;
  }
}

int CVfsAlbumSource::ScanSyncFolder(SyncScan& scan, const std::string& root, IAlbumSyncProgress* progress) {
  int media = 0;
  // A new set for each root, so a folder watched by itself and also below another watched folder
  // is counted for both.
  std::set<std::pair<dev_t, ino_t>> visited;
  std::vector<std::string> pending{root};
  // Breadth by folder: a folder's files first, then its sub-folders.
  for (size_t next = 0; next < pending.size() && !scan.cancelled; ++next) {
    std::vector<DirEntry> entries;
    // A folder that cannot be listed, or was already entered through a link, is passed over and
    // not noted as completed.
    if (!ListFolder(pending[next], visited, entries)) continue;
    std::vector<std::string> subfolders;
    for (const DirEntry& e : entries) {
      if (e.folder) {
        subfolders.push_back(e.path);
        continue;
      }
      ScanSyncFile(scan, e.path, media, progress);
      if (scan.cancelled) break;
    }
    if (scan.cancelled) break;
    scan.completedFolders.insert(pending[next]);
    // Sub-folders go directly behind their parent, ahead of folders still waiting. Starting from R
    // with A and B the list is R, A, B; if A holds A1 it becomes R, A, A1, B, so A's branch is
    // finished before B begins.
    pending.insert(pending.begin() + static_cast<std::ptrdiff_t>(next) + 1, subfolders.begin(), subfolders.end());
  }
  return media;
}

void CVfsAlbumSource::StampWatchedFolder(const std::string& folder, int position, int media) {
  // The given position, else the entry of the same path.
  auto pathAt = [&](int p) {
    WATCHEDFOLDER f;
    DecodeWatchedFolder(m_watched.GetAt(p), &f);
    return FieldText(f.szPath, sizeof f.szPath);
  };
  // The position was read by the caller before the mutex was taken, so it is trusted only if the
  // path there still fits. If the folder is no longer in the list, nothing is stamped.
  if (position < 0 || position >= m_watched.GetCount() || !platform::SamePath(pathAt(position), folder)) {
    position = -1;
    for (int p = 0; p < m_watched.GetCount() && position < 0; ++p)
      if (platform::SamePath(pathAt(p), folder)) position = p;
  }
  if (position >= 0) {
    WATCHEDFOLDER f;
    DecodeWatchedFolder(m_watched.GetAt(position), &f);
    f.ftLastScan = NowLocal();
    f.nFiles = media;
    EncodeWatchedFolder(f, m_watched.GetAt(position));
  }
}

void CVfsAlbumSource::ApplySync(const SyncScan& scan) {
  // Records whose files were not found go, but after a cancel only those of
  // folders the scan read to their end: the others were never looked at.
  for (size_t number = 0; number < scan.marked.size(); ++number) {
    if (!scan.marked[number] || !m_db.IsInUse(static_cast<int>(number))) continue;
    if (scan.cancelled) {
      // After a cancel the record's folder must equal a completed path exactly; a completed parent
      // does not vouch for its sub-folders.
      ALBUMRECORD record;
      if (!ReadRecordAt(static_cast<int>(number), &record) ||
          scan.completedFolders.count(FieldText(record.szFolder, sizeof record.szFolder)) == 0)
        continue;
    }
    RemoveRecordLocked(static_cast<int>(number));
  }
  for (const SyncScan::Changed& c : scan.changed) {
    bool found = false;
    const int pos = FindByPath(c.path, &found);
    // Has to come before the add, which would otherwise find the path, report success and keep the
    // old size and time.
    if (found) RemoveRecordLocked(static_cast<int>(m_nameIndex.GetNumber(pos)));
    AddFileLocked(c.path, c.displayName.c_str());
  }
  // Overlapping watched folders can list a file twice; the second add finds the path present and
  // changes nothing.
  for (const std::string& path : scan.added) AddFileLocked(path, nullptr);
}

BOOL CVfsAlbumSource::SyncWatchedFolders(BOOL limit, const std::vector<std::string>& foldersIn,
                                         const std::vector<int>* positions, IAlbumSyncProgress* progress) {
  // Held for the whole synchronisation, including the calls to progress. Another thread that asks
  // the album meanwhile waits until the end.
  std::lock_guard lock(m_albumMutex);
  if (!m_db.IsOpen()) return FALSE;
  std::vector<std::string> folders;
  // Empty names are kept, unlike in RemoveFolders, because entry i must stay matched with
  // (*positions)[i].
  for (const std::string& f : foldersIn) folders.push_back(platform::RemoveTrailingSeparator(f));

  if (progress) {
    int total = 0;
    for (const std::string& f : folders) {
      // A new set for each folder, as in ScanSyncFolder, so that overlapping folders are counted
      // as often as they are scanned.
      std::set<std::pair<dev_t, ino_t>> visited;
      total += CountFiles(f, visited);
    }
    progress->Begin(total);
  }

  SyncScan scan;
  MarkSyncRecords(scan, limit, folders);
  for (size_t i = 0; i < folders.size() && !scan.cancelled; ++i) {
    const int media = ScanSyncFolder(scan, folders[i], progress);
    // A folder interrupted by a cancel keeps its old scan time and count; one never scanned is
    // thus tried again by the next automatic sync.
    if (scan.cancelled) break;
    StampWatchedFolder(folders[i], positions && i < positions->size() ? (*positions)[i] : -1, media);
  }
  // Until here the records were only read. They are changed after all folders are scanned, so
  // record numbers and marks stay valid during the scan. What was found before a cancel is still
  // applied.
  ApplySync(scan);

  // Both saves are attempted even if the first fails. A cancel does not make the result FALSE.
  const BOOL saved = SaveIndexesLocked();
  const BOOL savedList = SaveWatchedFoldersLocked();
  if (progress) progress->End();
  return saved && savedList;
}

// --- The program's slot -----------------------------------------------------------------

namespace {

std::unique_ptr<CVfsSource> MakeProgramAlbumSource() {
  auto album = std::make_unique<CVfsAlbumSource>();
  // The result is not used: if the database cannot be opened, the manager still gets the album,
  // which then finds no files.
  SetUpProgramAlbum(*album);
  return album;
}

// Every manager made once this file is part of the program holds the album.
const bool g_albumFactoryRegistered = RegisterVfsSourceFactory(VFS_SOURCE_ALBUM, MakeProgramAlbumSource) != FALSE;

}  // namespace

// Registers the same factory as the static initialiser above. In a static library an object is
// linked only when something refers to it, and a call to this function is such a reference.
void RegisterAlbumSourceFactory() { RegisterVfsSourceFactory(VFS_SOURCE_ALBUM, MakeProgramAlbumSource); }
