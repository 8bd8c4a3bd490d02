/*
 * Holds the matching rules of the search, along with the bookkeeping for its result list. Query
 * words and descriptions are folded in the same way before they are compared. CSearchNameTable
 * gives equal file names distinct display names, and CSearchNumberMap keeps result numbers stable
 * while list positions shift.
 */
#include "search/SearchMatch.h"

#include <algorithm>

#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "vfs/VfsPath.h"

namespace {

// Blank-separated pieces, without empty ones.
std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t begin = text.find_first_not_of(' ', at);
    if (begin == std::string_view::npos) break;
    const size_t end = std::min(text.find(' ', begin), text.size());
    words.emplace_back(text.substr(begin, end - begin));
    at = end;
  }
  return words;
}

}  // namespace

// Turns the pattern into a "contains" test: "img" becomes "*img*", "*.jpg" becomes "*.jpg*", and
// an empty pattern becomes "*". The first step guarantees a non-empty string for back().
std::string MakeSearchEnumPattern(std::string_view filePattern) {
  std::string pattern;
  if (filePattern.empty() || filePattern.front() != '*') pattern += '*';
  pattern += filePattern;
  if (pattern.back() != '*') pattern += '*';
  return pattern;
}

unsigned SearchRankBit(int rank) {
  switch (rank) {
    case 1: return kSearchRank1;
    case 2: return kSearchRank2;
    case 3: return kSearchRank3;
    default: return kSearchNoRank;
  }
}

bool PassesRankTest(unsigned rankMask, int rank) {
  return rankMask == kSearchAnyRank || (rankMask & SearchRankBit(rank)) != 0;
}

bool PassesDateTest(const CVfsSearchQuery& query, bool haveDate, std::time_t date) {
  if (query.DateBasis == SEARCH_DATE_NONE) return true;
  if (!haveDate) return false;
  // The two ends may come in either order, and both belong to the range.
  const std::time_t from = std::min(query.DateFrom, query.DateTo);
  const std::time_t to = std::max(query.DateFrom, query.DateTo);
  return date >= from && date <= to;
}

std::vector<std::string> SplitSearchWords(std::string_view description, bool matchCase) {
  std::vector<std::string> words = SplitAtBlanks(description);
  if (!matchCase)
    for (std::string& word : words) word = platform::FoldNoCase(word);
  return words;
}

// The words must come from SplitSearchWords with the same MatchCase setting, or folded and
// unfolded text would be compared. With PartialWords "cat" is found in "concatenate"; without it
// only whole blank-separated pieces count, so "cat," does not match "cat".
bool PassesDescriptionTest(const CVfsSearchQuery& query, const std::vector<std::string>& words,
                           std::string_view description) {
  if (description.empty()) return false;
  // A query of blanks only accepts any non-empty description; any_of over no words would reject
  // them all.
  if (words.empty()) return true;
  const std::string text = query.MatchCase ? std::string(description) : platform::FoldNoCase(description);
  std::vector<std::string> textWords;
  if (!query.PartialWords) textWords = SplitAtBlanks(text);
  const auto matches = [&](const std::string& word) {
    if (query.PartialWords) return text.find(word) != std::string::npos;
    return std::find(textWords.begin(), textWords.end(), word) != textWords.end();
  };
  return query.AllWords ? std::all_of(words.begin(), words.end(), matches)
                        : std::any_of(words.begin(), words.end(), matches);
}

void CSearchNameTable::Clear() {
  nextNumber_.clear();
  issued_.clear();
}

std::string CSearchNameTable::MakeUnique(std::string_view fileName) {
  const std::string key = platform::FoldNoCase(fileName);
  int& next = nextNumber_[key];
  std::string display;
  for (;;) {
    if (next == 0) {
      display = std::string(fileName);
    } else {
      // The extension is what follows the last '.'; a name without one
      // gets an empty extension after the '.'.
      display = RemoveFileExtension(fileName) + " (#" + std::to_string(next) + ")." + GetFileExtension(fileName);
    }
    ++next;
    // Catches a clash with a real name: if "a (#1).jpg" was issued first, the second "a.jpg" fails
    // here once and becomes "a (#2).jpg".
    if (issued_.insert(platform::FoldNoCase(display)).second) return display;
  }
}

int CSearchNumberMap::Append(int position) {
  positions_.push_back(position);
  return GetLastNumber();
}

int CSearchNumberMap::PositionOf(int number) const {
  if (number < 0 || number >= static_cast<int>(positions_.size())) return -1;
  return positions_[static_cast<size_t>(number)];
}

int CSearchNumberMap::NumberAt(int position) const {
  // Removed entries hold -1, so a search for -1 would wrongly find one of them.
  if (position < 0) return -1;
  const auto it = std::find(positions_.begin(), positions_.end(), position);
  return it == positions_.end() ? -1 : static_cast<int>(it - positions_.begin());
}

// Numbers are indexes into positions_, so the slot stays and is marked -1 while later positions
// move up: 0, 1, 2 becomes 0, -1, 1 after Remove(1). Removing the same number again returns false.
bool CSearchNumberMap::Remove(int number) {
  const int removed = PositionOf(number);
  if (removed < 0) return false;
  positions_[static_cast<size_t>(number)] = -1;
  for (int& position : positions_)
    if (position > removed) --position;
  return true;
}

bool SearchNameMatches(std::string_view filePattern, std::string_view name) {
  // An empty pattern matches nothing here, although MakeSearchEnumPattern would turn it into "*".
  return !filePattern.empty() && platform::MatchWildcard(MakeSearchEnumPattern(filePattern), name);
}
