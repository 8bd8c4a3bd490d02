/*
 * Runs threads as detached pthreads behind waitable handles. CreateThread hands a shared reference
 * to the new thread, which records its id, holds while suspended, runs the start routine and
 * stores the exit code. The state that changes is guarded by the wait lock, and its changes are
 * announced through the same condition that waiters sleep on.
 */
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <thread>

#include "WaitInternal.h"
#include "platform/Sync.h"

namespace {

class ThreadObject final : public platform::Waitable {
 public:
  ThreadObject(LPTHREAD_START_ROUTINE start, LPVOID parameter, bool suspended)
      : start_(start), parameter_(parameter), suspended_(suspended) {}

  bool Ready(DWORD) override { return finished_; }

  // Runs on the new thread; `self` keeps the object alive until it returns.
  static void Run(std::shared_ptr<ThreadObject> self) {
    {
      std::unique_lock lock(platform::WaitLock());
      self->tid_ = GetCurrentThreadId();
      platform::NotifyWaiters();
      // The wait gives up the lock so that ResumeThread can clear the flag. The condition is
      // shared with unrelated waiters, so the flag is tested after each wake; a thread created
      // running passes straight through.
      platform::WaitChanged().wait(lock, [&] { return !self->suspended_; });
    }
    // Called without the wait lock, so the routine can itself wait on objects and signal them.
    const DWORD code = self->start_(self->parameter_);
    {
      std::lock_guard lock(platform::WaitLock());
      self->exitCode_ = code;
      // Set under the same lock as the code, so whoever sees the end also reads the final code.
      self->finished_ = true;
    }
    platform::NotifyWaiters();
  }

  // With the wait lock held.
  DWORD Tid() const { return tid_; }
  bool Started() const { return tid_ != 0; }
  DWORD Resume() {
    // A second call returns 0 and changes nothing.
    const DWORD previous = suspended_ ? 1 : 0;
    suspended_ = false;
    return previous;
  }
  DWORD ExitCode() const { return finished_ ? exitCode_ : STILL_ACTIVE; }

 private:
  LPTHREAD_START_ROUTINE start_;
  LPVOID parameter_;
  bool suspended_;
  DWORD tid_ = 0;
  bool finished_ = false;
  DWORD exitCode_ = STILL_ACTIVE;
};

}  // namespace

namespace {

void* ThreadMain(void* arg) {
  // Take back the reference that CreateThread handed over.
  std::unique_ptr<std::shared_ptr<ThreadObject>> box(static_cast<std::shared_ptr<ThreadObject>*>(arg));
  ThreadObject::Run(std::move(*box));
  return nullptr;
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
  if (start == nullptr || (creationFlags & ~CREATE_SUSPENDED) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<ThreadObject>(start, parameter,
                                               (creationFlags & CREATE_SUSPENDED) != 0);
  pthread_attr_t attr;
  if (::pthread_attr_init(&attr) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Threads are never joined: the handle's signalled state stands for the end.
  ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // Zero keeps the default size; a smaller request is raised to the minimum, below which pthreads
  // refuses it.
  if (stackSize != 0) {
    ::pthread_attr_setstacksize(&attr, std::max<size_t>(stackSize, PTHREAD_STACK_MIN));
  }
  // pthread_create passes a single pointer, so the reference travels in a heap box, which is freed
  // here if no thread starts.
  auto box = std::make_unique<std::shared_ptr<ThreadObject>>(object);
  pthread_t thread;
  const int rc = ::pthread_create(&thread, &attr, ThreadMain, box.get());
  ::pthread_attr_destroy(&attr);
  if (rc != 0) {
    // pthread_create returns its error code instead of setting errno.
    SetLastError(platform::ErrorFromErrno(rc));
    return nullptr;
  }
  box.release();  // now owned by the new thread
  HANDLE h = platform::MakeHandle(object);
  std::unique_lock lock(platform::WaitLock());
  // The thread records its id before it holds for a resume, so this wait ends for a suspended
  // thread too.
  platform::WaitChanged().wait(lock, [&] { return object->Started(); });
  if (threadId) *threadId = object->Tid();
  return h;
}

DWORD ResumeThread(HANDLE thread) {
  auto t = platform::LookupHandleAs<ThreadObject>(thread);
  if (!t) return static_cast<DWORD>(-1);
  DWORD previous;
  {
    std::lock_guard lock(platform::WaitLock());
    previous = t->Resume();
  }
  platform::NotifyWaiters();
  return previous;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  if (exitCode == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER);
  auto t = platform::LookupHandleAs<ThreadObject>(thread);
  if (!t) return FALSE;
  std::lock_guard lock(platform::WaitLock());
  *exitCode = t->ExitCode();
  return TRUE;
}

DWORD GetCurrentThreadId() {
  // Not cached: a child made by fork gets a new id for the same thread.
  return static_cast<DWORD>(::gettid());
}
