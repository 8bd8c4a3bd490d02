#pragma once
// How the process's heap keeps the memory it frees. The opening of a large
// folder makes a few megabytes of short-lived tables (names, hashes, look-up
// slots); by default the C library gives freed memory back to the system
// as soon as 128 KB lie free at a heap's top, and makes every block of
// 128 KB or more a mapping of its own (both adjusted only once some large
// block happens to be freed), so that each opening took its tables in fresh
// pages again, and on a virtual machine a fresh page costs microseconds.
// Called once at the start of a program, before any other thread: blocks
// under 1 MB come from the heaps, and up to 4 MB freed at a heap's top stay
// for reuse; larger blocks still come from and go back to the system at once.

namespace platform {

void KeepFreedMemoryForReuse();

}  // namespace platform
