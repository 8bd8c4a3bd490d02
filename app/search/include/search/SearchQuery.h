#pragma once
// The query that the find pane fills and the search source runs; the same
// record is the descriptor with which the search folder's root is added.

#include <ctime>
#include <string>

#include "vfs/VfsRootInfo.h"
#include "vfs/VfsTypes.h"

constexpr int kSearchQuerySize = 332;  // the descriptor's size field

// Rank classes of RankMask.
constexpr unsigned kSearchRank1 = 0x1;
constexpr unsigned kSearchRank2 = 0x2;
constexpr unsigned kSearchRank3 = 0x4;
constexpr unsigned kSearchNoRank = 0x8;
constexpr unsigned kSearchAnyRank = 0xF;  // no rank test

// What DateBasis compares.
enum : int {
  SEARCH_DATE_NONE = 0,     // no date test
  SEARCH_DATE_TAKEN = 1,    // the picture-taken date of the EXIF data
  SEARCH_DATE_CREATED = 2,  // the file's creation time
};

class CVfsSearchQuery : public CVfsRootInfo {
 public:
  CVfsSearchQuery();
  CVfsSearchQuery(const char* rootName, int rootType);

  std::string FilePattern;     // wildcard pattern for file names
  unsigned RankMask = 0;       // rank classes to keep
  int IncludeZip = 0;          // 1: descend into zip archives
  std::string LookIn;          // virtual path where the search starts
  int IncludeSubfolders = 0;   // 1: search the subfolders too
  std::string Description;     // blank-separated words; empty: no description test
  int AllWords = 0;            // 1: every word must match; 0: one is enough
  int MatchCase = 0;           // 1: words and descriptions compare with case
  int PartialWords = 0;        // 1: a word matches anywhere in the description
  int DateBasis = SEARCH_DATE_NONE;
  std::time_t DateFrom = 0;    // either end of the range, both included
  std::time_t DateTo = 0;
  // Values of the image-likeness page, which the search does not use.
  int LikenessEnabled = 1;
  float LikenessThreshold = 0.0f;
  int LikenessMode = 0;
};
