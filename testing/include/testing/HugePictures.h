#pragma once
// Files of a few kilobytes that claim pictures far larger than they hold,
// as a folder from anyone may, and the process's memory peak to check that
// reading them stays within its bound.

#include <string>

namespace vmbtest {

// A 64 x 64 JPEG stream (baseline or progressive) whose frame header says
// width x height.
std::string ClaimedJpeg(int width, int height, bool progressive = false);
// A 24-bit PNG of width x height holding the data of its first 8 rows.
std::string ClaimedPng(int width, int height);

// The most memory this process has held since ResetMemoryPeak() (or since
// it started), in kilobytes.
void ResetMemoryPeak();
long MemoryPeakKilobytes();

}  // namespace vmbtest
