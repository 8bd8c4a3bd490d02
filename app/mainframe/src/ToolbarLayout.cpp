/*
 * Holds which buttons the browser and viewer toolbars offer and in what order they stand, and
 * keeps that order in the settings. Layouts are stored as positions in the full button table, not
 * as command numbers. Load fills the table and turns stored positions into commands through
 * MapPositions; LayoutText goes back the other way for Persist. RemoveButton notes the original
 * position of what it takes out, so saved texts keep referring to the full table. Load clears
 * those notes, so removals have to follow it.
 */
#include "mainframe/ToolbarLayout.h"

#include <algorithm>
#include <cstdlib>

#include "appcore/AppResources.h"
#include "settings/SettingsStore.h"

namespace {

constexpr char kLong[] = "LongToolbar";
constexpr char kShort[] = "ShortToolbar";
constexpr char kButtonSection[] = "ToolbarButton";
constexpr char kStyle[] = "Button Style";
constexpr char kText[] = "Text Button";
constexpr char kLarge[] = "Large Button";

// The order of this table is part of the settings format: moving an entry changes the meaning of
// layouts already saved. Labels are numbered by the same positions.
constexpr UINT kBrowserTable[] = {
    10414, 10201, 10434, 10001, 10002, 10003, 10439, 10440, 57635, 57634, 10104, 57637, 10106, 57643,
    10231, 10108, 10109, 10107, 10502, 10110, 15206, 15207, 10234, 10230, 10202, 10441, 10112, 10018,
    10015, 10301, 10017, 10235, 10016, 10005, 10008, 10080, 10081, 10061, 10610, 10721, 10722, 10432,
    10433, 10401, 10402, 10403, 10416, 10508, 10442, 10419, 15208, 10443, 10415, 10417, 10435, 10725,
    10728, 10521, 10418, 15205, 10504, 10611, 10612, 10503, 10630, 10261, 10631, 10632, 10501, 10004,
    10512, 10513, 10260, 10093, 57666, 57669, 57664, 57665, 10094};
static_assert(std::size(kBrowserTable) == 79);

constexpr UINT kViewerTable[] = {
    10801, 11112, 10802, 11002, 11003, 11004, 11005, 11006, 11007, 57634, 10902, 10903, 57643, 10904,
    11101, 11102, 11103, 10803, 10813, 10811, 11106, 11114, 11105, 11107, 11115, 10435, 11001, 11008,
    11009, 11012, 11010, 11011, 15225, 11108, 10810, 10017, 57666, 57669, 57664, 57665, 11302};
static_assert(std::size(kViewerTable) == 41);

// Defaults list commands, not positions. A 0 is an entry without a command, the same value
// MapPositions gives for a position outside the table.
constexpr UINT kBrowserDefault[] = {10201, 10434, 0,     10003, 10439, 10440, 0,     10005, 10008, 10721,
                                    0,     15207, 10018, 10230, 0,     10416, 10508, 10442, 10401, 10402,
                                    10725, 0,     15205, 10630, 10501, 10512, 0,     57666, 10093, 10094};
static_assert(std::size(kBrowserDefault) == 30);

constexpr UINT kViewerDefault[] = {10801, 11112, 0,     10803, 15225, 0,     11106, 11101,
                                   11102, 10903, 57643, 0,     11002, 11003, 11004, 11005,
                                   11001, 0,     11008, 11009, 11010, 11011, 0,     57669};
static_assert(std::size(kViewerDefault) == 24);

constexpr UINT kBrowserBitmaps[8] = {53, 55, 193, 191, 54, 56, 194, 192};
constexpr UINT kViewerBitmaps[8] = {57, 59, 195, 197, 58, 60, 196, 198};

}  // namespace

std::span<const UINT> BrowserToolbarTable() { return kBrowserTable; }
std::span<const UINT> ViewerToolbarTable() { return kViewerTable; }
std::span<const UINT> BrowserToolbarDefault() { return kBrowserDefault; }
std::span<const UINT> ViewerToolbarDefault() { return kViewerDefault; }

// One object serves both toolbars, so each Load overwrites the values for the other bar too.
ToolbarButtonStyle& ToolbarStyleValues() {
  static ToolbarButtonStyle style;
  return style;
}

// Appends to out. Empty pieces are skipped, so "3;;5" gives 3 and 5, while a piece that is no
// number becomes 0 through atoi.
void ParseIntList(const std::string& text, std::vector<int>& out) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(std::atoi(text.substr(start, end - start).c_str()));
    start = end + 1;
  }
}

// Needs the full table in m_buttons, as stored positions count removed buttons too.
std::vector<UINT> CToolbarLayout::MapPositions(const std::vector<int>& positions) const {
  std::vector<UINT> ids;
  ids.reserve(positions.size());
  for (int p : positions) {
    const bool inside = p >= 0 && static_cast<size_t>(p) < m_buttons.size();
    ids.push_back(inside ? m_buttons[static_cast<size_t>(p)] : 0);
  }
  return ids;
}

int CToolbarLayout::TablePosition(UINT commandId) const {
  const auto it = std::find(m_buttons.begin(), m_buttons.end(), commandId);
  return it == m_buttons.end() ? -1 : static_cast<int>(it - m_buttons.begin());
}

void CToolbarLayout::LoadBrowser(int desktopWidth) {
  Load("Browser", 23001, kBrowserTable, kBrowserDefault, 23101, kBrowserBitmaps, kBrowserImageStrip, desktopWidth);
}

void CToolbarLayout::LoadViewer(int desktopWidth) {
  Load("Viewer", 23002, kViewerTable, kViewerDefault, 23201, kViewerBitmaps, kViewerImageStrip, desktopWidth);
}

void CToolbarLayout::Load(const char* value, UINT titleId, std::span<const UINT> table,
                          std::span<const UINT> builtIn, UINT firstLabel, const UINT (&bitmaps)[8], UINT strip,
                          int desktopWidth) {
  m_title = appcore::LoadAppString(titleId);
  m_buttons.assign(table.begin(), table.end());
  m_removed.clear();
  m_labels.clear();
  // Label ids run in step with the table: the browser's fourth button gets 23101 + 3 = 23104.
  for (size_t i = 0; i < m_buttons.size(); ++i) m_labels.push_back(firstLabel + static_cast<UINT>(i));
  CSettingsStore store;
  auto stored = [&](const char* section, BOOL machine) {
    std::vector<int> positions;
    ParseIntList(store.GetString(section, value, nullptr, nullptr, machine), positions);
    return positions;
  };
  const std::vector<int> wide = stored(kLong, TRUE);
  // An empty stored list means nothing was set, so the built-in layout is used.
  m_wideDefault = wide.empty() ? std::vector<UINT>(builtIn.begin(), builtIn.end()) : MapPositions(wide);
  const std::vector<int> narrow = stored(kShort, TRUE);
  m_narrowDefault = narrow.empty() ? std::vector<UINT>(builtIn.begin(), builtIn.end()) : MapPositions(narrow);
  // Also decides which of the two sections Persist writes later.
  m_wide = desktopWidth > kWideDesktopWidth;
  const std::vector<int> user = stored(m_wide ? kLong : kShort, FALSE);
  m_layout = user.empty() ? DefaultLayout() : MapPositions(user);

  // Until the style marker has been written, both values are read with the machine flag; Persist
  // writes the marker.
  const BOOL machine = store.GetString(kButtonSection, kStyle).empty();
  ToolbarStyleValues().textButtons = store.GetInt(kButtonSection, kText, 0, nullptr, machine);
  ToolbarStyleValues().largeButtons = store.GetInt(kButtonSection, kLarge, 1, nullptr, machine);

  std::copy(std::begin(bitmaps), std::end(bitmaps), m_bitmaps);
  m_smallImage = SIZE{16, 16};
  m_largeImage = SIZE{32, 32};
  m_firstLabel = firstLabel;
  m_imagePositions = MenuImageTable(strip);
}

// Converts a position in the shortened table to one in the full table. m_removed is ascending, and
// each removed index at or before the running result shifts it by one. With 1 and 2 removed from
// five buttons, position 1 becomes 2, then 3. Past the last button the result is -1.
int CToolbarLayout::ToStoredIndex(int position) const {
  int count = 0;
  for (int r : m_removed) {
    if (r <= position + count) ++count;
  }
  const int stored = position + count;
  if (stored >= static_cast<int>(m_buttons.size() + m_removed.size())) return -1;
  return stored;
}

void CToolbarLayout::RecordRemovedIndex(int position) {
  const int stored = ToStoredIndex(position);
  if (stored < 0) return;
  // Sorted insertion keeps the order ToStoredIndex relies on.
  m_removed.insert(std::upper_bound(m_removed.begin(), m_removed.end(), stored), stored);
}

void CToolbarLayout::RemoveButton(UINT commandId) {
  for (int p = TablePosition(commandId); p >= 0; p = TablePosition(commandId)) {
    // Must come before the erase, since it works from the positions and sizes the table still has.
    RecordRemovedIndex(p);
    m_buttons.erase(m_buttons.begin() + p);
    if (static_cast<size_t>(p) < m_labels.size()) m_labels.erase(m_labels.begin() + p);
  }
  std::erase(m_layout, commandId);
}

std::string CToolbarLayout::LayoutText() const {
  std::string text;
  for (UINT id : m_layout) {
    int p = id == 0 ? -1 : TablePosition(id);
    // An entry without a button is moved past the end, so it is stored as -1 and reads back as 0.
    // The browser layout 10414, 0, 10001 becomes "0;-1;3".
    if (p < 0) p = static_cast<int>(m_buttons.size());
    const int stored = ToStoredIndex(p);
    if (!text.empty()) text += ';';
    text += std::to_string(stored);
  }
  return text;
}

void CToolbarLayout::Persist(const char* value) const {
  CSettingsStore store;
  store.WriteString(m_wide ? kLong : kShort, value, LayoutText().c_str());
  store.WriteString(kButtonSection, kStyle, "Set");
  store.WriteInt(kButtonSection, kText, ToolbarStyleValues().textButtons);
  store.WriteInt(kButtonSection, kLarge, ToolbarStyleValues().largeButtons);
}
