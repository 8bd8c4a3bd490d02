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
};

// Counts on a worker below every item (a folder's contents, or a file
// itself). `update` runs on the worker after each folder and at the end.
// Symbolic links are counted as files, never followed.
class CItemCounter {
 public:
  using UpdateProc = std::function<void(const ItemCounts&)>;
  CItemCounter(CVfsManager& vfs, std::vector<std::string> items, UpdateProc update);
  ~CItemCounter();  // stops and waits
  void Start();
  // Asks the worker to stop and waits for it.
  void Stop();
  // Waits for the count to end by itself.
  void Wait();
  bool Running() const { return m_running; }
  ItemCounts Counts() const;

 private:
  void Count(const std::string& pattern);

  CVfsManager& m_vfs;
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

// Sets or clears read-only, hidden and archive on each item as the boxes
// say; a mixed box leaves each item's own setting, and every other
// attribute stays. Answers the items whose change did not take.
std::vector<std::string> ApplyAttributes(const std::vector<std::string>& items, const AttributeStates& states);
