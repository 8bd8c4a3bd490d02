#pragma once
// Diagnostic lines of the media side (frame repairs, coding range errors).
// The engine routes them to its recorder log, which adds the time; without
// a sink installed every call is a cheap no-op.

#include <functional>
#include <string_view>

namespace kdvdrec {

using MediaLogSink = std::function<void(std::string_view line)>;

// Installs the sink (an empty function removes it); returns the previous one.
MediaLogSink SetMediaLogSink(MediaLogSink sink);

// Formats one line (printf rules, at most 1023 bytes) and hands it to the sink.
void MediaLogTimed(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kdvdrec
