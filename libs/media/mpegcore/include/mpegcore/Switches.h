#pragma once
// The driver's switches of the [VIODRIVER] section of the application ini
// file, read on every initialisation, and the capability word they shape.

#include <cstdint>
#include <string>

namespace kvmpeg2 {

// The section name; the readers look it up literally.
inline constexpr const char* kSwitchSection = "VIODRIVER";

struct VioSwitches {
  bool advance = false;  // "Advance" holds any text
  bool debugLog = false;
  int kavloQuiet = 1;
  int debugCreateVideo = 0;
  int debugCreateAudio = 0;
  int debugReadVideo = 0;
  int debugReadAudio = 0;
  int writeDTR = 1;
  int closeDTR = 0;
  int closeAudioDTR = 0;
  int closeVideoDTR = 0;
  int mp2ForNtscDvd = 1;
  int kavloAc3Encode = 0;
  int playAc3 = 0;
  int decodeAc3 = 0;
  int enableOpenOption = 1;
  int writeThreadBufferSize = 32;
  int writeThreadDebugDB = 0;
  int forceWriteThreadMode = 0;
  int allowReordering = -1;
  int kavloVideoDecoder = 0;
  int overlayMixer2 = 0;
  int kavloVideoPlay = 0;
  int kavloAudioPlay = 0;
  int kavloAudioDecoder = 0;
  int useOnlineMuxing = 0;
  int seekByFrame = 0;
  int testAudioSeeking = 0;
  int videoReadByDS = 0;
  int audioReadByDS = 0;
  int alwaysAudioSeek = 0;
  int alwaysVideoSeek = 0;
  int readVideoFrameTimeMs = 5000;
  int performanceLevel = 16;
  double dtrThreshold = 0.05;
};

// Reads every switch of the section from `iniPath`, with its default and
// clamp.
VioSwitches ReadSwitches(const std::string& iniPath);

// The capability word: 0x211, plus 0x800 unless user-defined frame sizes are
// enabled, 0x4000 when AC-3 is both played and decoded, 0x8000 when the
// open-option dialog is offered.
std::uint32_t CapabilityWord(const VioSwitches& s, bool userFrameSize);

// True when "MpegEnableUserDefineFrameSize" of the section begins with "1".
bool UserFrameSizeEnabled(const std::string& iniPath);

// What the reading switches make of the driver's FFmpeg readers.
struct ReaderChoices {
  // AlwaysAudioSeek or TestAudioSeeking: every sound read seeks to its first
  // sample instead of decoding on from the last read.
  bool audioSeekEveryRead = false;
  // AlwaysVideoSeek = 1: every frame read seeks, never decoding on.
  bool videoSeekEveryFrame = false;
  // Sample 0 is the start of the picture (sound that starts later is preceded
  // by silence); AudioReadByDS = 1 counts from the sound's own first sample.
  bool soundFromPicture = true;
  // VideoReadByDS: the frame count is measured from the stream's duration
  // (duration x rate) instead of counting the pictures.
  bool framesByDuration = false;
  // DebugReadAudio: every sound reader dumps what it hands out.
  bool dumpReadAudio = false;
};
ReaderChoices ChooseReaders(const VioSwitches& s);

// The encoder's writer thread: used when the machine runs more than one
// processor (the overlap it buys needs a second one; 0 processors stands for
// an unknown count) or ForceWriteThreadMode asks for it; its queue holds
// WriteThreadBufferSize blocks (at least one).
struct WriterChoices {
  bool thread = true;
  int queueBlocks = 32;
};
WriterChoices ChooseWriter(const VioSwitches& s, int processors);

// FFmpeg's message level: KavloQuiet (the default) keeps its remarks about
// damaged or unusual streams off the output, 0 lets its warnings through.
int DecoderLogLevel(const VioSwitches& s);

// A playback position in frames (samples for sound alone) from a time in
// milliseconds; rate in thousandths of a frame a second (or samples a
// second). SeekByFrame counts the frame showing (rounded down); without it
// positions pass through seconds and are rounded to the nearest frame.
// Samples are always rounded down.
std::int64_t PlayPositionFromMs(std::int64_t ms, std::int64_t rate, bool audioOnly, bool byFrame);

}  // namespace kvmpeg2
