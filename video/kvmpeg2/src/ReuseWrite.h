#pragma once
// Writing a timeline by re-using its MPEG sources: spans that come unchanged
// from a source that matches the output are copied, the rest is encoded.

#include "mpegcore/MpegOptions.h"
#include "kvmpeg2/kvMPEG2.h"

namespace kvmpeg2 {

// True when the output was written this way; false when re-use is not
// possible or not worth it, and then nothing was left at `path` and the
// caller encodes the whole timeline.
bool WriteReusingSources(void* user, const char* path, VIOWRITEPARAM& p, const MpegOptions& o);

}  // namespace kvmpeg2
