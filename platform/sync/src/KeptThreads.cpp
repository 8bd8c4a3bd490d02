#include "platform/KeptThreads.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/Bands.h"

namespace platform {

// One piece of shared work: what runs and the helpers running it.
struct SharedWork::Batch {
  std::function<void()> work;
  int running = 0;  // helpers in the work (under the pool's lock)
  bool finished = false;
  std::condition_variable ended;
};

namespace {

class Pool {
 public:
  void Hand(SharedWork::Batch* batch, int helpers) {
    if (helpers <= 0) return;
    {
      std::lock_guard lock(mutex_);
      for (int i = 0; i < helpers; ++i) queue_.push_back(batch);
      Grow();
    }
    wake_.notify_all();
  }

  // Takes the batch's helpers that have not started off the queue and
  // waits for those that have.
  void CallOff(SharedWork::Batch* batch) {
    std::unique_lock lock(mutex_);
    queue_.erase(std::remove(queue_.begin(), queue_.end(), batch), queue_.end());
    batch->ended.wait(lock, [&] { return batch->running == 0; });
  }

 private:
  // Starts threads until every queued helper has an idle one (under the
  // lock); fewer when the system has none to give, and then the caller
  // does the work itself.
  void Grow() {
    while (idle_ < queue_.size()) {
      try {
        std::thread([this] { Serve(); }).detach();
      } catch (const std::system_error&) {
        return;
      }
      ++idle_;
    }
  }

  [[noreturn]] void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !queue_.empty(); });
      SharedWork::Batch* batch = queue_.front();
      queue_.pop_front();
      --idle_;
      ++batch->running;
      lock.unlock();
      batch->work();
      lock.lock();
      ++idle_;
      if (--batch->running == 0) batch->ended.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<SharedWork::Batch*> queue_;
  size_t idle_ = 0;  // threads waiting for work, those just started included
};

Pool& ThePool() {
  // Never destroyed: its threads wait for work until the process ends.
  static auto* pool = new Pool;
  return *pool;
}

}  // namespace

SharedWork::SharedWork(int helpers, std::function<void()> work) : batch_(std::make_unique<Batch>()) {
  batch_->work = std::move(work);
  ThePool().Hand(batch_.get(), helpers);
}

SharedWork::~SharedWork() {
  if (!batch_->finished) {
    try {
      Finish();
    } catch (...) {
      // The work's own exceptions are the caller's to take through Finish.
      ThePool().CallOff(batch_.get());
    }
  }
}

void SharedWork::Finish() {
  if (batch_->finished) return;
  batch_->finished = true;
  try {
    batch_->work();
  } catch (...) {
    ThePool().CallOff(batch_.get());
    throw;
  }
  ThePool().CallOff(batch_.get());
}

void RunShared(int helpers, const std::function<void()>& work) {
  if (helpers <= 0) {
    work();
    return;
  }
  SharedWork shared(helpers, [&work] { work(); });
  shared.Finish();
}

int HelpersFor(int pieces) {
  const int cores = static_cast<int>(std::clamp(CoresAllowed(), 1u, 8u));
  return std::max(0, std::min(cores, pieces) - 1);
}

}  // namespace platform
