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
  SortCompare compare;  // null: by name alone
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

// The start of a name as CompareItemNames sees it, made once per sort so
// that most comparisons of a large folder read 16 bytes side by side
// instead of two records far apart: the first 16 bytes with ASCII letters
// folded, packed first byte highest (zeros past the end of the name and
// from its first byte outside ASCII on), and how many of them are that
// ASCII start (the NUL that ends the name counted).
struct NameSortKey {
  uint64_t head[2] = {0, 0};
  uint8_t ascii = 0;
};
NameSortKey MakeNameSortKey(const char* name);
// The sign CompareItemNames gives the two names when their keys tell it,
// else 0: the names must then be compared whole.
int CompareNameSortKeys(const NameSortKey& a, const NameSortKey& b);

}  // namespace browser

#include <algorithm>

template <typename OperandOf>
std::vector<int32_t> browser::SortedOrder(int32_t count, const SortKeyRow& row, bool ascending,
                                          OperandOf&& operand) {
  // Each item's group and name key are read once, beside its index; the
  // sort moves these and reads the items only for the row's comparison and
  // for names that share their first 16 bytes.
  struct Entry {
    NameSortKey name;
    int32_t index;
    int32_t group;
  };
  std::vector<Entry> entries(static_cast<size_t>(std::max<int32_t>(count, 0)));
  for (int32_t i = 0; i < count; ++i) {
    const SortOperand a = operand(i);
    entries[static_cast<size_t>(i)] = Entry{MakeNameSortKey(a.item->szName), i, SortGroupOf(*a.item)};
  }
  auto compare = [&](const Entry& x, const Entry& y) {
    if (x.group != y.group) return x.group < y.group ? -1 : 1;
    if (row.compare) {
      const int r = row.compare(operand(x.index), operand(y.index));
      if (r) return r;
    }
    const int r = CompareNameSortKeys(x.name, y.name);
    return r ? r : CompareItemNames(operand(x.index).item->szName, operand(y.index).item->szName);
  };
  // Equal items keep their places in either direction.
  const auto less = [&](const Entry& x, const Entry& y) {
    const int r = ascending ? compare(x, y) : compare(y, x);
    return r ? r < 0 : x.index < y.index;
  };
  // Items already in order (a folder's records read back as they were
  // shown) are told so in one walk.
  if (!std::is_sorted(entries.begin(), entries.end(), less)) std::sort(entries.begin(), entries.end(), less);
  std::vector<int32_t> order(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].index;
  return order;
}
