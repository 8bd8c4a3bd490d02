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
// opening makes several such calls. A call's parts go to whichever thread
// asks first, the caller's included, so a kept thread that is slow to wake
// costs nothing. One call uses them at a time; another made meanwhile (from
// another thread) starts threads of its own.
class KeptThreads {
 public:
  static KeptThreads& Instance() {
    static KeptThreads* kept = new KeptThreads;  // its threads wait until the process ends
    return *kept;
  }

  // Runs run(p) for every p in [0, parts), the caller taking its share;
  // false, having run nothing, when another call has the threads.
  bool Run(size_t parts, const std::function<void(size_t)>& run) {
    {
      std::lock_guard lock(mutex_);
      if (busy_) return false;
      busy_ = true;
      run_ = &run;
      parts_ = parts;
      next_ = 0;
      done_ = 0;
      // Started when first needed; one a part beside the caller's.
      while (threads_.size() + 1 < parts) {
        try {
          threads_.emplace_back([this] { Serve(); });
        } catch (...) {
          break;  // the parts are shared among fewer
        }
      }
    }
    wake_.notify_all();
    std::unique_lock lock(mutex_);
    while (next_ < parts_) {
      const size_t p = next_++;
      lock.unlock();
      run(p);
      lock.lock();
      ++done_;
    }
    finished_.wait(lock, [this] { return done_ == parts_; });
    run_ = nullptr;
    busy_ = false;
    return true;
  }

 private:
  KeptThreads() = default;

  [[noreturn]] void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return run_ && next_ < parts_; });
      const size_t p = next_++;
      const auto* run = run_;
      lock.unlock();
      (*run)(p);
      lock.lock();
      if (++done_ == parts_) finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::vector<std::thread> threads_;
  const std::function<void(size_t)>* run_ = nullptr;
  size_t parts_ = 0;
  size_t next_ = 0;
  size_t done_ = 0;
  bool busy_ = false;
};

}  // namespace

void WorkInParts(size_t count, size_t partSize, size_t mostParts,
                 const std::function<void(size_t first, size_t last)>& work) {
  if (count == 0) return;
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t parts = std::clamp<size_t>(count / std::max<size_t>(partSize, 1), 1, std::min(mostParts, cores));
  std::vector<std::exception_ptr> thrown(parts);
  const std::function<void(size_t)> run = [&](size_t p) {
    try {
      work(count * p / parts, count * (p + 1) / parts);
    } catch (...) {
      thrown[p] = std::current_exception();
    }
  };
  if (parts == 1) {
    run(0);
  } else if (!KeptThreads::Instance().Run(parts, run)) {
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
  for (const auto& e : thrown) {
    if (e) std::rethrow_exception(e);
  }
}

}  // namespace browser
