#pragma once
// The table behind every HANDLE of the synchronisation, process and shared
// memory services. A HANDLE is a number issued by the table, never a pointer:
// a closed or forged handle is refused with ERROR_INVALID_HANDLE and nothing
// is ever dereferenced through it. Handle numbers are never reused.

#include <memory>
#include <mutex>

#include "platform/LastError.h"
#include "platform/WinTypes.h"

namespace platform {

// Anything a HANDLE can stand for. The object lives while a handle to it is
// open or someone (a waiter, a running thread) holds a reference.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// An object that WaitForSingleObject / WaitForMultipleObjects can wait on.
// Every method runs with WaitLock() held; a change that can make an object
// ready must be made under WaitLock() and followed by NotifyWaiters().
class Waitable : public KernelObject {
 public:
  // Whether a wait by thread `tid` could be satisfied now.
  virtual bool Ready(DWORD tid) = 0;
  // Takes the object for `tid` (resets an auto-reset event, owns a mutex).
  // Only called after Ready(tid); may still fail for objects shared with
  // other processes.
  virtual bool Acquire(DWORD tid) { return true; }
  // Undoes Acquire when a wait for all objects could not take them all.
  virtual void Undo(DWORD tid) {}
  // True when the object can become ready without NotifyWaiters (another
  // process holds or frees it): waiters then look again every few ms.
  virtual bool Polled() const { return false; }
};

// The lock under which the state of every waitable object changes.
std::mutex& WaitLock();
// Wakes every waiter to look at its objects again (call after a change).
void NotifyWaiters();

// Issues a new handle for the object; nullptr (ERROR_NOT_ENOUGH_MEMORY) only
// when the table cannot grow.
HANDLE MakeHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or nullptr with ERROR_INVALID_HANDLE when the
// handle is unknown, closed, or stands for another kind of object.
std::shared_ptr<KernelObject> LookupHandle(HANDLE h);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE h) {
  auto object = std::dynamic_pointer_cast<T>(LookupHandle(h));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// Number of open handles (for tests of leaks).
size_t OpenHandleCount();

}  // namespace platform

BOOL CloseHandle(HANDLE h);
