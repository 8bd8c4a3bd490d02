/*
 * Keeps the handle table and the queue through which other threads reach the user-interface
 * thread. Post, Send, Call and PostCall queue items, and the waker asks that thread for a
 * DrainSome pass, which gives each item to Process and so to a target's WindowProc or the queued
 * function. Send and Call from another thread block on a Waiter, so whatever takes an item off the
 * queue must complete its waiter. mutex_ guards the shared state and is not recursive: targets,
 * calls, hooks and the waker run with it released, since they may call back in.
 */
#include "MessageCore.h"

#include <algorithm>

#include "platform/ui/MessageTarget.h"

namespace platform::ui::detail {

MessageCore& MessageCore::Get() {
  // Never destroyed: worker threads may still post while the process ends.
  static MessageCore* core = new MessageCore();
  return *core;
}

// The first answer stands and later ones are ignored.
void MessageCore::Waiter::Complete(LRESULT r) {
  std::lock_guard<std::mutex> lock(mutex);
  if (done) return;
  result = r;
  done = true;
  cv.notify_all();
}

LRESULT MessageCore::Waiter::Wait() {
  std::unique_lock<std::mutex> lock(mutex);
  // The predicate covers an answer that came before the wait began, as well as spurious wakeups.
  cv.wait(lock, [this] { return done; });
  return result;
}

void MessageCore::Start(pthread_t uiThread, std::function<void()> waker) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    uiThread_ = uiThread;
    waker_ = std::move(waker);
    started_ = true;
    stopped_ = false;
    drainScheduled_ = false;
    // Post and PostCall accept items before the start, when there was no waker to call, so one
    // wake is owed for them now.
    wake = !queue_.empty();
    if (wake) drainScheduled_ = true;
  }
  if (wake && waker_) waker_();
}

// Empties the queue under the lock, then answers 0 to the threads that wait on the dropped items;
// without that they would block forever. From here on Post and PostCall answer false, and Send and
// Call answer 0, until Start runs again.
void MessageCore::Stop() {
  std::deque<Item> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    dropped.swap(queue_);
  }
  for (auto& item : dropped)
    if (item.waiter) item.waiter->Complete(0);
}

bool MessageCore::IsStarted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return started_ && !stopped_;
}

bool MessageCore::IsStopped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopped_;
}

bool MessageCore::IsUiThread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Before Start uiThread_ names no thread, so it must not be compared yet.
  return started_ && pthread_equal(uiThread_, pthread_self());
}

pthread_t MessageCore::UiThread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return uiThread_;
}

// Handles count up and are not given out again, so a handle kept past its end fails the lookup
// instead of reaching a newer target.
HWND MessageCore::Register(MessageTarget* target, std::string className) {
  std::lock_guard<std::mutex> lock(mutex_);
  uintptr_t h = nextHandle_++;
  Entry& e = handles_[h];
  e.info.target = target;
  e.info.className = std::move(className);
  return HandleFromValue(h);
}

HWND MessageCore::RegisterRemote(std::string className, std::string socketPath) {
  std::lock_guard<std::mutex> lock(mutex_);
  // One handle per socket: a second call with the same path gets the first handle back, and its
  // class name is not taken over. The null target is what makes Post and Send refuse such a
  // handle.
  for (auto& [h, e] : handles_)
    if (!e.info.target && e.info.remoteSocket == socketPath) return HandleFromValue(h);
  uintptr_t h = nextHandle_++;
  Entry& e = handles_[h];
  e.info.className = std::move(className);
  e.info.remoteSocket = std::move(socketPath);
  return HandleFromValue(h);
}

// The handle leaves the table and its items leave the queue under one lock, so no new item for it
// can slip in between. A second call for the same handle finds nothing and does not run the hooks
// again.
void MessageCore::Unregister(HWND hwnd) {
  uintptr_t h = HandleValue(hwnd);
  std::vector<std::shared_ptr<Waiter>> waiters;
  std::vector<std::function<void(HWND)>> hooks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (handles_.erase(h) == 0) return;
    // Messages still waiting for the handle go nowhere; their senders get 0.
    auto it = std::remove_if(queue_.begin(), queue_.end(), [&](Item& item) {
      if (item.hwnd != h) return false;
      if (item.waiter) waiters.push_back(item.waiter);
      return true;
    });
    queue_.erase(it, queue_.end());
    // Copied so that the hooks can run after the lock is released.
    hooks = unregisterHooks_;
  }
  for (auto& w : waiters) w->Complete(0);
  for (auto& hook : hooks) hook(hwnd);
}

bool MessageCore::IsLive(HWND hwnd) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handles_.count(HandleValue(hwnd)) != 0;
}

bool MessageCore::Lookup(HWND hwnd, HandleInfo& info) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handles_.find(HandleValue(hwnd));
  if (it == handles_.end()) return false;
  // A copy, so the caller can read it without the lock; for an unknown handle info is left as it
  // was.
  info = it->second.info;
  return true;
}

void MessageCore::SetClassName(HWND hwnd, std::string className) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handles_.find(HandleValue(hwnd));
  if (it != handles_.end()) it->second.info.className = std::move(className);
}

void MessageCore::SetWindow(HWND hwnd, void* window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handles_.find(HandleValue(hwnd));
  if (it != handles_.end()) it->second.info.window = window;
}

void MessageCore::ClearWindow(HWND hwnd, void* window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handles_.find(HandleValue(hwnd));
  // The comparison keeps a late call for an old window from detaching the one that has replaced
  // it.
  if (it != handles_.end() && it->second.info.window == window) it->second.info.window = nullptr;
}

std::vector<std::pair<HWND, HandleInfo>> MessageCore::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::pair<HWND, HandleInfo>> out;
  out.reserve(handles_.size());
  for (auto& [h, e] : handles_) out.emplace_back(HandleFromValue(h), e.info);
  return out;
}

// Makes plain posts of this message to the handle collapse as if the caller had passed
// SameMessage; Post looks the set up.
void MessageCore::SetCollapse(HWND hwnd, UINT msg, bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handles_.find(HandleValue(hwnd));
  if (it == handles_.end()) return;
  if (on)
    it->second.collapse.insert(msg);
  else
    it->second.collapse.erase(msg);
}

void MessageCore::AllowRemote(HWND hwnd, UINT msg) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handles_.find(HandleValue(hwnd));
  if (it != handles_.end()) it->second.remoteAllowed.insert(msg);
}

bool MessageCore::IsRemoteAllowed(HWND hwnd, UINT msg) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handles_.find(HandleValue(hwnd));
  return it != handles_.end() && it->second.remoteAllowed.count(msg) != 0;
}

void MessageCore::AddUnregisterHook(std::function<void(HWND)> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  unregisterHooks_.push_back(std::move(hook));
}

// One wake serves all items queued until the next pass: drainScheduled_ stays set, and further
// pushes only append. Before Start nothing is woken, and Start makes up for it.
void MessageCore::PushLocked(Item item, std::unique_lock<std::mutex>& lock) {
  queue_.push_back(std::move(item));
  std::function<void()> waker;
  if (!drainScheduled_ && started_ && waker_) {
    drainScheduled_ = true;
    waker = waker_;
  }
  // Callers go on to wait for their answer: never with the lock held.
  lock.unlock();
  if (waker) waker();
}

bool MessageCore::Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, Collapse collapse) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopped_) return false;
  uintptr_t h = HandleValue(hwnd);
  auto it = handles_.find(h);
  if (it == handles_.end() || !it->second.info.target) return false;
  if (collapse == Collapse::None && it->second.collapse.count(msg)) collapse = Collapse::SameMessage;
  if (collapse != Collapse::None) {
    for (const Item& q : queue_) {
      // Calls and sends do not absorb a post, since their senders wait for an answer of their own.
      // The waiting message keeps its own parameters: with wParam 1 queued, a SameMessage post
      // with wParam 2 is dropped and 1 is delivered, while SameMessageAndWParam queues both.
      if (q.hwnd == h && q.msg == msg && !q.call && !q.waiter &&
          (collapse == Collapse::SameMessage || q.wParam == wParam))
        return true;  // absorbed by the one that waits
    }
  }
  Item item;
  item.hwnd = h;
  item.msg = msg;
  item.wParam = wParam;
  item.lParam = lParam;
  PushLocked(std::move(item), lock);
  return true;
}

LRESULT MessageCore::Deliver(MessageTarget* target, UINT msg, WPARAM wParam, LPARAM lParam) {
  return target->WindowProc(msg, wParam, lParam);
}

LRESULT MessageCore::Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::unique_lock<std::mutex> lock(mutex_);
  uintptr_t h = HandleValue(hwnd);
  auto it = handles_.find(h);
  if (stopped_ || it == handles_.end() || !it->second.info.target) return 0;
  // On the user-interface thread the message is delivered at once, ahead of anything queued:
  // waiting here would block the very thread that drains the queue.
  if (started_ && pthread_equal(uiThread_, pthread_self())) {
    MessageTarget* target = it->second.info.target;
    lock.unlock();
    return Deliver(target, msg, wParam, lParam);
  }
  if (!started_) return 0;  // nobody would ever answer
  auto waiter = std::make_shared<Waiter>();
  Item item;
  item.hwnd = h;
  item.msg = msg;
  item.wParam = wParam;
  item.lParam = lParam;
  item.waiter = waiter;
  PushLocked(std::move(item), lock);
  // Returns once Process has delivered the item, or with 0 when Unregister, RemovePending or Stop
  // drops it.
  return waiter->Wait();
}

LRESULT MessageCore::Call(HWND hwnd, std::function<LRESULT()> fn) {
  std::unique_lock<std::mutex> lock(mutex_);
  uintptr_t h = HandleValue(hwnd);
  if (stopped_ || !started_) return 0;
  // A null handle ties the call to nothing, so only a handle that was given has to be live.
  if (h && !handles_.count(h)) return 0;
  if (pthread_equal(uiThread_, pthread_self())) {
    lock.unlock();
    return fn();
  }
  auto waiter = std::make_shared<Waiter>();
  Item item;
  item.hwnd = h;
  item.call = std::move(fn);
  item.waiter = waiter;
  PushLocked(std::move(item), lock);
  return waiter->Wait();
}

bool MessageCore::PostCall(std::function<void()> fn) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopped_) return false;
  Item item;
  // Wrapped to fit the queue's function type; with no waiter, the 0 goes to nobody.
  item.call = [fn = std::move(fn)]() -> LRESULT {
    fn();
    return 0;
  };
  PushLocked(std::move(item), lock);
  return true;
}

// Drops the handle's messages from first to last, both included, and answers 0 to their senders.
// Queued calls stay even when tied to the handle, because they carry no message number.
size_t MessageCore::RemovePending(HWND hwnd, UINT first, UINT last) {
  uintptr_t h = HandleValue(hwnd);
  std::vector<std::shared_ptr<Waiter>> waiters;
  size_t removed = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::remove_if(queue_.begin(), queue_.end(), [&](Item& item) {
      if (item.hwnd != h || item.call || item.msg < first || item.msg > last) return false;
      if (item.waiter) waiters.push_back(item.waiter);
      ++removed;
      return true;
    });
    queue_.erase(it, queue_.end());
  }
  for (auto& w : waiters) w->Complete(0);
  return removed;
}

bool MessageCore::HasPending(HWND hwnd, UINT first, UINT last) const {
  uintptr_t h = HandleValue(hwnd);
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(queue_.begin(), queue_.end(), [&](const Item& item) {
    return item.hwnd == h && !item.call && item.msg >= first && item.msg <= last;
  });
}

size_t MessageCore::QueueLength() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

void MessageCore::Process(Item& item) {
  LRESULT result = 0;
  try {
    if (item.call) {
      result = item.call();
    } else {
      MessageTarget* target = nullptr;
      {
        // Looked up again at delivery, since the handle may have ended after the item was queued;
        // the result then stays 0.
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = handles_.find(item.hwnd);
        if (it != handles_.end()) target = it->second.info.target;
      }
      if (target) result = Deliver(target, item.msg, item.wParam, item.lParam);
    }
  } catch (...) {
    // The item has already left the queue, so nobody else could answer its sender; the exception
    // then goes on to the caller of DrainSome.
    if (item.waiter) item.waiter->Complete(0);
    throw;
  }
  if (item.waiter) item.waiter->Complete(result);
}

void MessageCore::Hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++held_;
}

void MessageCore::Release() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Holds nest: after two Hold calls the first Release only lowers the count to 1. A Release
  // without a Hold is ignored.
  if (held_ == 0 || --held_ > 0) return;
  // Items held back get a wake only if none is pending already and the core is running.
  if (queue_.empty() || drainScheduled_ || !started_ || stopped_ || !waker_) return;
  drainScheduled_ = true;
  auto waker = waker_;
  lock.unlock();
  waker();
}

size_t MessageCore::DrainSome() {
  size_t budget;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_ || !pthread_equal(uiThread_, pthread_self())) return 0;
    // While this pass runs, new items do not wake the thread again; the pass
    // asks for the next one at its end.
    drainScheduled_ = true;
    // Fixes the size of the pass: with 5 items waiting and a handler that posts 2 more, 5 are
    // handled and 2 are left for the next wake, so messages that post themselves again cannot keep
    // the pass going forever.
    budget = queue_.size();
  }
  size_t handled = 0;
  while (handled < budget) {
    Item item;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A handler may have removed items, so the queue can run dry before the budget does.
      if (queue_.empty()) break;
      if (held_ > 0) {
        // Takes the oldest item that a thread waits on and leaves the others in their order.
        auto waited = std::find_if(queue_.begin(), queue_.end(), [](const Item& q) { return q.waiter != nullptr; });
        if (waited == queue_.end()) break;
        item = std::move(*waited);
        queue_.erase(waited);
      } else {
        item = std::move(queue_.front());
        queue_.pop_front();
      }
    }
    Process(item);
    ++handled;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  drainScheduled_ = false;
  // During a hold only items with a waiter count: asking for a pass on account of the others would
  // wake the thread over and over with nothing it may deliver. Release asks for that pass later.
  const bool waiting = held_ == 0 ? !queue_.empty()
                                  : std::any_of(queue_.begin(), queue_.end(), [](const Item& q) { return q.waiter != nullptr; });
  if (waiting && waker_ && !stopped_) {
    drainScheduled_ = true;
    auto waker = waker_;
    lock.unlock();
    waker();
  }
  return handled;
}

}  // namespace platform::ui::detail
