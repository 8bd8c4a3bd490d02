/*
 * Turns the switch section of an INI file into settings the player and writer code can act on.
 * ReadSwitches comes first and fills a VioSwitches, with a default for keys that are absent. The
 * functions after it mostly take that struct and derive flags, a reader or writer choice or a log
 * level without touching the file again. UserFrameSizeEnabled is the exception: it reads its key
 * straight from the INI.
 */
#include "mpegcore/Switches.h"

#include <algorithm>
#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/Profile.h"

namespace kvmpeg2 {
namespace {

int Int(const std::string& ini, const char* key, int def) {
  return static_cast<int>(GetPrivateProfileInt(kSwitchSection, key, def, ini.c_str()));
}

std::string Text(const std::string& ini, const char* key) {
  // A longer value is cut to 259 characters and the terminator.
  char buf[260] = {};
  GetPrivateProfileString(kSwitchSection, key, "", buf, sizeof buf, ini.c_str());
  return buf;
}

}  // namespace

VioSwitches ReadSwitches(const std::string& ini) {
  VioSwitches s;
  // Any text turns these two on, even "0"; only a missing or empty value leaves them off.
  s.advance = !Text(ini, "Advance").empty();
  s.debugLog = !Text(ini, "DebugLog").empty();
  s.kavloQuiet = Int(ini, "KavloQuiet", 1);
  s.debugCreateVideo = Int(ini, "DebugCreateVideo", 0);
  s.debugCreateAudio = Int(ini, "DebugCreateAudio", 0);
  s.debugReadVideo = Int(ini, "DebugReadVideo", 0);
  s.debugReadAudio = Int(ini, "DebugReadAudio", 0);
  s.writeDTR = Int(ini, "WriteDTR", 1);
  s.closeDTR = Int(ini, "CloseDTR", 0);
  s.closeAudioDTR = Int(ini, "CloseAudioDTR", 0);
  s.closeVideoDTR = Int(ini, "CloseVideoDTR", 0);
  s.mp2ForNtscDvd = Int(ini, "MP2ForNTSCDVD", 1);
  s.kavloAc3Encode = Int(ini, "KavloAC3Encode", 0);
  s.playAc3 = Int(ini, "PlayAC3", 0);
  s.decodeAc3 = Int(ini, "DecodeAC3", 0);
  s.enableOpenOption = Int(ini, "EnableOpenOption", 1);
  s.writeThreadBufferSize = Int(ini, "WriteThreadBufferSize", 32);
  s.writeThreadDebugDB = Int(ini, "WriteThreadDebugDB", 0);
  s.forceWriteThreadMode = Int(ini, "ForceWriteThreadMode", 0);
  s.allowReordering = Int(ini, "AllowReordering", -1);
  s.kavloVideoDecoder = Int(ini, "KavloVideoDecoder", 0);
  s.overlayMixer2 = Int(ini, "OverlayMixer2", 0);
  // Values other than 1 are ignored and leave the member as VioSwitches initialises it.
  if (Int(ini, "KavloVideoPlay", 0) == 1) s.kavloVideoPlay = 1;
  s.kavloAudioPlay = Int(ini, "KavloAudioPlay", 0);
  s.kavloAudioDecoder = Int(ini, "KavloAudioDecoder", 0);
  s.useOnlineMuxing = Int(ini, "UseOnlineMuxing", 0);
  s.seekByFrame = Int(ini, "SeekByFrame", 0);
  s.testAudioSeeking = Int(ini, "TestAudioSeeking", 0);
  s.videoReadByDS = Int(ini, "VideoReadByDS", 0);
  s.audioReadByDS = Int(ini, "AudioReadByDS", 0);
  s.alwaysAudioSeek = Int(ini, "AlwaysAudioSeek", 0);
  s.alwaysVideoSeek = Int(ini, "AlwaysVideoSeek", 0);
  const std::string frameTime = Text(ini, "ReadVideoFrameTime");
  if (!frameTime.empty()) {
    // The upper bound keeps the product inside a 32-bit int: 1999999 s gives 1999999000 ms. Text
    // without a leading number parses as 0.
    const long seconds = std::strtol(frameTime.c_str(), nullptr, 10);
    // Empty, zero or a value that does not fit falls back to five seconds.
    s.readVideoFrameTimeMs = seconds > 0 && seconds < 2000000 ? static_cast<int>(seconds * 1000) : 5000;
  }
  s.performanceLevel = Int(ini, "PerformanceLevel", 16);
  // Out of range means back to the default, not clamped: 40 gives 16, not 31.
  if (s.performanceLevel < 0 || s.performanceLevel > 31) s.performanceLevel = 16;
  // The key is in hundredths: 5 becomes 0.05.
  s.dtrThreshold = Int(ini, "DTRThreshold", 5) * 0.01;
  return s;
}

// The two base words differ only in bit 0x800. With no user frame size, both AC3 switches on and
// EnableOpenOption 1, the result is 0xCA11.
std::uint32_t CapabilityWord(const VioSwitches& s, bool userFrameSize) {
  std::uint32_t word = userFrameSize ? 0x211u : 0xA11u;
  if (s.playAc3 && s.decodeAc3) word |= 0x4000;
  if (s.enableOpenOption == 1) word |= 0x8000;
  return word;
}

// The tests differ on purpose-sensitive values: 2 turns on audio seeking but not video seeking,
// and leaves soundFromPicture true.
ReaderChoices ChooseReaders(const VioSwitches& s) {
  ReaderChoices c;
  c.audioSeekEveryRead = s.alwaysAudioSeek != 0 || s.testAudioSeeking != 0;
  c.videoSeekEveryFrame = s.alwaysVideoSeek == 1;
  c.soundFromPicture = s.audioReadByDS != 1;
  c.framesByDuration = s.videoReadByDS != 0;
  c.dumpReadAudio = s.debugReadAudio != 0;
  return c;
}

WriterChoices ChooseWriter(const VioSwitches& s, int processors) {
  WriterChoices c;
  // An unknown count (0) is taken as more than one.
  c.thread = processors != 1 || s.forceWriteThreadMode != 0;
  // Zero or a negative size still gives one block.
  c.queueBlocks = std::max(s.writeThreadBufferSize, 1);
  return c;
}

int DecoderLogLevel(const VioSwitches& s) { return s.kavloQuiet ? AV_LOG_ERROR : AV_LOG_WARNING; }

// For sound, `rate` is samples per second; for pictures it is frames per 1000 seconds, hence the
// larger divisor.
std::int64_t PlayPositionFromMs(std::int64_t ms, std::int64_t rate, bool audioOnly, bool byFrame) {
  // Sound alone is always counted in samples.
  if (audioOnly) return ms * rate / 1000;
  // Truncates where the line below rounds: 1001 ms at 29970 gives 29 here, 30 there.
  if (byFrame) return ms * rate / 1000000;
  return (ms * rate + 500000) / 1000000;
}

// Only the first character counts, so "10" enables it and "01" does not.
bool UserFrameSizeEnabled(const std::string& ini) {
  return Text(ini, "MpegEnableUserDefineFrameSize").starts_with('1');
}

}  // namespace kvmpeg2
