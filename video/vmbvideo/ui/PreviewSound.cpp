/*
 * Plays the stretch of a video's sound that belongs to a range of frames, through ALSA on a
 * separate thread. Start turns frames into sample numbers and launches PlaySpan, which opens its
 * own audio reader and output and feeds one from the other in blocks. m_stop carries the request
 * to end: Stop sets it and joins, and PlaySpan checks it between writes.
 */
#include "PreviewSound.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <vector>

namespace vmbvideo::ui {

namespace {

constexpr DWORD kChunkFrames = 2048;
constexpr unsigned kLatencyUs = 200000;

void PlaySpan(KVIDEOFILEINFO info, DWORD first, DWORD end, std::atomic<bool>& stop) {
  KVIDEOREADSTATE state{};
  if (kVideoReadAudioBegin(&info, &state) != 1) return;
  const int bytesPerSample = info.nBitsPerSample == 8 ? 1 : 2;
  const size_t frameBytes = size_t(bytesPerSample) * info.nChannels;
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
    kVideoReadAudioEnd(&info, state.hReader);
    return;
  }
  if (snd_pcm_set_params(pcm, bytesPerSample == 1 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE,
                         SND_PCM_ACCESS_RW_INTERLEAVED, info.nChannels, info.nSampleRate, 1, kLatencyUs) == 0) {
    std::vector<uint8_t> buffer(kChunkFrames * frameBytes);
    for (DWORD at = first; at < end && !stop;) {
      const DWORD count = std::min(kChunkFrames, end - at);
      // A block that cannot be read plays as silence, which keeps the later sound in time. Silence
      // is 0x80 for unsigned 8-bit samples and 0 for 16-bit ones.
      if (kVideoReadAudio(&info, at, count, buffer.data(), nullptr, state.hReader) != 1)
        std::fill(buffer.begin(), buffer.end(), uint8_t(bytesPerSample == 1 ? 0x80 : 0));
      const uint8_t* data = buffer.data();
      for (snd_pcm_uframes_t left = count; left > 0 && !stop;) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, data, left);
        // After a recovered underrun n is 0, so the same data is written again; a failed recovery
        // ends the playing.
        if (n < 0) n = snd_pcm_recover(pcm, int(n), 1) < 0 ? -1 : 0;
        if (n < 0) {
          stop = true;
          break;
        }
        left -= snd_pcm_uframes_t(n);
        data += size_t(n) * frameBytes;
      }
      at += count;
    }
    // Dropping discards what is queued, while draining waits until it has been heard.
    if (stop)
      snd_pcm_drop(pcm);
    else
      snd_pcm_drain(pcm);
  }
  snd_pcm_close(pcm);
  kVideoReadAudioEnd(&info, state.hReader);
}

}  // namespace

void CvePreviewSound::Start(const KVIDEOFILEINFO& info, double framesPerSecond, uint32_t first, uint32_t last) {
  Stop();
  if (!info.bHasAudio || info.nAudioSamples == 0 || info.nSampleRate == 0 || info.nChannels == 0 ||
      framesPerSecond <= 0)
    return;
  const auto sample = [&](uint32_t frame) {
    // At 25 fps and 44100 Hz, frame 50 starts at sample 88200. The cap keeps the span inside the
    // track.
    return DWORD(std::min<double>(info.nAudioSamples, double(frame) * info.nSampleRate / framesPerSecond));
  };
  const DWORD from = sample(first), end = sample(last + 1);
  if (from >= end) return;
  // The Stop above left the flag set, so it must be cleared before the new thread reads it.
  m_stop = false;
  m_thread = std::thread(PlaySpan, info, from, end, std::ref(m_stop));
}

void CvePreviewSound::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

}  // namespace vmbvideo::ui
