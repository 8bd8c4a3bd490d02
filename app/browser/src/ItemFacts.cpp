/*
 * Copies one browser item record into a facts structure, joining its split 32-bit halves and
 * choosing its path.
 */
#include "browser/ItemFacts.h"

#include "browser/BrowserItem.h"
#include "platform/Paths.h"

BrowserItemFacts FactsOfItem(const BROWSERITEM& item, int32_t index, const std::string& folder) {
  BrowserItemFacts facts;
  facts.index = index;
  facts.name = item.szName;
  if (item.dwFlags & BI_FLAG_SHORTCUT) facts.target = item.szTarget.c_str();
  // A shortcut with an empty target falls back to folder plus name, like an ordinary item.
  facts.path = !facts.target.empty() ? facts.target : platform::JoinPath(folder, facts.name);
  facts.kind = item.nKind;
  facts.flags = item.dwFlags;
  // High 1 and low 5 give 4294967301.
  facts.size = (uint64_t{item.nSizeHigh} << 32) | item.nSizeLow;
  facts.takenTicks = static_cast<int64_t>((uint64_t{item.ftTaken.dwHighDateTime} << 32) | item.ftTaken.dwLowDateTime);
  facts.rank = item.nRank;
  facts.descIndex = item.nDescIndex;
  facts.width = item.nWidth;
  facts.height = item.nHeight;
  facts.hasThumbnail = GetBrowserItemThumbState(item) == BrowserThumbState::kHeld;
  return facts;
}
