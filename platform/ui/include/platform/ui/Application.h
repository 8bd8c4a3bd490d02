#pragma once
// The user-interface thread, its message pump and the application object.
//
// The user-interface thread is the thread that started wxWidgets. Messages,
// timers, dialogs and message boxes run only there. Long operations that run
// on that thread keep the program alive by pumping (PumpMessages between
// steps, or RunModalLoop until a condition holds).

#include <functional>
#include <string>
#include <string_view>

#include <wx/app.h>

#include "platform/WinTypes.h"

namespace platform::ui {

using UiThreadId = unsigned long;  // pthread_t of the user-interface thread

// Starts delivering messages through wxWidgets with the calling thread as
// the user-interface thread. Called by UiApp; safe to call again. The layer
// also starts by itself on first use once wxWidgets runs.
void StartMessageLayer();

// Stops delivering: waiting senders get 0, later sends answer 0 at once,
// timers stop and published windows are withdrawn.
void StopMessageLayer();

UiThreadId GetUiThreadId();
bool IsUiThread();

// Handles everything that waits now (window events, queued messages, idle
// items) and returns; never blocks. On the user-interface thread only.
void PumpMessages();

// Pumps until `done` answers true or `timeoutMs` passes (-1: no limit),
// sleeping while nothing happens. Answers done(). On the user-interface
// thread only.
bool RunModalLoop(const std::function<bool()>& done, int timeoutMs = -1);

// Runs `work` on a thread of its own while this thread keeps the windows
// painted: only the toolkit's window events (painting, sizes, a window
// manager's maximising) are handled meanwhile; input, queued messages,
// timers, idle items, pending calls and update-UI events wait until the work
// has ended, so that nothing sees what the work changes half done. With
// `laidOut`, a window just shown, the work starts only once that window has
// been painted (or is not on screen, or `layoutWaitMs` passed) and the
// toolkit's pending calls are done: its first layout (sizes given to the
// children, some of it in calls the window queued for later) is finished
// before those calls are held. `tick` runs on this thread about every
// 100 ms while the work runs. Returns once the work has ended, passing on
// what it threw. Off the user-interface thread, or inside another such wait,
// the work runs on the calling thread.
constexpr int kLayoutWaitMs = 5000;
void RunBesideWindows(const std::function<void()>& work, const std::function<void()>& tick = {},
                      wxWindow* laidOut = nullptr, int layoutWaitMs = kLayoutWaitMs);
// Whether RunBesideWindows waits now: idle work of windows waits too.
bool IsRunningBesideWindows();

// Queues an item for idle time: one item runs per idle pass, oldest first.
void PostIdleItem(std::function<void()> item);
size_t PendingIdleItems();

// Runs one waiting idle item; answers whether one ran.
bool RunOneIdleItem();

// Name shown as the caption of message boxes and in titles.
void SetApplicationName(std::string_view name);
std::string GetApplicationName();

// Application object with the start, exit and idle hooks of the program.
class UiApp : public wxApp {
 public:
  UiApp();

  // Start-up; FALSE ends the program before the message loop.
  virtual BOOL InitInstance() { return TRUE; }
  // Shut-down; answers the exit code.
  virtual int ExitInstance() { return 0; }
  // Called on every idle pass with the number of passes since the last
  // input; TRUE asks for another pass. The default runs one idle item and
  // asks for more while items wait.
  virtual BOOL OnIdle(LONG count);

  bool OnInit() override;
  int OnExit() override;

 private:
  void HandleIdle(wxIdleEvent& event);
  LONG idleCount_ = 0;
};

}  // namespace platform::ui
