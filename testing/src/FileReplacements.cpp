/*
 * Counts files moved into one folder, by name: the kernel queues the moves from construction on,
 * and Count drains that queue into running totals.
 */
#include "testing/FileReplacements.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace vmbtest {

FileReplacements::FileReplacements(const std::filesystem::path& folder) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(fd_, 0);
  EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO), 0) << folder;
}

FileReplacements::~FileReplacements() {
  if (fd_ >= 0) ::close(fd_);
}

int FileReplacements::Count(const std::string& name) {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      // Moves of other names are tallied too, since reading removes them from the queue and a
      // later Count may ask for them.
      if (e->len > 0) ++seen_[e->name];
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  return seen_[name];
}

}  // namespace vmbtest
