#pragma once
// File times (FILETIME) count 100 ns steps from 1601-01-01 UTC; Unix time
// counts from 1970-01-01. Every conversion between them uses these.

#include <cstdint>

namespace platform {

constexpr int64_t kFileTimeTicksPerSecond = 10'000'000;
// 1970-01-01 counted from 1601-01-01.
constexpr int64_t kUnixEpochSeconds = 11'644'473'600;
constexpr int64_t kUnixEpochAsFileTime = kUnixEpochSeconds * kFileTimeTicksPerSecond;
static_assert(kUnixEpochAsFileTime == 116'444'736'000'000'000);

}  // namespace platform
