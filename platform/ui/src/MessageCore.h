#pragma once
// The display-free heart of the message layer: the handle table and the
// queue of the user-interface thread. wxWidgets only wakes the queue up
// (UiBinding.cpp); everything here is tested without a display.

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace platform::ui {
class MessageTarget;
}

namespace platform::ui::detail {

enum class Collapse { None, SameMessage, SameMessageAndWParam };

// What a handle names.
struct HandleInfo {
  MessageTarget* target = nullptr;  // null for a window of another process
  std::string className;
  void* window = nullptr;           // the attached wxWindow, if any
  std::string remoteSocket;         // a window of another process: its socket
};

class MessageCore {
 public:
  static MessageCore& Get();
  MessageCore() = default;
  MessageCore(const MessageCore&) = delete;
  MessageCore& operator=(const MessageCore&) = delete;

  // The user-interface thread and how to wake it when work arrives.
  void Start(pthread_t uiThread, std::function<void()> waker);
  void Stop();
  bool IsStarted() const;
  bool IsStopped() const;  // stopped after running, until started again
  bool IsUiThread() const;
  pthread_t UiThread() const;

  // Handle table.
  HWND Register(MessageTarget* target, std::string className);
  HWND RegisterRemote(std::string className, std::string socketPath);
  void Unregister(HWND hwnd);
  bool IsLive(HWND hwnd) const;
  bool Lookup(HWND hwnd, HandleInfo& info) const;
  void SetClassName(HWND hwnd, std::string className);
  void SetWindow(HWND hwnd, void* window);
  void ClearWindow(HWND hwnd, void* window);  // only when it is still that window
  std::vector<std::pair<HWND, HandleInfo>> Snapshot() const;  // in handle order
  void SetCollapse(HWND hwnd, UINT msg, bool on);
  void AllowRemote(HWND hwnd, UINT msg);
  bool IsRemoteAllowed(HWND hwnd, UINT msg) const;

  // Called (outside the lock) for every handle that ends, for timers and
  // published sockets.
  void AddUnregisterHook(std::function<void(HWND)> hook);

  // Queue.
  bool Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, Collapse collapse = Collapse::None);
  LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // A call on the user-interface thread; tied to `hwnd` when it is not null
  // (then it answers 0 unrun once the handle ends).
  LRESULT Call(HWND hwnd, std::function<LRESULT()> fn);
  bool PostCall(std::function<void()> fn);
  size_t RemovePending(HWND hwnd, UINT first, UINT last);
  bool HasPending(HWND hwnd, UINT first, UINT last) const;
  size_t QueueLength() const;

  // Delivers the items that wait now (not those that arrive meanwhile) on the
  // user-interface thread; answers how many were handled.
  size_t DrainSome();

  // While held, DrainSome delivers only what another thread waits on (a
  // send or call, which would otherwise never be answered); posted messages,
  // timers and posted calls wait, in order, until the last hold ends.
  void Hold();
  void Release();

  // Delivers one message to a local target on this thread.
  static LRESULT Deliver(MessageTarget* target, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  struct Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    LRESULT result = 0;
    void Complete(LRESULT r);
    LRESULT Wait();
  };
  struct Item {
    uintptr_t hwnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<LRESULT()> call;
    std::shared_ptr<Waiter> waiter;
  };
  struct Entry {
    HandleInfo info;
    std::set<UINT> collapse;
    std::set<UINT> remoteAllowed;
  };

  // Queues the item, releases the lock and wakes the user-interface thread.
  void PushLocked(Item item, std::unique_lock<std::mutex>& lock);
  void Process(Item& item);

  mutable std::mutex mutex_;
  std::map<uintptr_t, Entry> handles_;
  uintptr_t nextHandle_ = 0x1000;
  std::deque<Item> queue_;
  bool drainScheduled_ = false;
  int held_ = 0;
  bool started_ = false;
  bool stopped_ = false;
  pthread_t uiThread_{};
  std::function<void()> waker_;
  std::vector<std::function<void(HWND)>> unregisterHooks_;
};

inline uintptr_t HandleValue(HWND h) { return reinterpret_cast<uintptr_t>(h); }
inline HWND HandleFromValue(uintptr_t v) { return reinterpret_cast<HWND>(v); }

}  // namespace platform::ui::detail
