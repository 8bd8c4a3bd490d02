#pragma once
// The background worker that gives the shown folder's pictures, videos and
// documents their thumbnails. Each pass walks the items from the first
// visible one to the end and wraps to the start; when the view scrolls it
// starts again at the new top. A thumbnail in memory that fits the cell is
// kept, a cached one is read back for items within half a page of the top,
// and anything else is made by the maker, which checks the abort flag
// often, and stored in the cache. Pausing asks the pass to stop and waits
// until the worker is idle; the worker is never killed.
//
// The item mutex is held while an item is looked at and stored, and
// released while its thumbnail is made; the item is found again by name
// afterwards, since the model may have changed meanwhile.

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
  struct Made {
    std::vector<uint8_t> dib;  // empty: no thumbnail can be made
    int width = 0;
    int height = 0;
    int bitCount = 0;
    DWORD flags = 0;
  };
  // Makes the thumbnail of one file at `path`; false when aborted or when it
  // failed for now (the item is tried again in the next pass).
  using Maker = std::function<bool(const BROWSERITEM& item, const std::string& path, int cellWidth,
                                   int cellHeight, const std::function<bool()>& aborted, Made* out)>;
  // Told the index of an item whose thumbnail changed (redraw it).
  using ItemProc = std::function<void(int32_t index)>;

  CThumbnailLoader(CFolderModel& model, Maker maker, ItemProc onItem);
  ~CThumbnailLoader();
  CThumbnailLoader(const CThumbnailLoader&) = delete;
  CThumbnailLoader& operator=(const CThumbnailLoader&) = delete;

  bool Start();
  void Stop();
  void SetCellSize(int width, int height);
  void Wake();
  // Returns once the worker is idle between passes, holding no lock.
  void Pause();

 private:
  void Run();
  bool Pass();
  bool Aborted();
  bool Retained(const BROWSERITEM& item) const;

  CFolderModel& model_;
  Maker maker_;
  ItemProc onItem_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool work_ = false;
  bool abort_ = false;
  bool quit_ = false;
  bool idle_ = false;
  int cellWidth_ = 96;
  int cellHeight_ = 96;
  std::thread thread_;
};
