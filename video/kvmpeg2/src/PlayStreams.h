#pragma once
// Play-stream ("$$") names: the table of the streams callers registered,
// and what the driver reads through them (the information scan, and the
// demuxer that the frame and sound readers open by name).

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "mpegcore/MpegInfo.h"
#include "kvmpeg2/kvMPEG2.h"

struct AVFormatContext;

namespace kvmpeg2 {

bool IsStreamName(const char* name);

// One registered stream. Its one position is shared by every reader, so
// each read seeks and reads under `use`.
struct StreamEntry {
  IPlayStream* stream = nullptr;
  std::int64_t size = 0;
  std::mutex use;
  // Up to `count` bytes from `at`; none past the end or on failure.
  std::vector<std::uint8_t> ReadAt(std::int64_t at, std::size_t count);
};

// The stream a name names; null for a name that is not a registered
// stream's (a made-up number, a removed stream, trailing text).
std::shared_ptr<StreamEntry> FindStream(const char* name);

// The information scan of a registered stream; false when the name names
// none or the stream holds nothing MPEG.
bool ScanStream(const char* name, MPEGINFO& info);

// A demuxer over the stream (stream information not yet read) whose
// `opaque` owns its I/O (k32video::InputIo); null when the name names none.
AVFormatContext* OpenStreamDemuxer(const char* name);

}  // namespace kvmpeg2
