// Messages, timers and pumping through a real wx event loop.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/button.h>
#include <wx/dcclient.h>

#include "platform/ui/Application.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/Messages.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

using vmbuitest::PumpUntil;

namespace {

constexpr UINT kFolderChanged = 1127;
constexpr UINT kProgress = 1130;

// A frame that is also a message target. The message map routes what arrives at its handle to
// handlers that record it in plain fields. The fields need no lock because the handlers run on the
// user-interface thread, which is also the thread the tests read them from.
class TestFrame : public wxFrame, public platform::ui::MessageTarget {
 public:
  explicit TestFrame(const char* title = "test frame")
      : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(240, 160)),
        MessageTarget("VMB_TEST_FRAME") {
    // Done in the constructor body, when the wxFrame base is complete, so that the handle is tied
    // to a finished window.
    AttachWindow(this);
  }

  std::vector<std::pair<WPARAM, LPARAM>> progress;
  int folderChanged = 0;
  std::vector<UINT_PTR> timers;
  std::function<void()> onFolderChanged;
  // Starts true, and one message handled on another thread turns it false for good. True alone
  // does not show that a message came, so the tests check a count or an answer as well.
  bool sawUiThread = true;

 private:
  LRESULT OnProgress(WPARAM w, LPARAM l) {
    sawUiThread = sawUiThread && platform::ui::IsUiThread();
    progress.emplace_back(w, l);
    // The answer differs from the parameter, so a sender can tell that the handler ran: 41 comes
    // back as 42, 9 as 10.
    return static_cast<LRESULT>(w + 1);
  }
  LRESULT OnFolderChanged(WPARAM, LPARAM) {
    ++folderChanged;
    // Runs after the count has gone up, and may post the same message again, which is how the
    // tests below build an endless stream.
    if (onFolderChanged) onFolderChanged();
    return 0;
  }
  void OnTimer(UINT_PTR id) { timers.push_back(id); }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestFrame, platform::ui::MessageTarget)
  ON_MESSAGE(kProgress, OnProgress)
  ON_MESSAGE(kFolderChanged, OnFolderChanged)
  ON_WM_TIMER()
END_MESSAGE_MAP()

class MessageGui : public vmbuitest::UiTest {};

}  // namespace

TEST_F(MessageGui, WorkersPostInOrderAndHandlersRunOnTheUiThread) {
  auto* frame = new TestFrame();
  frame->Show();
  HWND h = frame->GetSafeHwnd();
  std::vector<std::thread> workers;
  for (int t = 0; t < 2; ++t)
    workers.emplace_back([h, t] {
      // wParam is the sender's own sequence number and lParam names the sender, so the order can
      // be checked for each worker separately.
      for (int i = 0; i < 100; ++i) PostMessage(h, kProgress, i, t);
    });
  ASSERT_TRUE(PumpUntil([&] { return frame->progress.size() == 200; }, "200 posted messages"));
  for (auto& w : workers) w.join();
  WPARAM next[2] = {0, 0};
  // The two senders may interleave freely: (0,0), (0,1), (1,0) passes, while a sender's 1 arriving
  // before its 0 fails.
  for (auto& [w, l] : frame->progress) EXPECT_EQ(w, next[l]++);
  EXPECT_TRUE(frame->sawUiThread);
}

TEST_F(MessageGui, SendFromWorkerWhileTheUiThreadSitsInAModalDialog) {
  auto* frame = new TestFrame();
  frame->Show();
  HWND h = frame->GetSafeHwnd();
  wxDialog dialog(frame, wxID_ANY, "modal");
  std::atomic<LRESULT> answer{0};
  std::thread worker;
  // Once the dialog's own loop runs, a worker sends and then closes it.
  dialog.CallAfter([&] {
    // The send needs a thread of its own: it blocks until the dialog's loop delivers the message.
    // EndModal belongs to the user-interface thread, so it is posted there, and only after the
    // answer is stored; ShowModal therefore cannot return through it before the send was answered.
    worker = std::thread([&] {
      answer = SendMessage(h, kProgress, 41, 0);
      platform::ui::PostToUiThread([&] { dialog.EndModal(wxID_OK); });
    });
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  worker.join();
  EXPECT_EQ(answer.load(), 42);
  EXPECT_TRUE(frame->sawUiThread);
}

TEST_F(MessageGui, SendFromWorkerWhileTheUiThreadPumpsAStreamOfPosts) {
  auto* frame = new TestFrame();
  HWND h = frame->GetSafeHwnd();
  frame->onFolderChanged = [h] { PostMessage(h, kFolderChanged, 0, 0); };  // never ends
  PostMessage(h, kFolderChanged, 0, 0);
  std::atomic<LRESULT> answer{0};
  std::thread worker([&] { answer = SendMessage(h, kProgress, 9, 0); });
  // The handler returns 9 + 1. The queue does not run empty here, so a send that waited for an
  // empty queue would time out.
  ASSERT_TRUE(PumpUntil([&] { return answer.load() == 10; }, "the worker's send"));
  worker.join();
  // Ends the stream: the message still waiting is handled without posting a successor.
  frame->onFolderChanged = nullptr;
  EXPECT_GT(frame->folderChanged, 0);
}

// A window shown while a stream of posted messages keeps the UI thread busy
// (thumbnails filling in) still paints: posted messages do not hold the
// toolkit's drawing back.
TEST_F(MessageGui, AWindowPaintsWhileAStreamOfPostsRuns) {
  auto* frame = new TestFrame();
  auto* panel = new wxPanel(frame);
  int paints = 0;
  panel->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
    // wx needs a wxPaintDC in a paint handler even when nothing is drawn, because creating it
    // marks the area as painted.
    wxPaintDC dc(panel);
    ++paints;
  });
  frame->Show();
  ASSERT_TRUE(PumpUntil([&] { return paints > 0; }, "the first paint"));
  HWND h = frame->GetSafeHwnd();
  frame->onFolderChanged = [h] { PostMessage(h, kFolderChanged, 0, 0); };  // never ends
  PostMessage(h, kFolderChanged, 0, 0);
  // Waits until the posts feed themselves, so that the repaint asked for below has to compete with
  // a running stream.
  ASSERT_TRUE(PumpUntil([&] { return frame->folderChanged > 10; }, "the stream running"));
  const int before = paints;
  const int handledBefore = frame->folderChanged;
  // Refresh just marks the panel as needing a paint; the paint event itself comes later from the
  // event loop, which is what the stream could hold back.
  panel->Refresh();
  EXPECT_TRUE(PumpUntil([&] { return paints > before; }, "a paint during the stream"));
  EXPECT_GT(frame->folderChanged, handledBefore) << "the stream kept running";
  frame->onFolderChanged = nullptr;
}

// Work run beside the windows: the window is painted at its new size while
// the work runs (the work waits for that paint, so it would wait in vain
// were the window not painted meanwhile), and what was posted or queued for
// a later call runs only once the work has ended. What the
// work throws reaches the caller.
TEST_F(MessageGui, WorkBesideTheWindowsLetsThemPaintAndHoldsTheRest) {
  auto* frame = new TestFrame();
  auto* panel = new wxPanel(frame);
  std::mutex mutex;
  std::condition_variable cv;
  int paintedWidth = 0;
  panel->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
    wxPaintDC dc(panel);
    // The paint handler runs on the user-interface thread while the work waits elsewhere for the
    // width, so the two share paintedWidth under the mutex.
    std::lock_guard lock(mutex);
    paintedWidth = panel->GetClientSize().x;
    cv.notify_all();
  });
  frame->Show();
  ASSERT_TRUE(PumpUntil([&] { return paintedWidth > 0; }, "the first paint"));
  std::atomic<bool> posted{false}, called{false};
  frame->onFolderChanged = [&] { posted = true; };
  PostMessage(frame->GetSafeHwnd(), kFolderChanged, 0, 0);
  frame->CallAfter([&] { called = true; });
  // Resized after the post and the CallAfter, so both are already waiting when the work starts and
  // would show up in the flags if they were let through.
  frame->SetSize(frame->GetSize().x + 200, frame->GetSize().y + 100);
  const int wider = frame->GetClientSize().x;
  bool paintedWhileWorking = false;
  bool heldWhileWorking = false;
  platform::ui::RunBesideWindows([&] {
    std::unique_lock lock(mutex);
    // The condition is tested before the first wait, so a paint that came earlier is not missed,
    // and the time limit turns a missing paint into a failed check instead of a hang.
    paintedWhileWorking =
        cv.wait_for(lock, vmbuitest::kBusyMachineLimit, [&] { return paintedWidth >= wider; });
    // Read inside the work, since both flags may change as soon as it has ended.
    heldWhileWorking = !posted && !called;
  });
  EXPECT_TRUE(paintedWhileWorking) << paintedWidth << " of " << wider;
  EXPECT_TRUE(heldWhileWorking);
  EXPECT_TRUE(PumpUntil([&] { return posted && called; }, "what waited"));
  // The hook refers to a local of this test, and the frame is not destroyed here, so the hook is
  // cleared before that local goes away.
  frame->onFolderChanged = nullptr;
  EXPECT_THROW(platform::ui::RunBesideWindows([] { throw std::runtime_error("failed"); }), std::runtime_error);
}

// A window shown just before the work: its pane gets its size from a call
// the window queues when it is sized, as the main window lays out its panes.
// The work starts only once that call has run, not with the pane at its
// first size of a pixel until the work ends.
TEST_F(MessageGui, WorkBesideAWindowJustShownStartsOnceItIsLaidOut) {
  auto* frame = new TestFrame();
  auto* pane = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(1, 1));
  new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(1, 1));  // two panes: no automatic layout
  // Shared ownership, because the frame's size handler and its queued calls hold it and may
  // outlive this function; atomic, because the work reads it beside the user-interface thread.
  auto laidOutWidth = std::make_shared<std::atomic<int>>(0);
  frame->Bind(wxEVT_SIZE, [frame, pane, laidOutWidth](wxSizeEvent& e) {
    // Lets wx go on with its own handling of the size event.
    e.Skip();
    frame->CallAfter([frame, pane, laidOutWidth] {
      pane->SetSize(frame->GetClientSize());
      *laidOutWidth = pane->GetSize().x;
    });
  });
  frame->Show();
  // Separates the failures: -1 if the work did not run, 0 if it ran before the layout call.
  int widthAtStart = -1;
  platform::ui::RunBesideWindows([&] { widthAtStart = *laidOutWidth; }, {}, pane,
                                 static_cast<int>(vmbuitest::kBusyMachineLimit.count()));
  EXPECT_GT(widthAtStart, 1);
}

TEST_F(MessageGui, FiveFolderChangesCollapseIntoOneRefresh) {
  auto* frame = new TestFrame();
  HWND h = frame->GetSafeHwnd();
  platform::ui::SetMessageCollapse(h, kFolderChanged);
  // Nothing pumps during the loop, so the first post is still waiting when the other four arrive
  // and are absorbed.
  for (int i = 0; i < 5; ++i) PostMessage(h, kFolderChanged, 0, 0);
  // Serves as a marker: it is queued behind the folder change, so once it arrives any refresh
  // before it has been handled and the count is final.
  ASSERT_TRUE(vmbuitest::PostAndPumpUntil(h, kProgress, 0, 0, [&] { return !frame->progress.empty(); },
                                          "the message after them"));
  EXPECT_EQ(frame->folderChanged, 1);
}

TEST_F(MessageGui, LongOperationOnTheUiThreadKeepsMessagesAndTimersFlowing) {
  auto* frame = new TestFrame();
  frame->Show();
  HWND h = frame->GetSafeHwnd();
  frame->SetTimer(3, 10);
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    for (WPARAM i = 0; !stop; ++i) {
      PostMessage(h, kProgress, i, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  // Work in steps, pumping between them the way a progress dialog does.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  // Goes on until both kinds have arrived, 20 messages and at least one tick; the deadline keeps a
  // stalled queue from looping for ever.
  while ((frame->progress.size() < 20 || frame->timers.empty()) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    platform::ui::PumpMessages();
  }
  // The worker loops until it sees this, so it must be set before the join.
  stop = true;
  worker.join();
  EXPECT_GE(frame->progress.size(), 20u);
  EXPECT_FALSE(frame->timers.empty());
}

TEST_F(MessageGui, TimersTickByIdAndStop) {
  auto* frame = new TestFrame();
  HWND h = frame->GetSafeHwnd();
  EXPECT_EQ(SetTimer(h, 7, 10), 7u);
  EXPECT_EQ(frame->SetTimer(9, 15), 9u);
  // Id 0 is refused, and the returned 0 reports the failure.
  EXPECT_EQ(SetTimer(h, 0, 10), 0u);
  auto count = [&](UINT_PTR id) { return std::count(frame->timers.begin(), frame->timers.end(), id); };
  ASSERT_TRUE(PumpUntil([&] { return count(7) >= 3 && count(9) >= 2; }, "timer ticks"));
  EXPECT_TRUE(KillTimer(h, 7));
  EXPECT_FALSE(KillTimer(h, 7));
  // A tick queued before KillTimer could still be delivered and raise the count. Ticks of timer 9
  // are dropped too, which does no harm as that timer goes on.
  platform::ui::RemovePendingMessages(h, WM_TIMER, WM_TIMER);
  auto sevens = count(7);
  auto nines = count(9);
  // Timer 9 serves as the clock: three more ticks at 15 ms take about 45 ms, in which a live timer
  // 7 at 10 ms would have ticked about four times.
  ASSERT_TRUE(PumpUntil([&] { return count(9) >= nines + 3; }, "more ticks of timer 9"));
  EXPECT_EQ(count(7), sevens);
  // A timer from a worker thread is set up on the user-interface thread.
  std::atomic<UINT_PTR> set{0};
  std::thread worker([&] { set = SetTimer(h, 11, 10); });
  ASSERT_TRUE(PumpUntil([&] { return count(11) >= 1; }, "the worker's timer"));
  worker.join();
  EXPECT_EQ(set.load(), 11u);
  // Destroying the window stops its timers.
  frame->Destroy();
  // wx deletes a destroyed top-level window in idle processing, so without this call the handle
  // would still be valid. The frame pointer must not be used after it.
  wxTheApp->ProcessIdle();
  EXPECT_FALSE(IsWindow(h));
  // The condition stays false, so the loop runs to its limit and gives a leftover timer the chance
  // to fire at the deleted frame.
  platform::ui::RunModalLoop([] { return false; }, 60);
  EXPECT_EQ(SetTimer(h, 7, 10), 0u);
}

TEST_F(MessageGui, DestroyedWindowHandleIsHarmless) {
  auto* frame = new TestFrame();
  HWND h = frame->GetSafeHwnd();
  PostMessage(h, kProgress, 1, 0);
  frame->Destroy();
  wxTheApp->ProcessIdle();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(PostMessage(h, kProgress, 2, 0));
  EXPECT_EQ(SendMessage(h, kProgress, 3, 0), 0);
  // Starts at -1 so that the expected 0 can only come from SendMessage.
  std::atomic<LRESULT> fromWorker{-1};
  std::thread worker([&] { fromWorker = SendMessage(h, kProgress, 3, 0); });
  // Joined without pumping: a send to a dead handle has to return by itself, and one that waited
  // for this thread would hang here.
  worker.join();
  EXPECT_EQ(fromWorker.load(), 0);
  vmbuitest::PumpPending();  // nothing left to deliver to the dead frame
}

TEST_F(MessageGui, FindsWindowsByClassAndTitleAndBringsThemForward) {
  auto* a = new TestFrame("first");
  auto* b = new TestFrame("second");
  // Both frames start with the same class name; renaming one makes the class alone enough to tell
  // them apart.
  b->SetWindowClassName("OTHER_CLASS");
  a->Show();
  EXPECT_EQ(FindWindow("VMB_TEST_FRAME", nullptr), a->GetSafeHwnd());
  EXPECT_EQ(FindWindow("OTHER_CLASS", "second"), b->GetSafeHwnd());
  // Class and title must both match: the class exists here, but the title does not.
  EXPECT_EQ(FindWindow("OTHER_CLASS", "nope"), nullptr);
  EXPECT_EQ(FindWindow("NO_SUCH_CLASS", nullptr), nullptr);
  EXPECT_EQ(platform::ui::GetWindowClassName(a->GetSafeHwnd()), "VMB_TEST_FRAME");
  // From a worker too.
  HWND found = nullptr;
  std::thread worker([&] { found = FindWindow("OTHER_CLASS", "second"); });
  ASSERT_TRUE(PumpUntil([&] { return found != nullptr; }, "the worker's FindWindow"));
  worker.join();

  EXPECT_FALSE(IsWindowVisible(b->GetSafeHwnd()));
  // The second frame was not shown before, so this also has to make it visible.
  EXPECT_TRUE(SetForegroundWindow(b->GetSafeHwnd()));
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(b->GetSafeHwnd()) != FALSE; }, "b shown"));
  // WM_CLOSE closes the attached window by default.
  HWND hb = b->GetSafeHwnd();
  PostMessage(hb, WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] {
    // Closing leaves the deletion to idle processing, so each check runs it before asking whether
    // the handle is gone.
    wxTheApp->ProcessIdle();
    return !IsWindow(hb);
  }, "b closed"));
}

TEST_F(MessageGui, IdleItemsRunOnePerPass) {
  std::vector<int> ran;
  for (int i = 0; i < 3; ++i) platform::ui::PostIdleItem([&ran, i] { ran.push_back(i); });
  EXPECT_EQ(platform::ui::PendingIdleItems(), 3u);
  // Takes the oldest item and reports whether there was one; the fourth call finds none and
  // returns false.
  EXPECT_TRUE(platform::ui::RunOneIdleItem());
  EXPECT_EQ(ran, (std::vector<int>{0}));
  EXPECT_TRUE(platform::ui::RunOneIdleItem());
  EXPECT_TRUE(platform::ui::RunOneIdleItem());
  EXPECT_FALSE(platform::ui::RunOneIdleItem());
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST_F(MessageGui, ApplicationObjectRunsItsHooksAndIdleItems) {
  // Runs as a separate process because this one already has its own wx application object. The
  // probe is looked for in the directory of the test program.
  auto run = vmbuitest::RunProgramPumping(
      vmbtest::SelfExe().parent_path() / "platform_ui_app_probe", {});
  ASSERT_TRUE(run.finished) << "the probe program did not end";
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "ui=1 order=3 one-per-pass=1 message=1\n");
}

TEST_F(MessageGui, ScreenshotAndControlsByNumber) {
  auto* frame = new TestFrame("shot");
  auto* panel = new wxPanel(frame, wxID_ANY);
  panel->SetBackgroundColour(wxColour(200, 30, 40));
  new wxButton(panel, 752, "Cancel", wxPoint(10, 10));
  new wxStaticText(panel, 602, "0 %", wxPoint(10, 60));
  frame->Show();
  EXPECT_NE(vmbuitest::FindControl<wxButton>(frame, 752), nullptr);
  EXPECT_NE(vmbuitest::FindControl<wxStaticText>(frame, 602), nullptr);
  // Number and type must both fit: 602 exists, but as a static text, so asking for a button finds
  // nothing.
  EXPECT_EQ(vmbuitest::FindControl<wxButton>(frame, 602), nullptr);
  EXPECT_EQ(vmbuitest::FindChildById(frame, 9999), nullptr);

  auto path = vmbuitest::SaveScreenshot(frame, "platform_ui_test_frame");
  ASSERT_FALSE(path.empty());
  wxImage shot;
  ASSERT_TRUE(shot.LoadFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG));
  // The picture covers the client area without title bar or border, so its pixel coordinates are
  // client coordinates.
  EXPECT_EQ(shot.GetSize(), frame->GetClientSize());
  // The panel's colour shows in an empty corner.
  int x = shot.GetWidth() - 5, y = shot.GetHeight() - 5;
  // Five pixels in from the bottom right corner, away from the controls at the left. PNG is
  // lossless, so the colour can be compared exactly.
  EXPECT_EQ(shot.GetRed(x, y), 200);
  EXPECT_EQ(shot.GetGreen(x, y), 30);
}
