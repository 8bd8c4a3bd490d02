#pragma once
// Reports drives that appear or go: a thread watches the mount table (the
// kernel wakes readers of /proc/self/mountinfo when it changes; a slow poll
// covers kernels that do not) and calls back with each change.

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/MountTable.h"

namespace platform {

struct MountChange {
  enum class Kind { Added, Removed };
  Kind kind;
  std::string mountPoint;
  bool operator==(const MountChange&) const = default;
};

// Drives in `after` that are not in `before` (Added) and the other way round
// (Removed), removals first. A mount is known by its id, so a file system
// mounted again at the same place is a removal and an addition.
std::vector<MountChange> DiffMounts(const std::vector<MountEntry>& before,
                                    const std::vector<MountEntry>& after);

class VolumeMonitor {
 public:
  using Callback = std::function<void(const MountChange&)>;

  VolumeMonitor() = default;
  ~VolumeMonitor() { Stop(); }
  VolumeMonitor(const VolumeMonitor&) = delete;
  VolumeMonitor& operator=(const VolumeMonitor&) = delete;

  // Starts watching; the callback runs on the monitor's own thread. False
  // when already running or the thread cannot start.
  bool Start(Callback callback, int pollMs = 2000);
  // Asks the thread to end and waits for it; no callback runs afterwards.
  void Stop();
  bool Running() const { return thread_.joinable(); }

 private:
  void Run(Callback callback, int pollMs, int mountInfoFd, std::vector<MountEntry> known);

  std::thread thread_;
  int wakeFd_ = -1;
  std::atomic<bool> stop_{false};
};

}  // namespace platform
