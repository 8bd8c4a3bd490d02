#pragma once
// The tests of a search applied to real files: the rank from the folder's
// rank file, the picture-taken date from the EXIF data or the creation
// time, and the description from the folder's description list (or, in an
// album folder, the file's own). The walk that finds the files hands each
// one here with its real path.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"
#include "search/SearchQuery.h"

class CvmbDescList;

class CSearchFileFilter {
 public:
  explicit CSearchFileFilter(const CVfsSearchQuery& query);
  ~CSearchFileFilter();
  CSearchFileFilter(const CSearchFileFilter&) = delete;
  CSearchFileFilter& operator=(const CSearchFileFilter&) = delete;

  const CVfsSearchQuery& GetQuery() const { return query_; }
  const std::vector<std::string>& GetWords() const { return words_; }

  // Prepares the tests for the files of one disk folder. With description
  // words the folder's description list is loaded; false when it cannot be,
  // and the folder's files are then not examined (its subfolders still are).
  // In an album folder each file's description is read on its own.
  bool BeginFolder(const std::string& folder, bool albumFolder);

  // Whether the file is a result. `path` is its real path, `name` its name
  // in the folder (the description list is keyed by it), `created` its
  // creation time (null when it could not be read). `rank` receives the
  // rank read for the rank test, 0 without one.
  bool Matches(const std::string& path, std::string_view name, const FILETIME* created, int* rank);

 private:
  bool ReadDescription(const std::string& path, std::string_view name, std::string& text);

  CVfsSearchQuery query_;
  std::vector<std::string> words_;
  bool albumFolder_ = false;
  std::unique_ptr<CvmbDescList> descList_;
};

// A file time (UTC, 100 ns steps from 1601) as seconds since 1970.
std::time_t SearchFileTimeToTime(const FILETIME& time);
