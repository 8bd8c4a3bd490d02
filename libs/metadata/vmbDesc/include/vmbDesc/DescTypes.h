#pragma once
// Enumerations of the description library.

// Rank of a file: 0 none; the host sets 1, 2 or 3. Any value is stored as given.
enum emDescRank : int {
  DESCRANK_NONE = 0,
  DESCRANK_1 = 1,
  DESCRANK_2 = 2,
  DESCRANK_3 = 3,
};

// What a load or save covers, and how a list merges a rank file it reads.
enum emDescListMode : int {
  DESCLIST_BOTH = 0,  // keyword file and rank file
  DESCLIST_DESC = 1,  // keyword file only
  DESCLIST_RANK = 2,  // rank file only
};

// The two side files every described or ranked folder holds.
inline constexpr const char kKeywordFileName[] = "keyword.bas";
inline constexpr const char kRankFileName[] = "VmbRank.vmb";
