/*
 * Decides file by file whether a search hit meets the rank, date and description conditions of a
 * query. BeginFolder must run before Matches for each folder, since it loads the description list
 * that ReadDescription consults. The comparisons themselves are left to the functions of
 * SearchMatch.h.
 */
#include "search/SearchFileFilter.h"

#include <cstdint>

#include "VmbExif/VmbExif.h"
#include "platform/FileTimeEpoch.h"
#include "search/SearchMatch.h"
#include "vmbDesc/vmbDesc.h"

namespace {
}  // namespace

std::time_t SearchFileTimeToTime(const FILETIME& time) {
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  const int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return static_cast<std::time_t>((ticks - platform::kUnixEpochAsFileTime) / platform::kFileTimeTicksPerSecond);
}

CSearchFileFilter::CSearchFileFilter(const CVfsSearchQuery& query)
    : query_(query), words_(SplitSearchWords(query.Description, query.MatchCase != 0)) {}

CSearchFileFilter::~CSearchFileFilter() = default;

bool CSearchFileFilter::BeginFolder(const std::string& folder, bool albumFolder) {
  albumFolder_ = albumFolder;
  // Dropped first, so that a failed load cannot leave the previous folder's descriptions in use.
  descList_.reset();
  if (query_.Description.empty() || albumFolder) return true;
  auto list = std::make_unique<CvmbDescList>();
  try {
    if (!vmbLoadDescList(nullptr, folder.c_str(), list.get(), DESCLIST_DESC)) return false;
  } catch (const CvmbDescFileError&) {
    return false;  // a damaged keyword file: the folder's files are passed over
  }
  descList_ = std::move(list);
  return true;
}

bool CSearchFileFilter::ReadDescription(const std::string& path, std::string_view name, std::string& text) {
  text.clear();
  // Album folders have no preloaded list; each file's description is read by its own path.
  if (albumFolder_) return vmbDesc_LoadDesc(nullptr, path.c_str(), text) != 0;
  if (!descList_) return false;
  const int index = descList_->fnFindItem(std::string(name).c_str(), DESC_FIND_ONLY);
  const CvmbDescItem* item = index >= 0 ? descList_->fnGetAt(index, DESC_NO_REFRESH) : nullptr;
  if (item == nullptr) return false;
  item->fnGetItemText(text);
  return true;
}

bool CSearchFileFilter::Matches(const std::string& path, std::string_view name, const FILETIME* created,
                                int* rank) {
  // Filled only when the query tests ranks, and possibly before a later test fails, so it has
  // meaning only with a true result.
  if (rank != nullptr) *rank = 0;
  if (query_.RankMask != kSearchAnyRank) {
    emDescRank read = DESCRANK_NONE;
    // An unreadable rank counts as unrated and can still pass if the mask accepts unrated files.
    if (!vmbDesc_LoadRank(nullptr, path.c_str(), read)) read = DESCRANK_NONE;
    if (!PassesRankTest(query_.RankMask, read)) return false;
    if (rank != nullptr) *rank = read;
  }

  if (query_.DateBasis == SEARCH_DATE_TAKEN) {
    CVmbExifObj exif;
    if (!exif.fnIsExifExist(path.c_str(), 1)) return false;
    std::time_t taken = 0;
    // Exif data without a readable date is tested as time 0, so it passes only if the range
    // includes 0.
    if (!exif.fnGetInfo_PictureTakenDate(taken)) taken = 0;
    if (!PassesDateTest(query_, true, taken)) return false;
  } else if (query_.DateBasis == SEARCH_DATE_CREATED) {
    if (created == nullptr) return false;
    if (!PassesDateTest(query_, true, SearchFileTimeToTime(*created))) return false;
  }

  if (!query_.Description.empty()) {
    std::string text;
    if (!ReadDescription(path, name, text)) return false;
    if (!PassesDescriptionTest(query_, words_, text)) return false;
  }
  return true;
}
