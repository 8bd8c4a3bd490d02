#include "UiBinding.h"

#include <glib.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "MessageCore.h"
#include "RemoteWindows.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"

namespace platform::ui {

using detail::MessageCore;

namespace detail {
namespace {

// Timers by (handle, id). Touched only on the user-interface thread.
class MessageTimer : public wxTimer {
 public:
  MessageTimer(HWND hwnd, UINT_PTR id) : hwnd_(hwnd), id_(id) {}
  void Notify() override {
    // One WM_TIMER of a timer waits at a time, as slow handlers expect.
    MessageCore::Get().Post(hwnd_, WM_TIMER, id_, 0, Collapse::SameMessageAndWParam);
  }

 private:
  HWND hwnd_;
  UINT_PTR id_;
};

std::map<std::pair<uintptr_t, UINT_PTR>, std::unique_ptr<MessageTimer>>& Timers() {
  static auto* timers = new std::map<std::pair<uintptr_t, UINT_PTR>, std::unique_ptr<MessageTimer>>();
  return *timers;
}

void KillTimersOf(HWND hwnd) {
  auto& timers = Timers();
  uintptr_t h = HandleValue(hwnd);
  for (auto it = timers.lower_bound({h, 0}); it != timers.end() && it->first.first == h;)
    it = timers.erase(it);
}

std::once_flag g_hooksOnce;

}  // namespace

bool EnsureStarted() {
  MessageCore& core = MessageCore::Get();
  if (core.IsStarted()) return true;
  if (core.IsStopped()) return false;  // shut down: stays down
  if (!wxTheApp || !wxThread::GetMainId()) return false;
  if (!wxThread::IsMain()) {
    // Started from the user-interface thread only, so that timers and the
    // pump have their thread; a worker waits for that.
    return false;
  }
  StartMessageLayer();
  return core.IsStarted();
}

void RestoreAndRaise(wxTopLevelWindow* top) {
  if (top->IsIconized()) top->Iconize(false);
  if (!top->IsShown()) top->Show(true);
  top->Raise();
}

bool LocalIsVisible(HWND hwnd) {
  HandleInfo info;
  if (!MessageCore::Get().Lookup(hwnd, info) || !info.window) return false;
  // A top-level window counts while it is shown, minimised or not.
  auto* w = static_cast<wxWindow*>(info.window);
  return w->IsTopLevel() ? w->IsShown() : w->IsShownOnScreen();
}

bool LocalBringToFront(HWND hwnd) {
  HandleInfo info;
  if (!MessageCore::Get().Lookup(hwnd, info) || !info.window) return false;
  wxWindow* top = wxGetTopLevelParent(static_cast<wxWindow*>(info.window));
  auto* tlw = dynamic_cast<wxTopLevelWindow*>(top);
  if (!tlw) return false;
  RestoreAndRaise(tlw);
  return true;
}

UINT_PTR LocalSetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
  HandleInfo info;
  if (id == 0 || !MessageCore::Get().Lookup(hwnd, info) || !info.target) return 0;
  auto& slot = Timers()[{HandleValue(hwnd), id}];
  slot = std::make_unique<MessageTimer>(hwnd, id);
  if (!slot->Start(static_cast<int>(std::max<UINT>(elapseMs, 1)))) {
    Timers().erase({HandleValue(hwnd), id});
    return 0;
  }
  return id;
}

bool LocalKillTimer(HWND hwnd, UINT_PTR id) { return Timers().erase({HandleValue(hwnd), id}) != 0; }

}  // namespace detail

void StartMessageLayer() {
  MessageCore& core = MessageCore::Get();
  if (core.IsStarted()) return;
  std::call_once(detail::g_hooksOnce, [] {
    MessageCore::Get().AddUnregisterHook([](HWND hwnd) {
      if (MessageCore::Get().IsUiThread())
        detail::KillTimersOf(hwnd);
      else
        MessageCore::Get().PostCall([hwnd] { detail::KillTimersOf(hwnd); });
    });
  });
  // The queue is drained from a main-context source rather than a wx pending
  // event: wx runs pending events until none is left, so a handler that
  // posts again would never let the window repaint. One drain per dispatch,
  // below input and below the toolkit's layout and drawing (redraw runs at
  // G_PRIORITY_HIGH_IDLE + 20): a steady stream of posts (thumbnails filling
  // in) must not keep a newly shown window black.
  constexpr int kDrainPriority = G_PRIORITY_HIGH_IDLE + 30;
  core.Start(pthread_self(), [] {
    g_idle_add_full(kDrainPriority, [](gpointer) -> gboolean {
      MessageCore::Get().DrainSome();
      return G_SOURCE_REMOVE;
    }, nullptr, nullptr);
  });
}

void StopMessageLayer() {
  MessageCore::Get().Stop();
  detail::WithdrawAllWindows();
  if (MessageCore::Get().IsUiThread()) detail::Timers().clear();
}

UiThreadId GetUiThreadId() {
  detail::EnsureStarted();
  return static_cast<UiThreadId>(MessageCore::Get().UiThread());
}

bool IsUiThread() {
  if (MessageCore::Get().IsStarted()) return MessageCore::Get().IsUiThread();
  return wxTheApp && wxThread::IsMain();
}

namespace {

// Makes an event loop active while we pump outside the main loop (tests,
// start-up before the main loop runs).
class LoopScope {
 public:
  LoopScope() {
    loop_ = wxEventLoopBase::GetActive();
    if (!loop_) {
      own_ = std::make_unique<wxGUIEventLoop>();
      activator_.emplace(own_.get());
      loop_ = own_.get();
    }
  }
  wxEventLoopBase* loop() const { return loop_; }

 private:
  wxEventLoopBase* loop_ = nullptr;
  std::unique_ptr<wxEventLoopBase> own_;
  std::optional<wxEventLoopActivator> activator_;
};

bool PumpOnce(wxEventLoopBase* loop) {
  bool any = false;
  for (int i = 0; i < 1000 && loop->Pending(); ++i) {
    loop->Dispatch();
    any = true;
  }
  if (wxTheApp && wxTheApp->HasPendingEvents()) {
    wxTheApp->ProcessPendingEvents();
    any = true;
  }
  if (MessageCore::Get().DrainSome() > 0) any = true;
  return any;
}

}  // namespace

void PumpMessages() {
  if (!detail::EnsureStarted() || !IsUiThread()) return;
  LoopScope scope;
  // Everything that waits now, including what handlers post meanwhile, but
  // never an endless stream.
  for (int round = 0; round < 100 && PumpOnce(scope.loop()); ++round) {
  }
}

bool RunModalLoop(const std::function<bool()>& done, int timeoutMs) {
  if (!detail::EnsureStarted() || !IsUiThread()) return done();
  LoopScope scope;
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    PumpOnce(scope.loop());
    if (done()) return true;
    long waitMs = 50;
    if (timeoutMs >= 0) {
      auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
      if (elapsed >= timeoutMs) return done();
      waitMs = std::min<long>(waitMs, timeoutMs - elapsed);
    }
    if (MessageCore::Get().QueueLength() == 0 && !(wxTheApp && wxTheApp->HasPendingEvents()))
      scope.loop()->DispatchTimeout(static_cast<unsigned long>(std::max<long>(waitMs, 1)));
  }
}

namespace {
// Set while RunBesideWindows waits: the program's idle work waits too.
bool g_besideWindows = false;

// The toolkit's own deferred work of a window and its children (a top-level
// window's new size reaching its children, a cursor), as an idle pass does
// it, without the idle events the program's handlers hear.
void InternalIdle(wxWindow* window) {
  window->OnInternalIdle();
  const std::vector<wxWindow*> children(window->GetChildren().begin(), window->GetChildren().end());
  for (wxWindow* child : children) InternalIdle(child);
}
}  // namespace

bool IsRunningBesideWindows() { return g_besideWindows; }

namespace {
// Whether `window`, shown on screen, is still to get its first paint.
class FirstPaint {
 public:
  explicit FirstPaint(wxWindow* window) : window_(window && window->IsShownOnScreen() ? window : nullptr) {
    if (window_) window_->Bind(wxEVT_PAINT, &FirstPaint::OnPaint, this);
  }
  ~FirstPaint() {
    if (window_) window_->Unbind(wxEVT_PAINT, &FirstPaint::OnPaint, this);
  }
  FirstPaint(const FirstPaint&) = delete;
  FirstPaint& operator=(const FirstPaint&) = delete;
  bool Awaited() const { return window_ && !painted_; }

 private:
  void OnPaint(wxPaintEvent& e) {
    e.Skip();
    painted_ = true;
  }
  wxWindow* window_;
  bool painted_ = false;
};

// The toolkit's own deferred work of every window, as an idle pass does it.
void InternalIdleOfAll() {
  const std::vector<wxWindow*> tops(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
  for (wxWindow* top : tops) InternalIdle(top);
}
}  // namespace

void RunBesideWindows(const std::function<void()>& work, const std::function<void()>& tick, wxWindow* laidOut,
                      int layoutWaitMs) {
  if (!detail::EnsureStarted() || !IsUiThread() || g_besideWindows || !wxTheApp) {
    work();
    return;
  }
  LoopScope scope;
  MessageCore::Get().Hold();
  g_besideWindows = true;
  const long interval = wxUpdateUIEvent::GetUpdateInterval();
  wxUpdateUIEvent::SetUpdateInterval(-1);
  constexpr auto kYield = std::chrono::milliseconds(10);
  if (laidOut && laidOut->IsShownOnScreen()) {
    // The window's first layout: its size reaches its children partly in
    // calls queued for later, which must run before they are held.
    FirstPaint first(laidOut);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(layoutWaitMs);
    for (;;) {
      scope.loop()->YieldFor(wxEVT_CATEGORY_UI);
      wxTheApp->ProcessPendingEvents();
      InternalIdleOfAll();
      if (!first.Awaited() || std::chrono::steady_clock::now() >= limit) break;
      std::this_thread::sleep_for(kYield);
    }
    // What the first paint's sizes queued.
    wxTheApp->ProcessPendingEvents();
  }
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::exception_ptr thrown;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      thrown = std::current_exception();
    }
    std::lock_guard lock(mutex);
    done = true;
    cv.notify_all();
  });
  wxTheApp->SuspendProcessingOfPendingEvents();
  constexpr auto kTick = std::chrono::milliseconds(100);
  auto nextTick = std::chrono::steady_clock::now() + kTick;
  for (;;) {
    scope.loop()->YieldFor(wxEVT_CATEGORY_UI);
    // A window the window manager resizes meanwhile passes its new size on.
    InternalIdleOfAll();
    {
      std::unique_lock lock(mutex);
      if (cv.wait_for(lock, kYield, [&] { return done; })) break;
    }
    if (tick && std::chrono::steady_clock::now() >= nextTick) {
      tick();
      nextTick = std::chrono::steady_clock::now() + kTick;
    }
  }
  worker.join();
  wxTheApp->ResumeProcessingOfPendingEvents();
  wxUpdateUIEvent::SetUpdateInterval(interval);
  g_besideWindows = false;
  MessageCore::Get().Release();
  wxWakeUpIdle();
  if (thrown) std::rethrow_exception(thrown);
}

namespace {
std::mutex g_idleMutex;
std::deque<std::function<void()>> g_idleItems;
std::mutex g_nameMutex;
std::string g_appName;
}  // namespace

void PostIdleItem(std::function<void()> item) {
  {
    std::lock_guard<std::mutex> lock(g_idleMutex);
    g_idleItems.push_back(std::move(item));
  }
  wxWakeUpIdle();
}

size_t PendingIdleItems() {
  std::lock_guard<std::mutex> lock(g_idleMutex);
  return g_idleItems.size();
}

bool RunOneIdleItem() {
  std::function<void()> item;
  {
    std::lock_guard<std::mutex> lock(g_idleMutex);
    if (g_idleItems.empty()) return false;
    item = std::move(g_idleItems.front());
    g_idleItems.pop_front();
  }
  item();
  return true;
}

void SetApplicationName(std::string_view name) {
  std::lock_guard<std::mutex> lock(g_nameMutex);
  g_appName = std::string(name);
}

std::string GetApplicationName() {
  {
    std::lock_guard<std::mutex> lock(g_nameMutex);
    if (!g_appName.empty()) return g_appName;
  }
  if (wxTheApp) return wxTheApp->GetAppDisplayName().utf8_string();
  return {};
}

UiApp::UiApp() { Bind(wxEVT_IDLE, &UiApp::HandleIdle, this); }

bool UiApp::OnInit() {
  // The program parses its own command line (Windows-style switches), so
  // wx's parser is not run here.
  StartMessageLayer();
  // What the toolkit itself logs (a picture it cannot load, a file it cannot
  // open) goes to the error stream. The program tells the user what went
  // wrong in its own words; the toolkit's log box would come up at the next
  // idle time, over whatever window is open, with a message for developers.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  return InitInstance() != FALSE;
}

int UiApp::OnExit() {
  int code = ExitInstance();
  StopMessageLayer();
  wxApp::OnExit();
  return code;
}

BOOL UiApp::OnIdle(LONG count) {
  RunOneIdleItem();
  return PendingIdleItems() > 0 ? TRUE : FALSE;
}

void UiApp::HandleIdle(wxIdleEvent& event) {
  event.Skip();
  // Idle work belongs to the main loop, not to the loops of modal dialogs.
  wxEventLoopBase* active = wxEventLoopBase::GetActive();
  if (active && GetMainLoop() && active != GetMainLoop()) return;
  if (g_besideWindows) return;
  if (OnIdle(idleCount_++)) {
    event.RequestMore();
  } else {
    idleCount_ = 0;
  }
}

}  // namespace platform::ui
