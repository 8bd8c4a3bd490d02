#pragma once
// Camcorder DV spans into one MPEG output: each span's pictures and sound are
// decoded and written through the software encoder at the DV's own frame
// size and rate.

#include <functional>
#include <string>
#include <vector>

#include "mpegcore/MpegOptions.h"
#include "mpegcore/SegmentPlan.h"

namespace kvmpeg2 {

// Called after every frame; an answer below 1 cancels.
using FrameProgress = std::function<long()>;

// -1 when cancelled, -2 when a source or the output failed, 0 when a span
// lies outside its source, else 1. Nothing is left behind unless 1.
int ConvertDvToMpeg(const std::vector<Segment>& spans, const std::string& output, const MpegOptions& options,
                    const FrameProgress& progress);

}  // namespace kvmpeg2
