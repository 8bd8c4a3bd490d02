#pragma once
// What the thumbnail loader needs of the folder it fills: the items under
// their mutex, where their files are, the cache and the shown folder's own
// cache entries, the view's place, the bookkeeping of a pass, and where its
// messages go. The folder model is the one that gives it; the loader sees it
// only through this, so neither includes the other's header for the other.
//
// Every call but LookAtListedFile is made with the item mutex held, except
// LockItems itself, the view's place, the force flag and PostToMainWindow.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "appcore/ProgramIds.h"
#include "browser/BrowserItem.h"
#include "browser/CellGeometry.h"
#include "browser/ThumbnailCache.h"
#include "platform/WinTypes.h"

// Messages of the model's threads.
constexpr UINT WM_BROWSER_ITEMCHANGED = appcore::kMsgItemChanged;      // to the list: wParam the item's index
constexpr UINT WM_BROWSER_FOLDERCHANGED = appcore::kMsgFolderChanged;  // to the main window: wParam what to refresh
constexpr UINT WM_BROWSER_LOADERPROGRESS = appcore::kMsgLoaderProgress;  // lParam percent of the items done
constexpr UINT WM_BROWSER_PASSFINISHED = appcore::kMsgPassFinished;  // a pass finished items: refresh the left pane's list
// wParam of WM_BROWSER_FOLDERCHANGED from the loader: a picture's voice
// note was found, the model is refreshed so that the sound file is hidden.
constexpr WPARAM kRefreshVoiceNote = 2;

// Where the model's threads post their messages.
using BrowserPostProc = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;

class IThumbnailJobs {
 public:
  virtual ~IThumbnailJobs() = default;

  // The items, guarded by the item mutex.
  virtual void LockItems() = 0;
  virtual void UnlockItems() = 0;
  virtual int32_t GetSize() const = 0;
  virtual BROWSERITEM* GetItem(int32_t index) = 0;
  // The item of exactly that name, -1 when none.
  virtual int32_t FindItem(const char* name, BOOL keepOrder = FALSE, int32_t count = 0) = 0;
  // The folder shown (ending in "/") and its source type (VFS_SOURCE_*).
  virtual const std::string& GetFolderPath() const = 0;
  virtual int GetSourceType() const = 0;

  // Files listed by name only (a folder opened again over its cached
  // records): whether the item still waits for a look at its file, the look
  // itself (no model state: any thread), and its outcome; true when the
  // file changed. CheckListedFile does both halves at once.
  virtual bool CheckListedFile(int32_t index) = 0;
  virtual bool IsListedUnchecked(int32_t index) const = 0;
  static bool LookAtListedFile(const std::string& path, FILETIME* modified, uint64_t* size);
  virtual bool ApplyListedLook(int32_t index, bool found, const FILETIME& modified, uint64_t size) = 0;

  // The cache: made thumbnails go in (`packed` already in its blob form, or
  // null), search and album results read theirs from the cache entry of
  // the folder that holds each file (true when it fits the cell).
  virtual CThumbnailCache& Cache() = 0;
  virtual BOOL IsCacheEnabled() const = 0;
  virtual void StoreInCache(int32_t index, ThumbSize cell, const std::vector<uint8_t>* packed = nullptr) = 0;
  virtual bool ReadFromOwnFolderCache(int32_t index, ThumbSize cell) = 0;

  // The view: its first and last visible item, the cells of a page, and
  // whether an item lies where thumbnails are kept in memory.
  virtual int32_t GetTopIndex() const = 0;
  virtual int32_t GetLastVisibleIndex() const = 0;
  virtual int32_t GetPageEstimate() const = 0;
  virtual bool IsInKeepWindow(int32_t index) const = 0;

  // A pass: items finished (answers the new count), the end of a pass and
  // each finished item for a waiting tree-wide build, and whether
  // thumbnails are made even while the list shows rows.
  virtual int32_t AddDone(int32_t n) = 0;
  virtual void SignalBuildPass() = 0;
  virtual void CountBuildItem() = 0;
  virtual bool GetForceThumbnails() const = 0;

  // Progress, ends of passes and refresh requests to the main window.
  virtual void PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};
