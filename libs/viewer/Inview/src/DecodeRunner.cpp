/*
 * Runs jobs on a detached worker thread, so a caller can wait for a job, flag it to stop or give
 * up on it. Start wraps the job in a task that shares a State with running_, and Hand queues it
 * for the Worker. The State and Worker are held by shared_ptr, so a job that was given up on can
 * still finish without touching the runner. Where both locks are needed, mutex_ is taken before a
 * State's mutex.
 */
#include "DecodeRunner.h"

#include <system_error>
#include <thread>

namespace inview {

DecodeRunner::~DecodeRunner() { Stop(std::chrono::milliseconds(100000)); }

void DecodeRunner::Start(Job job, std::chrono::milliseconds stopLimit) {
  Stop(stopLimit);
  auto state = std::make_shared<State>();
  state->ticket = std::make_shared<Ticket>();
  {
    std::lock_guard lock(mutex_);
    running_ = state;
  }
  std::function<void()> task = [state, job = std::move(job)] {
    job(state->ticket);
    std::lock_guard lock(state->mutex);
    state->done = true;
    state->ended.notify_all();
  };
  // Hand moves the task away only once a worker exists, so after a false return it is still whole
  // and can be called here.
  if (!Hand(task)) task();  // no thread to be had: the job runs here
}

bool DecodeRunner::Hand(std::function<void()>& task) {
  std::shared_ptr<Worker> worker;
  {
    std::lock_guard lock(mutex_);
    if (!worker_) {
      auto made = std::make_shared<Worker>();
      try {
        // The thread's own copy of the pointer keeps the Worker alive after Stop resets worker_.
        std::thread([made] { made->Run(); }).detach();
      } catch (const std::system_error&) {
        return false;
      }
      worker_ = std::move(made);
    }
    worker = worker_;
  }
  {
    std::lock_guard lock(worker->mutex);
    worker->tasks.push_back(std::move(task));
  }
  worker->wake.notify_one();
  return true;
}

void DecodeRunner::Worker::Run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [&] { return !tasks.empty(); });
      task = std::move(tasks.front());
      tasks.pop_front();
    }
    task();
  }
}

bool DecodeRunner::Stop(std::chrono::milliseconds limit) {
  std::shared_ptr<State> state;
  {
    std::lock_guard lock(mutex_);
    state = std::move(running_);
  }
  if (!state) return true;
  state->ticket->stop = true;
  std::unique_lock lock(state->mutex);
  if (state->ended.wait_for(lock, limit, [&] { return state->done; })) return true;
  // Left to finish on its own: whatever it still delivers is thrown away,
  // and the next job gets a thread of its own.
  state->ticket->discarded = true;
  // Released first, so that mutex_ is not requested while a State's mutex is held.
  lock.unlock();
  std::lock_guard runnerLock(mutex_);
  worker_.reset();
  return false;
}

bool DecodeRunner::Running() const {
  std::lock_guard lock(mutex_);
  if (!running_) return false;
  std::lock_guard stateLock(running_->mutex);
  return !running_->done;
}

void* DecodeRunner::Token() const {
  std::lock_guard lock(mutex_);
  if (!running_) return nullptr;
  std::lock_guard stateLock(running_->mutex);
  return running_->done ? nullptr : running_.get();
}

void DecodeRunner::RequestStop() {
  std::lock_guard lock(mutex_);
  if (running_) running_->ticket->stop = true;
}

}  // namespace inview
