#pragma once
// Source 2 of the file system manager: one file search at a time on a
// worker thread, its results shown as one flat virtual folder below the
// search root ("Search Results/IMG_1 (#1).jpg"). Each result stands for a
// file of another source under its real path; every operation on a result
// goes to the manager with that real path. The worker walks any folder
// through the manager, so it finds files on disks, in the album, in the
// disc catalog and, when asked, inside zip archives.
//
// Notifications (kind 2) go through the source's callback: code 0 with
// value 1 when a search starts (on the caller's thread), 2 for each folder
// and 3 when it ends (both on the worker); code 3 for each result, code 7
// for progress (at most one per 3000 ms) and code 4 after a result was
// deleted.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "search/SearchMatch.h"
#include "search/SearchQuery.h"
#include "vfs/VfsSource.h"

// Notification codes and values of the search source.
constexpr int kSearchNotifyState = 0;     // value: 1 started, 2 folder, 3 ended
constexpr int kSearchNotifyResult = 3;
constexpr int kSearchNotifyDeleted = 4;
constexpr int kSearchNotifyProgress = 7;
constexpr int kSearchStateStarted = 1;
constexpr int kSearchStateFolder = 2;
constexpr int kSearchStateEnded = 3;

// A folder's enumeration ends once the result list holds this many.
constexpr size_t kSearchResultLimit = 10000;

class CVfsSearchSource : public CVfsSource {
 public:
  CVfsSearchSource();
  ~CVfsSearchSource() override;

  // --- Search control ---
  // Stops a running search, then starts `query` on a new worker. FALSE when
  // the look-in folder lies in the search folder (nothing is notified) or
  // the worker cannot be made (after the start notification).
  BOOL StartSearch(const CVfsSearchQuery& query);
  // Asks the worker to stop and waits for it, running the wait pump every
  // 100 ms so that a worker waiting on the caller's thread can go on.
  void StopSearch();
  // Whether the worker still searches.
  BOOL IsSearching();
  // What StopSearch runs between its waits (the user-interface thread's
  // pending events); none by default.
  void SetWaitPump(std::function<void()> pump);

  // --- Results ---
  int GetResultRank(int number);
  void SetResultRank(int number, int rank);
  // The real file's find data under the result's display name; FALSE when
  // no result has that number or its file is gone.
  BOOL GetResultFindData(int number, WIN32_FIND_DATAA* data);
  size_t GetResultCount();
  // The result's display name and real path; FALSE when there is none.
  BOOL GetResult(int number, std::string* name, std::string* realPath);
  // The query of the running or last search.
  CVfsSearchQuery GetQuery();

  // What the main window reads while it handles a notification.
  std::string GetCurrentFolder();
  std::string GetLastResultName();
  std::string GetLastResultPath();
  int GetLastResultNumber();

  // --- Source operations ---
  void SetNotifyCallback(VFSNOTIFYPROC proc) override;
  // The callback set last (a window may put its own in front of it).
  VFSNOTIFYPROC GetNotifyCallback();
  HANDLE FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data) override;
  BOOL FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) override;
  BOOL FindClose(HANDLE find) override;
  BOOL IsReadOnly(const std::string& path) override;
  BOOL CanDelete(const std::string& path) override;
  DWORD GetFileAttributes(const std::string& path) override;
  // A result moved inside the search folder is renamed: its real file gets
  // the new name in its own folder and the result follows it. A move out of
  // the folder copies the real file and deletes the result.
  BOOL MoveFile(const std::string& from, const std::string& to) override;
  BOOL CopyFile(const std::string& from, const std::string& to, BOOL failIfExists) override;
  BOOL DeleteFile(const std::string& path, BOOL confirm, int reserved) override;
  BOOL GetRealPath(const std::string& path, int resultIndex, std::string& out, int reserved, BOOL silent,
                   BOOL byAttributes) override;
  // Answers only for a result's path, and hands the release on to the
  // source of its real file, which may hold a temporary copy of it.
  BOOL ReleaseRealPath(const std::string& path, int resultIndex, BOOL modified, BOOL discard) override;
  DWORD QueryDropEffect(const std::vector<std::string>& files, const std::string& target) override;
  BOOL Drop(const std::vector<std::string>& files, const std::string& target, DWORD effect) override;
  HGLOBAL GetThumbnail(const std::string& path, int* width, int* height, DWORD* size, int* stop) override;
  BOOL GetOriginalPath(const std::string& path, std::string& out) override;

 private:
  struct Result {
    std::string name;      // display name
    std::string realPath;  // where the worker found the file
    int rank = 0;
    int number = 0;
  };
  struct FindHandle {
    size_t next = 0;  // list position to look at next
    std::string pattern;
  };

  CVfsManager& Manager();
  void Notify(int code, int value);
  bool Stopping() const { return stop_.load(std::memory_order_relaxed); }
  // The search-folder root of a path, or false.
  bool IsOwnRoot(const std::string& path);
  // The list position of the result a path names (its root one of ours, its
  // name a display name without case), -1 when none. Under the mutex.
  int FindResult(const std::string& path, bool anyRoot = false);
  int PositionOfNumber(int number);
  void EraseResult(int position);
  void ClearResults();
  // The walk: one folder and, when asked, its subfolders.
  void Run();
  void SearchFolder(const std::string& folder, class CSearchFileFilter& filter, int depth);
  // The folders a disk folder holds as the manager lists them, read from
  // the entry types; false when the folder cannot be read.
  bool ListDiskSubfolders(const std::string& folder, bool withArchives, std::vector<std::string>& out);
  void AddResult(const std::string& fileName, const std::string& realPath, int rank);
  bool DeliverFrom(FindHandle& handle, WIN32_FIND_DATAA* data);

  std::recursive_mutex results_;  // results, number map, name index, query
  std::vector<Result> list_;
  std::unordered_map<std::string, int> nameIndex_;  // folded display name -> number
  CSearchNumberMap numbers_;
  CSearchNameTable names_;
  CVfsSearchQuery query_;
  std::vector<std::unique_ptr<FindHandle>> finds_;

  std::mutex state_;  // the texts of the last notification, the callback, the pump
  std::string currentFolder_;
  std::string lastName_;
  std::string lastPath_;
  int lastNumber_ = -1;
  VFSNOTIFYPROC callback_ = nullptr;
  std::function<void()> pump_;

  std::thread worker_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::mutex endLock_;
  std::condition_variable ended_;
  bool workerDone_ = true;
  int64_t lastProgressMs_ = 0;
  std::set<std::pair<uint64_t, uint64_t>> visited_;  // disk folders searched (device, inode); the worker's
};
