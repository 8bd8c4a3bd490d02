// The queue and handle table without a display: the test thread plays the
// user-interface thread and drains the queue itself.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "MessageCore.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/Messages.h"

using platform::ui::MessageTarget;
using platform::ui::detail::MessageCore;

namespace {

class Recorder : public MessageTarget {
 public:
  struct Seen {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Seen> seen;
  std::function<void(UINT, WPARAM, LPARAM)> onMessage;

  LRESULT OnAny(UINT msg, WPARAM w, LPARAM l) {
    seen.push_back({msg, w, l});
    if (onMessage) onMessage(msg, w, l);
    return static_cast<LRESULT>(w) * 2;
  }
  void OnOpen() { seen.push_back({WM_COMMAND, 100, 0}); }
  void OnRange(UINT id) { seen.push_back({WM_COMMAND, id, 1}); }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Recorder, MessageTarget)
  ON_COMMAND(100, OnOpen)
  ON_COMMAND_RANGE(200, 210, OnRange)
  ON_MESSAGE_RANGE(WM_USER, 0x7FFF, OnAny)
END_MESSAGE_MAP()

// A derived map falls back to its base's entries.
class Derived : public Recorder {
 public:
  int own = 0;
  LRESULT OnOwn(WPARAM, LPARAM) { return ++own; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Derived, Recorder)
  ON_MESSAGE(1127, OnOwn)
END_MESSAGE_MAP()

class MessageCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MessageCore::Get().Start(pthread_self(), [this] { wakes++; });
  }
  void TearDown() override { MessageCore::Get().Stop(); }

  // Drains until `done` holds (bounded).
  template <class F>
  bool DrainUntil(F done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      if (MessageCore::Get().DrainSome() == 0) std::this_thread::yield();
    }
    return true;
  }
  std::atomic<int> wakes{0};
};

}  // namespace

TEST_F(MessageCoreTest, PostsArriveInOrderPerSenderAcrossThreads) {
  Recorder r;
  HWND h = r.GetSafeHwnd();
  constexpr int kThreads = 3, kEach = 300;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([=] {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(PostMessage(h, WM_USER + 1 + t, i, t));
    });
  for (int i = 0; i < 50; ++i) PostMessage(h, WM_USER, i, 0);
  ASSERT_TRUE(DrainUntil([&] { return r.seen.size() == kThreads * kEach + 50; }));
  for (auto& w : workers) w.join();
  std::vector<WPARAM> next(kThreads + 1, 0);
  for (auto& s : r.seen) {
    size_t sender = s.msg - WM_USER;
    EXPECT_EQ(s.wParam, next[sender]++) << "sender " << sender;
  }
  EXPECT_GT(wakes.load(), 0);
}

TEST_F(MessageCoreTest, SendFromWorkerIsAnsweredWhileThePostsNeverStop) {
  Recorder r;
  HWND h = r.GetSafeHwnd();
  // Every WM_USER handled posts another: an endless stream.
  r.onMessage = [h](UINT msg, WPARAM w, LPARAM) {
    if (msg == WM_USER) PostMessage(h, WM_USER, w + 1, 0);
  };
  PostMessage(h, WM_USER, 0, 0);
  std::atomic<LRESULT> answer{-1};
  std::thread worker([&] { answer = SendMessage(h, WM_USER + 5, 21, 0); });
  ASSERT_TRUE(DrainUntil([&] { return answer.load() != -1; }));
  worker.join();
  EXPECT_EQ(answer.load(), 42);
  // On the user-interface thread itself the call is direct.
  EXPECT_EQ(SendMessage(h, WM_USER + 6, 4, 0), 8);
}

TEST_F(MessageCoreTest, CollapsesWaitingDuplicates) {
  Recorder a, b;
  for (int i = 0; i < 5; ++i) platform::ui::PostMessageCollapsed(a.GetSafeHwnd(), 1127, i + 1, 0);
  platform::ui::PostMessageCollapsed(b.GetSafeHwnd(), 1127, 9, 0);  // another window
  PostMessage(a.GetSafeHwnd(), 1128, 0, 0);                          // another message
  platform::ui::PostMessageCollapsed(a.GetSafeHwnd(), 1127, 7, 0);  // still absorbed
  EXPECT_TRUE(DrainUntil([&] { return MessageCore::Get().QueueLength() == 0; }));
  ASSERT_EQ(a.seen.size(), 2u);
  EXPECT_EQ(a.seen[0].msg, 1127u);
  EXPECT_EQ(a.seen[0].wParam, 1u);  // the waiting one keeps its parameters
  EXPECT_EQ(a.seen[1].msg, 1128u);
  EXPECT_EQ(b.seen.size(), 1u);

  // The per-window setting makes plain posts collapse; once delivered, the
  // next one waits again.
  a.seen.clear();
  platform::ui::SetMessageCollapse(a.GetSafeHwnd(), 1127);
  for (int i = 0; i < 5; ++i) PostMessage(a.GetSafeHwnd(), 1127, 0, 0);
  DrainUntil([&] { return MessageCore::Get().QueueLength() == 0; });
  PostMessage(a.GetSafeHwnd(), 1127, 0, 0);
  DrainUntil([&] { return MessageCore::Get().QueueLength() == 0; });
  EXPECT_EQ(a.seen.size(), 2u);
  platform::ui::SetMessageCollapse(a.GetSafeHwnd(), 1127, false);
  PostMessage(a.GetSafeHwnd(), 1127, 0, 0);
  PostMessage(a.GetSafeHwnd(), 1127, 0, 0);
  DrainUntil([&] { return MessageCore::Get().QueueLength() == 0; });
  EXPECT_EQ(a.seen.size(), 4u);
}

TEST_F(MessageCoreTest, RemovesPendingMessagesOfOneWindow) {
  Recorder a, b;
  PostMessage(a.GetSafeHwnd(), 1127, 0, 0);
  PostMessage(a.GetSafeHwnd(), 1132, 0, 0);
  PostMessage(b.GetSafeHwnd(), 1127, 0, 0);
  EXPECT_TRUE(platform::ui::HasPendingMessage(a.GetSafeHwnd(), 1127, 1127));
  EXPECT_EQ(platform::ui::RemovePendingMessages(a.GetSafeHwnd(), 1127, 1127), 1u);
  EXPECT_FALSE(platform::ui::HasPendingMessage(a.GetSafeHwnd(), 1127, 1127));
  DrainUntil([&] { return MessageCore::Get().QueueLength() == 0; });
  ASSERT_EQ(a.seen.size(), 1u);
  EXPECT_EQ(a.seen[0].msg, 1132u);
  EXPECT_EQ(b.seen.size(), 1u);
}

TEST_F(MessageCoreTest, DestroyedHandleIsHarmless) {
  HWND stale;
  std::atomic<LRESULT> waiting{-1};
  std::thread worker;
  {
    Recorder r;
    stale = r.GetSafeHwnd();
    EXPECT_TRUE(IsWindow(stale));
    PostMessage(stale, WM_USER, 1, 0);
    // A worker waits in SendMessage when the target goes away.
    worker = std::thread([&] { waiting = SendMessage(stale, WM_USER, 5, 0); });
    while (MessageCore::Get().QueueLength() < 2) std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(waiting.load(), 0);
  EXPECT_FALSE(IsWindow(stale));
  EXPECT_FALSE(PostMessage(stale, WM_USER, 0, 0));
  EXPECT_EQ(SendMessage(stale, WM_USER, 3, 0), 0);
  EXPECT_EQ(MessageCore::Get().QueueLength(), 0u);
  // New targets never get the old number back.
  Recorder again;
  EXPECT_NE(again.GetSafeHwnd(), stale);
  EXPECT_FALSE(IsWindow(nullptr));
}

TEST_F(MessageCoreTest, StopReleasesWaitingSenders) {
  Recorder r;
  std::atomic<LRESULT> answer{-1};
  std::thread worker([&] { answer = SendMessage(r.GetSafeHwnd(), WM_USER, 5, 0); });
  while (MessageCore::Get().QueueLength() < 1) std::this_thread::yield();
  MessageCore::Get().Stop();
  worker.join();
  EXPECT_EQ(answer.load(), 0);
  EXPECT_EQ(SendMessage(r.GetSafeHwnd(), WM_USER, 5, 0), 0);
  EXPECT_FALSE(PostMessage(r.GetSafeHwnd(), WM_USER, 5, 0));
}

TEST_F(MessageCoreTest, MessageMapsDispatchCommandsRangesAndBaseEntries) {
  Derived d;
  HWND h = d.GetSafeHwnd();
  EXPECT_EQ(SendMessage(h, WM_COMMAND, MAKELONG(100, 0), 0), 0);
  SendMessage(h, WM_COMMAND, MAKELONG(205, 1), 0);
  SendMessage(h, WM_COMMAND, MAKELONG(300, 0), 0);  // no entry
  EXPECT_EQ(SendMessage(h, 1127, 0, 0), 1);         // the derived entry
  EXPECT_EQ(SendMessage(h, 1128, 3, 0), 6);         // the base's range entry
  EXPECT_EQ(SendMessage(h, WM_CLOSE, 0, 0), 0);     // default handling, no window
  ASSERT_EQ(d.seen.size(), 3u);
  EXPECT_EQ(d.seen[0].wParam, 100u);
  EXPECT_EQ(d.seen[1].wParam, 205u);
  EXPECT_EQ(d.seen[1].lParam, 1);
  EXPECT_EQ(d.seen[2].msg, 1128u);
}

TEST_F(MessageCoreTest, CallsRunOnTheUiThreadInOrderWithMessages) {
  Recorder r;
  std::vector<int> order;
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] {
    PostMessage(r.GetSafeHwnd(), WM_USER, 0, 0);
    platform::ui::PostToUiThread([&] { order.push_back(static_cast<int>(r.seen.size())); });
    result = platform::ui::CallOnUiThread([&]() -> LRESULT { return pthread_equal(pthread_self(), MessageCore::Get().UiThread()) ? 77 : 0; });
  });
  ASSERT_TRUE(DrainUntil([&] { return result.load() != -1; }));
  worker.join();
  EXPECT_EQ(result.load(), 77);
  ASSERT_EQ(order.size(), 1u);
  EXPECT_EQ(order[0], 1);  // the post ran before the call
}

// While the queue is held (a read beside the windows), posted messages and
// calls wait in order; a send from another thread, which would otherwise
// wait for ever, is still answered. The last release wakes the thread and
// the waiting items arrive as they were posted.
TEST_F(MessageCoreTest, AHeldQueueAnswersSendsAndKeepsPostsInOrderUntilReleased) {
  Recorder r;
  HWND h = r.GetSafeHwnd();
  MessageCore& core = MessageCore::Get();
  core.Hold();
  core.Hold();
  PostMessage(h, WM_USER, 1, 0);
  bool called = false;
  core.PostCall([&] { called = true; });
  PostMessage(h, WM_USER, 2, 0);
  std::atomic<LRESULT> answer{-1};
  std::thread worker([&] { answer = SendMessage(h, WM_USER + 5, 21, 0); });
  ASSERT_TRUE(DrainUntil([&] { return answer.load() != -1; }));
  worker.join();
  EXPECT_EQ(answer.load(), 42);
  EXPECT_EQ(core.DrainSome(), 0u);
  ASSERT_EQ(r.seen.size(), 1u);  // the send alone
  EXPECT_FALSE(called);

  core.Release();
  EXPECT_EQ(core.DrainSome(), 0u);  // one hold is left
  const int wakesBefore = wakes.load();
  core.Release();
  EXPECT_GT(wakes.load(), wakesBefore);
  ASSERT_TRUE(DrainUntil([&] { return r.seen.size() == 3 && called; }));
  EXPECT_EQ(r.seen[1].wParam, 1u);
  EXPECT_EQ(r.seen[2].wParam, 2u);
}
