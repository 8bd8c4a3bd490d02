/*
 * Fills a block of interleaved 16-bit sound through a reader supplied by the caller, leaving
 * silence where samples are missing. The whole block is asked for first; a failure leads to
 * half-second pieces, a partial answer to frame-sized requests for the rest.
 */
#include "mpegcore/SoundBlockRead.h"

#include <algorithm>

namespace kvmpeg2 {
namespace {

constexpr std::int64_t kAudioFrame = 1152;

}  // namespace

bool ReadSoundBlock(const SoundPieceReader& source, std::int64_t first, std::int64_t count, int channels, int rate,
                    std::int64_t totalSamples, std::span<std::int16_t> out) {
  const auto ch = static_cast<std::int64_t>(channels);
  if (first < 0 || count < 0 || channels <= 0 || rate <= 0 || out.size() < static_cast<std::size_t>(count * ch))
    return false;
  // Positions count samples per channel from the start of the sound. In stereo with first at 1000,
  // position 1500 begins at element 1000 of the block.
  auto part = [&](std::int64_t from, std::int64_t n) {
    return out.subspan(static_cast<std::size_t>((from - first) * ch), static_cast<std::size_t>(n * ch));
  };
  std::fill(out.begin(), out.end(), 0);
  std::int64_t got = 0;
  const SoundPiece whole = source(first, count, part(first, count), got);

  if (whole == SoundPiece::kFailed) {
    // Again in half-second pieces; a failure near or past the end of the
    // sound leaves the rest silent.
    const std::int64_t half = rate / 2;
    // A block shorter than half a second is not retried and counts as failed at its first sample.
    std::int64_t failedAt = first;
    bool failed = true;
    if (half > 0 && count >= half) {
      failed = false;
      for (std::int64_t at = first; at < first + count; at += half) {
        const std::int64_t n = std::min(half, first + count - at);
        std::int64_t read = 0;
        auto piece = part(at, n);
        const SoundPiece r = source(at, n, piece, read);
        if (r == SoundPiece::kFailed) {
          failed = true;
          failedAt = at;
          break;
        }
        std::fill(piece.begin() + static_cast<std::ptrdiff_t>(std::clamp<std::int64_t>(read, 0, n) * ch), piece.end(), 0);
      }
    }
    if (failed) {
      // Only a failure with at least a second of sound still to come is reported. At 48000 Hz with
      // 480000 samples, one at 432000 returns false, while one at 432001 leaves silence from
      // there.
      if (failedAt < totalSamples && totalSamples - failedAt >= rate) return false;
      const auto from = out.begin() + static_cast<std::ptrdiff_t>((failedAt - first) * ch);
      std::fill(from, out.end(), 0);
    }
    return true;
  }

  if (whole == SoundPiece::kPartial) {
    got = std::clamp<std::int64_t>(got, 0, count);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(got * ch), out.end(), 0);
    // The missing samples a frame at a time, each after those already read;
    // the first piece that fails or comes back empty ends the completion.
    const bool complete = count - got >= kAudioFrame;
    while (complete && got < count) {
      const std::int64_t at = first + got;
      const std::int64_t n = std::min(kAudioFrame, count - got);
      std::int64_t read = 0;
      auto piece = part(at, n);
      const SoundPiece r = source(at, n, piece, read);
      if (r == SoundPiece::kFailed) {
        std::fill(piece.begin(), piece.end(), 0);
        break;
      }
      read = r == SoundPiece::kComplete ? n : std::clamp<std::int64_t>(read, 0, n);
      std::fill(piece.begin() + static_cast<std::ptrdiff_t>(read * ch), piece.end(), 0);
      if (read == 0) break;
      got += read;
    }
  }
  return true;
}

}  // namespace kvmpeg2
