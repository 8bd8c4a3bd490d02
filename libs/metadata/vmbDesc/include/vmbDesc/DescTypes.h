#pragma once
// Enumerations and constants of the description library.

#include "platform/WinTypes.h"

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

// CvmbDescList::fnSerialize: read the files, or write them.
inline constexpr int DESC_SAVE = 0;
inline constexpr int DESC_LOAD = 1;

// CvmbDescList::fnGetAt: hand the entry out as it is, or refresh its
// description from the picture's EXIF data first.
inline constexpr int DESC_NO_REFRESH = 0;
inline constexpr int DESC_REFRESH = 1;

// CvmbDescList::fnFindItem: only look, or add an entry for a picture that
// can carry EXIF data and has none yet.
inline constexpr int DESC_FIND_ONLY = 0;
inline constexpr int DESC_ADD_IF_MISSING = 1;

// Rank record versions: version 1 holds just the rank; from version 2 on a
// record may carry extension bytes after it.
inline constexpr int DESC_RANKREC_VERSION = 1;
inline constexpr int DESC_RANKREC_EXTENDED = 2;

// The file name field of an entry and of a keyword record: a name of at most
// 259 bytes and its terminating zero.
inline constexpr int DESC_NAME_FIELD = MAX_PATH;

// The two side files every described or ranked folder holds.
inline constexpr const char kKeywordFileName[] = "keyword.bas";
inline constexpr const char kRankFileName[] = "VmbRank.vmb";
