#pragma once
// Locks on single bytes of an open file, owned by the open file itself (Linux
// open file description locks): every open() of the same file competes, even
// inside one process, and the kernel drops them when the file is closed or
// its process dies. Named objects shared between processes use them to know
// who has an object open and who owns it.

#include <sys/types.h>

namespace platform {

enum class ByteLockType { Shared, Exclusive, Unlock };

// Takes, converts or drops the lock on `byte` of `fd`. Turning an exclusive
// lock into a shared one is atomic. With `wait` false, fails at once when
// another open file holds a conflicting lock (errno EAGAIN).
bool LockByte(int fd, off_t byte, ByteLockType type, bool wait);

// Whether another open file holds any lock on `byte` (true on error).
bool OthersLockByte(int fd, off_t byte);

}  // namespace platform
