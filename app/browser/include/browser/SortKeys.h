#pragma once
// The list's sort keys as one table: each row names a key (its number is
// what the list stores as its sort type), the View menu's sort command and
// label, the report view's column that sorts by it, what the sort reads
// first and how two items compare. The folder model, the command rules, the
// menu's handlers and the report view's columns all look keys up here, so
// a new key is one row.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "browser/BrowserItem.h"
#include "platform/WinTypes.h"

// Sort keys (stored numbers: keep them).
enum : int {
  SORT_NAME = 0,
  SORT_EXTENSION = 1,
  SORT_SIZE = 2,
  SORT_MODIFIED = 3,
  SORT_NATURAL = 4,
  SORT_TAKEN = 5,
  SORT_DESCRIPTION = 6,
  SORT_DIMENSIONS = 7,
  SORT_EXIF_FIRST = 8,   // keys 8 to 12: the EXIF text columns of the report view
  SORT_EXIF_LAST = 12,
  SORT_SECONDS = 13,
  SORT_TIME_OF_DAY = 14,
  SORT_MAKER = 15,
  SORT_MODEL = 16,
  SORT_RANK = 17,
  SORT_KEY_COUNT = 18,  // one past the keys above
};

namespace browser {

// What a key needs read for every item before the items are compared.
enum class SortInput { None, ExifText, Description, Rank };

// One item as a comparison sees it. Folders (and shell entries) are already
// kept apart from files and ".." first: both operands are files or both
// are folders. `text` and `rank` hold what the key's input read.
struct SortOperand {
  const BROWSERITEM* item = nullptr;
  bool folder = false;
  const std::string* text = nullptr;
  int rank = 0;
};
// Negative, 0 or positive as `a` goes before, beside or after `b`; 0 leaves
// the order to the names.
using SortCompare = int (*)(const SortOperand& a, const SortOperand& b);

struct SortKeyRow {
  int key;
  UINT command;        // the View menu's sort command, 0 when it has none
  const char* label;   // that command's menu label, null without one
  int column;          // the report column that sorts by the key, -1: none
  SortInput input;
  SortCompare compare;
};

// The program's sort keys.
std::span<const SortKeyRow> SortKeyTable();

// Lookups in a table (the program's by default); null when no row matches.
const SortKeyRow* FindSortKey(int key, std::span<const SortKeyRow> table = SortKeyTable());
const SortKeyRow* SortKeyOfMenuCommand(UINT command, std::span<const SortKeyRow> table = SortKeyTable());
const SortKeyRow* SortKeyOfColumn(int column, std::span<const SortKeyRow> table = SortKeyTable());

// Names without case; names equal so are ordered bytewise, so that the
// order is total and "a.jpg" and "A.jpg" both keep their place.
int CompareItemNames(const char* a, const char* b);

// The order of `count` items by a key: ".." first, then shell entries, then
// folders, then files, each group by the row's comparison and then by name;
// `ascending` false turns the whole order round. `operand(i)` describes item
// i. Equal items keep their places.
template <typename OperandOf>
std::vector<int32_t> SortedOrder(int32_t count, const SortKeyRow& row, bool ascending, OperandOf&& operand);

// Group of an item in every order: "..", shell entries, folders, files.
int SortGroupOf(const BROWSERITEM& item);

}  // namespace browser

#include <algorithm>
#include <numeric>

template <typename OperandOf>
std::vector<int32_t> browser::SortedOrder(int32_t count, const SortKeyRow& row, bool ascending,
                                          OperandOf&& operand) {
  auto compare = [&](int32_t x, int32_t y) {
    const SortOperand a = operand(x);
    const SortOperand b = operand(y);
    const int ga = SortGroupOf(*a.item), gb = SortGroupOf(*b.item);
    if (ga != gb) return ga < gb ? -1 : 1;
    const int r = row.compare ? row.compare(a, b) : 0;
    return r ? r : CompareItemNames(a.item->szName, b.item->szName);
  };
  std::vector<int32_t> order(static_cast<size_t>(std::max<int32_t>(count, 0)));
  std::iota(order.begin(), order.end(), 0);
  const auto less = [&](int32_t x, int32_t y) { return ascending ? compare(x, y) < 0 : compare(y, x) < 0; };
  // Items already in order (a folder's records read back as they were
  // shown) are told so in one walk; the stable sort would leave them so.
  if (!std::is_sorted(order.begin(), order.end(), less)) std::stable_sort(order.begin(), order.end(), less);
  return order;
}
