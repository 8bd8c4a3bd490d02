/*
 * Watches one folder at a time with inotify and calls a callback from a background thread when
 * something in it changes. Start creates the inotify descriptor and an eventfd and launches Run;
 * Arm points the watch at a folder or takes it away; Stop wakes the thread, joins it and closes
 * both descriptors. The mutex guards the watch number and the ignore lists, which the thread reads
 * while callers change them. Arm fails until Start has succeeded, because it needs the inotify
 * descriptor.
 */
#include "browser/FolderWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>

#include "platform/Paths.h"

namespace {
// IN_ONLYDIR is no event: it makes adding the watch fail when the path is not a folder.
constexpr uint32_t kWatchedEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                    IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr size_t kEventBuffer = 16 * 1024;
}  // namespace

CFolderWatcher::CFolderWatcher(ChangeProc onChange) : onChange_(std::move(onChange)) {}

CFolderWatcher::~CFolderWatcher() { Stop(); }

void CFolderWatcher::SetIgnoredFolder(const std::string& folder) {
  std::lock_guard lock(mutex_);
  // Compared in Arm alone, so a watch already in place stays until the next Arm.
  ignored_ = folder.empty() ? std::string() : platform::AddTrailingSeparator(folder);
}

void CFolderWatcher::SetIgnoredNames(std::vector<std::string> names) {
  std::lock_guard lock(mutex_);
  ignoredNames_ = std::move(names);
}

bool CFolderWatcher::IsIgnoredName(const inotify_event& event) const {
  // Events about the watched folder itself carry no name, so they are never ignored.
  if (event.len == 0) return false;
  const std::string_view name(event.name);
  for (const std::string& ignored : ignoredNames_) {
    if (platform::SameName(name, ignored)) return true;
  }
  return false;
}

bool CFolderWatcher::Start() {
  if (thread_.joinable()) return true;
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (inotify_ < 0 || wake_ < 0) {
    Stop();
    return false;
  }
  quit_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void CFolderWatcher::Stop() {
  quit_ = true;
  // Run polls without a timeout; this write is what makes it return and see quit_.
  if (wake_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof(one));
  }
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  if (inotify_ >= 0) ::close(inotify_);
  if (wake_ >= 0) ::close(wake_);
  inotify_ = wake_ = watch_ = -1;
}

bool CFolderWatcher::Arm(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (inotify_ < 0) return false;
  if (watch_ >= 0) inotify_rm_watch(inotify_, watch_);
  watch_ = -1;
  if (path.empty() || platform::AddTrailingSeparator(path) == ignored_) return true;
  watch_ = inotify_add_watch(inotify_, path.c_str(), kWatchedEvents);
  return watch_ >= 0;
}

void CFolderWatcher::Run() {
  alignas(inotify_event) char buffer[kEventBuffer];
  while (!quit_) {
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (quit_) break;
    if (fds[1].revents & POLLIN) {
      uint64_t value;
      [[maybe_unused]] ssize_t n = ::read(wake_, &value, sizeof(value));
    }
    if (!(fds[0].revents & POLLIN)) continue;
    bool changed = false;
    for (;;) {
      const ssize_t n = ::read(inotify_, buffer, sizeof(buffer));
      if (n <= 0) break;
      std::lock_guard lock(mutex_);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Events of a folder armed before are stale.
        if (event->wd == watch_ && watch_ >= 0 && !(event->mask & IN_IGNORED) && !IsIgnoredName(*event)) changed = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    // However many events were drained, the callback runs once, and the mutex is free by now, so
    // it can call Arm.
    if (changed && enabled_ && onChange_) onChange_();
  }
}
