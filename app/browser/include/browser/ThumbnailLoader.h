#pragma once
// The background worker that gives the shown folder's pictures, videos and
// documents their thumbnails. Each pass walks the items from the first
// visible one to the end and wraps to the start; when the view scrolls it
// starts again at the new top. A thumbnail in memory that fits the cell is
// kept, a cached one is read back for items within half a page of the top,
// a source's own thumbnail (cameras, the disc catalog) is shown without
// being cached, and anything else is made by the maker, which checks the
// abort flag often, and stored in the cache.
//
// One loader thread walks the pass and owns the items and the cache; the
// making itself runs on a pool of makers (one per core less one unless set,
// at least one), each with one file in hand at a time. The loader hands
// them the items to make in the pass's order, at most two per maker ahead
// (eight read-backs of cached thumbnails counting as one),
// and takes back what they made in that same order, storing it and
// reporting it as if it had made it itself. A scroll drops what was handed
// out and not yet begun, so the new top comes next.
//
// Pausing asks the pass to stop and waits until the loader and every maker
// are idle; no thread is ever killed. A pause or stop with a time limit goes
// on without a maker that is still inside one file (a read that does not
// come back): what it read there is dropped when it returns, as is anything
// read across a pause. A maker left by a stop touches nothing of the
// model's after that file, and the loader, the model and the maker must
// then stay allocated for as long as it may run.
//
// In report mode (the list shows no thumbnails) a pass only reads the EXIF
// information of pictures, once per item, and sums the sizes of folders,
// publishing the running total every second; the loader does that itself.
//
// Cached thumbnails near the view are read from the cache and unpacked by
// the makers, and stored in the pass's order like those made.
//
// The item mutex is held by the loader thread while an item is looked at
// and stored, and released while it waits for the makers or a folder is
// summed; the item is found again by name afterwards, since the model may
// have changed meanwhile. The makers never take it. Every thread of the
// loader runs below normal priority.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/BrowserThumb.h"
#include "browser/CellGeometry.h"
#include "browser/ThumbnailJobs.h"

class CThumbnailLoader {
 public:
  // What the making of one item gave. The loader fills flags, kind, taken
  // and voiceNote with the item's before the maker runs; the maker changes
  // them as it learns about the file.
  struct Made {
    std::vector<uint8_t> dib;  // empty: no thumbnail can be made
    int width = 0;
    int height = 0;
    int bitCount = 0;
    DWORD flags = 0;
    int kind = 0;
    FILETIME taken{};
    std::string voiceNote;
  };
  // Makes the thumbnail of one file at `path`; false when aborted or when it
  // failed for now (the item is tried again in the next pass).
  using Maker = std::function<bool(const BROWSERITEM& item, const std::string& path, ThumbSize cell,
                                   const std::function<bool()>& aborted, Made* out)>;
  // Reads the EXIF information of a picture into `out` (report mode); false
  // when the file carries none it can read.
  using ExifReader = std::function<bool(const std::string& path, Made* out)>;
  // Told the index of an item whose thumbnail changed (redraw it).
  using ItemProc = std::function<void(int32_t index)>;

  // `model`: the folder it fills, seen through its job interface.
  CThumbnailLoader(IThumbnailJobs& model, Maker maker, ItemProc onItem);
  ~CThumbnailLoader();
  CThumbnailLoader(const CThumbnailLoader&) = delete;
  CThumbnailLoader& operator=(const CThumbnailLoader&) = delete;

  // How long the user-interface thread waits for a worker inside a file
  // (closing, or a command that changes files) before it goes on without it.
  static constexpr std::chrono::milliseconds kWaitLimit{1000};

  // How many makers the next Start runs: 0 (the default) one per core less
  // one, at least one.
  void SetWorkerCount(int count);
  // The makers a Start with that setting runs on this machine.
  static int ResolveWorkerCount(int count);
  // The makers running now (0 before Start).
  int GetWorkerCount();

  bool Start();
  void Stop();
  // Asks the worker to stop and waits at most `limit`; false when it is
  // still busy and was left to end on its own (see above).
  bool Stop(std::chrono::milliseconds limit);
  void SetCellSize(ThumbSize cell);
  ThumbSize GetCellSize();
  // Report mode: the list shows rows, not thumbnails.
  void SetReportMode(bool report);
  bool ReportMode();
  void SetExifReader(ExifReader reader) { exifReader_ = std::move(reader); }
  void Wake();
  // The view now shows items a pass may have left unread (its window got its
  // size, or grew, after the pass looked at them): another pass follows the
  // running one, or starts now when the loader is idle. Nothing while the
  // loader is paused (before its first Wake too): the Wake that ends the
  // pause starts the pass.
  void ViewGrew();
  // Returns once the worker is idle between passes, holding no lock.
  void Pause();
  // The same, waiting at most `limit` for a worker inside one file; false
  // when it was still busy (it stops as soon as that file is done).
  bool Pause(std::chrono::milliseconds limit);
  bool IsRunning() const { return thread_.joinable(); }
  // The loader and its makers have returned (also those that a stop left to
  // end on its own).
  bool HasEnded();

 private:
  // What one look at an item ended with: left for a later pass (kNext),
  // finished and counted (kDone), handed to a maker (kHanded), the list
  // shrank under the pass (kEndPass), a stop or pause came (kAborted), the
  // view scrolled (kRestart).
  enum class Step { kNext, kDone, kHanded, kEndPass, kAborted, kRestart };
  // One item handed to the makers: what they need of it, and what came out.
  struct Job {
    enum class State { kWaiting, kMaking, kMade };
    State state = State::kWaiting;
    int32_t index = 0;  // where the item was when it was handed out
    std::string name;
    std::string path;
    BROWSERITEM snapshot{};
    int source = 0;
    ThumbSize cell;
    uint64_t stops = 0;  // the stop count when it was handed out
    bool fromSource = false;
    bool readable = true;
    bool ok = false;
    bool pack = false;            // the cache takes it: packed by the maker
    std::vector<uint8_t> packed;  // the thumbnail in the cache's blob form
    // A cached thumbnail read back: its blob read by the maker from the
    // cache's blob file as it was handed out, and unpacked into made.dib. A
    // file listed by name only is looked at by the maker too (at `path`),
    // for the loader to compare with its record.
    bool readBack = false;
    std::shared_ptr<const CThumbnailCache::File> blobFile;
    int32_t blobOffset = -1;
    int32_t blobLength = 0;
    uint64_t placeChanges = 0;  // the cache's count of blob place changes then
    std::vector<uint8_t> blob;
    bool look = false;
    bool found = false;  // what the look saw: the file there, its time and size
    FILETIME modified{};
    uint64_t size = 0;
    Made made;
    // made.dib as the item holds it, copied by the maker: the loader only
    // moves it in (a copy there cost it a page fault or more for every
    // thumbnail of a first screen, one after the other).
    BrowserThumb thumb;
  };
  // What stays the same for the items of one pass, and its progress.
  struct PassState {
    ThumbSize cell;
    bool report = false;
    int source = 0;
    int32_t count = 0;   // items when the pass began
    int32_t top = 0;     // where the pass started, moved when the view scrolls
    bool finishedAny = false;
    bool listingChanged = false;  // a file listed by name only had changed
  };

  void Run();
  bool Pass();
  // One item of a pass: its thumbnail kept, read back from the cache or
  // made, its folder summed or its EXIF read, then counted when finished.
  Step VisitItem(int32_t index, PassState& pass);
  // A thumbnail from the cache near the top, or made; kNext when it is left
  // for later.
  Step LoadPicture(int32_t index, PassState& pass, class ItemLock& held);
  bool Aborted();
  // Around the reading of one file: the stop count when it began, and
  // whether what was read may be kept (no stop or pause came meanwhile).
  uint64_t EnterFile();
  bool LeaveFile(uint64_t entered);
  bool Retained(const BROWSERITEM& item, ThumbSize cell) const;
  // Hands the item to the makers (kHanded); the pass goes on meanwhile.
  Step MakeItem(int32_t index, const PassState& pass, class ItemLock& held);
  // Hands the item's cached thumbnail to the makers to read from the cache
  // and unpack (kHanded); kNext, the item compared with its file here, when
  // the cache has no blob file to read it from.
  Step ReadBackItem(int32_t index, PassState& pass, class ItemLock& held);
  // Compares a file listed by name only with its record (CheckListedFile);
  // true when it changed, which was then told to the list and, once a
  // pass, to the main window.
  bool CheckListed(int32_t index, PassState& pass);
  void NoteChangedListing(int32_t index, PassState& pass);
  // Wakes the makers for read-backs handed out without waking them.
  void AnnounceJobs();
  // A read-back job into its item; made again when the blob was damaged.
  Step StoreReadBack(Job& job, PassState& pass);
  // What a maker does with a job (no lock held).
  void Make(Job& job);
  // Gives the item the job's thumbnail; false when none could be had.
  static bool TakeThumb(BROWSERITEM* item, Job& job);
  void WorkerRun();
  // Stores and counts the made jobs at the head of the queue, waiting while
  // more than `ahead` are out (by OutWeight); kRestart when the view
  // scrolled meanwhile.
  Step Collect(PassState& pass, size_t ahead);
  // The jobs out, a picture's counting one and eight read-backs one
  // (mutex_ held).
  size_t OutWeight() const;
  // One made job into its item (found again by name), as the loader's own.
  Step Store(Job& job, PassState& pass);
  // The item at `index` is finished: counted and the progress posted.
  void Count(int32_t index, PassState& pass, class ItemLock& held);
  // Drops the jobs not yet begun (the view scrolled).
  void DropWaiting();
  // Drops every job once the makers are done with theirs (a stop or pause).
  void Abandon();
  bool IsHanded(const char* name);
  // The first visible item, within the list.
  int32_t ViewTop();
  Step ReadExifOnly(int32_t index, class ItemLock& held);
  Step SumFolder(int32_t index, class ItemLock& held);
  static bool SourceThumbnail(const std::string& path, int source, ThumbSize cell, Made* made);
  void Post(UINT message, WPARAM wParam, LPARAM lParam);

  IThumbnailJobs& model_;
  Maker maker_;
  ExifReader exifReader_;
  ItemProc onItem_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable jobsCv_;  // the makers wait here for jobs
  bool work_ = false;
  bool paused_ = true;  // between a Pause (or Start) and the next Wake
  bool abort_ = false;
  bool quit_ = false;
  bool idle_ = false;
  bool ended_ = true;       // the worker has returned from Run
  bool inFile_ = false;      // the loader is reading a file itself (report mode)
  bool leftInFile_ = false;  // a timed pause gave up on it there
  uint64_t stops_ = 0;       // stop and pause requests so far
  bool report_ = false;
  ThumbSize cell_{96, 96};
  std::thread thread_;
  int workerSetting_ = 0;
  std::vector<std::thread> workers_;  // changed only by Start and Stop
  int workerCount_ = 0;
  int workersAlive_ = 0;
  int making_ = 0;  // makers inside a file now
  int unannounced_ = 0;  // read-backs handed out since the makers were woken
  std::deque<std::unique_ptr<Job>> jobs_;  // handed out, in the pass's order
};
