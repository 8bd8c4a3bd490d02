#include "browser/WorkInParts.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Bands.h"
#include "platform/KeptThreads.h"

namespace browser {

namespace {

// run(p) for a part, its exception kept in `thrown`.
std::function<void(size_t)> Guarded(std::vector<std::exception_ptr>* thrown, std::function<void(size_t)> work) {
  return [thrown, work = std::move(work)](size_t p) {
    try {
      work(p);
    } catch (...) {
      (*thrown)[p] = std::current_exception();
    }
  };
}

void RethrowFirst(const std::vector<std::exception_ptr>& thrown) {
  for (const auto& e : thrown) {
    if (e) std::rethrow_exception(e);
  }
}

// Work that takes parts [0, parts) from a shared counter until none are
// left, on whichever thread runs it (the process's kept threads share it).
std::function<void()> TakingParts(size_t parts, std::function<void(size_t)> run) {
  auto next = std::make_shared<std::atomic<size_t>>(0);
  return [parts, next, run = std::move(run)] {
    for (size_t p; (p = next->fetch_add(1)) < parts;) run(p);
  };
}

}  // namespace

void WorkInParts(size_t count, size_t partSize, size_t mostParts,
                 const std::function<void(size_t first, size_t last)>& work) {
  if (count == 0) return;
  const size_t cores = platform::CoresAllowed();
  const size_t parts = std::clamp<size_t>(count / std::max<size_t>(partSize, 1), 1, std::min(mostParts, cores));
  std::vector<std::exception_ptr> thrown(parts);
  const std::function<void(size_t)> run =
      Guarded(&thrown, [&](size_t p) { work(count * p / parts, count * (p + 1) / parts); });
  if (parts == 1) {
    run(0);
  } else {
    platform::RunShared(static_cast<int>(parts - 1), TakingParts(parts, run));
  }
  RethrowFirst(thrown);
}

WorkBeside::WorkBeside(size_t parts, std::function<void(size_t part)> work) : thrown_(parts) {
  if (parts == 0) return;
  shared_ = std::make_unique<platform::SharedWork>(static_cast<int>(parts),
                                                   TakingParts(parts, Guarded(&thrown_, std::move(work))));
}

WorkBeside::~WorkBeside() {
  try {
    Join();
  } catch (...) {
    // Raised by a part and not asked for.
  }
}

void WorkBeside::Join() {
  if (shared_) {
    shared_->Finish();  // parts no kept thread took are done here
    shared_.reset();
  }
  std::vector<std::exception_ptr> thrown;
  thrown.swap(thrown_);
  RethrowFirst(thrown);
}

}  // namespace browser
