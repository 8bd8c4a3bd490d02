#pragma once
// Copying a regular file's bytes from one open file to another at the
// kernel's pace: copy_file_range first, so the data never pass through the
// process and the file system may share or offload the blocks; reading and
// writing in large blocks from where the two files stand when the kernel
// refuses it (another file system, no support) or stops short.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// The kernel's range copy in copy_file_range's shape (from and to the
// files' current offsets).
using CopyRangeFn = ssize_t (*)(int in, int out, size_t length);

// Copies exactly `size` bytes from the current offset of `in` to the current
// offset of `out`. Answers 0, or the errno of the failure (ENOSPC for a full
// disk); EIO when the source ends before `size` bytes (it got shorter
// meanwhile), so that a short copy never passes for a whole one. `range`
// stands in for copy_file_range (null: copy_file_range itself); one that
// refuses or answers short gets the same fallback as the kernel's.
int CopyFileData(int in, int out, uint64_t size, CopyRangeFn range = nullptr);

}  // namespace platform
