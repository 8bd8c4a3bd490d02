#include "browser/WorkInParts.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace browser {

namespace {

// Threads kept for the parts of later calls: starting three threads for
// each call took a few hundred microseconds of its own thread, and an
// opening makes several such calls; a fresh thread's first work also paid
// for its fresh stack and memory. A call's parts go to whichever thread
// asks first, the caller's included when it helps, so a kept thread that is
// slow to wake costs nothing. One call uses a pool at a time; another made
// meanwhile (from another thread) starts threads of its own.
class KeptThreads {
 public:
  // WorkInParts' pool, and the one for work beside the caller: the opening
  // shares its own work out while the latter runs.
  static KeptThreads& InParts() {
    static KeptThreads* kept = new KeptThreads;  // its threads wait until the process ends
    return *kept;
  }
  static KeptThreads& Beside() {
    static KeptThreads* kept = new KeptThreads;
    return *kept;
  }

  // Hands run(p) for every p in [0, parts) to at least `threads` kept
  // threads; false, having run nothing, when another call has the pool.
  bool Begin(size_t parts, size_t threads, std::function<void(size_t)> run) {
    {
      std::lock_guard lock(mutex_);
      if (busy_) return false;
      busy_ = true;
      run_ = std::move(run);
      parts_ = parts;
      next_ = 0;
      done_ = 0;
      // Started when first needed.
      while (threads_.size() < threads) {
        try {
          threads_.emplace_back([this] { Serve(); });
        } catch (...) {
          break;  // the parts are shared among fewer
        }
      }
      if (threads_.empty() && threads > 0) {
        busy_ = false;  // not a thread to be had: the caller's own, then
        run_ = nullptr;
        return false;
      }
    }
    wake_.notify_all();
    return true;
  }

  // Takes parts on the caller's thread until none is left.
  void Help() {
    std::unique_lock lock(mutex_);
    while (next_ < parts_) {
      const size_t p = next_++;
      lock.unlock();
      run_(p);
      lock.lock();
      ++done_;
    }
  }

  // Waits for every part and frees the pool.
  void End() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return done_ == parts_; });
    run_ = nullptr;
    busy_ = false;
  }

 private:
  KeptThreads() = default;

  [[noreturn]] void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return run_ && next_ < parts_; });
      const size_t p = next_++;
      lock.unlock();
      run_(p);  // run_ stays until End, which waits for this part
      lock.lock();
      if (++done_ == parts_) finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::vector<std::thread> threads_;
  std::function<void(size_t)> run_;
  size_t parts_ = 0;
  size_t next_ = 0;
  size_t done_ = 0;
  bool busy_ = false;
};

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

}  // namespace

void WorkInParts(size_t count, size_t partSize, size_t mostParts,
                 const std::function<void(size_t first, size_t last)>& work) {
  if (count == 0) return;
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t parts = std::clamp<size_t>(count / std::max<size_t>(partSize, 1), 1, std::min(mostParts, cores));
  std::vector<std::exception_ptr> thrown(parts);
  const std::function<void(size_t)> run =
      Guarded(&thrown, [&](size_t p) { work(count * p / parts, count * (p + 1) / parts); });
  KeptThreads& kept = KeptThreads::InParts();
  if (parts == 1) {
    run(0);
  } else if (kept.Begin(parts, parts - 1, run)) {
    kept.Help();
    kept.End();
  } else {
    std::vector<std::thread> helpers;
    helpers.reserve(parts);
    size_t handed = 1;
    for (; handed < parts; ++handed) {
      try {
        helpers.emplace_back(run, handed);
      } catch (const std::system_error&) {
        break;  // no thread to be had: the parts left are worked on here
      }
    }
    run(0);
    for (size_t p = handed; p < parts; ++p) run(p);
    for (auto& helper : helpers) helper.join();
  }
  RethrowFirst(thrown);
}

WorkBeside::WorkBeside(size_t parts, std::function<void(size_t part)> work) : thrown_(parts) {
  if (parts == 0) return;
  const std::function<void(size_t)> run = Guarded(&thrown_, std::move(work));
  if (KeptThreads::Beside().Begin(parts, std::min<size_t>(parts, std::max(1u, std::thread::hardware_concurrency())),
                                  run)) {
    kept_ = true;
    return;
  }
  size_t p = 0;
  for (; p < parts; ++p) {
    try {
      own_.emplace_back(run, p);
    } catch (const std::system_error&) {
      break;
    }
  }
  for (; p < parts; ++p) run(p);  // no thread to be had: done here, before going on
}

WorkBeside::~WorkBeside() {
  try {
    Join();
  } catch (...) {
    // Raised by a part and not asked for.
  }
}

void WorkBeside::Join() {
  if (kept_) {
    KeptThreads::Beside().End();
    kept_ = false;
  }
  for (auto& thread : own_) thread.join();
  own_.clear();
  std::vector<std::exception_ptr> thrown;
  thrown.swap(thrown_);
  RethrowFirst(thrown);
}

}  // namespace browser
