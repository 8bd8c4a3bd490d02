#include <condition_variable>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "platform/KernelObject.h"
#include "WaitInternal.h"

namespace platform {

namespace {
// Handle numbers start well above small integers that a caller might pass by
// mistake and step by 4, as the system's do; they are never reused.
constexpr uintptr_t kFirstHandle = 0x10000;
constexpr uintptr_t kHandleStep = 4;

struct HandleTable {
  std::mutex mutex;
  uintptr_t next = kFirstHandle;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
};

HandleTable& Table() {
  // Never destroyed: threads left to finish may close handles during exit.
  static HandleTable* table = new HandleTable;
  return *table;
}

struct WaitState {
  std::mutex mutex;
  std::condition_variable changed;
};

WaitState& Waits() {
  static WaitState* state = new WaitState;
  return *state;
}
}  // namespace

std::mutex& WaitLock() { return Waits().mutex; }
void NotifyWaiters() { Waits().changed.notify_all(); }
std::condition_variable& WaitChanged() { return Waits().changed; }

HANDLE MakeHandle(std::shared_ptr<KernelObject> object) {
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HandleTable& t = Table();
  std::lock_guard lock(t.mutex);
  const uintptr_t value = t.next;
  t.next += kHandleStep;
  try {
    t.objects.emplace(value, std::move(object));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE h) {
  HandleTable& t = Table();
  std::lock_guard lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

size_t OpenHandleCount() {
  HandleTable& t = Table();
  std::lock_guard lock(t.mutex);
  return t.objects.size();
}

}  // namespace platform

BOOL CloseHandle(HANDLE h) {
  std::shared_ptr<platform::KernelObject> object;
  {
    platform::HandleTable& t = platform::Table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
    if (it == t.objects.end()) return platform::FailWith(ERROR_INVALID_HANDLE);
    object = std::move(it->second);
    t.objects.erase(it);
  }
  // The object may be destroyed here, outside the table's lock, so that its
  // destructor may use handles itself.
  object.reset();
  return TRUE;
}
