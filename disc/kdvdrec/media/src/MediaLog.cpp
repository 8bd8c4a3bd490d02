/*
 * Formats printf-style messages and passes each to one process-wide sink. Both functions hold the
 * same lock, even while the sink runs, so a sink must not call back into either.
 */
#include "kdvdrec/media/MediaLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

namespace kdvdrec {

namespace {
std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}
MediaLogSink& Sink() {
  static MediaLogSink sink;
  return sink;
}
}  // namespace

MediaLogSink SetMediaLogSink(MediaLogSink sink) {
  std::lock_guard guard(SinkLock());
  return std::exchange(Sink(), std::move(sink));
}

void MediaLogTimed(const char* format, ...) {
  std::lock_guard guard(SinkLock());
  if (!Sink()) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n <= 0) return;
  // vsnprintf returns the untruncated length: a 2000-character message is cut to the 1023 that
  // fit.
  Sink()(std::string_view(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1)));
}

}  // namespace kdvdrec
