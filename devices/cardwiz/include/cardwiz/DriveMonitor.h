#pragma once
// Watching the removable drives for memory cards: one polling thread looks
// at the drives every second, keeps one watcher thread per removable drive
// (an inotify watch on its root), and calls the client back with the drive's
// number when a change on it left a DCIM folder there.
//
// Drive numbers are positions in the list of removable drives (mount points
// in mount order), at most 32. Every thread is stopped and joined when the
// polling ends (a null callback) or the monitor is destroyed; the callback
// runs on the polling thread without any lock held, so it may register again.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cardwiz {

using CardCallback = void (*)(int32_t drive, int32_t value);
constexpr int kDriveWatchCount = 32;

// One removable drive's watcher: a thread waiting for changes on its root.
class CDriveMonitorThread {
 public:
  CDriveMonitorThread(int drive, std::string root);
  ~CDriveMonitorThread();  // stops and joins
  CDriveMonitorThread(const CDriveMonitorThread&) = delete;
  CDriveMonitorThread& operator=(const CDriveMonitorThread&) = delete;

  bool Started() const { return m_started; }
  const std::string& Root() const { return m_root; }
  // Whether a change left a DCIM folder since the last call; clears it.
  bool TakeCardFound();

 private:
  void Run();

  int m_drive;
  std::string m_root;
  int m_inotify = -1;
  int m_stop = -1;
  bool m_started = false;
  std::mutex m_lock;
  bool m_cardFound = false;
  std::thread m_thread;
};

class CMonitorThread {
 public:
  // The removable drives' roots, in drive-number order.
  using DriveListFn = std::function<std::vector<std::string>()>;

  explicit CMonitorThread(DriveListFn drives = {}, int pollMs = 1000);
  ~CMonitorThread();
  CMonitorThread(const CMonitorThread&) = delete;
  CMonitorThread& operator=(const CMonitorThread&) = delete;

  // A callback starts the polling (once); null ends it and joins every thread.
  void Register(CardCallback callback, int32_t value);
  CardCallback GetCallback();
  int32_t GetValue();
  // Watcher threads alive now.
  int WatcherCount();

 private:
  struct Watch {
    std::unique_ptr<CDriveMonitorThread> thread;
    int answer = 0;
  };

  void Poll();
  int ScanDrives();
  void StopPolling(std::unique_lock<std::mutex>& lock);

  DriveListFn m_drives;
  int m_pollMs;
  std::mutex m_lock;
  std::condition_variable m_wake;
  CardCallback m_callback = nullptr;
  int32_t m_value = 0;
  Watch m_watches[kDriveWatchCount];
  std::thread m_thread;
  bool m_running = false;
};

// The removable drives of the machine: mount points whose device is removable.
std::vector<std::string> RemovableDriveRoots();

// The library's one monitor.
CMonitorThread& CardMonitor();

}  // namespace cardwiz
