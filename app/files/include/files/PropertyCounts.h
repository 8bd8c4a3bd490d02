#pragma once
// What the folder and multi-item property pages show and change, without
// their windows: the files, folders and bytes below the chosen items,
// counted on a worker thread that the page can stop at once, and the
// read-only, hidden and archive attributes of several items, read as
// "none, some or all" and applied to each item.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/WinTypes.h"

class CVfsManager;

struct ItemCounts {
  int folders = 0;
  int files = 0;
  int64_t bytes = 0;
  // With a kind procedure (the several-items page): the items by kind, and
  // which of read-only, hidden and archive some file has and every file has.
  int pictures = 0;
  int videos = 0;
  int audio = 0;
  int others = 0;
  DWORD someAttributes = 0;
  DWORD everyAttributes = 0xFFFFFFFF;
};

// Counts on a worker below every item (a folder's contents, or a file
// itself). `update` runs on the worker after each folder and at the end.
// Symbolic links are counted as files, never followed.
class CItemCounter {
 public:
  using UpdateProc = std::function<void(const ItemCounts&)>;
  // The kind of a path: 1 picture, 2 video, 4 sound, 8 folder, else other.
  using KindProc = std::function<int(const std::string& path)>;
  CItemCounter(CVfsManager& vfs, std::vector<std::string> items, UpdateProc update);
  // Counts kinds and attributes as well: the chosen items by their own kind
  // (a folder's contents counted below it), the files inside counted folders
  // by theirs. Set before Start.
  void SetKindProc(KindProc kindOf) { m_kindOf = std::move(kindOf); }
  ~CItemCounter();  // stops and waits
  void Start();
  // Asks the worker to stop and waits for it.
  void Stop();
  // Waits for the count to end by itself.
  void Wait();
  bool Running() const { return m_running; }
  ItemCounts Counts() const;

 private:
  void Count(const std::string& pattern, bool top);
  void CountTopItem(const std::string& item);

  CVfsManager& m_vfs;
  KindProc m_kindOf;
  std::vector<std::string> m_items;
  UpdateProc m_update;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_running{false};
  mutable std::mutex m_lock;
  ItemCounts m_counts;
};

// A check box of the multi-item page: unchecked, checked, or mixed.
enum class TriState { Off = 0, On = 1, Mixed = 2 };

struct AttributeStates {
  TriState readOnly = TriState::Off;
  TriState hidden = TriState::Off;
  TriState archive = TriState::Off;
};

// The boxes for a set of attribute words: off when no item has the
// attribute, on when every one has it, mixed otherwise.
AttributeStates SummariseAttributes(const std::vector<DWORD>& attributes);
// The same from the counted files' flags (no file: every box off).
AttributeStates SummariseCounts(const ItemCounts& counts);

// Sets or clears read-only, hidden and archive on each item as the boxes
// say; a mixed box leaves each item's own setting, and every other
// attribute stays. Answers the items whose change did not take.
std::vector<std::string> ApplyAttributes(const std::vector<std::string>& items, const AttributeStates& states);
