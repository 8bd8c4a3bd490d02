#pragma once
// The one decode thread of the library. A job runs on a thread of its own
// and reads the stop flag between its stages and rows; it is never killed.
// Stop asks it to end and waits up to a limit; a thread that has not ended
// by then is left to finish on its own, and its result is discarded.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace inview {

class DecodeRunner {
 public:
  // What a job sees: its stop flag, and whether its result still counts.
  struct Ticket {
    std::atomic<bool> stop{false};
    std::atomic<bool> discarded{false};
    bool Stopped() const { return stop.load(std::memory_order_relaxed); }
  };
  using Job = std::function<void(const std::shared_ptr<Ticket>&)>;

  DecodeRunner() = default;
  ~DecodeRunner();
  DecodeRunner(const DecodeRunner&) = delete;
  DecodeRunner& operator=(const DecodeRunner&) = delete;

  // Starts the job (after stopping a running one).
  void Start(Job job, std::chrono::milliseconds stopLimit);
  // Asks the running job to stop and waits up to `limit`. True when no job
  // runs any more; false when one was abandoned.
  bool Stop(std::chrono::milliseconds limit);
  bool Running() const;
  // A token that names the running thread, null when none runs.
  void* Token() const;
  // Asks the running job to stop without waiting (the Escape key).
  void RequestStop();

 private:
  struct State {
    std::shared_ptr<Ticket> ticket;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
  };
  mutable std::mutex mutex_;
  std::shared_ptr<State> running_;
};

}  // namespace inview
