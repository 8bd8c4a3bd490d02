/*
 * Holds the state of the search pane's three pages, keeps it in the settings store and turns it
 * into a CVfsSearchQuery. Load and Save exchange the fields with the store, with combo histories
 * packed into comma-terminated strings. SetSearchMode switches between folders, album and catalog,
 * and with them the rank filter and the date-taken option. Enabling derives the state of the
 * controls from these fields, and BuildQuery applies the matching limits to the query.
 */
#include "search/FindPaneModel.h"

#include <algorithm>

#include "platform/TextCodec.h"
#include "settings/SettingsStore.h"

namespace {
constexpr std::time_t kDay = 86400;
constexpr int kMaxCount = 999;
}  // namespace

// Each piece counts only when a comma follows it: "a,b,c," gives text "a" and entries "b" and "c",
// while "abc" gives an empty history. FormatComboHistory therefore ends its output with a comma.
ComboHistory ParseComboHistory(std::string_view stored) {
  ComboHistory history;
  bool first = true;
  size_t at = 0;
  for (size_t comma = stored.find(','); comma != std::string_view::npos; comma = stored.find(',', at)) {
    std::string piece(stored.substr(at, comma - at));
    if (first)
      history.text = std::move(piece);
    else
      history.entries.push_back(std::move(piece));
    first = false;
    at = comma + 1;
  }
  return history;
}

std::string FormatComboHistory(const ComboHistory& history) {
  std::string out = history.text + ",";
  for (const std::string& entry : history.entries) out += entry + ",";
  return out;
}

// Moves the text to the front, in its new spelling if it was already there in other letter case.
// Otherwise a full list is first cut to maximum - 1: with a limit of 3, adding d to a, b, c leaves
// d, a, b. A maximum of 0 means no limit. The text must not refer to an element of entries,
// because the erase would invalidate it.
void AddToComboHistory(std::vector<std::string>& entries, size_t maximum, const std::string& text) {
  if (text.empty()) return;
  const auto same = std::find_if(entries.begin(), entries.end(),
                                 [&](const std::string& e) { return platform::EqualsNoCase(e, text); });
  if (same != entries.end())
    entries.erase(same);
  else if (maximum > 0 && entries.size() >= maximum)
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(maximum - 1), entries.end());
  entries.insert(entries.begin(), text);
}

void CFindPaneModel::Load(std::time_t now) {
  const CSettingsStore store;
  lookIn = ParseComboHistory(store.GetString(kSection, "Page1_LookIn", ""));
  includeSubfolders = store.GetInt(kSection, "Page1_Include SubFolder", 1);
  page1.fileName = ParseComboHistory(store.GetString(kSection, "Page1_PartialFileNames", ""));
  page1.radio = store.GetInt(kSection, "Page1_Radio", 0);
  page1.rankA = store.GetInt(kSection, "Page1_A", 1);
  page1.rankB = store.GetInt(kSection, "Page1_B", 1);
  page1.rankC = store.GetInt(kSection, "Page1_C", 1);
  page1.unrated = store.GetInt(kSection, "Page1_Unrated", 0);
  // This option is not restored from the store; it starts switched off after every Load.
  page1.includeZip = 0;
  page1.showZip = store.GetInt(kSection, "Page1_WithZIP_UI", 0) != 0;
  page2.description = ParseComboHistory(store.GetString(kSection, "Page2_Descriptions", ""));
  page2.radio = store.GetInt(kSection, "Page2_Radio", 0);
  page2.matchCase = store.GetInt(kSection, "Page2_CaseCheck", 0);
  page2.partial = store.GetInt(kSection, "Page2_PartialCheck", 1);
  page3.basis = store.GetInt(kSection, "Page3_SearchBasedOn", 0);
  page3.radio = store.GetInt(kSection, "Page3_Between", 0);
  const int time1 = store.GetInt(kSection, "Page3_Time1", 0);
  const int time2 = store.GetInt(kSection, "Page3_Time2", 0);
  // The stored range is used only when both ends are set; otherwise both pickers start at the
  // current time.
  if (time1 != 0 && time2 != 0) {
    page3.from = time1;
    page3.to = time2;
  } else {
    page3.from = page3.to = now;
  }
  page3.count = std::clamp(store.GetInt(kSection, "Page3_During", 1), 1, kMaxCount);
  page3.unit = store.GetInt(kSection, "Page3_DuringType", FIND_MONTHS);
  // BuildQuery picks the length of a unit by this index, so stored values outside the known range
  // are replaced here.
  if (page3.basis < 0 || page3.basis > SEARCH_DATE_CREATED) page3.basis = 0;
  if (page3.unit < FIND_YEARS || page3.unit > FIND_DAYS) page3.unit = FIND_MONTHS;
}

void CFindPaneModel::Save() const {
  const CSettingsStore store;
  store.WriteString(kSection, "Page1_LookIn", FormatComboHistory(lookIn).c_str());
  store.WriteInt(kSection, "Page1_Include SubFolder", includeSubfolders);
  store.WriteString(kSection, "Page1_PartialFileNames", FormatComboHistory(page1.fileName).c_str());
  // While the rank filter is off, page1.radio is forced to 0 and the user's choice waits in
  // savedRadio_, so that is the value to keep.
  store.WriteInt(kSection, "Page1_Radio", page1.rankFilter ? page1.radio : savedRadio_);
  store.WriteInt(kSection, "Page1_A", page1.rankA);
  store.WriteInt(kSection, "Page1_B", page1.rankB);
  store.WriteInt(kSection, "Page1_C", page1.rankC);
  store.WriteInt(kSection, "Page1_Unrated", page1.unrated);
  store.WriteInt(kSection, "Page1_WithZIP", page1.includeZip);
  store.WriteString(kSection, "Page2_Descriptions", FormatComboHistory(page2.description).c_str());
  store.WriteInt(kSection, "Page2_Radio", page2.radio);
  store.WriteInt(kSection, "Page2_CaseCheck", page2.matchCase);
  store.WriteInt(kSection, "Page2_PartialCheck", page2.partial);
  // A negative basis means no date condition in BuildQuery; it is stored as 0, so that state does
  // not outlast a save and load.
  store.WriteInt(kSection, "Page3_SearchBasedOn", page3.basis < 0 ? 0 : page3.basis);
  store.WriteInt(kSection, "Page3_Between", page3.radio);
  store.WriteInt(kSection, "Page3_Time1", static_cast<int>(page3.from));
  store.WriteInt(kSection, "Page3_Time2", static_cast<int>(page3.to));
  store.WriteInt(kSection, "Page3_During", page3.count);
  store.WriteInt(kSection, "Page3_DuringType", page3.unit);
}

void CFindPaneModel::SetRankFilter(bool on) {
  // Needed for correctness, not just speed: a second switch-off would overwrite savedRadio_ with
  // the forced 0 and lose the user's choice.
  if (on == page1.rankFilter) return;
  page1.rankFilter = on;
  if (!on) {
    savedRadio_ = page1.radio;
    page1.radio = 0;
  } else {
    page1.radio = savedRadio_;
  }
}

void CFindPaneModel::SetDateTaken(bool on) { page3.dateTaken = on; }

void CFindPaneModel::SetSearchMode(int newMode, const std::string& albumRoot, const std::string& catalogRoot) {
  if (newMode < FIND_FOLDERS || newMode > FIND_CATALOG) return;
  // The typed folder is saved only when leaving folder mode, and before mode changes. Going from
  // album to catalog thus cannot replace it with an album or catalog root.
  if (mode == FIND_FOLDERS && newMode != FIND_FOLDERS) modeZeroFolder = lookIn.text;
  mode = newMode;
  switch (newMode) {
    case FIND_FOLDERS:
      SetRankFilter(true);
      SetDateTaken(true);
      lookIn.text = modeZeroFolder;
      break;
    case FIND_ALBUM:
      SetRankFilter(true);
      SetDateTaken(true);
      // An empty album root keeps the present text, whereas the catalog root is taken over even
      // when empty.
      if (!albumRoot.empty()) lookIn.text = albumRoot;
      break;
    case FIND_CATALOG:
      SetRankFilter(false);
      SetDateTaken(false);
      lookIn.text = catalogRoot;
      break;
  }
}

// Builds the flags from the outside in: the whole pane, then the page, then the radio choice
// within it. The rank boxes, for example, need an enabled pane, an active rank filter and radio 1.
// The stop flag is the exact opposite of the others' common condition.
FindEnabling CFindPaneModel::Enabling() const {
  FindEnabling e;
  const bool on = enabled;
  e.label = e.modeButtons = e.find = e.page1 = e.page3 = on;
  e.stop = !on;
  e.lookIn = on && mode == FIND_FOLDERS;
  e.browse = e.subfolders = on && mode != FIND_ALBUM;
  e.page2 = on && mode != FIND_CATALOG;
  e.rankRadios = e.page1 && page1.rankFilter;
  e.rankBoxes = e.rankRadios && page1.radio == 1;
  // The date-taken basis counts only while dateTaken is set, which catalog mode switches off; the
  // creation date works in every mode.
  const bool dated = e.page3 && ((page3.basis == SEARCH_DATE_TAKEN && page3.dateTaken) ||
                                 page3.basis == SEARCH_DATE_CREATED);
  e.dateRadios = dated;
  e.datePickers = dated && page3.radio == 0;
  e.dateDuring = dated && page3.radio == 1;
  return e;
}

void CFindPaneModel::NoteSearchTexts() {
  AddToComboHistory(lookIn.entries, kFindHistoryMax, lookIn.text);
  // File names and descriptions are remembered only from the page in front, while the look-in text
  // is remembered from any page.
  if (currentPage == 0) AddToComboHistory(page1.fileName.entries, kFindHistoryMax, page1.fileName.text);
  if (currentPage == 1) AddToComboHistory(page2.description.entries, kFindHistoryMax, page2.description.text);
}

CVfsSearchQuery CFindPaneModel::BuildQuery(std::time_t now) const {
  CVfsSearchQuery q;
  q.FilePattern = page1.fileName.text.empty() ? "*.*" : page1.fileName.text;
  if (page1.radio == 0) {
    q.RankMask = kSearchAnyRank;
  } else {
    q.RankMask = (page1.rankA ? kSearchRank1 : 0) | (page1.rankB ? kSearchRank2 : 0) |
                 (page1.rankC ? kSearchRank3 : 0) | (page1.unrated ? kSearchNoRank : 0);
  }
  q.IncludeZip = page1.includeZip;
  q.LookIn = lookIn.text;
  q.IncludeSubfolders = includeSubfolders;
  q.Description = page2.description.text;
  q.AllWords = page2.radio;
  q.MatchCase = page2.matchCase;
  q.PartialWords = page2.partial;
  q.DateBasis = page3.basis < 0 ? SEARCH_DATE_NONE : page3.basis;
  if (q.DateBasis != SEARCH_DATE_NONE) {
    if (page3.radio == 0) {
      q.DateFrom = page3.from;
      q.DateTo = page3.to;
    } else {
      static constexpr std::time_t kUnitDays[] = {365, 31, 7, 1};
      // This check guards the table index. When it fails, the date limits keep the query's initial
      // values.
      if (page3.unit >= FIND_YEARS && page3.unit <= FIND_DAYS) {
        q.DateTo = now;
        // Units have fixed lengths, without regard to the calendar: two units of 31 days reach
        // back 2 * 31 * 86400 = 5356800 seconds. The count is widened first because 999 units of
        // 365 days exceed a 32-bit int.
        q.DateFrom = now - static_cast<std::time_t>(page3.count) * kUnitDays[page3.unit] * kDay;
      }
    }
  }
  // Catalog mode overrides rank, description and date taken in the query only. The page fields
  // keep their values and apply again after a return to another mode.
  if (mode == FIND_CATALOG) {
    q.RankMask = kSearchAnyRank;
    q.Description.clear();
    if (q.DateBasis == SEARCH_DATE_TAKEN) q.DateBasis = SEARCH_DATE_NONE;
  }
  return q;
}
