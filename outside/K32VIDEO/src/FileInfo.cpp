/*
 * Fills a KVIDEOFILEINFO record from a media file or a "$$" play-stream. kVideoGetFileInfo checks
 * the path, clears the rest of the record, and has FFmpeg describe the streams; for MPEG streams
 * the MPEG driver's figures then replace some of FFmpeg's. Play-streams are described by the
 * driver alone. kVideoGetMiscData and kVideoCheckAndLink work on a record filled earlier, so
 * kVideoGetFileInfo has to come first.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "FfmpegHandles.h"
#include "Formats.h"
#include "MpegDriver.h"
#include "K32VIDEO/K32Video.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/TextCodec.h"

namespace {

constexpr int kSource = 18073;

// Returns 0 so that callers can record an error and fail in one statement. Each call passes a
// different place number, which tells the failing check; keep them distinct.
int Fail(int code, int place) {
  c32SetDLLErrInfo(nullptr, code, KVIDEO_ERROR_MODULE, kSource, place, 0);
  return 0;
}

// The negated test also sends NaN to 0. Other values are rounded to the nearest integer, and those
// too large stop at 0xFFFFFFFF instead of wrapping.
DWORD Clamp32(double v) {
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(std::llround(v));
}

WORD Clamp16(int v) { return static_cast<WORD>(std::clamp(v, 0, 0xFFFF)); }

// The stream's own length comes first, in its time base: 180000 ticks of 1/90000 are 2 seconds.
// The container's length, in microseconds, is the fallback, and 0 means unknown. FFmpeg's "no
// value" mark is negative, so the tests for > 0 skip it.
double DurationSeconds(const AVFormatContext* input, const AVStream* stream) {
  if (stream->duration > 0 && stream->time_base.den > 0) return stream->duration * av_q2d(stream->time_base);
  if (input->duration > 0) return static_cast<double>(input->duration) / AV_TIME_BASE;
  return 0;
}

void FillVideo(const AVFormatContext* input, const AVStream* s, KVIDEOFILEINFO& info) {
  const AVCodecParameters* p = s->codecpar;
  info.bHasVideo = 1;
  info.nWidth = Clamp16(p->width);
  info.nHeight = Clamp16(p->height);
  info.nBitsPerPixel = KVIDEO_FRAME_BIT_COUNT;
  const AVRational rate = k32video::FrameRate(s);
  const double fps = rate.num > 0 ? av_q2d(rate) : 0;
  info.dwFrameRate = Clamp32(fps * KVIDEO_FRAME_RATE_SCALE);
  // Without a frame count from the container the number is an estimate: 10 seconds at 30000/1001
  // give 299.7, stored as 300.
  info.nFrames = s->nb_frames > 0 ? Clamp32(static_cast<double>(s->nb_frames))
                                   : Clamp32(DurationSeconds(input, s) * fps);
  // Streams without a tag store FFmpeg's codec id here, so the value is not always a
  // four-character code.
  info.dwCompression = p->codec_tag ? p->codec_tag : static_cast<DWORD>(p->codec_id);
  if (p->field_order != AV_FIELD_PROGRESSIVE && p->field_order != AV_FIELD_UNKNOWN)
    info.dwVideoFlags |= KVIDEO_VF_INTERLACED;
  if (av_stream_get_side_data(s, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) info.dwVideoFlags |= KVIDEO_VF_ROTATED;
}

void FillAudio(const AVFormatContext* input, const AVStream* s, KVIDEOFILEINFO& info) {
  const AVCodecParameters* p = s->codecpar;
  info.bHasAudio = 1;
  info.nChannels = Clamp16(p->ch_layout.nb_channels);
  info.nSampleRate = p->sample_rate > 0 ? static_cast<DWORD>(p->sample_rate) : 0;
  // The raw sample size is preferred because 24-bit sound may be carried in 32-bit samples. The
  // size of the decoded sample format comes next, and 16 when nothing is known.
  int bits = p->bits_per_raw_sample > 0 ? p->bits_per_raw_sample : p->bits_per_coded_sample;
  if (bits <= 0) bits = av_get_bytes_per_sample(static_cast<AVSampleFormat>(p->format)) * 8;
  info.nBitsPerSample = Clamp16(bits > 0 ? bits : 16);
  // Needs nSampleRate from above: 2.5 seconds at 44100 give 110250 samples.
  info.nAudioSamples = Clamp32(DurationSeconds(input, s) * info.nSampleRate);
  const AVCodecDescriptor* d = avcodec_descriptor_get(p->codec_id);
  // "pcm_f" has to be tested before "pcm_", since a name such as pcm_f32le begins with both.
  if (p->codec_id == AV_CODEC_ID_MP3)
    info.wFormatTag = KVIDEO_WAVE_FORMAT_MPEGLAYER3;
  else if (d && d->name && std::strncmp(d->name, "pcm_f", 5) == 0)
    info.wFormatTag = KVIDEO_WAVE_FORMAT_IEEE_FLOAT;
  else if (d && d->name && std::strncmp(d->name, "pcm_", 4) == 0)
    info.wFormatTag = KVIDEO_WAVE_FORMAT_PCM;
  else
    info.wFormatTag = static_cast<WORD>(p->codec_tag ? p->codec_tag : static_cast<unsigned>(p->codec_id));
}

// "clip.mpg" gives "MPG"; a path without an extension gives an empty string.
std::string UpperExtension(const char* path) {
  std::string ext = std::filesystem::path(path).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  return platform::AsciiUpper(ext);
}

// A play-stream ("$$" name): MPEG bytes that a caller registered with the
// MPEG driver. Only the driver can read them, so its answer is the record's.
int StreamInfo(const char* name, KVIDEOFILEINFO& info) {
  k32video::MpegDriverInfo mpeg;
  if (!k32video::AskMpegDriver(name, mpeg)) return Fail(KVIDEO_ERR_NOT_FOUND, 7);
  const bool video = mpeg.width > 0 && mpeg.height > 0 && mpeg.frameRate > 1;
  const bool audio = mpeg.sampleRate > 0 && mpeg.channels > 0;
  // A play-stream's name has no extension to go by, so a fixed demuxer name and extension choose
  // the format.
  const int index = k32video::FormatIndexFor("mpeg", "MPG", video);
  if ((!video && !audio) || index < 0) return Fail(KVIDEO_ERR_UNSUPPORTED, 8);
  info.dwSize = sizeof info;
  info.nFormatIndex = static_cast<DWORD>(index);
  info.dwFormatKind = 1u << index;
  if (video) {
    info.bHasVideo = 1;
    info.nWidth = Clamp16(mpeg.width);
    info.nHeight = Clamp16(mpeg.height);
    info.nBitsPerPixel = KVIDEO_FRAME_BIT_COUNT;
    info.dwFrameRate = static_cast<DWORD>(mpeg.frameRate);
    info.nFrames = static_cast<DWORD>(std::max(mpeg.frameCount, 0));
    // The driver's rate counts frames per 1000 seconds, hence the factor of a million for
    // milliseconds: 300 frames at 25000 last 12000 ms.
    info.dwDurationMs = Clamp32(info.nFrames * 1000000.0 / mpeg.frameRate);
  }
  if (audio) {
    info.bHasAudio = 1;
    info.nChannels = Clamp16(mpeg.channels);
    info.nSampleRate = static_cast<DWORD>(mpeg.sampleRate);
    info.nBitsPerSample = 16;
    info.nAudioSamples = static_cast<DWORD>(std::max(mpeg.sampleCount, 0));
    // Sound sets the length only when there is no picture: 441000 samples at 44100 last 10000 ms.
    if (!video) info.dwDurationMs = Clamp32(info.nAudioSamples * 1000.0 / mpeg.sampleRate);
  }
  return 1;
}

}  // namespace

extern "C" {

// Answers 1 with the record filled, or 0 with an error recorded. A failure after the path check
// leaves the fields behind the path zeroed, while the path itself is kept.
int kVideoGetFileInfo(KVIDEOFILEINFO* info) {
  if (!info) return Fail(KVIDEO_ERR_ARGUMENT, 1);
  // The name must end inside its array, since it is used as a C string from here on.
  if (!std::memchr(info->szFileName, '\0', sizeof info->szFileName) || !info->szFileName[0])
    return Fail(KVIDEO_ERR_ARGUMENT, 2);
  char path[sizeof info->szFileName];
  std::memcpy(path, info->szFileName, sizeof path);
  // Everything after the path is ours to fill.
  std::memset(reinterpret_cast<BYTE*>(info) + offsetof(KVIDEOFILEINFO, nFormatIndex), 0,
              sizeof *info - offsetof(KVIDEOFILEINFO, nFormatIndex));
  // Has to come before the file test, which a play-stream's name would fail.
  if (path[0] == '$' && path[1] == '$') return StreamInfo(path, *info);
  std::error_code ec;
  // Tested apart from opening so that a missing file is reported differently from one FFmpeg
  // cannot read.
  if (!std::filesystem::is_regular_file(path, ec)) return Fail(KVIDEO_ERR_NOT_FOUND, 3);
  k32video::InputPtr input = k32video::OpenInput(path);
  if (!input) return Fail(KVIDEO_ERR_UNSUPPORTED, 4);
  const int video = k32video::FindVideoStream(input.get());
  const int audio = k32video::FindAudioStream(input.get());
  if (video < 0 && audio < 0) return Fail(KVIDEO_ERR_UNSUPPORTED, 5);
  const int index = k32video::FormatIndexFor(input->iformat->name, UpperExtension(path), video >= 0);
  if (index < 0) return Fail(KVIDEO_ERR_UNSUPPORTED, 6);
  info->dwSize = sizeof *info;
  info->nFormatIndex = static_cast<DWORD>(index);
  info->dwFormatKind = 1u << index;
  if (video >= 0) FillVideo(input.get(), input->streams[video], *info);
  if (audio >= 0) FillAudio(input.get(), input->streams[audio], *info);
  // FFmpeg's duration is in microseconds: 12345678 becomes 12346 ms.
  if (input->duration > 0) info->dwDurationMs = Clamp32(input->duration / 1000.0);
  // MPEG program and elementary streams: the MPEG driver counts their frames
  // exactly, where the demuxer only estimates them from the duration.
  const std::string_view demuxer = input->iformat->name;
  k32video::MpegDriverInfo mpeg;
  if ((demuxer == "mpeg" || demuxer == "mpegvideo" || demuxer == "vcd" || demuxer == "vob") && video >= 0 &&
      k32video::AskMpegDriver(path, mpeg) && mpeg.frameCount > 0 && mpeg.width > 0) {
    // Reached only when the driver has a frame count and a width; otherwise FFmpeg's figures stay.
    // The duration is left as set above.
    info->nFrames = static_cast<DWORD>(mpeg.frameCount);
    info->nWidth = Clamp16(mpeg.width);
    info->nHeight = Clamp16(mpeg.height);
    if (mpeg.frameRate > 1) info->dwFrameRate = static_cast<DWORD>(mpeg.frameRate);
  }
  return 1;
}

// Filling a record allocates nothing that it keeps, so there is nothing to release; the answer
// only tells whether a record was passed.
BOOL kVideoFreeFileInfo(KVIDEOFILEINFO* info) { return info != nullptr; }

// Opens the file again only to make sure that the stream exists and has a decoder; the count
// itself is taken from the record. Answers -1 on failure.
int kVideoGetMiscData(KVIDEOFILEINFO* info, int kind, int, int) {
  if (!info || !std::memchr(info->szFileName, '\0', sizeof info->szFileName)) return -1;
  if (kind != KVIDEO_MISC_FRAMES && kind != KVIDEO_MISC_SAMPLES) return -1;
  k32video::InputPtr input = k32video::OpenInput(info->szFileName);
  if (!input) return -1;
  const int stream = kind == KVIDEO_MISC_FRAMES ? k32video::FindVideoStream(input.get())
                                                : k32video::FindAudioStream(input.get());
  if (stream < 0 || !avcodec_find_decoder(input->streams[stream]->codecpar->codec_id)) return -1;
  const DWORD count = kind == KVIDEO_MISC_FRAMES ? info->nFrames : info->nAudioSamples;
  // Capped because a larger count would turn negative as an int, and 0xFFFFFFFF would read as the
  // failure answer -1.
  return static_cast<int>(std::min<DWORD>(count, 0x7FFFFFFF));
}

// Tells whether the file still matches the record. It is read afresh into a second record, leaving
// the caller's untouched, and format, frame count and sample count must all agree. An unreadable
// file also answers 0.
int kVideoCheckAndLink(int, KVIDEOFILEINFO* info, int) {
  if (!info) return 0;
  KVIDEOFILEINFO now{};
  std::memcpy(now.szFileName, info->szFileName, sizeof now.szFileName);
  if (kVideoGetFileInfo(&now) != 1) return 0;
  return now.nFormatIndex == info->nFormatIndex && now.nFrames == info->nFrames &&
                 now.nAudioSamples == info->nAudioSamples
             ? 1
             : 0;
}

}
