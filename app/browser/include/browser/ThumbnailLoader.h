#pragma once
// The background worker that gives the shown folder's pictures, videos and
// documents their thumbnails. Each pass walks the items from the first
// visible one to the end and wraps to the start; when the view scrolls it
// starts again at the new top. A thumbnail in memory that fits the cell is
// kept, a cached one is read back for items within half a page of the top,
// a source's own thumbnail (cameras, the disc catalog) is shown without
// being cached, and anything else is made by the maker, which checks the
// abort flag often, and stored in the cache. Pausing asks the pass to stop
// and waits until the worker is idle; the worker is never killed.
//
// In report mode (the list shows no thumbnails) a pass only reads the EXIF
// information of pictures, once per item, and sums the sizes of folders,
// publishing the running total every second.
//
// The item mutex is held while an item is looked at and stored, and
// released while its thumbnail is made or a folder is summed; the item is
// found again by name afterwards, since the model may have changed
// meanwhile. The worker runs below normal priority.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/FolderModel.h"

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
  using Maker = std::function<bool(const BROWSERITEM& item, const std::string& path, int cellWidth,
                                   int cellHeight, const std::function<bool()>& aborted, Made* out)>;
  // Reads the EXIF information of a picture into `out` (report mode); false
  // when the file carries none it can read.
  using ExifReader = std::function<bool(const std::string& path, Made* out)>;
  // Told the index of an item whose thumbnail changed (redraw it).
  using ItemProc = std::function<void(int32_t index)>;

  CThumbnailLoader(CFolderModel& model, Maker maker, ItemProc onItem);
  ~CThumbnailLoader();
  CThumbnailLoader(const CThumbnailLoader&) = delete;
  CThumbnailLoader& operator=(const CThumbnailLoader&) = delete;

  bool Start();
  void Stop();
  void SetCellSize(int width, int height);
  void GetCellSize(int* width, int* height);
  // Report mode: the list shows rows, not thumbnails.
  void SetReportMode(bool report);
  void SetExifReader(ExifReader reader) { exifReader_ = std::move(reader); }
  void Wake();
  // Returns once the worker is idle between passes, holding no lock.
  void Pause();
  bool IsRunning() const { return thread_.joinable(); }

 private:
  enum class Step { kNext, kDone, kEndPass, kAborted, kRestart };

  void Run();
  bool Pass();
  bool Aborted();
  bool Retained(const BROWSERITEM& item, int cellWidth, int cellHeight) const;
  Step MakeItem(int32_t index, int32_t top, int cellWidth, int cellHeight, class ItemLock& held, int32_t* now);
  Step ReadExifOnly(int32_t index, class ItemLock& held);
  Step SumFolder(int32_t index, class ItemLock& held);
  bool SourceThumbnail(const std::string& path, int cellWidth, int cellHeight, Made* made);
  void Post(UINT message, WPARAM wParam, LPARAM lParam);

  CFolderModel& model_;
  Maker maker_;
  ExifReader exifReader_;
  ItemProc onItem_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool work_ = false;
  bool abort_ = false;
  bool quit_ = false;
  bool idle_ = false;
  bool report_ = false;
  int cellWidth_ = 96;
  int cellHeight_ = 96;
  std::thread thread_;
};
