/*
 * Exercises the Windows-style handles, events, mutexes, threads and critical sections, then the
 * worker threads, object names, row bands and shared work built beside them. Most tests put an
 * object in a known state, let a second thread act on it and check the wait result or last error.
 * Locals are captured by reference in many thread bodies, so those threads are joined or waited
 * for before the locals go. Short sleeps only give a wrong wake-up the chance to show; a slow
 * thread does not make a correct run fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

#include "platform/Bands.h"
#include "platform/CriticalSection.h"
#include "platform/KeptThreads.h"
#include "platform/ObjectName.h"
#include "platform/Sync.h"
#include "platform/WorkerThread.h"
#include "testing/BusyMachine.h"
#include "testing/SpecialFiles.h"

// Threads are only ever waited for on what they do (vmbtest::WaitUntil, or a
// wait whose limit is the busy-machine limit), never given a fixed time: on a
// busy machine a thread may not run for a long while.

namespace {

using Clock = std::chrono::steady_clock;

// Cuts to whole milliseconds, so a caller that checks a lower bound has to allow for the lost
// fraction.
long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

TEST(Handles, ClosedForgedAndNullHandlesAreRefused) {
  HANDLE e = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(CloseHandle(e));
  // The first entry was a real handle until the close above, so its old value must no longer be
  // accepted; the last one was never handed out.
  const HANDLE bad[] = {e, nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x12345)};
  for (HANDLE h : bad) {
    // Clears the code left by the previous round, which would otherwise satisfy the check after
    // the wait.
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(h));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  // A handle of another kind is refused by the calls of this kind.
  HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
  // The mutex handle is valid, so the refusal can only come from its kind.
  EXPECT_FALSE(SetEvent(m));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(m);
}

TEST(Events, ManualResetStaysSignalledAutoResetLetsOneThrough) {
  HANDLE manual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // Third argument TRUE: this event starts signalled, so its first wait succeeds without a
  // SetEvent.
  HANDLE autoEvent = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  // The successful wait itself resets the event, which is why the same call times out on the next
  // line.
  EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
  CloseHandle(manual);
  CloseHandle(autoEvent);
}

TEST(Events, AutoResetWakesOneWaiterPerSet) {
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      if (WaitForSingleObject(e, vmbtest::kBusyMachineLimitMs) == WAIT_OBJECT_0) ++woken;
    });
  }
  // Gives the waiters time to block, so that a wake without a set would be seen. A waiter that
  // starts later does no harm, since a set event stays set until one takes it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(woken, 0);
  for (int round = 1; round <= 3; ++round) {
    SetEvent(e);
    // The next set must wait for this wake: two sets with no waiter released between them count as
    // one, and the last waiter would then run into its limit.
    EXPECT_TRUE(vmbtest::WaitUntil([&] { return woken >= round; }, "a waiter woken"));
    // WaitUntil accepts a count that is too high; this line catches a set that released two
    // waiters.
    EXPECT_EQ(woken, round);
  }
  for (auto& t : waiters) t.join();
  CloseHandle(e);
}

TEST(Waits, WaitAnyTakesLowestReadyIndexAndTimesOut) {
  HANDLE e[3];
  for (HANDLE& h : e) h = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  SetEvent(e[2]);
  SetEvent(e[1]);
  // Events 1 and 2 are both set, and 2 was set first, so index order decides and not the order of
  // setting. Only event 1 is consumed, which leaves 2 for the next call.
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 2);

  // A wait that runs out returns no sooner than its time, and does return
  // (the guard only catches one that never does).
  DWORD timedOut = 0;
  auto start = Clock::now();
  ASSERT_TRUE(vmbtest::EndsWithin(vmbtest::kBusyMachineLimit,
                                  [&] { timedOut = WaitForMultipleObjects(3, e, FALSE, 120); }, {}));
  EXPECT_EQ(timedOut, WAIT_TIMEOUT);
  // The wait is 120 ms; the 5 ms of slack covers rounding and clock differences.
  EXPECT_GE(ElapsedMs(start), 115);

  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    SetEvent(e[0]);
  });
  // Events 1 and 2 were consumed above, so only the setter's event 0 can end this endless wait.
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, INFINITE), WAIT_OBJECT_0);
  setter.join();
  for (HANDLE h : e) CloseHandle(h);
}

TEST(Waits, WaitAllTakesNothingUntilEverythingIsReady) {
  HANDLE e[2] = {CreateEvent(nullptr, FALSE, TRUE, nullptr),
                 CreateEvent(nullptr, FALSE, FALSE, nullptr)};
  // Event 0 is signalled and event 1 is not, so the call must run out without taking event 0.
  EXPECT_EQ(WaitForMultipleObjects(2, e, TRUE, 50), WAIT_TIMEOUT);
  // The first auto-reset event was not consumed by the failed wait.
  SetEvent(e[1]);
  EXPECT_EQ(WaitForMultipleObjects(2, e, TRUE, 0), WAIT_OBJECT_0);
  // Both are consumed now.
  EXPECT_EQ(WaitForSingleObject(e[0], 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(e[1], 0), WAIT_TIMEOUT);

  // A wait for all cannot take the same auto-reset event twice, so a repeated handle is refused as
  // a bad parameter and not left to time out.
  const HANDLE twice[2] = {e[0], e[0]};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForMultipleObjects(0, e, FALSE, 0), WAIT_FAILED);
  // The array has two entries, so this count has to be refused before the handles are read;
  // otherwise the call would run past the end.
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, e, FALSE, 0), WAIT_FAILED);
  for (HANDLE h : e) CloseHandle(h);
}

TEST(Mutexes, RecursiveForOwnerAndExclusiveForOthers) {
  HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
  ASSERT_NE(m, nullptr);
  // The hold count is now 2: one from the creation with TRUE, one from this wait.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // owner takes it again

  DWORD otherResult = 0;
  BOOL otherRelease = TRUE;
  // Ownership belongs to a thread, so the refusals need a second one; on this thread both calls
  // would succeed.
  std::thread other([&] {
    otherRelease = ReleaseMutex(m);  // not the owner
    otherResult = WaitForSingleObject(m, 30);
  });
  other.join();
  EXPECT_FALSE(otherRelease);
  EXPECT_EQ(otherResult, WAIT_TIMEOUT);

  // Takes the count from 2 to 1, so the mutex is still held and the next thread must be turned
  // away.
  EXPECT_TRUE(ReleaseMutex(m));
  std::thread stillHeld([&] { otherResult = WaitForSingleObject(m, 0); });
  stillHeld.join();
  EXPECT_EQ(otherResult, WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(m));
  // The count reached 0 one line above, so this thread no longer owns what it tries to release.
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

  // Takes and releases on the same thread, because no other thread could release it for this one.
  std::thread later([&] {
    otherResult = WaitForSingleObject(m, 0);
    ReleaseMutex(m);
  });
  later.join();
  EXPECT_EQ(otherResult, WAIT_OBJECT_0);
  CloseHandle(m);
}

TEST(Mutexes, WaitAllWithMutexAndEvent) {
  HANDLE h[2] = {CreateMutex(nullptr, FALSE, nullptr), CreateEvent(nullptr, TRUE, FALSE, nullptr)};
  std::thread waiter([&] {
    // The mutex is free from the start but the event is not, so the wait may take neither until
    // both are ready together.
    EXPECT_EQ(WaitForMultipleObjects(2, h, TRUE, vmbtest::kBusyMachineLimitMs), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(h[0]));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // While the waiter waits for the event, the mutex stays free.
  EXPECT_EQ(WaitForSingleObject(h[0], 0), WAIT_OBJECT_0);
  // The event is set while this thread holds the mutex, so the waiter still has to wait. Were it
  // let through early, its ReleaseMutex would fail, as it would not be the owner.
  SetEvent(h[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ReleaseMutex(h[0]);
  waiter.join();
  for (HANDLE x : h) CloseHandle(x);
}

// Hands its parameter back as the exit code, so the value can be followed from CreateThread to
// GetExitCodeThread.
DWORD ReturnsParameter(LPVOID p) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p)); }

TEST(Threads, HandleSignalsEndAndKeepsExitCode) {
  DWORD tid = 0;
  // Starting suspended makes the next checks certain: the body cannot have ended before the exit
  // code is read as STILL_ACTIVE.
  HANDLE t = CreateThread(nullptr, 0, ReturnsParameter, reinterpret_cast<LPVOID>(uintptr_t{42}),
                          CREATE_SUSPENDED, &tid);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(tid, 0u);
  EXPECT_NE(tid, GetCurrentThreadId());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(t, 50), WAIT_TIMEOUT);  // suspended
  // ResumeThread answers the suspend count from before the call: 1 means suspended once, and now
  // running.
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, vmbtest::kBusyMachineLimitMs), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  CloseHandle(t);
  // A thread without a start function is refused with a null handle.
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

TEST(WorkerThreads, StopRequestEndsTheLoop) {
  platform::WorkerThread worker;
  std::atomic<int> rounds{0};
  // The 5 ms wait on the stop event is both the loop's pace and its way out: each timeout counts a
  // round, and the stop request ends it. The exit code 7 shows that Requested() agrees with the
  // event.
  ASSERT_TRUE(worker.Start([&](const platform::StopRequest& stop) -> DWORD {
    while (WaitForSingleObject(stop.Event(), 5) == WAIT_TIMEOUT) ++rounds;
    return stop.Requested() ? 7 : 0;
  }));
  // Without this, Stop could come before the first timeout and leave rounds at 0.
  EXPECT_TRUE(vmbtest::WaitUntil([&] { return rounds > 0; }, "the loop's first round"));
  EXPECT_TRUE(worker.Running());
  EXPECT_TRUE(worker.Stop(vmbtest::kBusyMachineLimitMs));
  EXPECT_EQ(worker.ExitCode(), 7u);
  EXPECT_GT(rounds, 0);
}

TEST(WorkerThreads, ABodyPastItsLimitIsLeftToFinish) {
  // The flags are shared and captured by value, because the body outlives the worker and may
  // outlive this function if a check ends the test early.
  auto finished = std::make_shared<std::atomic<bool>>(false);
  auto release = std::make_shared<std::atomic<bool>>(false);
  // The body is held until after Stop and the destructor: either waiting for
  // it would never end, which the guard reports.
  bool stopped = true;
  EXPECT_TRUE(vmbtest::EndsWithin(
      vmbtest::kBusyMachineLimit,
      [&] {
        platform::WorkerThread worker(50);
        ASSERT_TRUE(worker.Start([finished, release](const platform::StopRequest& stop) -> DWORD {
          while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          *finished = stop.Requested();
          return 0;
        }));
        stopped = worker.Stop(50);
      },  // the destructor gives up after its limit too
      {}))
      << "Stop or the destructor waited for a body that does not end";
  EXPECT_FALSE(stopped);
  // Still false, so the body was running when both Stop and the destructor gave up.
  EXPECT_FALSE(*finished);
  *release = true;
  EXPECT_TRUE(vmbtest::WaitUntil([&] { return finished->load(); }, "the body's end"));
  EXPECT_TRUE(*finished);  // the stop request was still readable
}

TEST(CriticalSections, RecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  {
    // Enters a second time on the owning thread; a lock that is not recursive would hang here.
    platform::CriticalSectionLock again(cs);
    BOOL otherGot = TRUE;
    // Needs a thread of its own, since the owner's try would succeed.
    std::thread other([&] { otherGot = TryEnterCriticalSection(&cs); });
    other.join();
    EXPECT_FALSE(otherGot);
  }
  // The scope above undid only the inner entry; this leave matches the first one and frees the
  // section for the next try.
  LeaveCriticalSection(&cs);
  BOOL otherGot = FALSE;
  std::thread other([&] {
    otherGot = TryEnterCriticalSection(&cs);
    if (otherGot) LeaveCriticalSection(&cs);
  });
  other.join();
  EXPECT_TRUE(otherGot);
  DeleteCriticalSection(&cs);
}

// The table shows the rules: a separator, a space and the percent sign become % and two hex
// digits, while a dot is encoded only in first place. So "../x/y" loses its way up, yet "8.5"
// keeps its dot.
TEST(ObjectNames, EncodedNamesStayInOneFolderEntry) {
  struct Case {
    const char* name;
    const char* encoded;
  } cases[] = {
      {"VIMBRA", "VIMBRA"},
      {"Global\\VIMBRA_FORWINXP", "Global%5CVIMBRA_FORWINXP"},
      {"../x/y", "%2E.%2Fx%2Fy"},
      {".", "%2E"},
      {"a b%", "a%20b%25"},
      {"KavloSystemVimbra8.5CacheSystem", "KavloSystemVimbra8.5CacheSystem"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::EncodeObjectName(c.name), c.encoded) << c.name;
  EXPECT_NE(platform::EncodeObjectName("vimbra"), platform::EncodeObjectName("VIMBRA"));
  // At three characters for each slash, 400 of them would need 1200, so the name must be shortened
  // to fit 200. The two texts differ only in their last character, so cutting off the tail would
  // make them collide.
  const std::string longA(400, '/');
  std::string longB = longA;
  longB.back() = '\\';
  const std::string a = platform::EncodeObjectName(longA);
  EXPECT_LE(a.size(), 200u);
  EXPECT_EQ(a.find('/'), std::string::npos);
  EXPECT_NE(a, platform::EncodeObjectName(longB));
}

TEST(Bands, EveryRowIsWorkedOnceInBandsThatStartAligned) {
  struct Case {
    int rows;
    size_t pixels;
    int align;
  } cases[] = {
      {0, 0, 1},        {1, 1, 1},          {7, 7 * 5, 1},  // small: one band on this thread
      {4000, 24000000, 1}, {4000, 24000000, 16}, {3, 1 << 20, 1}, {1001, 1 << 22, 2},
  };
  for (const Case& c : cases) {
    // Bands may run on several threads at once, so the callback takes this lock before it touches
    // the shared vectors.
    std::mutex lock;
    std::vector<int> seen(static_cast<size_t>(c.rows), 0);
    std::vector<std::pair<int, int>> bands;
    platform::RunInBands(c.rows, c.pixels, c.align, [&](int first, int last) {
      std::lock_guard<std::mutex> hold(lock);
      bands.emplace_back(first, last);
      for (int row = first; row < last; ++row) ++seen[static_cast<size_t>(row)];
    });
    for (int row = 0; row < c.rows; ++row) EXPECT_EQ(seen[static_cast<size_t>(row)], 1) << c.rows << " row " << row;
    // Only the start has to be aligned: with 1001 rows and alignment 2 the last band ends at the
    // odd row count. An empty band is not allowed, so 0 rows must give no call.
    for (const auto& [first, last] : bands) {
      EXPECT_EQ(first % c.align, 0) << c.rows;
      EXPECT_LT(first, last) << c.rows;
    }
    // Below 2^18 = 262144 pixels the work stays in one band; 7 * 5 = 35 is such a case.
    if (c.pixels < (size_t{1} << 18)) EXPECT_LE(bands.size(), 1u) << c.rows;
    EXPECT_LE(bands.size(), static_cast<size_t>(std::min(8u, platform::CoresAllowed()))) << c.rows;
  }
}

// Work shared with the kept threads is done whole, each piece once, however
// many helpers join in (none, fewer than asked, more than there are pieces),
// call after call; work handed over runs while the caller goes on, on a
// thread of its own even while another holds every kept thread.
TEST(KeptThreads, EveryPieceIsDoneOnceAndHandedWorkRunsBesideTheCaller) {
  for (const int helpers : {0, 1, 3, 7, 20}) {
    SCOPED_TRACE(helpers);
    for (int call = 0; call < 20; ++call) {
      std::vector<std::atomic<int>> done(64);
      std::atomic<int> next{0};
      platform::RunShared(helpers, [&] {
        // fetch_add gives each index to one thread only. Each participant stops at its first
        // number of 64 or more, so next ends above 64.
        for (int i; (i = next.fetch_add(1)) < static_cast<int>(done.size());) ++done[static_cast<size_t>(i)];
      });
      // Reading here relies on RunShared returning only after the helpers are done; done and next
      // are gone after this round.
      for (const auto& d : done) ASSERT_EQ(d.load(), 1);
    }
  }

  std::mutex mutex;
  std::condition_variable cv;
  int started = 0;
  bool release = false;
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> onCaller{false};
  // Builds a body that more than one thread may call: the exchange lets the first through and
  // sends the others back at once.
  auto hold = [&](std::atomic<bool>& taken) {
    return [&] {
      if (taken.exchange(true)) return;  // one piece
      onCaller = onCaller || std::this_thread::get_id() == caller;
      std::unique_lock lock(mutex);
      ++started;
      cv.notify_all();
      // Waiting gives up the mutex, so the second body can enter and count itself while the first
      // is still held.
      cv.wait_for(lock, vmbtest::kBusyMachineLimit, [&] { return release; });
    };
  };
  std::atomic<bool> firstTaken{false};
  std::atomic<bool> secondTaken{false};
  // Declared after the flags, mutex and condition variable their bodies use, so these two are
  // destroyed before them.
  platform::SharedWork first(1, hold(firstTaken));
  platform::SharedWork second(1, hold(secondTaken));
  {
    std::unique_lock lock(mutex);
    // Both bodies have started and neither was released, so they must be on two threads at the
    // same time.
    EXPECT_TRUE(cv.wait_for(lock, vmbtest::kBusyMachineLimit, [&] { return started == 2; }));
  }
  EXPECT_FALSE(onCaller);
  {
    std::lock_guard lock(mutex);
    // Set under the mutex, so a body cannot test the flag, miss the notice and then sleep on to
    // its limit.
    release = true;
  }
  cv.notify_all();
  first.Finish();
  second.Finish();
  // Still 2: finishing did not run either piece again.
  EXPECT_EQ(started, 2);
}

}  // namespace
