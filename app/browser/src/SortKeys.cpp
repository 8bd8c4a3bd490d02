#include "browser/SortKeys.h"

#include <cstring>
#include <iterator>
#include <tuple>

#include "appcore/NameOrder.h"
#include "platform/TextCodec.h"

namespace browser {

namespace {

constexpr char kParentName[] = "..";
constexpr uint64_t kTicksPerSecond = 10'000'000;
constexpr uint64_t kSecondsPerDay = 86'400;

uint64_t TimeTicks(const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }
uint64_t SizeOf(const BROWSERITEM& item) { return (uint64_t{item.nSizeHigh} << 32) | item.nSizeLow; }

template <typename T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Zero-time entries go last; the rest by `value`.
int CompareTimes(uint64_t a, uint64_t b, bool aZero, bool bZero) {
  if (aZero != bZero) return aZero ? 1 : -1;
  return Order(a, b);
}

int ByExtension(const SortOperand& a, const SortOperand& b) {
  const char* ea = std::strrchr(a.item->szName, '.');
  const char* eb = std::strrchr(b.item->szName, '.');
  if (!ea != !eb) return ea ? 1 : -1;
  return ea ? platform::CompareNoCase(ea, eb) : 0;
}

int BySize(const SortOperand& a, const SortOperand& b) {
  return a.folder ? 0 : Order(SizeOf(*a.item), SizeOf(*b.item));
}

int ByModified(const SortOperand& a, const SortOperand& b) {
  return Order(TimeTicks(a.item->ftModified), TimeTicks(b.item->ftModified));
}

int ByNaturalName(const SortOperand& a, const SortOperand& b) {
  return appcore::CompareNamesNatural(a.item->szName, b.item->szName);
}

// Files with a shooting date first, by it; the rest (and folders) by their
// modification time.
int ByTaken(const SortOperand& a, const SortOperand& b) {
  if (a.folder) return ByModified(a, b);
  const bool ta = a.item->dwFlags & BI_FLAG_TAKEN_VALID, tb = b.item->dwFlags & BI_FLAG_TAKEN_VALID;
  if (ta != tb) return ta ? -1 : 1;
  return ta ? Order(TimeTicks(a.item->ftTaken), TimeTicks(b.item->ftTaken)) : ByModified(a, b);
}

// Files without a description first, the rest without letter case.
int ByDescription(const SortOperand& a, const SortOperand& b) {
  if (a.folder) return 0;
  const bool da = a.text->empty(), db = b.text->empty();
  if (da != db) return da ? -1 : 1;
  return platform::CompareNoCase(*a.text, *b.text);
}

int ByDimensions(const SortOperand& a, const SortOperand& b) {
  if (a.folder) return 0;
  return Order(std::tie(a.item->nWidth, a.item->nHeight, a.item->nBitCount),
               std::tie(b.item->nWidth, b.item->nHeight, b.item->nBitCount));
}

// The EXIF texts, bytewise.
int ByExifText(const SortOperand& a, const SortOperand& b) { return a.folder ? 0 : Order(*a.text, *b.text); }

int BySeconds(const SortOperand& a, const SortOperand& b) {
  if (a.folder) return 0;
  const uint64_t ta = TimeTicks(a.item->ftModified), tb = TimeTicks(b.item->ftModified);
  return CompareTimes(ta / kTicksPerSecond, tb / kTicksPerSecond, ta == 0, tb == 0);
}

int ByTimeOfDay(const SortOperand& a, const SortOperand& b) {
  if (a.folder) return 0;
  const uint64_t ta = TimeTicks(a.item->ftModified), tb = TimeTicks(b.item->ftModified);
  return CompareTimes(ta / kTicksPerSecond % kSecondsPerDay, tb / kTicksPerSecond % kSecondsPerDay, ta == 0,
                      tb == 0);
}

// Ranked files first, by rank; 0 and -1 are no rank.
int ByRank(const SortOperand& a, const SortOperand& b) {
  if (a.folder) return 0;
  const bool ra = a.rank != 0 && a.rank != -1, rb = b.rank != 0 && b.rank != -1;
  if (ra != rb) return ra ? -1 : 1;
  return ra ? Order(a.rank, b.rank) : 0;
}

using enum SortInput;

// Columns: 0 name, 1 size, 2 type, 3 modified, 4 description, 5 dimensions,
// 6 to 12 the EXIF texts, 13 maker, 14 model. The EXIF columns 11 and 12
// sort by the seconds and the time of day of the modification time.
constexpr SortKeyRow kSortKeys[] = {
    {SORT_NAME, 10205, "&Name", 0, None, nullptr},
    {SORT_EXTENSION, 10206, "&Type", 2, None, ByExtension},
    {SORT_SIZE, 10207, "&Size", 1, None, BySize},
    {SORT_MODIFIED, 10208, "&Modified", 3, None, ByModified},
    {SORT_NATURAL, 10209, "Natural &Order", -1, None, ByNaturalName},
    {SORT_TAKEN, 0, nullptr, -1, None, ByTaken},
    {SORT_DESCRIPTION, 0, nullptr, 4, Description, ByDescription},
    {SORT_DIMENSIONS, 10211, "&Dimensions", 5, None, ByDimensions},
    {8, 0, nullptr, 6, ExifText, ByExifText},
    {9, 0, nullptr, 7, ExifText, ByExifText},
    {10, 0, nullptr, 8, ExifText, ByExifText},
    {11, 0, nullptr, 9, ExifText, ByExifText},
    {12, 0, nullptr, 10, ExifText, ByExifText},
    {SORT_SECONDS, 10210, "Date and T&ime", 11, None, BySeconds},
    {SORT_TIME_OF_DAY, 0, nullptr, 12, None, ByTimeOfDay},
    {SORT_MAKER, 0, nullptr, 13, ExifText, ByExifText},
    {SORT_MODEL, 0, nullptr, 14, ExifText, ByExifText},
    {SORT_RANK, 10212, "&Rank", -1, Rank, ByRank},
};
// No two rows share a key, a menu command or a column.
constexpr bool RowsAreDistinct() {
  for (size_t i = 0; i < std::size(kSortKeys); ++i) {
    for (size_t j = i + 1; j < std::size(kSortKeys); ++j) {
      const SortKeyRow &a = kSortKeys[i], &b = kSortKeys[j];
      if (a.key == b.key || (a.command && a.command == b.command) || (a.column >= 0 && a.column == b.column))
        return false;
    }
  }
  return true;
}
static_assert(RowsAreDistinct());

template <typename Match>
const SortKeyRow* FindRow(std::span<const SortKeyRow> table, Match&& match) {
  for (const SortKeyRow& row : table)
    if (match(row)) return &row;
  return nullptr;
}

}  // namespace

std::span<const SortKeyRow> SortKeyTable() { return kSortKeys; }

const SortKeyRow* FindSortKey(int key, std::span<const SortKeyRow> table) {
  return FindRow(table, [key](const SortKeyRow& row) { return row.key == key; });
}

const SortKeyRow* SortKeyOfMenuCommand(UINT command, std::span<const SortKeyRow> table) {
  if (command == 0) return nullptr;
  return FindRow(table, [command](const SortKeyRow& row) { return row.command == command; });
}

const SortKeyRow* SortKeyOfColumn(int column, std::span<const SortKeyRow> table) {
  if (column < 0) return nullptr;
  return FindRow(table, [column](const SortKeyRow& row) { return row.column == column; });
}

int CompareItemNames(const char* a, const char* b) {
  // The ASCII start of both names compares without measuring them first
  // (folders sort and search many names); the rest goes by code point.
  size_t k = 0;
  for (;; ++k) {
    const auto x = static_cast<unsigned char>(a[k]), y = static_cast<unsigned char>(b[k]);
    if (x >= 0x80 || y >= 0x80) break;
    const int fx = x >= 'A' && x <= 'Z' ? x + 32 : x, fy = y >= 'A' && y <= 'Z' ? y + 32 : y;
    if (fx != fy) return fx < fy ? -1 : 1;
    if (x == 0) return std::strcmp(a, b);  // both ended, equal but for case
  }
  const int r = platform::CompareNoCase(a + k, b + k);
  return r ? r : std::strcmp(a, b);
}

NameSortKey MakeNameSortKey(const char* name) {
  NameSortKey key;
  constexpr uint8_t kBytes = sizeof key.head;
  uint8_t k = 0;
  for (; k < kBytes; ++k) {
    const auto x = static_cast<unsigned char>(name[k]);
    if (x >= 0x80) break;
    const uint64_t folded = x >= 'A' && x <= 'Z' ? x + 32 : x;
    key.head[k / 8] |= folded << (8 * (7 - k % 8));
    if (x == 0) {
      k = kBytes;  // ended: the zeros after it are the name's too
      break;
    }
  }
  key.ascii = k;
  return key;
}

int CompareNameSortKeys(const NameSortKey& a, const NameSortKey& b) {
  for (int half = 0; half < 2; ++half) {
    const uint64_t x = a.head[half], y = b.head[half];
    if (x == y) continue;
    // The first byte that differs decides when it lies in both ASCII starts.
    const int at = half * 8 + __builtin_clzll(x ^ y) / 8;
    if (at >= a.ascii || at >= b.ascii) return 0;
    return x < y ? -1 : 1;
  }
  return 0;
}

int SortGroupOf(const BROWSERITEM& item) {
  if (std::strcmp(item.szName, kParentName) == 0) return 0;
  if (item.nKind == BI_KIND_SHELL) return 1;
  if (item.nKind == BI_KIND_FOLDER) return 2;
  return 3;
}

}  // namespace browser
