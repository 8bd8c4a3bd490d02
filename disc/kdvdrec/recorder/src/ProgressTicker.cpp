/*
 * Sends a progress sink an estimated percentage from a background thread, worked out from elapsed
 * time against an expected duration. Start gives the thread its own reference to the sink. Stop
 * clears the shared m_running under m_lock, wakes the thread and joins it, so no tick arrives once
 * Stop has returned.
 */
#include "kdvdrec/recorder/ProgressTicker.h"

#include "kdvdrec/recorder/KdvdAuthoringContext.h"

#include <algorithm>
#include <chrono>

namespace kdvdrec {

constexpr DWORD kStatusFastClose = 0x100;
constexpr DWORD kStatusMediumClose = 0x400;

int ProgressTicker::ExpectedCloseSeconds(DWORD discStatus, DWORD flags) {
  if (discStatus & kStatusFastClose) return (flags & kFlagPlusRwClose) ? 8 : 120;
  if (discStatus & kStatusMediumClose) return 160;
  return 240;
}

void ProgressTicker::Start(IKdvdProgressSink* sink, int expectedSeconds) {
  // Ends an earlier run first, since assigning to a std::thread that is still joinable terminates
  // the program.
  Stop();
  if (sink == nullptr) return;
  sink->AddRef();
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_running = true;
  }
  try {
    m_thread = std::thread(&ProgressTicker::Run, this, sink, std::max(expectedSeconds, 1));
  } catch (...) {
    // Without a thread the close goes on without ticks.
    m_running = false;
    sink->Release();
  }
}

void ProgressTicker::Stop() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_running = false;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void ProgressTicker::Run(IKdvdProgressSink* sink, int expectedSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  LONG ownFlag = 0;  // the ticker's own; a cancel here is never acted on
  sink->Progress(0, &ownFlag);
  std::unique_lock<std::mutex> hold(m_lock);
  while (m_running) {
    m_wake.wait_for(hold, std::chrono::milliseconds(300), [this] { return !m_running; });
    if (!m_running) break;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // Milliseconds over seconds times 10 give percent: 60000 ms of an expected 120 s are 60000 /
    // 1200 = 50. An overrun stays at 99.
    const LONG percent = static_cast<LONG>(std::min<long long>(elapsed / (expectedSeconds * 10LL), 99));
    // The sink is called without the lock, so Stop can clear m_running meanwhile.
    hold.unlock();
    sink->Progress(percent, &ownFlag);
    hold.lock();
  }
  hold.unlock();
  sink->Release();
}

}  // namespace kdvdrec
