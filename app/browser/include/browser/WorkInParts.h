#pragma once
// Shares the work on `count` items out in parts, one a thread, the first on
// the caller's: for a folder's worth of records or names that waits mostly
// on memory. Parts of at least `partSize` items, at most `mostParts` and one
// a core. A part that gets no thread is worked on by the caller. Returns
// once every part is done; the first exception a part raised is raised
// again then.
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class SharedWork;
}

namespace browser {

// What a folder's records and names are shared out in: parts of at least
// this many, at most this many parts (memory, not the processor, is what
// they wait on).
constexpr size_t kFolderPartItems = 2048;
constexpr size_t kMostFolderParts = 4;

void WorkInParts(size_t count, size_t partSize, size_t mostParts,
                 const std::function<void(size_t first, size_t last)>& work);

// Work of `parts` parts run beside the caller, which goes on meanwhile, on
// the process's kept threads (platform/KeptThreads.h; a thread is started
// when none is idle). Join does the parts no thread has taken yet, waits for
// every part and raises again the first exception a part raised; the
// destructor joins too.
class WorkBeside {
 public:
  WorkBeside(size_t parts, std::function<void(size_t part)> work);
  ~WorkBeside();
  WorkBeside(const WorkBeside&) = delete;
  WorkBeside& operator=(const WorkBeside&) = delete;
  void Join();

 private:
  std::vector<std::exception_ptr> thrown_;
  std::unique_ptr<platform::SharedWork> shared_;
};

}  // namespace browser
