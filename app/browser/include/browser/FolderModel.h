#pragma once
// The model of the shown folder: one BROWSERITEM per listed entry, read
// through the file system manager and merged with the records of the
// thumbnail cache, filtered by kind and by the preferences, sorted by one of
// eighteen keys, with the folder's descriptions and ranks.
//
// The model owns its records (a BROWSERITEM array) and keeps a name index
// over them: records change through the model's own functions, which keep
// that index, and reach the cache's record files through Records().
//
// Locks: the model mutex serialises Open and Refresh; the item mutex guards
// the item array against the loader (a thread holding both takes the model
// mutex first). Names match exactly ("a.jpg" and "A.jpg" are two items);
// sorting by name ignores case. Indexes are 32-bit throughout.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "appcore/ProgramIds.h"
#include "browser/BrowserItemArray.h"
#include "browser/BrowserProgress.h"
#include "browser/FolderWatcher.h"
#include "browser/ScreenReadBack.h"
#include "browser/CellGeometry.h"
#include "browser/SortKeys.h"
#include "browser/ThumbnailCache.h"
#include "browser/ThumbnailJobs.h"
#include "platform/Files.h"
#include "vfs/VfsTypes.h"
#include "vmbDesc/CvmbDescList.h"

// The preferences the model follows.
struct FolderModelSettings {
  bool browseHidden = false;
  bool showFolders = true;
  bool displayGoUpALevel = false;
  bool sameFolder = false;       // the cache keeps its files inside each folder
  bool digitalMedia = false;     // the full-screen media layout: ".." is the only way up
  bool useExifThumbnail = true;  // a large enough EXIF thumbnail saves the decode
  bool associateSound = false;   // a picture's companion sound file is not listed
  // Threads that make thumbnails; 0 one per core less one (at least one).
  // Taken when the threads start.
  int thumbnailWorkers = 0;
};

// The setting of thumbnailWorkers: an integer value of the cache
// preferences' section (0 or missing: the default).
constexpr char kThumbnailThreadsValue[] = "ThumbnailThreads";

class CPdfRenderer;
class CThumbnailLoader;
class CThumbnailMaker;

class CFolderModel : public IThumbnailJobs {
 public:
  // Kind and flags of a file by its name (FILEKIND codes and bits).
  using Classifier = std::function<int(const char* name, DWORD* flags)>;
  // The text an EXIF sort key compares for a file (key 8 to 12, 15, 16); an
  // empty text when the file has none.
  using ExifTextProvider = std::function<std::string(const std::string& path, int key)>;

  CFolderModel();
  ~CFolderModel() override;

  void SetSettings(const FolderModelSettings& settings);
  const FolderModelSettings& GetSettings() const { return settings_; }
  // Gives a file's kind from its name; called from several threads at once
  // while a large folder is listed.
  void SetClassifier(Classifier classifier) { classify_ = std::move(classifier); }
  void SetExifTextProvider(ExifTextProvider provider) { exifText_ = std::move(provider); }
  // Shows a message box with OK (the owner's), when loading a folder runs
  // out of memory or system resources. Called by Open on its caller's
  // thread once the model's locks are let go, so the box's own event loop
  // may paint the list.
  void SetAlertProc(std::function<void(const char* text)> alert) { alert_ = std::move(alert); }
  // Start-up values of the kind mask, sort key and direction; no sorting.
  void SetViewSettings(DWORD kindMask, int sortKey, BOOL ascending);

  // Opening and filling.
  int Open(const std::string& path, BOOL noParent);
  // Whether an opening waits for the whole first screen read back from the
  // cache (off: it keeps what was read when the listing ends).
  void SetOpeningWaitsForScreen(bool waits) { screenReadBack_.SetFinishWaitsForAll(waits); }
  BOOL LoadFolder(const std::string& path, BOOL noParent);
  // Re-reads the folder and merges; 1 when it still exists. `changed`
  // receives whether items came or went or changed.
  BOOL Refresh(BOOL reload, bool* changed = nullptr);
  const std::string& GetFolderPath() const override { return folder_; }
  void SetFolderPath(const std::string& path);
  int GetSourceType() const override { return sourceType_; }

  // Items. GetItem does not check the index; GetItemAt gives null outside.
  int32_t GetSize() const override { return records_.GetSize(); }
  BROWSERITEM* GetItem(int32_t index) override { return records_.GetItem(index); }
  const BROWSERITEM* GetItem(int32_t index) const { return records_.GetItem(index); }
  BROWSERITEM* GetItemAt(int32_t index);
  // The record hands over its thumbnail.
  int32_t AddItem(BROWSERITEM&& item);
  void RemoveAll();
  // Puts the items in the order `order` gives (each index once; the
  // thumbnails move with their records) and marks the order changed.
  void Reorder(const std::vector<int32_t>& order);
  // The record array itself, for the cache's record files and for records
  // made in place (SetSize gives initial records). The name index does not
  // follow what changes through it: the model's own functions keep it.
  CBrowserItemArray& Records() { return records_; }
  const CBrowserItemArray& Records() const { return records_; }
  // The item of exactly that name, -1 when none. With keepOrder the name
  // index is searched as it is, over its first `count` entries (all when
  // count < 1).
  int32_t FindItem(const char* name, BOOL keepOrder = FALSE, int32_t count = 0) override;
  int32_t FindItemFrom(const char* name, int32_t start);
  // Index of the first shortcut whose target is exactly `path`, -1 when none.
  int32_t FindLinkTarget(const std::string& path);
  // Compares the item with its file; a changed file loses its thumbnail and
  // blob and is reported through the item-changed procedure. 1 when the
  // file (and a shortcut's target) exists.
  int RefreshItemIfChanged(BROWSERITEM* item);
  // The same for the item of exactly that name (0 when none).
  int RefreshItemIfChanged(const std::string& name);
  // For the loader, the item mutex held: an item whose file was listed by
  // name only (a folder opened again over its cached records) is compared
  // with its file now; a changed file takes the file's size and time and
  // loses its thumbnail. True when it changed. Each item is looked at once.
  bool CheckListedFile(int32_t index) override;
  // The first half of it, for a look taken on another thread: whether the
  // item still waits for it.
  bool IsListedUnchecked(int32_t index) const override;
  // Told the index of an item whose thumbnail must be made again.
  void SetItemChangedProc(std::function<void(int32_t)> proc) { itemChanged_ = std::move(proc); }
  // Frees every thumbnail in memory; the loader makes them again.
  void DiscardThumbnails();
  // Frees the item's (or every item's) thumbnail so the loader makes it again.
  void DropThumbnails(BROWSERITEM* item);

  // Sorting. A key outside 0..17 keeps the order.
  int Sort(int key);
  void SetAscending(BOOL ascending);
  // Sorts by date taken once, keeping the key and direction.
  void SortOnceByDateTaken();
  int GetSortType() const { return sortKey_; }
  BOOL GetAscending() const { return ascending_; }
  DWORD GetDisplayTypes() const { return kindMask_; }
  void SetDisplayTypes(DWORD mask);
  BOOL GetOrderChanged() const { return orderChanged_; }
  void SetOrderChanged(BOOL changed) { orderChanged_ = changed; }

  // Descriptions and state. `sideFiles` false: the folder is known to hold
  // neither the keyword nor the rank file, and the list is only emptied.
  void ReadDescriptions(bool sideFiles = true);
  BOOL StoreDescriptions();
  void SetDescriptionsDirty() { descDirty_ = true; }
  // Closes the cache entry, prunes the descriptions of files that no longer
  // exist and saves dirty descriptions.
  void SaveFolderState();
  CvmbDescList& Descriptions() { return descriptions_; }
  // Also while a search still runs in the search results shown.
  BOOL IsReadOnly();
  BOOL IsOnline() const { return online_; }

  // The cache.
  CThumbnailCache& Cache() override { return cache_; }
  void EnableCache(BOOL enable);
  void SetCacheFolder(const std::string& folder, BOOL sameFolder);
  // Thousands of bytes, -1 for no limit.
  // The cache is shared with the loader: these take the item mutex.
  void SetCacheLimit(int64_t limitK);
  void ClearCache();
  // 1 cached thumbnails, 2 only a cached sub-folder, 0 none.
  int HasCachedThumbnails(const std::string& path);
  BOOL IsCacheEnabled() const override { return cacheEnabled_.load() ? TRUE : FALSE; }

  // The folder watcher: `onChange` runs on the watcher thread after changes
  // of the shown folder (the owner posts its refresh message from there).
  // `ownFolder` (the program's own files) is never watched.
  bool StartWatcher(std::function<void()> onChange, const std::string& ownFolder = {});
  void StopWatcher();
  // Watching on (the shown folder) or off (nothing), around commands that
  // change the folder themselves.
  void EnableWatch(BOOL enable);

  // The list's view: the first visible item and how many fit; the page
  // estimate is the number of cells a 1600 x 1200 area holds.
  void SetVisibleRange(int32_t top, int32_t count);
  int32_t GetLastVisibleIndex() const override { return lastVisible_.load(); }
  // Either wakes the loader for another pass when the view moved or shows
  // more than before (see CThumbnailLoader::ViewGrew).
  void SetPageEstimate(int32_t cells);
  // Frees the thumbnails in memory outside top - 3.5 pages .. top + 4.5
  // pages; their records and cache places stay, so they come back from the
  // cache when the view nears them.
  void TrimThumbnails();

  // Loader bookkeeping.
  int32_t GetDoneCount() const { return done_.load(); }
  // Answers the new count.
  int32_t AddDone(int32_t n) override { return done_ += n; }
  // Runs `fn` under the item mutex and gives its result: for steps that read
  // or change items together. The loader's threads write the items and the
  // array moves them as it grows, so no item pointer taken inside may
  // outlive the call.
  template <class Fn>
  auto WithItems(Fn&& fn) {
    std::lock_guard hold(items_);
    return fn();
  }
  // The same for one item: `fn` gets the item at `index`, null outside.
  template <class Fn>
  auto WithItem(int32_t index, Fn&& fn) {
    std::lock_guard hold(items_);
    return fn(GetItemAt(index));
  }
  // Thumbnails are made even while the list shows rows (tree-wide build).
  void SetForceThumbnails(BOOL force) { forceThumbs_ = force != FALSE; }
  bool GetForceThumbnails() const override { return forceThumbs_.load(); }

  // The threads. StartThreads opens the cache in `cacheFolder` (made when
  // missing; limit in thousands of bytes, -1 for none) and starts the
  // loader and the watcher; false when the cache cannot be opened or a
  // thread cannot start. `ownFolder` (the program's own files) is never
  // watched. StopThreads stops both, saves the folder's state and closes
  // the cache. Given a time limit, it returns false when the loader was
  // still inside a file and was left to end on its own: the model must then
  // never be destroyed.
  BOOL StartThreads(const std::string& cacheFolder, int64_t limitK, BOOL cacheEnabled,
                    const std::string& ownFolder = {});
  void StopThreads();
  bool StopThreads(std::chrono::milliseconds limit);
  // A loader made by the owner (with a maker of its own) in place of the one
  // StartThreads makes, for a model run without the cache; started here.
  // False when it cannot start.
  bool AdoptLoader(std::unique_ptr<CThumbnailLoader> loader);
  // Stops the loader alone, waiting at most `limit`; false when it was still
  // inside a file and left to end on its own (the model must then never be
  // destroyed).
  bool StopLoader(std::chrono::milliseconds limit);
  void WakeLoader();
  // Returns once the loader is idle between items, holding no lock.
  void PauseLoader();
  // The same, waiting at most `limit` for the loader inside one file; false
  // when it was still busy (it stops as soon as that file is done).
  bool PauseLoader(std::chrono::milliseconds limit);
  // The list's thumbnail cell and whether it shows rows instead.
  void SetCellSize(ThumbSize cell);
  void SetReportMode(bool report);
  // Where messages go: `toList` gets 1126, `toMainWindow` 1127, 1130, 1136.
  // Set before StartThreads.
  void SetPostProcs(BrowserPostProc toList, BrowserPostProc toMainWindow);
  CThumbnailMaker& Maker() { return *maker_; }
  // The renderer of document pages, when one exists (null: none). Documents
  // it has rendered in this run are listed as pictures.
  void SetDocumentRenderer(CPdfRenderer* renderer);
  CThumbnailLoader* Loader() { return loader_.get(); }

  // Thumbnails for other parts of the program, made at once on the calling
  // thread (empty when none can be had).
  std::vector<uint8_t> MakeThumbnail(const std::string& path, int cellWidth, int cellHeight);
  std::vector<uint8_t> MakeVideoThumbnail(const std::string& path, int cellWidth, int cellHeight);
  // The cached thumbnail of any file, read from its folder's cache entry
  // without opening it; the shown folder's entry stays as it is.
  std::vector<uint8_t> GetCachedThumbnail(const std::string& path);

  // The tree-wide commands of the main window. `browseTo` shows a folder
  // (the folder tree selects it, which opens it here); the build waits for
  // the loader's pass in each folder. 1 done, -1 cancelled (or no
  // progress window).
  using BrowseProc = std::function<void(const std::string& folder)>;
  int BuildThumbnailsRecursive(const std::string& folder, int32_t total, BOOL outermost,
                               IBrowserProgress* progress, const BrowseProc& browseTo);
  int ClearThumbnailsRecursive(const std::string& folder, BOOL withSubfolders, BOOL keepRecords,
                               int32_t total, BOOL outermost, IBrowserProgress* progress);

  // The folder's keyword file is absent or can be written.
  BOOL CanWriteKeywordFile();
  // Deletes the recent lists, the folder tree's state, the bar settings and
  // the download history from the settings; `emptied` is told each key
  // after it went, so the owner empties the matching list.
  void ClearHistory(const std::function<void(const char* key)>& emptied);
  // Extensions of video files the video library could open in this run.
  bool IsReadableVideoExtension(const std::string& extension) const;

 private:
  // What only the loader asks, through IThumbnailJobs.
  // CheckListedFile's second half, for a look taken on another thread: its
  // outcome, the item mutex held (`found` false: the file was gone); answers
  // as CheckListedFile, and false when the item was compared meanwhile.
  bool ApplyListedLook(int32_t index, bool found, const FILETIME& modified, uint64_t size) override;
  int32_t GetTopIndex() const override { return top_.load(); }
  int32_t GetPageEstimate() const override { return page_.load(); }
  // The item lies in the window whose thumbnails are kept in memory.
  bool IsInKeepWindow(int32_t index) const override;
  // A made thumbnail of item `index` into the cache (or to the source that
  // keeps the folder's thumbnails).
  // `packed`: the thumbnail already in the cache's blob form (see
  // CThumbnailCache::StoreThumbnail), or null.
  void StoreInCache(int32_t index, ThumbSize cell, const std::vector<uint8_t>* packed = nullptr) override;
  // The loader's end of a pass and each item it finished, for a waiting
  // tree-wide build.
  void SignalBuildPass() override;
  void CountBuildItem() override;
  // Search and album results keep their thumbnails in the cache entry of
  // the folder that holds each file. Reads item `index`'s thumbnail from
  // there when the file is unchanged (true when it fits the cell), and
  // takes over its picture information and rank.
  bool ReadFromOwnFolderCache(int32_t index, ThumbSize cell) override;
  void PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Drops the vanished items (and their cache blobs); sets *changed when any went.
  void RemoveVanished(bool* changed);
  // Points the running watcher at `path`.
  void ArmWatch(const std::string& path);
  // The path of a folder below its drive's root ("" for the root, else
  // ending in "/"): where a disc's file lies inside the catalogued disc.
  static std::string CatalogPathBelowDrive(const std::string& folder);
  // The loader's own hold of the item mutex (through IThumbnailJobs, which
  // lets go of it around each file's decoding); everyone else takes it
  // through WithItems and WithItem.
  void LockItems() override { items_.lock(); }
  void UnlockItems() override { items_.unlock(); }
  // StopThreads' end: the watcher stopped, the folder's state saved, the
  // cache closed.
  void CloseAfterThreads();
  int AddEntry(const WIN32_FIND_DATAA& data, int findSource, int32_t index, int32_t mergeCount,
               bool dropMemory, bool* changed);
  int MergeEntry(BROWSERITEM& fresh, const WIN32_FIND_DATAA& data, int findSource, int32_t mergeCount,
                 bool dropMemory);
  void ResetThumbnail(BROWSERITEM* item, bool dropMemory);
  // A folder's names as the directory gives them.
  struct ListedName {
    std::string name;
    unsigned char type;  // d_type
  };
  // The cache entry's records, the folder's descriptions and, for a folder
  // on the disk with records, its names (`listed`; see ReadNames).
  // `armed`: the folder's watch was armed meanwhile. `counted`: for a disk
  // folder without records, how many entries its names gave (dots
  // included), 0 when they were not read.
  void ReadCachedItems(std::vector<ListedName>* names, bool* listed, bool* armed, size_t* counted);
  // The first screen's thumbnails read back while the opening goes on, and
  // kept at its end for the records that stayed the same.
  void ReadScreenBack();
  void KeepScreenReadBack(bool opened);
  // The names of a folder on the disk; false, with none, when it cannot be
  // read or needs the full listing (a zip archive, a name with wildcards).
  // `expected`: about how many there are, room made for them at once.
  bool ReadNames(std::vector<ListedName>* names, size_t expected = 0);
  void ResolveShortcut(BROWSERITEM& fresh);
  // `counted`: the entries the folder's names gave just before (0: not
  // known; a folder new to the model is then counted here).
  void Enumerate(int32_t mergeCount, bool dropMemory, bool* changed, size_t counted = 0);
  // Whether the listing shows the entry: -1 when it does (its kind and
  // flags in `fresh`), else what AddEntry gives for it.
  int AdmitEntry(const WIN32_FIND_DATAA& data, int findSource, BROWSERITEM& fresh);
  // AdmitEntry's parts: the names never listed (0) or the parent's entry
  // when it is not shown (0), else -1; what a file's kind asks beside it (a
  // video's path noted, a drawn document listed as a picture); whether the
  // settings show an entry of that kind (-1) or not (0).
  int AdmitName(const char* name) const;
  void NoteFileKind(const char* name, int32_t* kind, DWORD flags);
  int AdmitKind(int32_t kind, DWORD flags) const;
  // The listing of a folder opened over its cached records, from its names;
  // false, having listed nothing, when the folder needs the full listing.
  bool ListNamesFirst(int32_t mergeCount, const std::vector<ListedName>& names);
  // One listed name taken as its record says, for ListNamesFirst: whether it
  // merged, was left out, or must be looked at, and whether it is a video
  // (kListedVideo added). Touches only its own record: names are settled on
  // several threads at once.
  enum ListedOutcome : uint8_t { kListedLook = 0, kListedMerged = 1, kListedLeftOut = 2, kListedVideo = 0x80 };
  // `hash`: the name's NameHash, made ahead (FetchRecordToMerge).
  uint8_t SettleListedName(const ListedName& entry, int32_t mergeCount, uint32_t hash);
  // The record named exactly `name` among the first `mergeCount` (those read
  // back before the listing), through a hash table made once per listing:
  // the name index's binary search touches a dozen records scattered over
  // the array for every listed name.
  int32_t FindRecordToMerge(const char* name, int32_t mergeCount);
  int32_t FindRecordToMerge(const char* name, uint32_t hash, int32_t mergeCount);
  // Asks the memory early for what a look-up of `hash` will touch: its
  // table slot, then (`record`, once that slot is near) the record's lines
  // that settling a name reads and writes. Each is a miss in a large folder.
  void FetchRecordToMerge(uint32_t hash, bool record) const;
  void BuildMergeTable(int32_t mergeCount);
  // The table for the length of one listing (gone again after a throw too).
  struct MergeTableScope {
    MergeTableScope(CFolderModel& model, int32_t mergeCount) : model(model) { model.BuildMergeTable(mergeCount); }
    ~MergeTableScope() { model.BuildMergeTable(0); }
    MergeTableScope(const MergeTableScope&) = delete;
    MergeTableScope& operator=(const MergeTableScope&) = delete;
    CFolderModel& model;
  };
  void AddParentEntry(int32_t mergeCount, bool* changed);
  void HideVoiceNotes();
  void AttachDescriptions();
  void BuildNameIndex();
  void SortNameIndex();
  void SortItems();
  int RankOf(const BROWSERITEM& item);
  void NoteDrive(const std::string& path);
  void ProbeVideos();
  bool IsCompanionSound(const BROWSERITEM& sound);
  void Show(const std::string& folder, const BrowseProc& browseTo);
  void SetRenderer(CPdfRenderer* renderer);
  bool OpenOwnFolderEntry(const std::string& folder);
  void StoreInOwnFolder(int32_t index, int cellWidth, int cellHeight);
  int BuildFolder(const std::string& folder, IBrowserProgress* progress, const BrowseProc& browseTo);
  int ClearFolder(const std::string& folder, BOOL withSubfolders, BOOL keepRecords, IBrowserProgress* progress);

  // Records read back from the cache come in unseen, without descriptions
  // or ranks; the name index is made again.
  void TakeReadRecords();

  // First, so that it ends last, after everything that may still look at it.
  CBrowserItemArray records_;
  FolderModelSettings settings_;
  Classifier classify_;
  ExifTextProvider exifText_;
  std::function<void(const char*)> alert_;
  const char* loadFailure_ = nullptr;  // what the last load ran out of, for Open to tell
  std::string folder_;
  int sourceType_ = -1;  // nothing open
  BOOL noParent_ = FALSE;
  DWORD kindMask_ = 0xFFFFFFFF;
  int sortKey_ = SORT_NAME;
  BOOL ascending_ = TRUE;
  BOOL orderChanged_ = FALSE;
  BOOL readOnly_ = FALSE;
  BOOL online_ = FALSE;
  bool descDirty_ = false;
  std::atomic<bool> cacheEnabled_{true};
  std::atomic<int32_t> done_{0};
  std::atomic<int32_t> top_{0};
  std::atomic<int32_t> lastVisible_{0};
  std::atomic<int32_t> page_{100};
  std::function<void(int32_t)> itemChanged_;
  std::vector<int32_t> nameIndex_;
  bool nameIndexBuilt_ = false;
  bool nameIndexUnsorted_ = true;
  // FindRecordToMerge's table, valid while a listing merges with the first
  // mergeTableCount_ records (slots hold a record's index and its name's
  // hash; the index -1 when empty).
  struct MergeSlot {
    uint32_t hash;
    int32_t record;
  };
  std::vector<MergeSlot> mergeTable_;
  int32_t mergeTableCount_ = -1;
  CThumbnailCache cache_;
  std::unique_ptr<CFolderWatcher> watcher_;
  CvmbDescList descriptions_;
  std::recursive_mutex model_;
  std::recursive_mutex items_;
  std::unique_ptr<CThumbnailMaker> maker_;
  std::unique_ptr<CThumbnailLoader> loader_;
  CPdfRenderer* renderer_ = nullptr;
  // The records of the cache entry that search and album results use.
  CBrowserItemArray scratch_;
  std::string scratchFolder_;
  bool scratchStale_ = true;
  BrowserPostProc toList_;
  BrowserPostProc toMain_;
  std::atomic<bool> forceThumbs_{false};
  // The tree-wide build's wait for the loader.
  std::mutex buildMutex_;
  std::condition_variable buildCv_;
  bool buildArmed_ = false;
  bool buildSignalled_ = false;
  std::atomic<int32_t> buildCounter_{0};
  BOOL cdRom_ = FALSE;
  DWORD volumeSerial_ = 0;
  std::vector<std::string> videoPaths_;       // video files of the last enumeration
  browser::CScreenReadBack screenReadBack_;   // during an opening only
  std::vector<std::string> readableVideo_;    // extensions the video library opened
};
