// The caller's timeline through the encoder.

#include "TimelineEncode.h"

#include <algorithm>
#include <cstdlib>

namespace kvmpeg2 {

// The whole timeline through the encoder; the answer of the last callback,
// or 0 / the stop answer.
long EncodeTimeline(const WriteJob& job, MpegEncoder& enc, std::int64_t totalSamples) {
  const VIOWRITEPARAM& p = *job.param;
  if (p.dwTotalFrames <= 0) return 0;
  VIOMARKLIST marks{0, nullptr};
  job.Ask(10, 0, 0, &marks);
  long nextMark = 0;
  std::int64_t samplesDone = 0;
  long answer = 1;
  for (long i = 0; i < p.dwTotalFrames; ++i) {
    // Sound goes in one second at a time, ahead of its pictures. The frame rate counts frames in
    // 1000 seconds: at 25000, picture 24 gives second 0 and picture 25 gives second 1, so the
    // second block is fetched just before picture 25.
    if (p.bAudio && samplesDone < totalSamples &&
        static_cast<std::int64_t>(i) * 1000 / p.dwFrameRate >= samplesDone / p.dwSampleRate) {
      const long count = static_cast<long>(std::min<std::int64_t>(p.dwSampleRate, totalSamples - samplesDone));
      void* pcm = nullptr;
      answer = job.Ask(6, static_cast<long>(samplesDone), count, &pcm);
      if (answer < 1) return answer;
      if (!pcm || !enc.EncodeAudio(static_cast<const std::int16_t*>(pcm), count)) return 0;
      answer = job.Ask(4, static_cast<long>(samplesDone), count, nullptr);
      if (answer < 1) return answer;
      samplesDone += count;
    }
    void* frame = nullptr;
    answer = job.Ask(5, i, 1, &frame);
    if (answer < 1) return answer;
    if (!frame) return 0;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(frame);
    // The marks have to ascend without duplicates, since nextMark moves on only at a match and a
    // mark already passed would hold back all later ones.
    if (marks.frames && nextMark < marks.count && marks.frames[nextMark] == i) {
      enc.MarkFrame();
      ++nextMark;
    }
    // The height may be negative, which in a DIB means rows stored from the top, so only its size
    // is compared.
    const bool fits = header->biWidth == p.dwWidth && std::abs(header->biHeight) == p.dwHeight;
    if (!fits || !enc.EncodeFrame(reinterpret_cast<const std::uint8_t*>(header) + header->biSize, header->biBitCount))
      return 0;
    answer = job.Ask(3, 0, 0, nullptr);
    if (answer < 1) return answer;
  }
  return answer;
}

// Unlike EncodeTimeline, this does not report pictures to the caller itself; that is left to
// `done`, which may be empty.
bool EncodeFrames(const WriteJob& job, MpegEncoder& enc, long first, long count, const std::function<bool()>& done) {
  const VIOWRITEPARAM& p = *job.param;
  for (long i = first; i < first + count; ++i) {
    void* frame = nullptr;
    if (job.Ask(5, i, 1, &frame) < 1 || !frame) return false;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(frame);
    const bool fits = header->biWidth == p.dwWidth && std::abs(header->biHeight) == p.dwHeight;
    if (!fits || !enc.EncodeFrame(reinterpret_cast<const std::uint8_t*>(header) + header->biSize, header->biBitCount))
      return false;
    if (done && !done()) return false;
  }
  return true;
}

bool EncodeSound(const WriteJob& job, MpegEncoder& enc, std::int64_t first, std::int64_t total) {
  const VIOWRITEPARAM& p = *job.param;
  // With first 96000, total 60000 and a rate of 48000, it asks for 48000 samples at 96000 and then
  // 12000 at 144000. The rate must be positive, or `done` would never advance.
  for (std::int64_t done = 0; done < total;) {
    const long count = static_cast<long>(std::min<std::int64_t>(p.dwSampleRate, total - done));
    void* pcm = nullptr;
    if (job.Ask(6, static_cast<long>(first + done), count, &pcm) < 1 || !pcm) return false;
    if (!enc.EncodeAudio(static_cast<const std::int16_t*>(pcm), count)) return false;
    if (job.Ask(4, static_cast<long>(first + done), count, nullptr) < 1) return false;
    done += count;
  }
  return true;
}

}  // namespace kvmpeg2

