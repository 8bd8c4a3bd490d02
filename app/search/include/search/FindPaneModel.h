#pragma once
// The find pane without its window: the values of its controls and three
// pages, their histories in the stored comma form, which controls are
// enabled in each search mode, the query a search runs with, and the
// settings section "FindDialog" that keeps all of it between runs.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "search/SearchQuery.h"

// A combo box's text and list, stored as one string: the text, then each
// entry, each followed by a comma. Reading splits at the commas; what
// follows the last comma is ignored. The string has no length limit.
struct ComboHistory {
  std::string text;
  std::vector<std::string> entries;
  bool operator==(const ComboHistory&) const = default;
};
ComboHistory ParseComboHistory(std::string_view stored);
std::string FormatComboHistory(const ComboHistory& history);
// Puts `text` on top of the list: an entry equal to it without case goes
// first, else the last one when the list is full. Nothing for an empty text.
void AddToComboHistory(std::vector<std::string>& entries, size_t maximum, const std::string& text);

constexpr size_t kFindHistoryMax = 10;
constexpr size_t kFindTextMax = 260;  // characters of a look-in, name or description text

enum FindMode : int { FIND_FOLDERS = 0, FIND_ALBUM = 1, FIND_CATALOG = 2 };
enum FindDateUnit : int { FIND_YEARS = 0, FIND_MONTHS = 1, FIND_WEEKS = 2, FIND_DAYS = 3 };

struct FindPage1 {
  ComboHistory fileName;
  int radio = 0;  // 0 every file, 1 only the ticked rank classes
  int rankA = 1, rankB = 1, rankC = 1, unrated = 0;
  int includeZip = 0;
  bool showZip = false;  // the include-zip box is shown
  bool rankFilter = true;
};

struct FindPage2 {
  ComboHistory description;
  int radio = 0;  // 0 any of the words, 1 all of them
  int matchCase = 0;
  int partial = 1;
};

struct FindPage3 {
  int basis = 0;  // 0 no date, 1 date taken, 2 file date; -1 nothing chosen
  int radio = 0;  // 0 between the two dates, 1 during the last N units
  std::time_t from = 0, to = 0;
  int count = 1;  // N, 1-999
  int unit = FIND_MONTHS;  // -1 nothing chosen
  bool dateTaken = true;  // the date taken may be used
};

// Which controls are enabled.
struct FindEnabling {
  bool label = true, modeButtons = true, find = true, stop = false;
  bool lookIn = true, browse = true, subfolders = true;
  bool page1 = true, page2 = true, page3 = true;
  // Within the pages.
  bool rankRadios = true, rankBoxes = false;
  bool dateRadios = false, datePickers = false, dateDuring = false;
};

class CFindPaneModel {
 public:
  static constexpr const char* kSection = "FindDialog";

  int mode = FIND_FOLDERS;
  ComboHistory lookIn;
  std::string modeZeroFolder;
  int includeSubfolders = 1;
  FindPage1 page1;
  FindPage2 page2;
  FindPage3 page3;
  int currentPage = 0;
  bool enabled = true;  // false while a search runs

  // Reads and writes the keys of "FindDialog" (the include-zip box always
  // starts cleared; its visibility is read, never written). Without stored
  // times both dates become `now`.
  void Load(std::time_t now);
  void Save() const;

  // The mode buttons: the look-in text moves between the modes; the album
  // and catalog modes look in their source's first root.
  void SetSearchMode(int newMode, const std::string& albumRoot, const std::string& catalogRoot);
  void SetRankFilter(bool on);
  void SetDateTaken(bool on);

  FindEnabling Enabling() const;

  // Adds the texts to their histories as a started search does (the look-in
  // text and the current page's text).
  void NoteSearchTexts();
  // The query of a search started at `now`.
  CVfsSearchQuery BuildQuery(std::time_t now) const;

 private:
  int savedRadio_ = 0;  // page 1's radio while ranks are not allowed
};
