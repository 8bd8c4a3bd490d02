#pragma once
// What a command reads of one of the shown folder's items: a copy of the
// record's facts taken under the model's lock, good after the model changes
// (the index may then name another item). Commands work on these values;
// the record itself (BrowserItem.h) stays with the model and its loader.

#include <cstdint>
#include <string>

struct BROWSERITEM;

struct BrowserItemFacts {
  int32_t index = -1;  // in the model; -1: no item
  std::string name;    // in the model's folder
  std::string target;  // a shortcut's target (empty for other items)
  std::string path;    // the file it stands for: the target, else the name in the folder
  int32_t kind = 0;    // BI_KIND_*
  uint32_t flags = 0;  // BI_FLAG_*
  uint64_t size = 0;
  int64_t takenTicks = 0;  // the date taken as a FILETIME's 100 ns ticks, 0 unknown
  int32_t rank = 0;
  int32_t descIndex = -1;
  int32_t width = 0;
  int32_t height = 0;
  bool hasThumbnail = false;  // a thumbnail is held in memory

  bool IsShortcut() const { return !target.empty(); }
};

// The facts of `item`, at `index` of a model listing `folder`.
BrowserItemFacts FactsOfItem(const BROWSERITEM& item, int32_t index, const std::string& folder);
