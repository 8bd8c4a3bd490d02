// Writing an MPEG file of the caller's timeline with the software encoder:
// frames and sound are asked for through the caller's callback, sound in
// one-second blocks kept no more than a second ahead of the pictures.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "DriverErrors.h"
#include "k32Comm/ErrorRecord.h"
#include "mpegcore/MpegEncoder.h"
#include "mpegcore/MpegOptions.h"
#include "kvmpeg2/kvMPEG2.h"
#include "DriverState.h"
#include "ReuseWrite.h"
#include "TimelineEncode.h"
#include "platform/Export.h"

using namespace kvmpeg2;

extern "C" VMB_EXPORT BOOL VIODRIVER_Write(void* user, const char* path,
                                                                      VIOWRITEPARAM* param, void*) {
  if (!path || !param) return FALSE;
  VIOWRITEPARAM& p = *param;
  if (p.dwFrameRate < 23976) p.dwFrameRate = 30000;
  MpegOptions o;
  if (p.options) {
    std::memcpy(o.bytes.data(), p.options, kOptionsSize);
  } else {
    MPEGOPTIONS* current = nullptr;
    if (!VIODRIVER_GetOptions(&current, nullptr)) return FALSE;
    std::memcpy(o.bytes.data(), current, kOptionsSize);
    VIODRIVER_FreeOptions(current);
  }
  if (p.wFieldOrder) o.SetU16(opt::kFieldOrder, p.wFieldOrder);
  if (p.dwFlags & 0x10) o.SetI32(opt::kWideFlag, 3);
  if (p.options) std::memcpy(p.options, o.bytes.data(), kOptionsSize);
  if (p.bAudio && p.dwSampleRate != 32000 && p.dwSampleRate != 44100 && p.dwSampleRate != 48000) {
    c32SetDLLErrInfo(path, kErrOpenFile, kModuleNumber, kTextBadSampleRate, 0, 1);
    return FALSE;
  }
  // Spans that come unchanged from matching MPEG sources are copied where
  // that is possible and worth it; otherwise everything is encoded.
  const VioSwitches switches = CurrentSwitches();
  if (!switches.closeDTR && switches.writeDTR) {
    if (WriteReusingSources(user, path, p, o)) {
      DriverLog("fnDTR_Write() complete successful \r\n");
      return TRUE;
    }
    DriverLog("fnDTR_Write() failed, the whole timeline is encoded \r\n");
  }
  DriverLog("VIODRIVER_Write() enter \r\n");
  const WriteJob job{user, param};
  EncoderInit init;
  init.path = path;
  init.video = p.bVideo != 0;
  init.audio = p.bAudio != 0;
  init.width = p.dwWidth;
  init.height = p.dwHeight;
  init.frameRate = p.dwFrameRate;
  init.sampleRate = p.dwSampleRate;
  init.channels = std::max<int>(p.wChannels, 1);
  init.onlineMux = switches.useOnlineMuxing == 1;
  const WriterChoices writer = ChooseWriter(switches, static_cast<int>(std::thread::hardware_concurrency()));
  init.writerThread = writer.thread;
  init.queueBlocks = writer.queueBlocks;
  if (switches.debugCreateAudio) init.soundDump = DebugFilePath("CreateA%d.raw");
  if (switches.writeThreadDebugDB)
    init.queueWatch = [](std::size_t queued, std::size_t capacity) {
      DriverLog("Write thread: %zu of %zu blocks queued\r\n", queued, capacity);
    };
  MpegEncoder enc;
  if (!init.video && init.audio) {
    // Sound alone is written as MPEG audio, never as a bare LPCM stream.
    if (o.AudioKind() == kAudioKindLpcm) {
      ApplyAudioKind(o, kAudioKindMpeg);
      o.SetI32(opt::kSampleRate, 48000);
    }
    o.SetI32(opt::kSampleRate, p.dwSampleRate);
    const std::int64_t total = AlignedSampleCount(p.dwTotalSamples);
    if (!enc.Init(init, o)) {
      c32SetDLLErrInfo(path, kErrOpenFile, kModuleNumber, kTextEncoderInit, 0, 2);
      return FALSE;
    }
    const bool ok = EncodeSound(job, enc, 0, std::min<std::int64_t>(total, p.dwTotalSamples));
    if (!ok) {
      enc.End(true);
      return FALSE;
    }
    return enc.End(false) ? TRUE : FALSE;
  }
  if (!init.video) return FALSE;
  // A last sound frame more than half full is completed: the record says so,
  // and the encoder fills it with silence.
  // Only the caller's own samples are asked for.
  const std::int64_t askSamples = p.bAudio ? std::max(p.dwTotalSamples, 0) : 0;
  if (p.bAudio) {
    const std::int32_t rest = p.dwTotalSamples % 1152;
    if (rest > 576) p.dwTotalSamples += 1152 - rest;
  }
  if (!enc.Init(init, o)) {
    c32SetDLLErrInfo(path, kErrOpenFile, kModuleNumber, kTextEncoderInit, 0, 3);
    return FALSE;
  }
  const long answer = EncodeTimeline(job, enc, askSamples);
  if (answer < 1) {
    enc.End(true);
    return FALSE;
  }
  if (!enc.End(false)) return FALSE;
  std::error_code ec;
  if (std::filesystem::file_size(path, ec) == 0 || ec) {
    c32SetDLLErrInfo(path, kErrOpenFile, kModuleNumber, kTextEncoderInit, 0, 4);
    return FALSE;
  }
  return TRUE;
}
