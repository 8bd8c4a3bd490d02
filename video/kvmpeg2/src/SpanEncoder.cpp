// A span of a source file through the driver's own readers and the encoder.

#include "kvmpeg2/SpanEncoder.h"

#include <algorithm>
#include <thread>

#include "DriverErrors.h"
#include "DriverState.h"
#include "k32Comm/ErrorRecord.h"
#include "mpegcore/MpegEncoder.h"
#include "mpegcore/MpegInfo.h"
#include "mpegcore/MpegOptions.h"
#include "mpegcore/VideoUnits.h"
#include "kvmpeg2/kvMPEG2.h"

namespace kvmpeg2 {
namespace {

bool EncodeVideo(MpegEncoder& enc, const std::string& source, long markIn, long markOut, const SpanProgress& progress) {
  void* reader = VIODRIVER_ReadVideoBegin(source.c_str(), nullptr, 0);
  if (!reader) return false;
  bool ok = true;
  for (long f = markIn; ok && f <= markOut; ++f) {
    // A frame that cannot be read is replaced by the next one that can,
    // looking at most 20 frames on.
    BITMAPINFOHEADER* dib = nullptr;
    bool read = false;
    for (long g = f; g <= f + 20 && !read; ++g) read = VIODRIVER_ReadVideo(reader, static_cast<int>(g), &dib, nullptr);
    if (!read || !dib) {
      ok = false;
      break;
    }
    if (!enc.EncodeFrame(reinterpret_cast<const std::uint8_t*>(dib) + dib->biSize, dib->biBitCount)) {
      c32SetDLLErrInfo(source.c_str(), kErrOpenFile, kModuleNumber, kTextEncodeFailed, 2001, 1);
      ok = false;
    } else if (progress && progress() < 1) {
      ok = false;
    }
  }
  VIODRIVER_ReadVideoEnd(reader);
  return ok;
}

bool EncodeAudio(MpegEncoder& enc, const std::string& source, long markIn, long markOut, int rate,
                 const SpanProgress& progress) {
  void* reader = VIODRIVER_ReadAudioBegin(source.c_str(), nullptr, nullptr);
  if (!reader) return false;
  bool ok = true;
  for (long remaining = markOut - markIn; ok && remaining > 0;) {
    const long n = std::min<long>(rate, remaining);
    void* buffer = nullptr;
    if (!VIODRIVER_ReadAudio(reader, static_cast<DWORD>(markOut - remaining), static_cast<DWORD>(n), &buffer, 0) ||
        !buffer || !enc.EncodeAudio(static_cast<const std::int16_t*>(buffer), n)) {
      c32SetDLLErrInfo(source.c_str(), kErrOpenFile, kModuleNumber, kTextEncodeFailed, 2001, 2);
      ok = false;
    } else if (progress && progress() < 1) {
      ok = false;
    }
    remaining -= n;
  }
  VIODRIVER_ReadAudioEnd(reader);
  return ok;
}

}  // namespace

bool EncodeSourceSpan(const std::string& source, const std::string& target, long markIn, long markOut, bool video,
                      const SpanProgress& progress) {
  if (markOut < markIn) return false;
  MPEGINFO info;
  if (!ScanMpegFile(source, info)) return false;
  if (video ? !info.hasVideo : !info.hasAudio) return false;
  const VioSwitches s = CurrentSwitches();
  // A record that writes what the source holds; sound is always MPEG audio
  // here, at the source's rate where the discs take it.
  MpegOptions o = OptionsForFile(info, s.performanceLevel, false);
  if (!video && o.AudioKind() != kAudioKindMpeg) ApplyAudioKind(o, kAudioKindMpeg);
  const int rate = info.AudioRate == 44100 || info.AudioRate == 48000 ? info.AudioRate : 44100;
  if (!video) o.SetI32(opt::kSampleRate, rate);
  EncoderInit init;
  const WriterChoices writer = ChooseWriter(s, static_cast<int>(std::thread::hardware_concurrency()));
  init.writerThread = writer.thread;
  init.queueBlocks = writer.queueBlocks;
  init.path = target;
  init.video = video;
  init.audio = !video;
  init.width = info.width;
  init.height = info.height;
  init.frameRate = info.VideoRate;
  init.sampleRate = info.AudioRate > 0 ? info.AudioRate : rate;
  init.channels = info.Channel == 1 ? 1 : 2;
  // A piece is a few pictures beside a cut, made while other work goes on:
  // two threads code it, which spares starting one for each processor. (On
  // one thread the MPEG-2 coder refuses the stuffing that a constant rate
  // needs after small pictures.)
  init.threads = 2;
  if (video) {
    // The piece is quantised as its source was.
    QuantMatrices q;
    PictureUnit first;
    auto reader = VideoUnitReader::Open(source);
    if (reader && reader->Next(first) && ReadQuantMatrices(reader->SequenceHeader(), q)) {
      if (q.intra) init.intraMatrix = q.intraMatrix;
      if (q.nonIntra) init.nonIntraMatrix = q.nonIntraMatrix;
    }
  }
  MpegEncoder enc;
  if (!enc.Init(init, o)) {
    c32SetDLLErrInfo(target.c_str(), kErrOpenFile, kModuleNumber, kTextEncoderInit, 2001, 0);
    return false;
  }
  const bool ok = video ? EncodeVideo(enc, source, markIn, markOut, progress)
                        : EncodeAudio(enc, source, markIn, markOut, init.sampleRate, progress);
  // A piece that failed is removed rather than left half written.
  if (!ok) {
    enc.End(true);
    return false;
  }
  return enc.End(false);
}

}  // namespace kvmpeg2
