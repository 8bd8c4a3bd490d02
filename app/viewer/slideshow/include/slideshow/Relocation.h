#pragma once
// Finding moved files again: once the user has pointed one missing file to
// its new place, the other missing files are looked for where the same move
// would have put them.

#include <string>
#include <vector>

namespace slideshow {

struct CRelocation {
  std::string oldPath;
  std::string newPath;
};

// The candidate for `missing` after the move of pair `n` of the list: the
// folders of the pair are stripped of the trailing folders they share, and
// a missing file under the old remainder is looked for under the new one.
// 1 with `out` set when there is a candidate (the missing path itself when
// `n` is no pair or the pair stayed in its folder), 0 when the move says
// nothing about the file.
int RelocatePath(const std::vector<CRelocation>& list, int n, const std::string& missing, std::string& out);

}  // namespace slideshow
