#pragma once
// The caller's timeline through the encoder: frames and sound asked for
// through the write callback.

#include <cstdint>
#include <functional>

#include "mpegcore/MpegEncoder.h"
#include "kvmpeg2/kvMPEG2.h"

namespace kvmpeg2 {

struct WriteJob {
  void* user;
  VIOWRITEPARAM* param;
  long Ask(int code, long index, long count, void* out) const {
    return param->callback ? param->callback(user, code, index, count, out) : 0;
  }
};

// The whole timeline, sound in one-second blocks kept no more than a second
// ahead of the pictures; the answer of the last callback, or 0 / the stop
// answer.
long EncodeTimeline(const WriteJob& job, MpegEncoder& enc, std::int64_t totalSamples);
// Timeline frames [first, first + count), pictures only, `done` called after
// each; false on a failure or a stop answer (of the caller or of `done`).
bool EncodeFrames(const WriteJob& job, MpegEncoder& enc, long first, long count, const std::function<bool()>& done);
// Timeline samples [first, first + count) in one-second blocks, each reported
// done with code 4.
bool EncodeSound(const WriteJob& job, MpegEncoder& enc, std::int64_t first, std::int64_t count);

}  // namespace kvmpeg2
