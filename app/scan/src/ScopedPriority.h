#pragma once
// Raises the calling thread's scheduling priority one step for the life of
// the object and restores what it found. Where the system does not allow
// raising it, the priority stays as it was.

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace scan {

class ScopedAboveNormalPriority {
 public:
  ScopedAboveNormalPriority() : tid_(static_cast<id_t>(syscall(SYS_gettid))) {
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, tid_);
    if (current == -1 && errno != 0) return;
    saved_ = current;
    raised_ = setpriority(PRIO_PROCESS, tid_, current - 1) == 0;
  }
  ~ScopedAboveNormalPriority() {
    if (raised_) setpriority(PRIO_PROCESS, tid_, saved_);
  }
  ScopedAboveNormalPriority(const ScopedAboveNormalPriority&) = delete;
  ScopedAboveNormalPriority& operator=(const ScopedAboveNormalPriority&) = delete;

 private:
  id_t tid_;
  int saved_ = 0;
  bool raised_ = false;
};

}  // namespace scan
