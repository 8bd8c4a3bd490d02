/*
 * Keeps the report view's columns as one ordered list of numbers, each holding a column id in its
 * low 14 bits and a shown flag above them. The order is loaded from the settings and saved there,
 * falling back to a default built from the number of titles, so the titles must be set before
 * loading. The chooser edits its own copy of the order, which reaches the column set only when a
 * caller hands it back. Two helpers at the end make cell texts and share no state with the
 * columns.
 */
#include "browserlist/ColumnSet.h"

#include <algorithm>
#include <set>

#include "browser/SortKeys.h"
#include "platform/TextCodec.h"
#include "settings/SettingsStore.h"

namespace browserui {

namespace {
constexpr char kSection[] = "BrowserList";
constexpr int kExifIds[] = {1009, 1010, 1005, 1011, 1002, 1000, 1001};

std::string HeaderName(size_t i) { return "Header" + std::to_string(i); }
}  // namespace

int SortKeyForColumn(int id) {
  const browser::SortKeyRow* row = browser::SortKeyOfColumn(id);
  return row ? row->key : SORT_NAME;
}

int ExifIdForColumn(int id) {
  // The range test keeps the index inside the seven-entry table: id 6 reads entry 0 and id 12
  // reads entry 6.
  return (id >= COL_EXIF_FIRST && id < COL_MAKER) ? kExifIds[id - COL_EXIF_FIRST] : 0;
}

std::vector<std::string> SplitTitles(std::string_view text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find('@', start);
    // Empty pieces are kept so that a title's position stays its column id: "A@@B" gives three
    // titles, the middle one empty.
    out.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

std::vector<uint32_t> CColumnSet::DefaultOrder(size_t titleCount) {
  std::vector<uint32_t> order;
  for (size_t i = 0; i < titleCount; ++i)
    order.push_back(static_cast<uint32_t>(i) | (i < kDefaultShownColumns ? kColumnShown : 0));
  return order;
}

void CColumnSet::Load() {
  const CSettingsStore store;
  order_ = DefaultOrder(titles_.size());
  if (store.GetInt(kSection, "FirstRun", 1) != 0) return;
  // Entries are gathered aside so that a bad one midway leaves the default order whole.
  std::vector<uint32_t> stored;
  std::set<uint32_t> seen;
  for (size_t i = 0; i < titles_.size(); ++i) {
    const int v = store.GetInt(kSection, HeaderName(i).c_str(), -1);
    const uint32_t id = static_cast<uint32_t>(v) & kColumnIdMask;
    // Distinct ids below the title count, one per title, make the result a permutation of all
    // columns. With 15 titles 0x4003 is column 3, shown, while 0x8003 is refused for its stray
    // bit.
    if (v < 0 || (static_cast<uint32_t>(v) & ~(kColumnIdMask | kColumnShown)) || id >= titles_.size() ||
        !seen.insert(id).second)
      return;  // the default order stands
    stored.push_back(static_cast<uint32_t>(v));
  }
  order_ = std::move(stored);
}

bool CColumnSet::Save() const {
  const CSettingsStore store;
  if (!store.WriteInt(kSection, "FirstRun", 0)) return false;
  for (size_t i = 0; i < order_.size(); ++i)
    if (!store.WriteInt(kSection, HeaderName(i).c_str(), static_cast<int>(order_[i]))) return false;
  return true;
}

std::vector<int> CColumnSet::ShownIds() const {
  std::vector<int> ids;
  for (uint32_t e : order_)
    if (e & kColumnShown) ids.push_back(static_cast<int>(e & kColumnIdMask));
  return ids;
}

int CColumnSet::IdAtDisplay(int n) const {
  const std::vector<int> ids = ShownIds();
  return (n >= 0 && n < static_cast<int>(ids.size())) ? ids[n] : -1;
}

void CColumnChooserModel::Init(const std::vector<uint32_t>& order, size_t titleCount) {
  order_ = order.size() < titleCount ? CColumnSet::DefaultOrder(titleCount) : order;
}

void CColumnChooserModel::SetChecked(size_t line, bool on) {
  if (line >= order_.size()) return;
  order_[line] = on ? (order_[line] | kColumnShown) : (order_[line] & ~kColumnShown);
}

int CColumnChooserModel::MoveUp(int line) {
  if (!CanMoveUp(line)) return line;
  // The whole entry is swapped, so the shown flag travels with its id.
  std::swap(order_[line], order_[line - 1]);
  return line - 1;
}

int CColumnChooserModel::MoveDown(int line) {
  if (!CanMoveDown(line)) return line;
  std::swap(order_[line], order_[line + 1]);
  return line + 1;
}

bool CColumnChooserModel::AnyShown() const {
  return std::any_of(order_.begin(), order_.end(), [](uint32_t e) { return (e & kColumnShown) != 0; });
}

std::string ReportDescription(std::string_view text) {
  const size_t nl = text.find('\n');
  if (nl != std::string_view::npos) {
    // The text before the character that precedes the newline (the CR of a
    // CR LF pair; a lone LF keeps the character before it).
    size_t end = nl;
    if (end > 0 && text[end - 1] == '\r') --end;
    return std::string(text.substr(0, end)) + "...";
  }
  if (text.size() > 256) {
    // Steps back while the first dropped byte continues a UTF-8 character: one filling bytes 255
    // to 257 moves the cut to 255.
    size_t cut = 256;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
  }
  return std::string(text);
}

std::string ReportTypeFromName(std::string_view name, bool folder, std::string_view folderText) {
  if (folder) return std::string(folderText);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  // "a.tar.gz" gives "GZ", and a name ending in a dot gives an empty text.
  return platform::AsciiUpper(name.substr(dot + 1));
}

}  // namespace browserui
