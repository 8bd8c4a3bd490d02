#pragma once
// FIFOs and devices under names that readers take for their own files, and
// a bounded run for the reads that must refuse them: a reader that still
// opens a FIFO would block in open() for ever, and one that reads a device
// would read until its cap. The run never hangs the test program.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "testing/BusyMachine.h"

namespace vmbtest {

// Makes a FIFO at `p` (folders made); fails the test on error.
void MakeFifo(const std::filesystem::path& p);

// Makes `p` a symbolic link to /dev/zero (folders made).
void LinkToZeroDevice(const std::filesystem::path& p);

// Runs `body` on a thread. True when it ends within `bound`, which is a
// hang guard only (kBusyMachineLimit, never a measure of speed). An empty
// `fifos` makes it a guard for any call that must not block. When it does
// not end, each FIFO of `fifos` is opened for writing and closed again until
// the body ends, which releases a reader waiting in open() (it then reads
// an empty file), so the test goes on and reports the hang.
bool EndsWithin(std::chrono::milliseconds bound, const std::function<void()>& body,
                const std::vector<std::filesystem::path>& fifos);

// Bytes this process has read through read() and its kind so far (from
// /proc/self/io), to tell a reader that refuses a device from one that
// reads it to its cap.
uint64_t BytesReadSoFar();

}  // namespace vmbtest
