/*
 * Implements waits on one or more objects over one lock and one condition for the whole process. A
 * wait turns its handles into object references, then loops: it tries to take what was asked and,
 * failing that, sleeps until a change is announced or time runs out. Waits that include a polled
 * object also wake at short intervals, since other processes can change it without a notification
 * here.
 */
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "WaitInternal.h"
#include "platform/Sync.h"

namespace {

using Clock = std::chrono::steady_clock;
// How often a waiter looks again at objects that other processes change.
constexpr auto kPollSlice = std::chrono::milliseconds(5);

// Takes every object or none. Called with the wait lock held.
bool TryAcquireAll(const std::vector<std::shared_ptr<platform::Waitable>>& objects, DWORD tid) {
  // Looking at all of them first avoids taking and giving back objects while one is plainly not
  // ready.
  for (const auto& o : objects) {
    if (!o->Ready(tid)) return false;
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    // Acquire can refuse after Ready agreed, as a named mutex does when another process owns it. A
    // refusal at index 2 undoes 1, then 0.
    if (!objects[i]->Acquire(tid)) {
      while (i-- > 0) objects[i]->Undo(tid);
      return false;
    }
  }
  return true;
}

// Index of the first object taken, or -1. Called with the wait lock held.
int TryAcquireAny(const std::vector<std::shared_ptr<platform::Waitable>>& objects, DWORD tid) {
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->Ready(tid) && objects[i]->Acquire(tid)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                             DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // These references keep the objects alive even if a handle is closed during the wait.
  std::vector<std::shared_ptr<platform::Waitable>> objects;
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto o = platform::LookupHandleAs<platform::Waitable>(handles[i]);
    if (!o) return WAIT_FAILED;
    // Waiting for all of one object twice can never be satisfied sensibly.
    if (waitAll && std::find(objects.begin(), objects.end(), o) != objects.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(o));
  }
  const bool polled =
      std::any_of(objects.begin(), objects.end(), [](const auto& o) { return o->Polled(); });
  const DWORD tid = GetCurrentThreadId();
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);

  std::unique_lock lock(platform::WaitLock());
  for (;;) {
    if (waitAll) {
      if (TryAcquireAll(objects, tid)) return WAIT_OBJECT_0;
    } else {
      const int index = TryAcquireAny(objects, tid);
      if (index >= 0) return WAIT_OBJECT_0 + static_cast<DWORD>(index);
    }
    // A zero timeout still gets the one attempt above.
    if (milliseconds == 0) return WAIT_TIMEOUT;
    if (milliseconds == INFINITE) {
      if (polled) {
        platform::WaitChanged().wait_for(lock, kPollSlice);
      } else {
        platform::WaitChanged().wait(lock);
      }
      continue;
    }
    const auto now = Clock::now();
    if (now >= deadline) return WAIT_TIMEOUT;
    // A polled wait of 12 ms tries at about 0, 5, 10 and 12 ms; the loop makes a last attempt
    // before it reports the timeout.
    const auto until = polled ? std::min(deadline, now + kPollSlice) : deadline;
    platform::WaitChanged().wait_until(lock, until);
  }
}

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &h, FALSE, milliseconds);
}

void Sleep(DWORD milliseconds) {
  // Taken as a number, INFINITE would end after about 49.7 days.
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
