/*
 * Runs a file search on a worker thread and presents the hits as one flat virtual folder.
 * StartSearch stores the query and starts Run, which walks the folders through SearchFolder and
 * hands each hit to AddResult. A result ties a display name to a real path; file operations look
 * it up with FindResult and pass the real path to the manager. results_ guards the query and the
 * result tables, state_ the callback, the pump and the progress texts, and endLock_ the worker's
 * end. Notifications sent during the walk arrive on the worker thread.
 */
#include "res/Vmb_Res.h"
#include "search/VfsSearchSource.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include <chrono>
#include <cstring>
#include <utility>

#include "appcore/AppResources.h"
#include "platform/LastError.h"
#include "platform/MessageBoxCodes.h"
#include "platform/TextCodec.h"
#include "search/SearchFileFilter.h"
#include "vfs/VfsFileFind.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsPath.h"

namespace {

// Shortest gap between two progress notices. It is tested once per enumerated entry, so a slow
// entry can stretch it.
constexpr int64_t kProgressIntervalMs = 3000;
// How long StopSearch sleeps before it runs the wait pump again.
constexpr auto kStopWaitStep = std::chrono::milliseconds(100);
// Folders nested deeper than this are not entered (a safety net beside the
// check of folders already visited).
constexpr int kMaxSearchDepth = 256;

// Uses the steady clock, so changing the system time cannot stretch or shorten a measured
// interval.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Cuts a name that is too long for cFileName to fit; snprintf still ends it with a zero.
void CopyName(WIN32_FIND_DATAA* data, const std::string& name) {
  std::snprintf(data->cFileName, sizeof data->cFileName, "%s", name.c_str());
}

constexpr UINT kSearchRootText = res::Vmb_Res::text::SearchResults;
constexpr char kSearchRootFallback[] = "Search Results";

// The search source takes its slot in every manager, with the search
// folder's root.
const BOOL kRegistered = RegisterVfsSourceFactory(VFS_SOURCE_SEARCH, [] {
  auto source = std::make_unique<CVfsSearchSource>();
  std::string name = appcore::LoadAppString(kSearchRootText);
  if (name.empty()) name = kSearchRootFallback;
  source->AddRoot(CVfsRootInfo(name.c_str(), VFS_SOURCE_SEARCH));
  // The lambda's return type is deduced, so the pointer is converted to the base class here for
  // the factory.
  return std::unique_ptr<CVfsSource>(std::move(source));
});

}  // namespace

CVfsSearchSource::CVfsSearchSource() : lastProgressMs_(NowMs()) {
  (void)kRegistered;
  m_type = VFS_SOURCE_SEARCH;
}

// The worker uses this object's members, so it has to be joined before they are destroyed.
CVfsSearchSource::~CVfsSearchSource() {
  StopSearch();
  if (worker_.joinable()) worker_.join();
}

CVfsManager& CVfsSearchSource::Manager() { return m_manager ? *m_manager : CVfsManager::Instance(); }

// The callback is copied under state_ and called after the lock is released, so it can call the
// getters that take state_ and does not hold up other threads. It runs on the caller's thread,
// which for folder, progress and result notices is the worker.
void CVfsSearchSource::Notify(int code, int value) {
  VFSNOTIFYPROC callback;
  {
    std::lock_guard lock(state_);
    callback = callback_;
  }
  if (callback) callback(VFS_SOURCE_SEARCH, code, value, this);
}

void CVfsSearchSource::SetNotifyCallback(VFSNOTIFYPROC proc) {
  std::lock_guard lock(state_);
  callback_ = proc;
}

VFSNOTIFYPROC CVfsSearchSource::GetNotifyCallback() {
  std::lock_guard lock(state_);
  return callback_;
}

// The pump runs on the thread that waits in StopSearch, with neither endLock_ nor state_ held. An
// empty function turns pumping off.
void CVfsSearchSource::SetWaitPump(std::function<void()> pump) {
  std::lock_guard lock(state_);
  pump_ = std::move(pump);
}

// --- Search control ------------------------------------------------------------

BOOL CVfsSearchSource::StartSearch(const CVfsSearchQuery& query) {
  // The previous worker must have ended before its query and results are replaced below. This also
  // means that a query refused further down has already ended the running search, while the old
  // results stay.
  StopSearch();
  {
    std::lock_guard lock(results_);
    std::string root;
    SplitVfsPath(query.LookIn, &root);
    if (FindRoot(root) >= 0) return FALSE;  // a search inside the search folder
    query_ = query;
    ClearResults();
  }
  {
    std::lock_guard lock(state_);
    currentFolder_.clear();
    lastName_.clear();
    lastPath_.clear();
    // -1 stands for no result yet.
    lastNumber_ = -1;
  }
  Notify(kSearchNotifyState, kSearchStateStarted);
  if (worker_.joinable()) worker_.join();
  // Reset here rather than on the worker, so that a stop asked for at once
  // is never lost.
  stop_.store(false);
  {
    std::lock_guard lock(endLock_);
    // Cleared before the thread exists; a leftover true would send StopSearch straight to the join
    // without running the pump.
    workerDone_ = false;
  }
  // Searching (and the results read-only) from here, not only once the
  // worker has begun.
  running_.store(true);
  // std::thread throws system_error when no thread can be created. Both flags are then put back,
  // or the source would go on reporting a search and read-only results.
  try {
    worker_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    running_.store(false);
    std::lock_guard lock(endLock_);
    workerDone_ = true;
    return FALSE;
  }
  return TRUE;
}

// Asks the worker to stop and waits until it has. It must not be called on the worker, and so not
// from a callback running there, because the worker would wait for itself. Without a worker it
// returns at once.
void CVfsSearchSource::StopSearch() {
  if (!worker_.joinable()) return;
  stop_.store(true);
  std::unique_lock lock(endLock_);
  // Waits in short steps and runs the pump between them, so that a worker whose callback needs the
  // waiting thread can still finish. The predicate is checked under endLock_, so an end signalled
  // between two waits is not missed.
  while (!workerDone_) {
    if (ended_.wait_for(lock, kStopWaitStep, [this] { return workerDone_; })) break;
    std::function<void()> pump;
    {
      std::lock_guard state(state_);
      pump = pump_;
    }
    if (pump) {
      // Run needs endLock_ to set workerDone_, so the lock is given up while the pump runs.
      lock.unlock();
      pump();
      lock.lock();
    }
  }
  lock.unlock();
  // workerDone_ is set shortly before the thread function returns; the join covers that remainder
  // and makes worker_ reusable.
  worker_.join();
}

BOOL CVfsSearchSource::IsSearching() { return running_.load() ? TRUE : FALSE; }

// Thread body. It works on its own copy of the query, so the walk needs no lock to read it.
// visited_ is used only on this thread and is emptied on both sides of the walk, so each search
// starts with no folder seen.
void CVfsSearchSource::Run() {
  CVfsSearchQuery query;
  {
    std::lock_guard lock(results_);
    query = query_;
  }
  CSearchFileFilter filter(query);
  visited_.clear();
  SearchFolder(query.LookIn, filter, 0);
  visited_.clear();
  // Cleared before the end notice, so a callback that asks IsSearching gets FALSE and IsReadOnly
  // answers for the real files again.
  running_.store(false);
  Notify(kSearchNotifyState, kSearchStateEnded);
  {
    std::lock_guard lock(endLock_);
    // Set only after the end callback has returned; until then StopSearch keeps pumping, which the
    // callback may depend on.
    workerDone_ = true;
  }
  ended_.notify_all();
}

// Searches one folder's files first, then calls itself for the subfolders. The starting folder has
// depth 0; a folder at depth 256 still has its files searched, but its subfolders are not entered.
void CVfsSearchSource::SearchFolder(const std::string& folderIn, CSearchFileFilter& filter, int depth) {
  {
    std::lock_guard lock(state_);
    currentFolder_ = folderIn;
  }
  Notify(kSearchNotifyState, kSearchStateFolder);
  const CVfsSearchQuery& query = filter.GetQuery();
  if (folderIn.empty() || query.FilePattern.empty()) return;

  // A disk folder reached again through a link is not searched twice.
  if (IsNativeVfsPath(folderIn)) {
    struct stat st {};
    // stat follows links, so a link and its target give the same device and inode pair, and the
    // second insert fails. If stat itself fails, the folder is searched anyway.
    if (::stat(folderIn.c_str(), &st) == 0 &&
        !visited_.insert({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}).second)
      return;
  }

  CVfsManager& vfs = Manager();
  const bool album = vfs.FindSourceIndex(folderIn) == VFS_SOURCE_ALBUM;
  std::string folder = folderIn;
  AddTrailingSlash(folder);

  // A folder the filter turns down loses only its file pass; its subfolders are still walked
  // below.
  if (filter.BeginFolder(folder, album)) {
    CVfsFileFind find(&vfs);
    BOOL more = Stopping() ? FALSE : find.FindFile((folder + MakeSearchEnumPattern(query.FilePattern)).c_str());
    while (more) {
      // FindNextFile loads the current entry and returns whether another follows. The entry is
      // therefore handled even when more has just become FALSE, otherwise the last file of each
      // folder would be lost.
      more = find.FindNextFile();
      if (NowMs() - lastProgressMs_ > kProgressIntervalMs) {
        Notify(kSearchNotifyProgress, 0);
        lastProgressMs_ = NowMs();
      }
      std::string path = find.GetFilePath();
      if (album) {
        std::string real;
        // Album entries are matched and stored under the real file's path. Only the path is
        // wanted, so it is released at once; if there is none, the album path is kept.
        if (vfs.GetRealPath(path, real, 1, TRUE, FALSE)) {
          vfs.ReleaseRealPath(path, FALSE, TRUE);
          path = real;
        }
      }
      const WIN32_FIND_DATAA* data = find.GetFoundData();
      if (data && !find.IsDots() && !find.IsDirectory()) {
        FILETIME created{};
        const bool haveCreated = find.GetCreationTime(&created) != FALSE;
        int rank = 0;
        // A null time tells the filter that no creation time is known. The rank it fills in is
        // stored with the result.
        if (filter.Matches(path, data->cFileName, haveCreated ? &created : nullptr, &rank)) {
          AddResult(data->cFileName, path, rank);
          std::lock_guard lock(results_);
          if (list_.size() >= kSearchResultLimit) more = FALSE;
        }
      }
      if (Stopping()) more = FALSE;
    }
    find.Close();
  }

  if (!query.IncludeSubfolders || Stopping() || depth >= kMaxSearchDepth) return;
  std::vector<std::string> subfolders;
  // Disk folders take the quicker direct listing. It returns false only when the folder cannot be
  // opened, before adding anything, so the general enumeration can then fill the same vector
  // without duplicates.
  if (!IsNativeVfsPath(folder) || !ListDiskSubfolders(folder, query.IncludeZip != 0, subfolders)) {
    CVfsFileFind find(&vfs);
    BOOL more = find.FindFile((folder + "*").c_str());
    while (more && !Stopping()) {
      more = find.FindNextFile();
      // more was already updated above, so continue moves on to the next entry.
      if (find.IsDots() || !find.IsDirectory()) continue;
      const std::string path = find.GetFilePath();
      if (!query.IncludeZip && HasExtension(path, "zip")) {
        const DWORD onDisk = IsNativeVfsPath(path) ? GetFileAttributesA(path.c_str()) : INVALID_FILE_ATTRIBUTES;
        // Only a .zip that is a file on disk is left out. A real folder named "x.zip" has the
        // directory attribute and is kept, as is a path that is not on disk.
        if (onDisk != INVALID_FILE_ATTRIBUTES && !(onDisk & FILE_ATTRIBUTE_DIRECTORY)) continue;
      }
      subfolders.push_back(path);
    }
  }
  // The enumeration is closed before going down, so deep trees do not hold
  // one open listing per level.
  for (const std::string& sub : subfolders) {
    if (Stopping()) break;
    SearchFolder(sub, filter, depth + 1);
  }
}

// Appends full paths made as folder + name, so folder must end with a slash. A stop request ends
// the reading early and still returns true with a partial list; the caller checks for the stop
// itself.
bool CVfsSearchSource::ListDiskSubfolders(const std::string& folder, bool withArchives,
                                          std::vector<std::string>& out) {
  // What the manager lists as folders of a disk folder: its folders (links
  // to folders too) and, through the zip source, its zip archives. Read
  // here from the folder's entry types, so that the files are not looked at
  // a second time only to learn that they are no folders.
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  // The descriptor belongs to dir and is closed by closedir.
  const int fd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    if (Stopping()) break;
    const char* name = e->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    bool isFolder = e->d_type == DT_DIR;
    bool isFile = e->d_type == DT_REG;
    // A link, or a file system that reports no entry type, needs a stat. With flags 0 it follows
    // the link, so a link to a folder counts as a folder and a broken link is skipped.
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(fd, name, &st, 0) != 0) continue;
      isFolder = S_ISDIR(st.st_mode);
      isFile = S_ISREG(st.st_mode);
    }
    if (isFolder || (withArchives && isFile && HasExtension(name, "zip"))) out.push_back(folder + name);
  }
  ::closedir(dir);
  // readdir gives no particular order; sorting makes the order of the walk, and so of the results,
  // repeatable.
  std::sort(out.begin(), out.end());
  return true;
}

// Stores one hit and announces it. Two files of the same name from different folders need
// different display names, because the name is the key within the flat folder. The notice goes out
// after both locks are released, so the callback can read the result.
void CVfsSearchSource::AddResult(const std::string& fileName, const std::string& realPath, int rank) {
  int number;
  std::string display;
  {
    std::lock_guard lock(results_);
    display = names_.MakeUnique(fileName);
    Result r;
    r.name = display;
    r.realPath = realPath;
    r.rank = rank;
    // list_.size() is the position the new result is about to take, so the number must be assigned
    // before push_back.
    r.number = numbers_.Append(static_cast<int>(list_.size()));
    number = r.number;
    // Keys are case-folded, so "A.JPG" and "a.jpg" find the same result.
    nameIndex_[platform::FoldNoCase(display)] = number;
    list_.push_back(std::move(r));
  }
  {
    std::lock_guard lock(state_);
    lastName_ = display;
    lastPath_ = realPath;
    lastNumber_ = number;
  }
  Notify(kSearchNotifyResult, 0);
}

// The caller holds results_. The four containers describe the same results and must be emptied
// together.
void CVfsSearchSource::ClearResults() {
  list_.clear();
  nameIndex_.clear();
  numbers_.Clear();
  names_.Clear();
}

// --- Results ----------------------------------------------------------------------

bool CVfsSearchSource::IsOwnRoot(const std::string& path) {
  std::string root;
  SplitVfsPath(path, &root);
  return !root.empty() && FindRoot(root) >= 0;
}

// Turns a result's number into its current place in list_, or -1. Callers outside keep the number,
// since positions shift when an earlier result is erased. The caller holds results_.
int CVfsSearchSource::PositionOfNumber(int number) {
  const int position = numbers_.PositionOf(number);
  return position >= 0 && position < static_cast<int>(list_.size()) ? position : -1;
}

// Returns the list position for a path inside the search folder, or -1 for the root itself, a
// nested path or an unknown name. With anyRoot the root's name is not checked. The caller holds
// results_, and the position is good only while that lock is kept.
int CVfsSearchSource::FindResult(const std::string& path, bool anyRoot) {
  std::string root, rest, folder, name;
  SplitVfsPath(path, &root, &rest, &folder, &name);
  if (rest.empty() || !folder.empty()) return -1;  // the folder is flat
  if (!anyRoot && FindRoot(root) < 0) return -1;
  const auto it = nameIndex_.find(platform::FoldNoCase(name));
  return it == nameIndex_.end() ? -1 : PositionOfNumber(it->second);
}

// r refers into list_, so the name and number entries are removed first and the element last. The
// caller passes a valid position and holds results_.
void CVfsSearchSource::EraseResult(int position) {
  const Result& r = list_[static_cast<size_t>(position)];
  nameIndex_.erase(platform::FoldNoCase(r.name));
  numbers_.Remove(r.number);
  list_.erase(list_.begin() + position);
}

// An unknown number gives 0, which a caller cannot tell from a stored rank of 0.
int CVfsSearchSource::GetResultRank(int number) {
  std::lock_guard lock(results_);
  const int position = PositionOfNumber(number);
  return position < 0 ? 0 : list_[static_cast<size_t>(position)].rank;
}

void CVfsSearchSource::SetResultRank(int number, int rank) {
  std::lock_guard lock(results_);
  const int position = PositionOfNumber(number);
  if (position >= 0) list_[static_cast<size_t>(position)].rank = rank;
}

BOOL CVfsSearchSource::GetResult(int number, std::string* name, std::string* realPath) {
  std::lock_guard lock(results_);
  const int position = PositionOfNumber(number);
  if (position < 0) return FALSE;
  if (name) *name = list_[static_cast<size_t>(position)].name;
  if (realPath) *realPath = list_[static_cast<size_t>(position)].realPath;
  return TRUE;
}

// Reads the real file's current data and replaces its name with the display name. data is written
// only on success, so a result whose file has gone leaves it untouched.
BOOL CVfsSearchSource::GetResultFindData(int number, WIN32_FIND_DATAA* data) {
  std::string name, real;
  if (!data || !GetResult(number, &name, &real)) return FALSE;
  WIN32_FIND_DATAA found{};
  HANDLE find = Manager().FindFirstFile(real, &found);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  Manager().FindClose(find);
  *data = found;
  CopyName(data, name);
  return TRUE;
}

size_t CVfsSearchSource::GetResultCount() {
  std::lock_guard lock(results_);
  return list_.size();
}

CVfsSearchQuery CVfsSearchSource::GetQuery() {
  std::lock_guard lock(results_);
  return query_;
}

std::string CVfsSearchSource::GetCurrentFolder() {
  std::lock_guard lock(state_);
  return currentFolder_;
}

std::string CVfsSearchSource::GetLastResultName() {
  std::lock_guard lock(state_);
  return lastName_;
}

std::string CVfsSearchSource::GetLastResultPath() {
  std::lock_guard lock(state_);
  return lastPath_;
}

int CVfsSearchSource::GetLastResultNumber() {
  std::lock_guard lock(state_);
  return lastNumber_;
}

// --- Listing ------------------------------------------------------------------------

bool CVfsSearchSource::DeliverFrom(FindHandle& handle, WIN32_FIND_DATAA* data) {
  for (;;) {
    std::string name, real;
    {
      std::lock_guard lock(results_);
      if (handle.next >= list_.size()) return false;
      const Result& r = list_[handle.next++];
      if (!MatchWildcard(handle.pattern, r.name)) continue;
      name = r.name;
      real = r.realPath;
    }
    // The real file is asked for without the lock: its source may be slow.
    WIN32_FIND_DATAA found{};
    HANDLE find = Manager().FindFirstFile(real, &found);
    if (find == INVALID_HANDLE_VALUE) continue;  // gone since the search
    Manager().FindClose(find);
    *data = found;
    CopyName(data, name);
    return true;
  }
}

HANDLE CVfsSearchSource::FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data) {
  auto handle = std::make_unique<FindHandle>();
  {
    std::lock_guard lock(results_);
    std::string root;
    SplitVfsPath(pattern, &root, &handle->pattern);
    // An empty result list is reported as a missing path, not as a folder without matching files.
    if (FindRoot(root) < 0 || list_.empty()) {
      platform::FailWith(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
  }
  if (!data || !DeliverFrom(*handle, data)) {
    platform::FailWith(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Ownership passes to the caller, who gives the handle back through FindClose. On the failures
  // above, the unique_ptr frees it.
  return handle.release();
}

BOOL CVfsSearchSource::FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) {
  if (!find || find == INVALID_HANDLE_VALUE || !data) return platform::FailWith(ERROR_INVALID_HANDLE);
  if (DeliverFrom(*static_cast<FindHandle*>(find), data)) return TRUE;
  return platform::FailWith(ERROR_NO_MORE_FILES);
}

BOOL CVfsSearchSource::FindClose(HANDLE find) {
  if (!find || find == INVALID_HANDLE_VALUE) return FALSE;
  std::lock_guard lock(results_);
  // Takes the handle back and deletes it on return, so it must not be used or closed again.
  std::unique_ptr<FindHandle> owned(static_cast<FindHandle*>(find));
  return TRUE;
}

// --- Operations on results ---------------------------------------------------------

BOOL CVfsSearchSource::IsReadOnly(const std::string& path) {
  // While a search runs, any path is reported read-only, even one that is not a result.
  if (running_.load()) return TRUE;
  std::string real;
  {
    std::lock_guard lock(results_);
    const int position = FindResult(path, true);
    if (position < 0) return FALSE;
    real = list_[static_cast<size_t>(position)].realPath;
  }
  // The real file's source is asked after results_ is released, so a slow answer does not block
  // the worker.
  return Manager().IsReadOnly(real);
}

BOOL CVfsSearchSource::CanDelete(const std::string& path) {
  std::string real;
  {
    std::lock_guard lock(results_);
    const int position = FindResult(path, true);
    if (position < 0) return FALSE;
    real = list_[static_cast<size_t>(position)].realPath;
  }
  return Manager().CanDelete(real);
}

DWORD CVfsSearchSource::GetFileAttributes(const std::string& path) {
  // GetRealPath calls this with results_ already held, so the mutex has to allow the same thread
  // to lock it again.
  std::lock_guard lock(results_);
  std::string root, rest;
  SplitVfsPath(path, &root, &rest);
  if (root.empty() || FindRoot(root) < 0) return INVALID_FILE_ATTRIBUTES;
  // The root has no real file behind it, so its attributes are made up here.
  if (rest.empty()) return FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL;
  const int position = FindResult(path);
  if (position < 0) return INVALID_FILE_ATTRIBUTES;
  return Manager().GetFileAttributes(list_[static_cast<size_t>(position)].realPath);
}

BOOL CVfsSearchSource::CopyFile(const std::string& from, const std::string& to, BOOL failIfExists) {
  std::lock_guard lock(results_);
  if (IsOwnRoot(to)) return FALSE;  // nothing is copied into the results
  const int position = FindResult(from);
  if (position < 0) return FALSE;
  return Manager().CopyFile(list_[static_cast<size_t>(position)].realPath, to, failIfExists);
}

BOOL CVfsSearchSource::MoveFile(const std::string& from, const std::string& to) {
  std::unique_lock lock(results_);
  const int position = FindResult(from);
  if (position < 0) return FALSE;
  if (!IsOwnRoot(to)) {
    // A move out of the results is left to the base class, with the lock released first.
    lock.unlock();
    return CVfsSource::MoveFile(from, to);
  }
  // A rename inside the results: the real file takes the new name in its
  // own folder, never over another file, and the result follows it.
  std::string rest, folder, name;
  SplitVfsPath(to, nullptr, &rest, &folder, &name);
  // The new name must sit directly in the search folder; a subfolder in the target is refused.
  if (name.empty() || !folder.empty()) return platform::FailWith(ERROR_INVALID_NAME);
  const std::string folded = platform::FoldNoCase(name);
  // r points into list_, so the lock is kept until the end of the rename.
  Result& r = list_[static_cast<size_t>(position)];
  const auto taken = nameIndex_.find(folded);
  // A name found under the result's own number is allowed, so "a.jpg" can become "A.jpg".
  if (taken != nameIndex_.end() && taken->second != r.number) return platform::FailWith(ERROR_ALREADY_EXISTS);
  // The target is built from the real file's folder: "/p/a.jpg" renamed to "b.jpg" becomes
  // "/p/b.jpg".
  std::string realTo = VfsParentFolder(r.realPath);
  AddTrailingSlash(realTo);
  realTo += name;
  if (!Manager().MoveFile(r.realPath, realTo)) return FALSE;
  // The old key goes first. When only the case changes both keys are equal, and erasing afterwards
  // would drop the new entry.
  nameIndex_.erase(platform::FoldNoCase(r.name));
  nameIndex_[folded] = r.number;
  r.name = name;
  r.realPath = realTo;
  return TRUE;
}

BOOL CVfsSearchSource::DeleteFile(const std::string& path, BOOL confirm, int) {
  {
    std::unique_lock lock(results_);
    int position = FindResult(path);
    if (position < 0) return FALSE;
    if (confirm) {
      // The question waits for the user with the results free: the window
      // thread may read them meanwhile (a refresh, the menus' states).
      const std::string name = list_[static_cast<size_t>(position)].name;
      const std::string realPath = list_[static_cast<size_t>(position)].realPath;
      lock.unlock();
      if (Manager().AskMessageBox(IDS_VFS_CONFIRM_DELETE, MB_YESNO | MB_ICONQUESTION, name) != IDYES) return FALSE;
      lock.lock();
      // The results may have changed while the question was open, so the position is looked up
      // again. The real path must also be the one asked about, because the same name could by now
      // belong to another file.
      position = FindResult(path);
      if (position < 0 || list_[static_cast<size_t>(position)].realPath != realPath) return FALSE;
    }
    Result& r = list_[static_cast<size_t>(position)];
    // The result is removed only once the real file has been deleted, so a failure leaves it
    // listed.
    if (!Manager().DeleteFile(r.realPath, FALSE)) return FALSE;
    EraseResult(position);
  }
  Notify(kSearchNotifyDeleted, 0);
  return TRUE;
}

BOOL CVfsSearchSource::GetRealPath(const std::string& path, int resultIndex, std::string& out, int, BOOL,
                                   BOOL byAttributes) {
  std::lock_guard lock(results_);
  if (byAttributes && GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return FALSE;
  const int position = FindResult(path);
  if (position < 0) return FALSE;
  // resultIndex is a result number, not a list position. With -1 the path alone decides; any other
  // value must lead to the same result as the path.
  if (resultIndex != -1 && PositionOfNumber(resultIndex) != position) return FALSE;
  out = list_[static_cast<size_t>(position)].realPath;
  return TRUE;
}

// TRUE means that the path is a known result; the manager's own outcome is not passed on.
BOOL CVfsSearchSource::ReleaseRealPath(const std::string& path, int, BOOL modified, BOOL discard) {
  std::string real;
  {
    std::lock_guard lock(results_);
    const int position = FindResult(path);
    if (position < 0) return FALSE;
    real = list_[static_cast<size_t>(position)].realPath;
  }
  // The real file's own source releases its copy (an archive entry's).
  Manager().ReleaseRealPath(real, modified, discard);
  return TRUE;
}

// Results come only from a search, so nothing can be dropped here; Drop refuses as well.
DWORD CVfsSearchSource::QueryDropEffect(const std::vector<std::string>&, const std::string&) {
  return DROPEFFECT_NONE;
}

BOOL CVfsSearchSource::Drop(const std::vector<std::string>&, const std::string&, DWORD) { return FALSE; }

HGLOBAL CVfsSearchSource::GetThumbnail(const std::string& path, int* width, int* height, DWORD* size, int* stop) {
  if (stop) *stop = 0;
  std::string real;
  {
    std::lock_guard lock(results_);
    const int position = FindResult(path);
    if (position < 0) return nullptr;
    real = list_[static_cast<size_t>(position)].realPath;
  }
  return Manager().GetThumbnail(real, width, height, size);
}

BOOL CVfsSearchSource::GetOriginalPath(const std::string& path, std::string& out) {
  std::string real;
  {
    std::lock_guard lock(results_);
    const int position = FindResult(path);
    if (position < 0) return FALSE;
    real = list_[static_cast<size_t>(position)].realPath;
  }
  // When the manager knows no original path, the real path serves as the answer.
  if (!Manager().GetOriginalPath(real, out)) out = real;
  return TRUE;
}
