#pragma once
// Source 4 of the file system manager: every media file of the folders the
// user watches, shown as one flat virtual folder, the album, in the order
// the pictures were taken and optionally narrowed to a range of days. The
// files stay where they are; the album database keeps a record of each, and
// every operation on an album item acts on the real file through the
// manager. An item's path is the album root's name, '/', and the file's
// display name: "Album/IMG_0001 (#1).JPG".
//
// Every operation holds the source's mutex. Synchronisation runs on the
// calling thread and reports through a progress interface, which may pump
// the caller's messages and lets the user cancel.
//
// After a batch of AddFile, RemoveByPath or RemoveRecord calls, SaveIndexes
// writes the database; DeleteFile and synchronisation write it themselves.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vfs/VfsRootInfo.h"
#include "vfs/VfsSource.h"
#include "vfsalbum/AlbumDatabase.h"
#include "vfsalbum/RecordFile.h"

// The root descriptor of the album (type 4).
class CVfsAlbumRoot : public CVfsRootInfo {
 public:
  explicit CVfsAlbumRoot(const char* rootName) : CVfsRootInfo(rootName, VFS_SOURCE_ALBUM) {}
};

// Texts of the album's questions and messages.
constexpr UINT IDS_ALBUM_ROOT_NAME = 24508;
constexpr UINT IDS_ALBUM_FOLDER_WATCHED = 24743;  // "%s" is watched already
constexpr UINT IDS_ALBUM_CONFIRM_DELETE = 24748;
constexpr UINT IDS_ALBUM_REFUSED = 24759;  // "%s": the folder of the album's files

// What synchronisation tells the one who watches it (the album folders
// dialog's progress window). Every call may pump messages.
class IAlbumSyncProgress {
 public:
  virtual ~IAlbumSyncProgress() = default;
  // The number of files under the folders to be synchronised.
  virtual void Begin(int total) = 0;
  // A media file was reached.
  virtual void ShowItem(const std::string& path) = 0;
  // One file of the total is done.
  virtual void Step() = 0;
  virtual bool IsCancelled() = 0;
  virtual void End() = 0;
};

// What the album source reads of its surroundings; the defaults read the
// OEM data file, the user's folders and the program's file kinds.
struct AlbumEnvironment {
  // [Album] "Add Default Folder" of the OEM data file (default 1).
  int (*addDefaultFolder)() = nullptr;
  // [Album] "Default Folder Path" of the OEM data file, else My Pictures,
  // else My Documents; empty when none can be had.
  std::string (*defaultFolder)() = nullptr;
  // Whether a file counts as a media file of the album.
  bool (*isMediaFile)(const std::string& path) = nullptr;
};

class CVfsAlbumSource : public CVfsSource {
 public:
  static constexpr int kListByName = 1;
  static constexpr int kListByDate = 2;

  CVfsAlbumSource();
  explicit CVfsAlbumSource(const AlbumEnvironment& environment);
  ~CVfsAlbumSource() override;

  // --- Source operations ------------------------------------------------
  void SetNotifyCallback(VFSNOTIFYPROC proc) override;
  HANDLE FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data) override;
  BOOL FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) override;
  BOOL FindClose(HANDLE find) override;
  BOOL SetCurrentDirectory(const std::string& path) override;
  DWORD GetCurrentDirectory(DWORD size, char* buffer) override;
  BOOL CreateDirectory(const std::string& path, LPVOID securityAttributes) override;
  BOOL RemoveDirectory(const std::string& path, int reserved) override;
  BOOL IsReadOnly(const std::string& path) override;
  // An item can be deleted, the root itself not.
  BOOL CanDelete(const std::string& path) override;
  // The root: a folder (0x90); an item: its real file's attributes;
  // INVALID_FILE_ATTRIBUTES for what is not this source's.
  DWORD GetFileAttributes(const std::string& path) override;
  // Renames the real file of `from` in its own folder to the name of `to`;
  // both must be album paths.
  BOOL MoveFile(const std::string& from, const std::string& to) override;
  // Copies the real file of an album item to a path outside the album.
  BOOL CopyFile(const std::string& from, const std::string& to, BOOL failIfExists) override;
  int FileOperationMove(SHFILEOPSTRUCTA& op) override;
  // Deletes the real file (to the trash when asked) and forgets its record.
  BOOL DeleteFile(const std::string& path, BOOL confirm, int toRecycleBin) override;
  BOOL SetVolumeLabel(const std::string& root, const std::string& label) override;
  // The real path of an item, no copy made for a disk file; a record whose
  // file lies in another source (an archive, a camera) is materialised
  // through the manager.
  BOOL GetRealPath(const std::string& path, int listingPosition, std::string& out, int reserved,
                   BOOL silent, BOOL byAttributes) override;
  // TRUE only for this source's items; the release of a path that was
  // materialised through the manager goes back to the manager.
  BOOL ReleaseRealPath(const std::string& path, int listingPosition, BOOL modified, BOOL discard) override;
  void ReleaseAll() override;
  DWORD QueryDropEffect(const std::vector<std::string>& files, const std::string& target) override;
  BOOL Drop(const std::vector<std::string>& files, const std::string& target, DWORD effect) override;
  HGLOBAL GetThumbnail(const std::string& path, int* width, int* height, DWORD* size, int* stop) override;
  BOOL GetOriginalPath(const std::string& path, std::string& out) override;

  // --- The database -----------------------------------------------------
  // Opens "<name>.data" and its four companions ".index", ".name", ".time"
  // and ".dirs" beside it. FALSE when open already or a file cannot be
  // opened (or is damaged, or the data and ".index" files do not belong
  // together); GetOpenError() then says why.
  BOOL OpenDatabase(const std::string& dataPath);
  bool IsOpen();
  // Why the last OpenDatabase failed; empty when it succeeded or none was tried.
  std::string GetOpenError();
  // The data file the last OpenDatabase was given.
  std::string GetDataPath();
  // Writes the indexes and closes the database.
  void Close();
  // Writes the data and index files and the ".name" and ".time" indexes.
  BOOL SaveIndexes();
  // 1: list in path order; any other value: in date order through the filter.
  void SetListMode(int mode);
  // Both days given (each with a non-zero part): the filter runs from the
  // start of the earlier to the end of the later; otherwise it is cleared.
  void SetDateFilter(int y1, int m1, int d1, int y2, int m2, int d2);
  // Appends the display names of the files taken in the range, in date
  // order; answers the number of index positions examined.
  int GetFilesByDateRange(int y1, int m1, int d1, int y2, int m2, int d2, std::vector<std::string>* out);
  // With counts: counts[day - 1] + 1 for each file taken that day (days past
  // `length` ignored), answers the files counted; without: the files taken
  // in the month.
  int GetDayCounts(int year, int month, int* counts, int length);
  // The local date of the latest file taken before that day; FALSE when none.
  BOOL FindPreviousDate(int y, int m, int d, int* year, int* month, int* day);
  // The local date of the earliest file taken on a later day; FALSE when none.
  BOOL FindNextDate(int y, int m, int d, int* year, int* month, int* day);

  // Records a file (a real path) unless it is recorded already, under the
  // given display name or a unique one made from its name. FALSE when the
  // database is closed, the file cannot be read, or its folder or name are
  // too long for the stored fields (they are refused, never cut).
  BOOL AddFile(const std::string& realPath, const char* displayName = nullptr);
  void RemoveByPath(const std::string& realPath);
  void RemoveRecord(int number);
  // TRUE and the stored find data (out may be null) when the file is recorded.
  BOOL GetRecordByPath(const std::string& realPath, WIN32_FIND_DATAA* out, int* number);
  // Records in the data file, free slots included.
  int GetRecordCount();
  // The display name a file is recorded under ("" when it is not).
  std::string GetDisplayNameOf(const std::string& realPath);
  // The album's root name ("" before the folder tree added it).
  std::string GetRootName();

  // --- Watched folders --------------------------------------------------
  // Brings the records of the given folders (every record when `limit` is
  // FALSE) in line with the files in them: new files are recorded, changed
  // ones recorded again under their names, vanished ones forgotten. When the
  // user cancels, the records of the files the scan did not reach are kept.
  // `positions` names each folder's entry in the watched list (null: the
  // entry with the same path), which gets the scan time and file count.
  // FALSE when the database is closed or cannot be written.
  BOOL SyncWatchedFolders(BOOL limit, const std::vector<std::string>& folders, const std::vector<int>* positions,
                          IAlbumSyncProgress* progress);
  // Appends a folder; a folder watched already gives message 24743 and
  // FALSE, as does a path too long for the stored field.
  BOOL AddWatchedFolder(const std::string& path, BOOL save);
  // Forgets the records of files inside the folders and the scan times of
  // watched folders inside them, and writes the list. The caller has taken
  // the folders out of the list first.
  void RemoveFolders(const std::vector<std::string>& folders);
  // Reads ".dirs"; without it, makes the default list (not written).
  void LoadWatchedFolders();
  BOOL SaveWatchedFolders();
  // TRUE when the ".dirs" file does not exist.
  BOOL IsDatabaseMissing();

  // The watched list (held under the source's mutex by its callers: the
  // album folders dialog runs on the user-interface thread, as does
  // synchronisation).
  int GetWatchedFolderCount();
  WATCHEDFOLDER GetWatchedFolder(int position);
  void RemoveWatchedFolderAt(int position);

  // The environment in use.
  const AlbumEnvironment& Environment() const { return m_env; }

 private:
  struct FindHandle;
  struct Forwarded {
    std::string albumPath;
    std::string realPath;
    unsigned refs = 0;
  };

  bool IsOwnRoot(const std::string& root);
  // Splits an album path into its item name; FALSE when the root is not ours
  // or there is no item.
  bool ItemOf(const std::string& path, std::string* item);
  int ResolveItem(const std::string& item, int listingPosition);
  bool ReadRecordAt(int number, ALBUMRECORD* out) const;
  std::string RecordPath(int number) const;
  int64_t RecordTakenUtc(int number) const;  // seconds
  bool RecordLocalDate(int number, int* year, int* month, int* day) const;
  int FindByPath(const std::string& path, bool* found) const;
  int FindTimePos(int64_t utcSeconds, int mode, bool* exact = nullptr) const;
  BOOL AddFileLocked(const std::string& realPath, const char* displayName);
  void RemoveRecordLocked(int number);
  BOOL SaveIndexesLocked();
  BOOL SaveWatchedFoldersLocked();
  void LoadWatchedFoldersLocked();
  // The steps of SyncWatchedFolders: the records the scan may vouch for
  // marked; a file looked at; a watched folder's tree scanned (its media
  // files counted); its watched entry's scan time and count; the findings
  // written to the records.
  struct SyncScan;
  void MarkSyncRecords(SyncScan& scan, BOOL limit, const std::vector<std::string>& folders);
  void ScanSyncFile(SyncScan& scan, const std::string& path, int& media, IAlbumSyncProgress* progress);
  int ScanSyncFolder(SyncScan& scan, const std::string& root, IAlbumSyncProgress* progress);
  void StampWatchedFolder(const std::string& folder, int position, int media);
  void ApplySync(const SyncScan& scan);
  void CheckIndexes();

  AlbumEnvironment m_env;
  CAlbumDatabase m_db;
  std::string m_dataPath;
  std::string m_openError;
  std::string m_namePath;
  CRecordArray m_nameIndex;
  std::string m_timePath;
  CRecordArray m_timeIndex;
  int m_listMode = kListByName;
  int64_t m_filterFrom = 0;  // UTC seconds since 1970; both 0 when not set
  int64_t m_filterTo = 0;
  bool m_filterSet = false;
  std::string m_dirsPath;
  CRecordArray m_watched;
  std::recursive_mutex m_albumMutex;
  std::vector<int> m_listing;  // record number of each entry of the last listing
  bool m_namesUnsorted = true;
  VFSNOTIFYPROC m_notify = nullptr;
  std::vector<Forwarded> m_forwarded;
  bool m_indexesDirty = false;
};

// Puts an album source, set up for the program (AlbumSetup.h), into the
// manager slot for type 4 of every manager made afterwards. Done once
// already when the program holds this source.
void RegisterAlbumSourceFactory();
