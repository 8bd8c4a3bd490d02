#pragma once
// The process's one pool of kept threads, for short parallel work that a
// caller shares out (copying and fitting a picture in the viewer, a
// folder's records in the browser, a screen's read-back): threads started
// once and woken for each piece of work, since a thread started anew queues
// behind every thread already running on a busy machine, and pays for its
// fresh stack and memory.
//
// Work is a function that shares itself out: each run takes pieces (from a
// counter it holds) until none are left, so it is done whatever number of
// threads join in. The caller takes part too when it finishes the work, so
// it never waits for a helper that has not started yet: helpers not yet
// started then are called off. A helper is never kept waiting behind busy
// threads: when none is idle, another thread is started.

#include <functional>
#include <memory>

namespace platform {

class SharedWork {
 public:
  // Hands `work` to `helpers` kept threads (none: nothing runs until
  // Finish); the caller goes on meanwhile.
  SharedWork(int helpers, std::function<void()> work);
  // Finishes the work when Finish was not called.
  ~SharedWork();
  SharedWork(const SharedWork&) = delete;
  SharedWork& operator=(const SharedWork&) = delete;

  // Runs the work on the calling thread too, calls off the helpers that
  // have not started, and returns when every run that started has ended.
  void Finish();

  struct Batch;

 private:
  std::unique_ptr<Batch> batch_;
};

// Runs `work` on the calling thread and on up to `helpers` kept threads at
// once, and returns when every run that started has ended.
void RunShared(int helpers, const std::function<void()>& work);

// How many helpers to ask for work of `pieces` pieces: one a piece beyond
// the caller's, at most one a core this process may run on (at most 8).
int HelpersFor(int pieces);

}  // namespace platform
