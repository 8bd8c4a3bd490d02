#include "WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/Bands.h"

namespace inview {
namespace {

// One call of RunShared: its work and the helpers running it.
struct Batch {
  const std::function<void()>* work = nullptr;
  int running = 0;  // helpers in the work (under the pool's lock)
  std::condition_variable ended;
};

class Pool {
 public:
  void Run(int helpers, const std::function<void()>& work) {
    Batch batch;
    batch.work = &work;
    {
      std::lock_guard lock(mutex_);
      Grow(helpers);
      for (int i = 0; i < std::min<int>(helpers, threads_); ++i) queue_.push_back(&batch);
    }
    wake_.notify_all();
    work();
    std::unique_lock lock(mutex_);
    // Helpers that have not started are not waited for.
    queue_.erase(std::remove(queue_.begin(), queue_.end(), &batch), queue_.end());
    batch.ended.wait(lock, [&] { return batch.running == 0; });
  }

 private:
  // Starts threads up to `count` (under the lock); fewer when the system
  // has none to give.
  void Grow(int count) {
    while (threads_ < count) {
      try {
        std::thread([this] { Serve(); }).detach();
      } catch (const std::system_error&) {
        return;
      }
      ++threads_;
    }
  }

  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !queue_.empty(); });
      Batch* batch = queue_.front();
      queue_.pop_front();
      ++batch->running;
      lock.unlock();
      (*batch->work)();
      lock.lock();
      if (--batch->running == 0) batch->ended.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Batch*> queue_;
  int threads_ = 0;
};

Pool& ThePool() {
  // Never destroyed: its threads wait for work until the process ends.
  static auto* pool = new Pool;
  return *pool;
}

}  // namespace

int HelpersFor(int pieces) {
  const int cores = static_cast<int>(std::clamp(platform::CoresAllowed(), 1u, 8u));
  return std::max(0, std::min(cores, pieces) - 1);
}

void RunShared(int helpers, const std::function<void()>& work) {
  if (helpers <= 0) {
    work();
    return;
  }
  ThePool().Run(helpers, work);
}

}  // namespace inview
