#pragma once
// The report view's columns: ids, the order and which are shown, stored in
// the settings section "BrowserList", and the column chooser's editing rules.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace browserui {

constexpr uint32_t kColumnShown = 0x4000;
constexpr uint32_t kColumnIdMask = 0x3FFF;
constexpr int kColumnCount = 15;  // ids 0 .. 14
constexpr int kDefaultShownColumns = 5;  // ids 0 .. 4 shown at first

enum ColumnId : int {
  COL_NAME = 0,
  COL_SIZE = 1,
  COL_TYPE = 2,
  COL_MODIFIED = 3,
  COL_DESCRIPTION = 4,
  COL_DIMENSIONS = 5,
  COL_EXIF_FIRST = 6,
  COL_MAKER = 13,
  COL_MODEL = 14,
};

// The model's sort key for a column id; 0 for an unknown id.
int SortKeyForColumn(int id);
// The EXIF data identifier a column shows (ids 6 .. 12), 0 for others.
int ExifIdForColumn(int id);

// Titles split at "@".
std::vector<std::string> SplitTitles(std::string_view text);

class CColumnSet {
 public:
  // Ids 0, 1, 2 ... for every title, ids 0 .. 4 shown.
  static std::vector<uint32_t> DefaultOrder(size_t titleCount);

  void SetTitles(std::vector<std::string> titles) { titles_ = std::move(titles); }
  const std::vector<std::string>& Titles() const { return titles_; }
  const std::vector<uint32_t>& Order() const { return order_; }
  void SetOrder(std::vector<uint32_t> order) { order_ = std::move(order); }

  // Reads "FirstRun" and "Header%d" of section "BrowserList". A missing,
  // negative or unknown entry (or one repeating an id) gives the default
  // order, so the list is always made.
  void Load();
  // Writes "FirstRun" 0, then every entry, stopping at the first failure.
  bool Save() const;

  // The shown entries' ids in display order.
  std::vector<int> ShownIds() const;
  // The id of the n-th shown column, -1 when there is none.
  int IdAtDisplay(int n) const;

 private:
  std::vector<std::string> titles_;
  std::vector<uint32_t> order_;
};

// The column chooser's check list: lines in order, each with its entry; the
// first line never moves and nothing moves above it.
class CColumnChooserModel {
 public:
  // A given order shorter than the titles is rebuilt as the default.
  void Init(const std::vector<uint32_t>& order, size_t titleCount);
  const std::vector<uint32_t>& Order() const { return order_; }
  size_t Lines() const { return order_.size(); }
  bool IsChecked(size_t line) const { return line < order_.size() && (order_[line] & kColumnShown); }
  void SetChecked(size_t line, bool on);
  bool CanMoveUp(int line) const { return line > 1 && line < static_cast<int>(order_.size()); }
  bool CanMoveDown(int line) const { return line > 0 && line + 1 < static_cast<int>(order_.size()); }
  // The new line of the moved entry, or the same line when it cannot move.
  int MoveUp(int line);
  int MoveDown(int line);
  // OK is accepted only with at least one column shown.
  bool AnyShown() const;

 private:
  std::vector<uint32_t> order_;
};

// Report cell texts.
// The description up to its first line break followed by "...", and a
// text of more than 256 bytes cut to 256 bytes (on a character edge) and "...".
std::string ReportDescription(std::string_view text);
// The type column without a shell type name: the folder text, else the
// upper-case letters after the last ".", empty without one.
std::string ReportTypeFromName(std::string_view name, bool folder, std::string_view folderText);

}  // namespace browserui
