#include "platform/VolumeMonitor.h"

#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/Volumes.h"

namespace platform {

std::vector<MountChange> DiffMounts(const std::vector<MountEntry>& before,
                                    const std::vector<MountEntry>& after) {
  const auto idsOf = [](const std::vector<MountEntry>& table) {
    std::set<int> ids;
    for (const MountEntry& e : table) ids.insert(e.id);
    return ids;
  };
  const std::vector<MountEntry> oldDrives = DriveMounts(before), newDrives = DriveMounts(after);
  const std::set<int> oldIds = idsOf(oldDrives), newIds = idsOf(newDrives);
  std::vector<MountChange> out;
  for (const MountEntry& e : oldDrives) {
    if (!newIds.count(e.id)) out.push_back({MountChange::Kind::Removed, e.mountPoint});
  }
  for (const MountEntry& e : newDrives) {
    if (!oldIds.count(e.id)) out.push_back({MountChange::Kind::Added, e.mountPoint});
  }
  return out;
}

bool VolumeMonitor::Start(Callback callback, int pollMs) {
  if (Running() || !callback) return false;
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) return false;
  stop_ = false;
  // The table as it is when Start returns: a change made after that is
  // reported, however late the thread first runs. The kernel flags an open
  // mountinfo with POLLPRI when the table changes.
  const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  std::vector<MountEntry> known = ReadMountTable();
  try {
    thread_ = std::thread(&VolumeMonitor::Run, this, std::move(callback), pollMs, fd, std::move(known));
  } catch (const std::system_error&) {
    if (fd >= 0) ::close(fd);
    ::close(wakeFd_);
    wakeFd_ = -1;
    return false;
  }
  return true;
}

void VolumeMonitor::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
  thread_.join();
  ::close(wakeFd_);
  wakeFd_ = -1;
}

void VolumeMonitor::Run(Callback callback, int pollMs, int fd, std::vector<MountEntry> known) {
  while (!stop_) {
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd, POLLPRI, 0}};
    const int n = ::poll(fds, fd >= 0 ? 2 : 1, pollMs);
    if (stop_) break;
    if (n < 0 && errno != EINTR) break;
    if (fd >= 0 && (fds[1].revents & (POLLPRI | POLLERR))) {
      // Reading the file to its end re-arms the notification.
      char buf[4096];
      ::lseek(fd, 0, SEEK_SET);
      while (::read(fd, buf, sizeof buf) > 0) {
      }
    }
    std::vector<MountEntry> now = ReadMountTable();
    if (now.empty()) continue;  // unreadable for a moment: keep what we knew
    for (const MountChange& change : DiffMounts(known, now)) {
      if (stop_) break;
      callback(change);
    }
    known = std::move(now);
  }
  if (fd >= 0) ::close(fd);
}

}  // namespace platform
