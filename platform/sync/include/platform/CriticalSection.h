#pragma once
// Critical sections: a lock inside one process that the owning thread may
// take again (recursive, as the system's are). CRITICAL_SECTION is a plain
// member or global of its user; Initialize/Delete bracket its use.

#include <mutex>

#include "platform/WinTypes.h"

struct CRITICAL_SECTION {
  std::recursive_mutex lock;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);

namespace platform {

// A critical section of its own, usable with std::lock_guard as well.
class CriticalSection {
 public:
  void lock() { cs_.lock.lock(); }
  void unlock() { cs_.lock.unlock(); }
  bool try_lock() { return cs_.lock.try_lock(); }
  CRITICAL_SECTION* Raw() { return &cs_; }

 private:
  CRITICAL_SECTION cs_;
};

// Holds a critical section for the life of a scope.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
  explicit CriticalSectionLock(CriticalSection& cs) : CriticalSectionLock(*cs.Raw()) {}
  ~CriticalSectionLock() { LeaveCriticalSection(&cs_); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION& cs_;
};

}  // namespace platform
