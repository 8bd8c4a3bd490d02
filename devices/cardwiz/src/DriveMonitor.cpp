/*
 * Watches removable drives for picture cards and tells one registered callback which drive has
 * one. On each pass a polling thread matches its watchers to the current list of drive roots. A
 * watcher sleeps in inotify, lists its root again after a change and leaves the outcome in a flag,
 * which a pass takes and clears. The callback gets the drive's position in the list and the
 * registered value. Registering a callback starts the polling; registering null ends it and its
 * watchers.
 */
#include "cardwiz/DriveMonitor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>

#include "cardwiz/MediaKinds.h"
#include "platform/MountTable.h"
#include "platform/Volumes.h"

namespace cardwiz {

CDriveMonitorThread::CDriveMonitorThread(int drive, std::string root) : m_drive(drive), m_root(std::move(root)) {
  m_inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  m_stop = eventfd(0, EFD_CLOEXEC);
  if (m_inotify < 0 || m_stop < 0) return;
  // Names, sizes and times of the root's entries, not of its subfolders.
  const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB;
  if (inotify_add_watch(m_inotify, m_root.c_str(), mask) < 0) return;
  m_started = true;
  m_thread = std::thread([this] { Run(); });
}

// The eventfd write wakes Run from its endless poll. The descriptors are closed after the join,
// since Run uses them until then.
CDriveMonitorThread::~CDriveMonitorThread() {
  if (m_thread.joinable()) {
    const uint64_t one = 1;
    (void)!write(m_stop, &one, sizeof one);
    m_thread.join();
  }
  if (m_inotify >= 0) close(m_inotify);
  if (m_stop >= 0) close(m_stop);
}

bool CDriveMonitorThread::TakeCardFound() {
  std::lock_guard lock(m_lock);
  const bool found = m_cardFound;
  m_cardFound = false;
  return found;
}

void CDriveMonitorThread::Run() {
  pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_stop, POLLIN, 0}};
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    // Drains the whole queue, so a burst of changes costs one listing; the descriptor is
    // non-blocking, so the loop ends when nothing is left. Changes made during the listing wake
    // poll again.
    while (read(m_inotify, buffer, sizeof buffer) > 0) {
    }
    CDcimFolderList list;
    const bool found = list.Begin(m_root);
    list.End();
    std::lock_guard lock(m_lock);
    m_cardFound = found;
  }
}

CMonitorThread::CMonitorThread(DriveListFn drives, int pollMs)
    : m_drives(drives ? std::move(drives) : DriveListFn(&RemovableDriveRoots)), m_pollMs(pollMs) {}

CMonitorThread::~CMonitorThread() { Register(nullptr, 0); }

void CMonitorThread::Register(CardCallback callback, int32_t value) {
  std::unique_lock lock(m_lock);
  m_callback = callback;
  m_value = value;
  if (callback) {
    if (m_running) return;
    // A polling thread that ended from inside its own callback is joined here.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
      lock.unlock();
      m_thread.join();
      lock.lock();
    }
    m_running = true;
    m_thread = std::thread([this] { Poll(); });
    return;
  }
  StopPolling(lock);
}

void CMonitorThread::StopPolling(std::unique_lock<std::mutex>& lock) {
  m_running = false;
  m_wake.notify_all();
  // Called from inside the callback, the thread cannot join itself; the cleared m_running ends its
  // loop once the callback returns.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
    std::thread thread = std::move(m_thread);
    lock.unlock();
    thread.join();
    lock.lock();
  }
}

CardCallback CMonitorThread::GetCallback() {
  std::lock_guard lock(m_lock);
  return m_callback;
}

int32_t CMonitorThread::GetValue() {
  std::lock_guard lock(m_lock);
  return m_value;
}

int CMonitorThread::WatcherCount() {
  std::lock_guard lock(m_lock);
  int count = 0;
  for (const Watch& w : m_watches) count += w.thread ? 1 : 0;
  return count;
}

int CMonitorThread::ScanDrives() {
  const std::vector<std::string> roots = m_drives();
  std::vector<std::unique_ptr<CDriveMonitorThread>> gone;
  int result = -1;
  {
    std::lock_guard lock(m_lock);
    for (int i = 0; i < kDriveWatchCount; ++i) {
      Watch& watch = m_watches[i];
      // A watcher belongs to a position. With roots /a and /b, losing /a moves /b to position 0:
      // the watcher of /a is replaced there by a new one for /b, and the old one at position 1
      // ends.
      if (static_cast<size_t>(i) >= roots.size() || (watch.thread && watch.thread->Root() != roots[i])) {
        // The drive went away (or another took its place): its watcher ends.
        gone.push_back(std::move(watch.thread));
        watch.answer = 0;
        if (static_cast<size_t>(i) >= roots.size()) continue;
      }
      if (result >= 0) {
        // A drive found earlier in this pass wins; this one's news is dropped.
        watch.answer = 0;
        if (watch.thread) watch.thread->TakeCardFound();
        continue;
      }
      if (!watch.thread) {
        // A fresh watcher reports nothing until its root changes, so a card already present is not
        // announced.
        watch.thread = std::make_unique<CDriveMonitorThread>(i, roots[i]);
        watch.answer = 0;
      } else {
        watch.answer = watch.thread->TakeCardFound() ? 1 : 0;
      }
      if (watch.answer) result = i;
    }
  }
  gone.clear();  // joined without the lock
  return result;
}

void CMonitorThread::Poll() {
  std::unique_lock lock(m_lock);
  while (m_running) {
    lock.unlock();
    const int drive = ScanDrives();
    lock.lock();
    // The scan ran unlocked, so a stop may have come meanwhile; the loop then ends without another
    // call or wait.
    if (!m_running) break;
    const CardCallback callback = m_callback;
    const int32_t value = m_value;
    if (drive >= 0 && drive < 26 && callback) {
      // Released so that the callback can itself call Register or GetValue, which take this lock.
      lock.unlock();
      callback(drive, value);
      lock.lock();
    }
    m_wake.wait_for(lock, std::chrono::milliseconds(m_pollMs), [this] { return !m_running; });
  }
  m_running = false;
  // Every watcher ends with the polling.
  std::vector<std::unique_ptr<CDriveMonitorThread>> gone;
  for (Watch& w : m_watches) {
    gone.push_back(std::move(w.thread));
    w.answer = 0;
  }
  lock.unlock();
  gone.clear();
}

std::vector<std::string> RemovableDriveRoots() {
  std::vector<std::string> roots;
  for (const platform::MountEntry& m : platform::DriveMounts(platform::ReadMountTable()))
    if (platform::DriveTypeOf(m) == DRIVE_REMOVABLE) roots.push_back(m.mountPoint);
  return roots;
}

// The shared monitor is built on first use; its destructor at program exit stops the polling.
CMonitorThread& CardMonitor() {
  static CMonitorThread monitor;
  return monitor;
}

}  // namespace cardwiz
