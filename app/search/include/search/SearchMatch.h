#pragma once
// The tests that a found file must pass to become a search result, apart
// from the walk that finds it: name pattern, rank class, date range and
// description words; and the two tables that keep results apart: unique
// display names and stable result numbers.

#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "search/SearchQuery.h"

// The pattern a folder is enumerated with: the user's pattern with a '*'
// before and after it unless it has one there already, so that "*.jpg"
// also finds "x.jpg.bak".
std::string MakeSearchEnumPattern(std::string_view filePattern);

// The rank class bit of a rank: 1, 2 or 3 their own, anything else "no rank".
unsigned SearchRankBit(int rank);
bool PassesRankTest(unsigned rankMask, int rank);

// With DateBasis 0 every file passes; otherwise the file needs a date, and
// it must lie between the two ends in either order, both included.
bool PassesDateTest(const CVfsSearchQuery& query, bool haveDate, std::time_t date);

// The words of the query's Description, blank-separated, folded for
// comparison without case unless MatchCase is set. Runs of blanks and a
// blank at either end make no empty words.
std::vector<std::string> SplitSearchWords(std::string_view description, bool matchCase);

// The description test: an empty description fails; then `words` against
// the description's text by AllWords and PartialWords. A query of blanks
// only (no words) keeps every file that has a description.
bool PassesDescriptionTest(const CVfsSearchQuery& query, const std::vector<std::string>& words,
                           std::string_view description);

// Display names of the results, unique within one search without letter
// case: the first file of a name keeps it, the next ones are numbered
// "name (#1).ext", "name (#2).ext", ... A numbered name that a later file
// already carries is skipped, so no two results ever share a name.
class CSearchNameTable {
 public:
  void Clear();
  std::string MakeUnique(std::string_view fileName);

 private:
  std::unordered_map<std::string, int> nextNumber_;  // folded file name -> next count
  std::unordered_set<std::string> issued_;           // folded display names given out
};

// Result numbers (0 upward, in the order found) to their positions in the
// result list; a deleted result's number maps to nothing and the later
// positions close up, so the other numbers keep naming their results.
class CSearchNumberMap {
 public:
  void Clear() { positions_.clear(); }
  // Numbers the next result, found at list position `position`.
  int Append(int position);
  // The result's list position, -1 for an unknown or deleted number.
  int PositionOf(int number) const;
  // The number of the result at list position `position`, -1 when none.
  int NumberAt(int position) const;
  // Forgets the result with this number; false when there is none.
  bool Remove(int number);
  int GetLastNumber() const { return static_cast<int>(positions_.size()) - 1; }

 private:
  std::vector<int> positions_;
};

// Whether a disk folder's enumeration with MakeSearchEnumPattern lists
// `name` (the system's wildcard rules, without letter case). An empty
// pattern lists nothing.
bool SearchNameMatches(std::string_view filePattern, std::string_view name);
