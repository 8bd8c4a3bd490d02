#pragma once
// The one decode thread of the library. A job runs on a thread of its own
// and reads the stop flag between its stages and rows; it is never killed.
// Stop asks it to end and waits up to a limit; a thread that has not ended
// by then is left to finish on its own, and its result is discarded.
// The thread waits for the next job once one ended: waking it costs less
// than starting a thread, most of all on a busy machine, where a new
// thread queues behind every one already running. A job left to finish on
// its own keeps that thread; the next job gets a new one.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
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
  // The waiting thread and the jobs handed to it; it keeps this alive.
  struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    void Run();
  };
  // Hands the task to the waiting thread (started the first time); false
  // when no thread can be started.
  bool Hand(std::function<void()>& task);

  mutable std::mutex mutex_;
  std::shared_ptr<State> running_;
  std::shared_ptr<Worker> worker_;  // under mutex_
};

}  // namespace inview
