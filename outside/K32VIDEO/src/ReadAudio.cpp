// Sound readers: the sound track of a file as interleaved PCM in the format
// the file information gives (its rate and channels; 8 bits unsigned, else
// 16 bits signed), by sample position.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "FfmpegHandles.h"
#include "Formats.h"
#include "K32VIDEO/K32Video.h"
#include "MpegDriver.h"
#include "k32Comm/ErrorRecord.h"

namespace {

constexpr int kSource = 18071;

struct ResampleFreer {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

struct SoundReader {
  std::mutex mutex;
  k32video::InputPtr input;
  k32video::CodecPtr decoder;
  std::unique_ptr<SwrContext, ResampleFreer> resample;
  int stream = -1;
  int rate = 0, channels = 0, bytesPerSample = 2;
  AVSampleFormat format = AV_SAMPLE_FMT_S16;
  // Converted samples from bufferStart on; -1 before the first after a seek.
  std::vector<uint8_t> buffer;
  int64_t bufferStart = -1;
  bool ended = false;
  // MPEG files: the MPEG driver's reader instead, with the driver it came
  // from and the samples its file has.
  std::shared_ptr<k32video::CMpegDriver> driver;
  void* driverReader = nullptr;
  int64_t driverSamples = 0;

  ~SoundReader() {
    if (driverReader) driver->ReadAudioEnd(driverReader);
  }
  size_t BlockAlign() const { return static_cast<size_t>(channels) * bytesPerSample; }
  int64_t BufferedEnd() const { return bufferStart + static_cast<int64_t>(buffer.size() / BlockAlign()); }
  bool Seek(int64_t sample);
  bool Decode();  // appends one decoded frame; false at the end
};

bool SoundReader::Seek(int64_t sample) {
  const AVStream* st = input->streams[stream];
  const int64_t ts = av_rescale_q(sample, AVRational{1, rate}, st->time_base) +
                     (st->start_time != AV_NOPTS_VALUE ? st->start_time : 0);
  av_seek_frame(input.get(), stream, ts, AVSEEK_FLAG_BACKWARD);
  avcodec_flush_buffers(decoder.get());
  buffer.clear();
  bufferStart = -1;
  ended = false;
  // Drop what the converter held from before the jump.
  swr_init(resample.get());
  return true;
}

bool SoundReader::Decode() {
  k32video::PacketPtr pkt(av_packet_alloc());
  k32video::FramePtr frame(av_frame_alloc());
  if (!pkt || !frame) return false;
  const AVStream* st = input->streams[stream];
  for (;;) {
    const int r = avcodec_receive_frame(decoder.get(), frame.get());
    if (r == 0) break;
    if (r == AVERROR_EOF || ended) return false;
    if (av_read_frame(input.get(), pkt.get()) < 0) {
      ended = true;
      avcodec_send_packet(decoder.get(), nullptr);
      continue;
    }
    if (pkt->stream_index == stream) avcodec_send_packet(decoder.get(), pkt.get());
    av_packet_unref(pkt.get());
  }
  if (bufferStart < 0) {
    const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : 0;
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    bufferStart = std::max<int64_t>(0, av_rescale_q(pts - start, st->time_base, AVRational{1, rate}));
  }
  const int room = swr_get_out_samples(resample.get(), frame->nb_samples);
  if (room <= 0) return true;
  const size_t old = buffer.size();
  buffer.resize(old + static_cast<size_t>(room) * BlockAlign());
  uint8_t* out[1] = {buffer.data() + old};
  const int got = swr_convert(resample.get(), out, room, const_cast<const uint8_t**>(frame->extended_data),
                              frame->nb_samples);
  buffer.resize(old + static_cast<size_t>(std::max(got, 0)) * BlockAlign());
  return true;
}

// The MPEG driver's sound reader for the file of `info`, when the driver
// takes it and answers in the record's own layout: 16-bit samples at the
// record's rate and channels (the driver gives one or two channels).
void OpenDriverReader(const KVIDEOFILEINFO& info, SoundReader& r) {
  if (!k32video::IsMpegFormat(info.nFormatIndex) || info.nBitsPerSample == 8 || info.nChannels < 1 ||
      info.nChannels > 2)
    return;
  std::shared_ptr<k32video::CMpegDriver> driver = k32video::MpegDriver();
  k32video::MpegDriverInfo mpeg;
  if (!driver || !driver->FileInfo(info.szFileName, mpeg) || mpeg.channels != info.nChannels ||
      mpeg.sampleRate != static_cast<int32_t>(info.nSampleRate))
    return;
  r.driverReader = driver->ReadAudioBegin(info.szFileName);
  if (!r.driverReader) return;
  r.driver = std::move(driver);
  r.driverSamples = mpeg.sampleCount;
  r.rate = static_cast<int>(info.nSampleRate);
  r.channels = info.nChannels;
}

std::mutex g_mutex;
uintptr_t g_lastHandle = 0;
std::unordered_map<HANDLE, std::shared_ptr<SoundReader>> g_readers;

std::shared_ptr<SoundReader> Find(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_readers.find(handle);
  return it == g_readers.end() ? nullptr : it->second;
}

int Fail(int code, int place) {
  c32SetDLLErrInfo(nullptr, code, KVIDEO_ERROR_MODULE, kSource, place, 0);
  return 0;
}

// A read through the MPEG driver: the driver's samples as they come; those
// past the end of its sound are silent and not counted as read.
int ReadThroughDriver(SoundReader& r, DWORD first, DWORD count, uint8_t* out, DWORD* got) {
  if (got) *got = 0;
  const std::int16_t* samples = nullptr;
  if (count == 0 || !r.driver->ReadAudio(r.driverReader, first, count, &samples))
    return Fail(KVIDEO_ERR_UNSUPPORTED, 9);
  std::memcpy(out, samples, static_cast<size_t>(count) * r.BlockAlign());
  const int64_t end = r.driverSamples > 0 ? r.driverSamples : INT64_MAX;
  const DWORD copied = first < end ? static_cast<DWORD>(std::min<int64_t>(count, end - first)) : 0;
  if (got) *got = copied;
  return copied > 0 ? 1 : Fail(KVIDEO_ERR_UNSUPPORTED, 8);
}

}  // namespace

extern "C" {

int kVideoReadAudioBegin(KVIDEOFILEINFO* info, KVIDEOREADSTATE* state) {
  if (!info || !state || !std::memchr(info->szFileName, '\0', sizeof info->szFileName))
    return Fail(KVIDEO_ERR_ARGUMENT, 1);
  state->hReader = nullptr;
  if (!info->bHasAudio || info->nSampleRate == 0 || info->nChannels == 0) return Fail(KVIDEO_ERR_UNSUPPORTED, 2);
  auto r = std::make_shared<SoundReader>();
  OpenDriverReader(*info, *r);
  if (r->driverReader) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto handle = reinterpret_cast<HANDLE>(++g_lastHandle);
    g_readers.emplace(handle, std::move(r));
    state->hReader = handle;
    return 1;
  }
  r->input = k32video::OpenInput(info->szFileName);
  if (!r->input) return Fail(KVIDEO_ERR_UNSUPPORTED, 3);
  r->stream = k32video::FindAudioStream(r->input.get());
  if (r->stream < 0) return Fail(KVIDEO_ERR_UNSUPPORTED, 4);
  r->decoder = k32video::OpenDecoder(r->input->streams[r->stream], 1);
  if (!r->decoder) return Fail(KVIDEO_ERR_UNSUPPORTED, 5);
  r->rate = static_cast<int>(info->nSampleRate);
  r->channels = info->nChannels;
  r->bytesPerSample = info->nBitsPerSample == 8 ? 1 : 2;
  r->format = info->nBitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
  AVChannelLayout outLayout;
  av_channel_layout_default(&outLayout, r->channels);
  AVCodecContext* d = r->decoder.get();
  if (d->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&d->ch_layout, d->ch_layout.nb_channels);
  SwrContext* swr = nullptr;
  if (swr_alloc_set_opts2(&swr, &outLayout, r->format, r->rate, &d->ch_layout, d->sample_fmt, d->sample_rate, 0,
                          nullptr) < 0 ||
      swr_init(swr) < 0) {
    swr_free(&swr);
    return Fail(KVIDEO_ERR_UNSUPPORTED, 6);
  }
  r->resample.reset(swr);
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto handle = reinterpret_cast<HANDLE>(++g_lastHandle);
  g_readers.emplace(handle, std::move(r));
  state->hReader = handle;
  return 1;
}

int kVideoReadAudio(KVIDEOFILEINFO* info, DWORD first, DWORD count, void* data, DWORD* got, HANDLE reader) {
  std::shared_ptr<SoundReader> r = Find(reader);
  if (!r || !data) return Fail(KVIDEO_ERR_ARGUMENT, 7);
  std::lock_guard<std::mutex> lock(r->mutex);
  if (r->driverReader) return ReadThroughDriver(*r, first, count, static_cast<uint8_t*>(data), got);
  const size_t align = r->BlockAlign();
  const int64_t want = first;
  // Behind the buffer, or far ahead of it: jump.
  if (r->bufferStart < 0 || want < r->bufferStart || want > r->BufferedEnd() + r->rate) r->Seek(want);
  while ((r->bufferStart < 0 || r->BufferedEnd() < want + count) && r->Decode()) {
  }
  auto* out = static_cast<uint8_t*>(data);
  const uint8_t silence = r->bytesPerSample == 1 ? 0x80 : 0;
  std::memset(out, silence, static_cast<size_t>(count) * align);
  DWORD copied = 0;
  if (r->bufferStart >= 0) {
    // Samples before the first decoded one (a stream that starts late) stay silent.
    const int64_t from = std::max(want, r->bufferStart);
    const int64_t to = std::min<int64_t>(want + count, r->BufferedEnd());
    if (to > from) {
      std::memcpy(out + (from - want) * align, r->buffer.data() + (from - r->bufferStart) * align,
                  static_cast<size_t>(to - from) * align);
      copied = static_cast<DWORD>(to - want);
    }
    // Keep what a following read may still need.
    if (want > r->bufferStart) {
      const size_t drop = static_cast<size_t>(want - r->bufferStart) * align;
      r->buffer.erase(r->buffer.begin(), r->buffer.begin() + static_cast<ptrdiff_t>(std::min(drop, r->buffer.size())));
      r->bufferStart = want;
    }
  }
  if (got) *got = copied;
  return copied > 0 ? 1 : Fail(KVIDEO_ERR_UNSUPPORTED, 8);
}

BOOL kVideoReadAudioEnd(KVIDEOFILEINFO*, HANDLE reader) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_readers.erase(reader) > 0 ? TRUE : FALSE;
}
}
