#pragma once
// The declared video bit rate of an MPEG file against what the file really
// holds: the plausibility check, the measure over the video packets, and a
// copy of the file whose sequence headers declare the measured rate.

#include <cstdint>
#include <functional>
#include <string>

namespace kvmpeg2 {

// True when the declared rate (bit/s) is above what the file's size and
// length allow, times `factor`. A file without frames or rate is never
// implausible.
bool DeclaredRateImplausible(double declaredBps, std::uint64_t fileSize, int frameCount, int frameRate,
                             double factor);

// Called with the work done so far (frames); false cancels.
using RateProgress = std::function<bool(int done)>;

// The real video rate in kbit/s: the bytes of the video packets over the
// pictures' playing time at `frameRate` (thousandths). False when the file
// has no video that can be read, or when cancelled.
bool MeasureVideoRate(const std::string& path, int frameRate, const RateProgress& progress, int& kbps);

// Copies `source` to `target` with every sequence header of the video
// declaring `kbps` (MPEG-2 extensions included). Program streams and
// elementary video streams only; the target must be another file. A failed
// or cancelled copy leaves no target. `frameCount` scales the progress.
bool WriteWithDeclaredRate(const std::string& source, const std::string& target, int kbps, int frameCount,
                           const RateProgress& progress, std::string* error = nullptr);

}  // namespace kvmpeg2
