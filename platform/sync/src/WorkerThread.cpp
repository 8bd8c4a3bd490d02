/*
 * Runs a callable on its own thread and asks it to stop through a flag and an event. Start creates
 * a state that the object and the thread both hold, so the body, flag and event last until the
 * body returns, even if the WorkerThread goes first.
 */
#include "platform/WorkerThread.h"

namespace platform {

struct StopRequest::State {
  std::atomic<bool> requested{false};
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  WorkerThread::Body body;
  ~State() {
    if (event) CloseHandle(event);
  }
};

bool StopRequest::Requested() const { return state_->requested.load(); }
HANDLE StopRequest::Event() const { return state_->event; }

DWORD WorkerThread::RunBody(LPVOID arg) {
  // The state (with the body) travels to the new thread in a box of its own.
  std::unique_ptr<std::shared_ptr<StopRequest::State>> launch(
      static_cast<std::shared_ptr<StopRequest::State>*>(arg));
  StopRequest request(*launch);
  return (*launch)->body(request);
}

WorkerThread::WorkerThread(DWORD stopLimitMs) : stopLimitMs_(stopLimitMs) {}

WorkerThread::~WorkerThread() {
  if (thread_) Stop(stopLimitMs_);
  Forget();
}

bool WorkerThread::Start(Body body) {
  if (thread_ && Running()) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
  }
  // Drops the ended run's handle and state, so an old stop request does not reach the new body.
  Forget();
  auto state = std::make_shared<StopRequest::State>();
  if (!state->event) return false;
  state->body = std::move(body);
  auto launch = std::make_unique<std::shared_ptr<StopRequest::State>>(state);
  // Created suspended so that the body starts only after state_ and thread_ are set.
  HANDLE h = CreateThread(nullptr, 0, RunBody, launch.get(), CREATE_SUSPENDED, nullptr);
  if (!h) return false;
  launch.release();  // the thread owns it now
  state_ = std::move(state);
  thread_ = h;
  ResumeThread(h);
  return true;
}

void WorkerThread::RequestStop() {
  if (!state_) return;
  // The flag goes first, so a body woken by the event finds Requested() true.
  state_->requested = true;
  SetEvent(state_->event);
}

bool WorkerThread::Wait(DWORD milliseconds) {
  // With no thread there is nothing to wait for, so Stop before Start succeeds.
  if (!thread_) return true;
  return WaitForSingleObject(thread_, milliseconds) == WAIT_OBJECT_0;
}

bool WorkerThread::Stop(DWORD milliseconds) {
  RequestStop();
  return Wait(milliseconds);
}

bool WorkerThread::Running() { return thread_ && !Wait(0); }

DWORD WorkerThread::ExitCode() {
  // Also the answer before Start.
  DWORD code = STILL_ACTIVE;
  if (thread_) GetExitCodeThread(thread_, &code);
  return code;
}

void WorkerThread::Forget() {
  // Closing the handle never stops the thread; the body keeps its state.
  if (thread_) CloseHandle(thread_);
  thread_ = nullptr;
  state_.reset();
}

}  // namespace platform
