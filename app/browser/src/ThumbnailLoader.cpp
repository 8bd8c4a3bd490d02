#include "browser/ThumbnailLoader.h"

#include <cstring>
#include <cstdlib>

#include "platform/ByteOrder.h"

namespace {
// A thumbnail in memory within this many pixels of the cell is kept.
constexpr int kRetainSlack = 2;
constexpr size_t kDibWidthOffset = 4;
constexpr size_t kDibHeightOffset = 8;
constexpr size_t kDibHeaderSize = 40;
// Holds the model's item mutex, with a gap while a thumbnail is made.
class ItemLock {
 public:
  explicit ItemLock(CFolderModel& model) : model_(model) { Lock(); }
  ~ItemLock() { Unlock(); }
  void Lock() {
    if (!held_) model_.LockItems();
    held_ = true;
  }
  void Unlock() {
    if (held_) model_.UnlockItems();
    held_ = false;
  }

 private:
  CFolderModel& model_;
  bool held_ = false;
};

}  // namespace

CThumbnailLoader::CThumbnailLoader(CFolderModel& model, Maker maker, ItemProc onItem)
    : model_(model), maker_(std::move(maker)), onItem_(std::move(onItem)) {}

CThumbnailLoader::~CThumbnailLoader() { Stop(); }

bool CThumbnailLoader::Start() {
  if (thread_.joinable()) return true;
  {
    std::lock_guard lock(mutex_);
    quit_ = abort_ = work_ = idle_ = false;
  }
  thread_ = std::thread([this] { Run(); });
  return true;
}

void CThumbnailLoader::Stop() {
  {
    std::lock_guard lock(mutex_);
    quit_ = abort_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CThumbnailLoader::SetCellSize(int width, int height) {
  std::lock_guard lock(mutex_);
  cellWidth_ = width;
  cellHeight_ = height;
}

void CThumbnailLoader::Wake() {
  {
    std::lock_guard lock(mutex_);
    abort_ = false;
    work_ = true;
  }
  cv_.notify_all();
}

void CThumbnailLoader::Pause() {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) return;
  work_ = false;
  if (idle_) return;
  abort_ = true;
  cv_.notify_all();
  cv_.wait(lock, [this] { return idle_ || quit_; });
}

bool CThumbnailLoader::Aborted() {
  std::lock_guard lock(mutex_);
  return abort_ || quit_;
}

void CThumbnailLoader::Run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      idle_ = true;
      cv_.notify_all();
      cv_.wait(lock, [this] { return quit_ || abort_ || work_; });
      if (quit_) break;
      if (abort_) {
        abort_ = false;
        continue;
      }
      idle_ = false;
      work_ = false;
    }
    Pass();
    std::lock_guard lock(mutex_);
    abort_ = false;
  }
  std::lock_guard lock(mutex_);
  idle_ = true;
  cv_.notify_all();
}

bool CThumbnailLoader::Retained(const BROWSERITEM& item) const {
  if (!item.pThumb || item.nThumbBytes < static_cast<int32_t>(kDibHeaderSize)) return false;
  const int width = static_cast<int32_t>(platform::LoadLE32(item.pThumb + kDibWidthOffset));
  const int height = std::abs(static_cast<int32_t>(platform::LoadLE32(item.pThumb + kDibHeightOffset)));
  return std::abs(width - cellWidth_) < kRetainSlack || std::abs(height - cellHeight_) < kRetainSlack;
}

bool CThumbnailLoader::Pass() {
  int cellWidth, cellHeight;
  {
    std::lock_guard lock(mutex_);
    cellWidth = cellWidth_;
    cellHeight = cellHeight_;
  }
  CThumbnailCache& cache = model_.Cache();
  const int32_t count = model_.GetSize();
  if (count <= 0) return true;
  int32_t top = std::min(model_.GetTopIndex(), count - 1);
restart:
  for (int32_t k = 0; k < count; ++k) {
    const int32_t index = (top + k) % count;
    ItemLock held(model_);
    if (index >= model_.GetSize()) return true;
    if (Aborted()) return false;
    BROWSERITEM* item = model_.GetItem(index);
    bool done = false;
    if (item->pThumb) {
      if (Retained(*item)) {
        done = true;
      } else {
        FreeBrowserItemThumb(item);
        if (item->bCounted) {
          item->bCounted = 0;
          model_.AddDone(-1);
        }
        item->nThumbBytes = 0;
        item->nBlobOffset = -1;
        cache.DropThumbnail(item, TRUE);
      }
    }
    if (!done) {
      const int32_t half = model_.GetPageEstimate() / 2;
      const bool nearTop = index >= top - half && index <= top + half;
      if (item->nBlobOffset != -1 && !nearTop) continue;  // read back when the view comes near
      const bool picture = item->nKind == BI_KIND_IMAGE || item->nKind == BI_KIND_VIDEO ||
                           (item->dwFlags & BI_FLAG_DOCUMENT);
      if (!picture) {
        done = true;
      } else if (item->nThumbBytes == -1) {
        continue;  // no thumbnail can be made; never tried again
      } else {
        if (item->nBlobOffset != -1) {
          std::vector<uint8_t> dib;
          if (cache.ReadThumbnail(item->nBlobOffset, &dib) && !dib.empty() &&
              IsSizeMatch(cellWidth, cellHeight, dib)) {
            if (BYTE* copy = AllocBrowserItemThumb(dib.size())) {
              std::memcpy(copy, dib.data(), dib.size());
              item->pThumb = copy;
              item->nThumbBytes = static_cast<int32_t>(dib.size());
              done = true;
              if (onItem_) onItem_(index);
            }
          }
          if (!done) {
            item->nBlobOffset = -1;
            cache.DropThumbnail(item, TRUE);
          }
        }
        if (!done) {
          const std::string name = item->szName;
          const std::string path =
              (item->dwFlags & BI_FLAG_SHORTCUT) ? std::string(item->szTarget) : model_.GetFolderPath() + name;
          const BROWSERITEM snapshot = *item;
          held.Unlock();  // the item mutex is free while the thumbnail is made
          Made made;
          const bool ok = maker_ && maker_(snapshot, path, cellWidth, cellHeight, [this] { return Aborted(); }, &made);
          if (Aborted()) return false;
          held.Lock();
          if (!ok) continue;  // tried again in the next pass
          // The model may have changed meanwhile: the item is found again by name.
          int32_t now = index < model_.GetSize() && name == model_.GetItem(index)->szName
                            ? index
                            : model_.FindItem(name.c_str());
          if (now < 0) continue;
          item = model_.GetItem(now);
          if (item->nKind == BI_KIND_IMAGE && made.width > 0) {
            item->nWidth = made.width;
            item->nHeight = made.height;
            item->nBitCount = made.bitCount;
          }
          item->dwFlags |= made.flags;
          FreeBrowserItemThumb(item);
          if (made.dib.empty()) {
            item->nThumbBytes = -1;
          } else if (BYTE* copy = AllocBrowserItemThumb(made.dib.size())) {
            std::memcpy(copy, made.dib.data(), made.dib.size());
            item->pThumb = copy;
            item->nThumbBytes = static_cast<int32_t>(made.dib.size());
          }
          cache.StoreThumbnail(model_, now, cellWidth, cellHeight);
          if (onItem_) onItem_(now);
          if (model_.GetTopIndex() != top) {
            // The view scrolled: start again at the new top.
            top = std::min(model_.GetTopIndex(), std::max(model_.GetSize() - 1, 0));
            goto restart;
          }
          done = true;
        }
      }
    }
    if (done && !item->bCounted) {
      item->bCounted = 1;
      model_.AddDone(1);
    }
  }
  return true;
}
