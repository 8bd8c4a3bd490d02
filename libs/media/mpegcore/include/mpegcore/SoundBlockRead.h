#pragma once
// The sound reader's request with its recovery: a request the decoder cannot
// answer whole is tried again in half-second pieces, and one it answers only
// in part is completed in pieces of one MPEG audio frame (1152 samples).

#include <cstdint>
#include <functional>
#include <span>

namespace kvmpeg2 {

enum class SoundPiece { kComplete, kPartial, kFailed };

// Reads `count` samples from `first` into `out` (count x channels values);
// `got` receives the samples placed. kPartial: only `got` could be read.
using SoundPieceReader =
    std::function<SoundPiece(std::int64_t first, std::int64_t count, std::span<std::int16_t> out, std::int64_t& got)>;

// Fills `out` (count x channels values, silent where nothing was read) from
// sample `first` on. A failure within the last second of the file's
// `totalSamples` (or past them) leaves the rest silent and succeeds; one
// further inside fails the request.
bool ReadSoundBlock(const SoundPieceReader& source, std::int64_t first, std::int64_t count, int channels, int rate,
                    std::int64_t totalSamples, std::span<std::int16_t> out);

}  // namespace kvmpeg2
