// FILETIME (100 ns ticks since 1601-01-01 UTC) to and from Unix time and
// calendar dates, and the times of files.
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

#include "FileInfo.h"
#include "platform/FileTimeEpoch.h"
#include "platform/Files.h"
#include "platform/LastError.h"

namespace {

constexpr int64_t kTicksPerSecond = platform::kFileTimeTicksPerSecond;
constexpr int64_t kUnixEpochTicks = platform::kUnixEpochAsFileTime;

// C++ division truncates toward zero, which would round moments before an epoch up. This subtracts
// one when there is a remainder and the signs differ: FloorDiv(-1, 100) is 0 - 1 = -1.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so the leap day comes last and shifts no other month. January
  // and February belong to the year before.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March to July and August to December are 153 days each, spread here over five months. For
  // 2024-02-29 doy is 365, doe 8765 and the result 19782.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365; day 146096, the last of the 400 years, must
  // stay in year 399. For z = 0, doe is 135080 and yoe is 134991 / 365 = 369, which ends as
  // 1970-01-01.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A moment before 1601 becomes tick 0; cast to unsigned as it is, it would turn into a date far in
// the future.
FILETIME FromTicks(int64_t ticks) {
  const uint64_t u = ticks < 0 ? 0 : static_cast<uint64_t>(ticks);
  return FILETIME{static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

// Saturates, so callers can subtract the Unix epoch in signed arithmetic without a large value
// turning negative.
int64_t Ticks(const FILETIME& ft) {
  const uint64_t u = platform::FileTimeToUInt64(ft);
  return u > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(u);
}

// The local time zone's offset from UTC, in seconds, at Unix time `t`.
int64_t LocalOffsetAt(time_t t) {
  struct tm tm {};
  // A time the C library cannot convert is treated as UTC.
  if (localtime_r(&t, &tm) == nullptr) return 0;
  return tm.tm_gmtoff;
}

}  // namespace

namespace platform {

// Rounds down to a whole tick: -1 ns gives the last tick before 1970, not 1970 itself.
FILETIME FileTimeFromUnixNanoseconds(int64_t ns) {
  return FromTicks(FloorDiv(ns, 100) + kUnixEpochTicks);
}

int64_t UnixNanosecondsFromFileTime(const FILETIME& ft) {
  const int64_t ticks = Ticks(ft) - kUnixEpochTicks;
  // Nanoseconds in 64 bits end in the year 2262; later times answer INT64_MAX.
  if (ticks > INT64_MAX / 100) return INT64_MAX;
  return ticks * 100;
}

// Each output may be null, and none is written when the file's status cannot be read.
BOOL GetFileTimes(LPCSTR fileName, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  if (fileName == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
  files::FileInfo info;
  if (int err = files::StatPath(fileName, info)) return files::FailForPath(err, fileName);
  if (creation) *creation = FileTimeFromUnixNanoseconds(info.birthNs);
  if (lastAccess) *lastAccess = FileTimeFromUnixNanoseconds(info.accessNs);
  if (lastWrite) *lastWrite = FileTimeFromUnixNanoseconds(info.writeNs);
  return TRUE;
}

// The creation time is accepted but not applied, since utimensat sets access and modification
// times only. A null time leaves the file's own value as it is.
BOOL SetFileTimes(LPCSTR fileName, const FILETIME* /*creation*/, const FILETIME* lastAccess,
                  const FILETIME* lastWrite) {
  if (fileName == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
  struct timespec times[2];
  const auto toSpec = [](const FILETIME* ft, struct timespec& ts) {
    if (ft == nullptr) {
      ts.tv_sec = 0;
      ts.tv_nsec = UTIME_OMIT;
      return;
    }
    const int64_t ns = UnixNanosecondsFromFileTime(*ft);
    // Rounding down keeps tv_nsec within 0 to 999999999, as utimensat requires: -1 ns becomes
    // second -1 and 999999999 ns.
    ts.tv_sec = static_cast<time_t>(FloorDiv(ns, 1000000000));
    ts.tv_nsec = static_cast<long>(ns - static_cast<int64_t>(ts.tv_sec) * 1000000000);
  };
  toSpec(lastAccess, times[0]);
  toSpec(lastWrite, times[1]);
  if (::utimensat(AT_FDCWD, fileName, times, 0) != 0) return files::FailForPath(errno, fileName);
  return TRUE;
}

// A folder answers size 0, whatever its own record says.
BOOL GetFileSize64(LPCSTR fileName, uint64_t* size) {
  if (fileName == nullptr || size == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
  files::FileInfo info;
  if (int err = files::StatPath(fileName, info)) return files::FailForPath(err, fileName);
  *size = S_ISDIR(info.mode) ? 0 : info.size;
  return TRUE;
}

}  // namespace platform

// Compares the full unsigned 64 bits, without the saturation of Ticks. Both pointers must be
// valid.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  const uint64_t x = platform::FileTimeToUInt64(*a);
  const uint64_t y = platform::FileTimeToUInt64(*b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* st) {
  if (fileTime == nullptr || st == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const int64_t ticks = Ticks(*fileTime);
  if (ticks < 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const int64_t rel = ticks - kUnixEpochTicks;
  const int64_t secs = FloorDiv(rel, kTicksPerSecond);
  const int64_t days = FloorDiv(secs, 86400);
  const int64_t sod = secs - days * 86400;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  // Checked before the first write to st, so a refused time leaves it untouched. A saturated tick
  // count falls in 30828 and is refused here.
  if (y > 30827) return platform::FailWith(ERROR_INVALID_PARAMETER);
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  // The remainder of a negative day count lies in -6 to 0, so 7 is added first. 1601-01-01 is day
  // -134774: (-3 + 7 + 4) % 7 = 1, a Monday.
  st->wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  st->wHour = static_cast<WORD>(sod / 3600);
  st->wMinute = static_cast<WORD>((sod / 60) % 60);
  st->wSecond = static_cast<WORD>(sod % 60);
  st->wMilliseconds = static_cast<WORD>((rel - secs * kTicksPerSecond) / 10000);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* fileTime) {
  if (st == nullptr || fileTime == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER);
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes kDays. wDayOfWeek is ignored, and second 60 is refused.
  const bool valid = st->wYear >= 1601 && st->wYear <= 30827 && st->wMonth >= 1 &&
                     st->wMonth <= 12 && st->wDay >= 1 &&
                     st->wDay <= kDays[st->wMonth - 1] + (st->wMonth == 2 && IsLeap(st->wYear)) &&
                     st->wHour < 24 && st->wMinute < 60 && st->wSecond < 60 &&
                     st->wMilliseconds < 1000;
  if (!valid) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
  const int64_t secs = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
  *fileTime = FromTicks(secs * kTicksPerSecond + st->wMilliseconds * 10000 + kUnixEpochTicks);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime) {
  if (fileTime == nullptr || localFileTime == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const int64_t ticks = Ticks(*fileTime);
  // The offset is looked up at the file's moment, not at the present, so a summer time keeps its
  // summer offset in winter.
  const time_t t = static_cast<time_t>(FloorDiv(ticks - kUnixEpochTicks, kTicksPerSecond));
  *localFileTime = FromTicks(ticks + LocalOffsetAt(t) * kTicksPerSecond);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime) {
  if (fileTime == nullptr || localFileTime == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const int64_t ticks = Ticks(*localFileTime);
  const time_t local = static_cast<time_t>(FloorDiv(ticks - kUnixEpochTicks, kTicksPerSecond));
  // The offset in force at the UTC moment that this local time names.
  int64_t offset = LocalOffsetAt(local);
  // The first lookup reads local time as if it were UTC and can land beyond a clock change. In
  // Central Europe on 2024-03-31, 01:30 local first gives 7200 s; looked up again at 23:30 UTC it
  // gives the right 3600 s.
  offset = LocalOffsetAt(static_cast<time_t>(local - offset));
  *fileTime = FromTicks(ticks - offset * kTicksPerSecond);
  return TRUE;
}
