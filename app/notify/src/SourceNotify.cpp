/*
 * Takes reports from the sources' threads, puts each found result in the pending list and lets the
 * throttle decide whether its report also reaches the deliver function. Other reports go straight
 * there, and the handler's answer returns to the caller. One mutex guards the pending list, the
 * throttle and the clock.
 */
#include "notify/SourceNotify.h"

#include <chrono>
#include <cstring>

#include "vfs/VfsTypes.h"

bool CNotifyThrottle::Forward(int64_t nowMs) {
  if (!m_used) {
    m_used = true;
    m_mark = nowMs;
  }
  ++m_count;
  // The first report sets the mark, so it waits too. Later ones wait up to a count of 10; the
  // eleventh goes on by count, an earlier one once 3001 ms have passed.
  if ((nowMs - m_mark > kIntervalMs && m_count > 0) || m_count > kBurst) {
    m_mark = nowMs;
    m_count = 0;
    return true;
  }
  return false;
}

CSourceNotifier::CSourceNotifier(std::string searchRootName, DeliverFn deliver, ClockFn clock)
    : m_searchRoot(std::move(searchRootName)), m_deliver(std::move(deliver)) {
  SetClock(std::move(clock));
}

void CSourceNotifier::SetClock(ClockFn clock) {
  if (!clock) {
    clock = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
    };
  }
  std::lock_guard lock(m_lock);
  m_clock = std::move(clock);
}

int CSourceNotifier::Notify(int kind, int code, int value, CVfsSource* source, const FillFn& fill) {
  SOURCENOTIFY record;
  {
    std::lock_guard lock(m_lock);
    record.kind = kind;
    record.code = code;
    record.value = value;
    record.source = source;
    // This runs under the lock, which a thread cannot take twice, so fill must not call the
    // notifier.
    if (fill && (kind == VFS_SOURCE_SEARCH || kind == VFS_SOURCE_CAMERA)) fill(record);
    if (kind == VFS_SOURCE_SEARCH && code == kSearchFound) {
      m_pending.push_back({m_searchRoot + "/" + record.text2, static_cast<unsigned>(record.number)});
      if (!m_throttle.Forward(m_clock())) return 0;
    }
  }
  // The handler takes the lock itself (the pending results), so it runs
  // without it; it may show a dialog.
  if (!m_deliver) return 0;
  record.result = m_deliver(record);
  return record.result;
}

std::vector<PendingResult> CSourceNotifier::TakePending() {
  std::lock_guard lock(m_lock);
  std::vector<PendingResult> out;
  out.swap(m_pending);
  return out;
}

void CSourceNotifier::ClearPending() {
  std::lock_guard lock(m_lock);
  m_pending.clear();
}

size_t CSourceNotifier::PendingCount() {
  std::lock_guard lock(m_lock);
  return m_pending.size();
}

PasswordStep TakeZipPassword(bool ok, std::string_view typed, std::span<char> buffer) {
  if (!ok) return PasswordStep::Cancelled;
  // One byte is kept for the zero: 7 characters fit into 8 bytes, 8 do not.
  if (typed.size() >= buffer.size()) return PasswordStep::AskAgain;
  std::memcpy(buffer.data(), typed.data(), typed.size());
  buffer[typed.size()] = 0;
  return PasswordStep::Given;
}
