#pragma once
// Moves the calling thread's scheduling priority by a number of nice steps
// for the life of the object (negative raises, positive lowers) and restores
// what it found. Where the system does not allow the change (raising needs a
// right an ordinary user may lack), the priority stays as it was.

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

class ScopedThreadPriority {
 public:
  static constexpr int kAboveNormal = -1;
  static constexpr int kBelowNormal = 5;

  explicit ScopedThreadPriority(int steps) : tid_(static_cast<id_t>(syscall(SYS_gettid))) {
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, tid_);
    if (current == -1 && errno != 0) return;
    saved_ = current;
    changed_ = setpriority(PRIO_PROCESS, tid_, current + steps) == 0;
  }
  ~ScopedThreadPriority() {
    if (changed_) setpriority(PRIO_PROCESS, tid_, saved_);
  }
  ScopedThreadPriority(const ScopedThreadPriority&) = delete;
  ScopedThreadPriority& operator=(const ScopedThreadPriority&) = delete;

 private:
  id_t tid_;
  int saved_ = 0;
  bool changed_ = false;
};

}  // namespace platform
