#include "DecodeRunner.h"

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
  std::thread([state, job = std::move(job)] {
    job(state->ticket);
    std::lock_guard lock(state->mutex);
    state->done = true;
    state->ended.notify_all();
  }).detach();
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
  // Left to finish on its own: whatever it still delivers is thrown away.
  state->ticket->discarded = true;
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
