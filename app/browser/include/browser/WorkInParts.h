#pragma once
// Shares the work on `count` items out in parts, one a thread, the first on
// the caller's: for a folder's worth of records or names that waits mostly
// on memory. Parts of at least `partSize` items, at most `mostParts` and one
// a core. A part that gets no thread is worked on by the caller. Returns
// once every part is done; the first exception a part raised is raised
// again then.
#include <cstddef>
#include <functional>

namespace browser {

// What a folder's records and names are shared out in: parts of at least
// this many, at most this many parts (memory, not the processor, is what
// they wait on).
constexpr size_t kFolderPartItems = 2048;
constexpr size_t kMostFolderParts = 4;

void WorkInParts(size_t count, size_t partSize, size_t mostParts,
                 const std::function<void(size_t first, size_t last)>& work);

}  // namespace browser
