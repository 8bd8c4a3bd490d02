/*
 * Sets, drops and queries one-byte locks that belong to the open file description, so two opens
 * within one process conflict too.
 */
#include "platform/ByteLock.h"

#include <cerrno>
#include <fcntl.h>

namespace platform {

namespace {
struct flock OneByte(short type, off_t byte) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  return fl;
}
}  // namespace

bool LockByte(int fd, off_t byte, ByteLockType type, bool wait) {
  const short t = type == ByteLockType::Shared      ? F_RDLCK
                  : type == ByteLockType::Exclusive ? F_WRLCK
                                                    : F_UNLCK;
  struct flock fl = OneByte(t, byte);
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    // Only a wait broken by a signal is retried; a lock held elsewhere returns false with errno
    // set.
    if (errno != EINTR) return false;
  }
}

bool OthersLockByte(int fd, off_t byte) {
  struct flock fl = OneByte(F_WRLCK, byte);
  // A failed query counts as locked.
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;
  return fl.l_type != F_UNLCK;
}

}  // namespace platform
