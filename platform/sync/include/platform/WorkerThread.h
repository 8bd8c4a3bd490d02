#pragma once
// A worker thread that is asked to stop, never killed. Its body gets a
// StopRequest to check in its loop (the flag, or the event for loops that wait
// on handles). Stop() waits for the end up to a time limit; past it, the
// thread is left to finish on its own while the caller goes on.

#include <atomic>
#include <functional>
#include <memory>

#include "platform/Sync.h"

namespace platform {

class StopRequest {
 public:
  bool Requested() const;
  // A manual-reset event that is set when the stop is requested; valid as
  // long as the body runs, even after the WorkerThread object is gone.
  HANDLE Event() const;

 private:
  friend class WorkerThread;
  struct State;
  explicit StopRequest(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

class WorkerThread {
 public:
  using Body = std::function<DWORD(const StopRequest&)>;

  // `stopLimitMs` bounds the wait of the destructor for the body to end.
  explicit WorkerThread(DWORD stopLimitMs = 10000);
  // Requests a stop and waits up to the stop limit.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts the body on a new thread; false (with the last error) when the
  // thread cannot be created or one is already running.
  bool Start(Body body);
  void RequestStop();
  // True when the body has ended within `milliseconds` (INFINITE: no limit).
  bool Wait(DWORD milliseconds);
  // Requests a stop and waits; false when the body is still running and is
  // now left to finish.
  bool Stop(DWORD milliseconds);
  bool Running();
  // The thread's handle (for WaitForMultipleObjects); null before Start.
  HANDLE Handle() const { return thread_; }
  // The body's result; STILL_ACTIVE while it runs.
  DWORD ExitCode();

 private:
  static DWORD RunBody(LPVOID launch);
  void Forget();

  DWORD stopLimitMs_;
  std::shared_ptr<StopRequest::State> state_;
  HANDLE thread_ = nullptr;
};

}  // namespace platform
