/*
 * Implements events as a flag under the process-wide wait lock: the wait functions test it with
 * Ready and consume it with Acquire, while SetEvent and ResetEvent change it through Set.
 */
#include "platform/Sync.h"

namespace {

class EventObject final : public platform::Waitable {
 public:
  EventObject(bool manualReset, bool signalled) : manual_(manualReset), signalled_(signalled) {}

  bool Ready(DWORD) override { return signalled_; }
  bool Acquire(DWORD) override {
    if (!manual_) signalled_ = false;  // an auto-reset event lets one waiter through
    return true;
  }
  void Undo(DWORD) override {
    // Gives the signal back when a wait for all objects took this event and a later object then
    // refused.
    if (!manual_) signalled_ = true;
  }

  void Set(bool on) {
    {
      // Changing the flag under the wait lock means a waiter cannot test it, miss the notification
      // and then sleep.
      std::lock_guard lock(platform::WaitLock());
      signalled_ = on;
    }
    if (on) platform::NotifyWaiters();
  }

 private:
  const bool manual_;
  bool signalled_;
};

}  // namespace

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  if (name != nullptr && *name != '\0') {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  HANDLE h = platform::MakeHandle(std::make_shared<EventObject>(manualReset != FALSE,
                                                                initialState != FALSE));
  if (h) SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL SetEvent(HANDLE event) {
  auto e = platform::LookupHandleAs<EventObject>(event);
  if (!e) return FALSE;
  e->Set(true);
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto e = platform::LookupHandleAs<EventObject>(event);
  if (!e) return FALSE;
  e->Set(false);
  return TRUE;
}
