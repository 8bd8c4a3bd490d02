#pragma once
// The MPEG output options record: the byte image that the video library keeps
// as an opaque blob and hands back when writing, its default, the conversion of
// the older 1,072-byte form, and the rules that bind data rates and frame sizes
// to the stream type. Every offset of the image is fixed; the accessors below
// name the ones the driver reads and writes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kvmpeg2 {

struct MPEGINFO;

inline constexpr std::size_t kOptionsSize = 1132;
inline constexpr std::size_t kOldOptionsSize = 1072;

// Stream types (the file types of the scan).
enum : int {
  kStreamMpeg1 = 0,
  kStreamMpeg2 = 2,
  kStreamVcdNtsc = 5,
  kStreamVcdPal = 6,
  kStreamDvdNtsc = 8,
  kStreamDvdPal = 9,
  kStreamSvcdNtsc = 12,
  kStreamSvcdPal = 13,
};

// Audio kinds of the record.
enum : int { kAudioKindMpeg = 0, kAudioKindAc3 = 3, kAudioKindLpcm = 4, kAudioKindNone = -1 };

// The choice that stands for LPCM's fixed rate.
inline constexpr int kLpcmChoice = 1536;

// Offsets of the record.
namespace opt {
inline constexpr std::size_t kSizeTag = 0, kVideoKbps = 2, kLevel = 4, kOldWord = 8, kLayer = 32, kAudioMode = 34,
                             kAudioChoice = 36, kStreamType = 40, kSampleRate = 44, kBits = 48, kCodec = 52,
                             kRateMode = 1108, kFieldOrder = 1110, kAudioKind = 1112;
// Fields of the codec settings block, from the start of the record.
inline constexpr std::size_t kCodecVideoType = 52, kPictStruct1 = 64, kPictStruct2 = 68, kWideFlag = 100,
                             kFrameRateCode = 104, kRate = 116, kMaxRate = 124, kConstant = 140, kVariable = 596,
                             kProgressive = 508, kBottomFirst = 512, kAverageRate = 873, kMinRate = 881, kWidth = 921, kHeight = 925, kChannelCode = 929,
                             kCodecAudioKind = 933, kAc3Index = 937, kMpegRateCode = 941, kFastFlag = 1073,
                             kCodecLevel = 1077, kCodecSampleRate = 1081;
}  // namespace opt

class MpegOptions {
 public:
  std::array<std::uint8_t, kOptionsSize> bytes{};

  int U16(std::size_t off) const { return bytes[off] | bytes[off + 1] << 8; }
  void SetU16(std::size_t off, int v);
  std::int32_t I32(std::size_t off) const;
  void SetI32(std::size_t off, std::int32_t v);
  double F64(std::size_t off) const;
  void SetF64(std::size_t off, double v);

  int VideoKbps() const { return U16(opt::kVideoKbps); }
  int Layer() const { return U16(opt::kLayer); }
  int AudioMode() const { return U16(opt::kAudioMode); }
  int AudioChoice() const { return U16(opt::kAudioChoice); }
  int StreamType() const { return I32(opt::kStreamType); }
  int SampleRate() const { return I32(opt::kSampleRate); }
  int RateMode() const { return U16(opt::kRateMode); }
  int FieldOrder() const { return U16(opt::kFieldOrder); }
  int AudioKind() const { return I32(opt::kAudioKind); }
  bool Valid() const { return U16(opt::kSizeTag) == static_cast<int>(kOptionsSize); }

  bool operator==(const MpegOptions&) const = default;
};
static_assert(sizeof(MpegOptions) == kOptionsSize, "the record is its byte image and nothing else");

// The default record, with the switch "PerformanceLevel" as its level.
MpegOptions DefaultOptions(int performanceLevel);

// The MPEG audio bit rates offered for a layer (1 or 2) and audio mode, in
// kbit/s; empty for other layers.
std::span<const int> MpegAudioRates(int layer, int audioMode);
// The kbit/s at a choice of that list (0 outside it).
int MpegAudioChoiceKbps(int layer, int audioMode, int choice);
// The index of a kbit/s value in the layer's bit-rate table of the MPEG audio
// header (0 when the table lacks it).
int MpegAudioRateCode(int layer, int kbps);
int Ac3Kbps(int index);  // 0 outside the table
int Ac3IndexOfKbps(int kbps);  // -1 when the table lacks it
// AC-3 coding mode for an audio mode, and the channel count of a coding mode.
int Ac3CodingMode(int audioMode);
int Ac3Channels(int codingMode);

// The codec's video type for a stream type (-1 for an unknown type).
int CodecVideoType(int streamType);
// Frame rate in thousandths to the codec's frame rate code, and back.
int FrameRateCode(int frameRate);
int FrameRateOfCode(int code);

// Re-initialises the codec settings block for a video type: picture-structure
// fields, frame rate code of 25 or 29.97, and the current level.
void InitCodecSettings(MpegOptions& o, int codecVideoType, bool pal);
void SetPerformance(MpegOptions& o, int fast, int level);

void AudioPresetMpeg(MpegOptions& o);
void AudioPresetAc3(MpegOptions& o);
void AudioPresetLpcm(MpegOptions& o);

// Writes the video data rate and its mode into the record and the codec
// settings: both rate doubles, average and minimum (0.9 and 0.7 x for
// variable rate) and the constant/variable flags.
void SetVideoRate(MpegOptions& o, int kbps, int rateMode);

// Unpacks a blob of the current (1,132) or older (1,072) form. A blob with a
// foreign size tag, or one whose audio fields do not describe a usable choice,
// yields `def`. False for any other size.
bool UnpackOptions(const std::uint8_t* blob, std::size_t size, const MpegOptions& def, int performanceLevel,
                   MpegOptions& out);

// A record that writes what a scanned file holds: its stream type, size,
// rates and sound. AC-3 sound becomes MPEG audio unless AC-3 encoding is on.
MpegOptions OptionsForFile(const MPEGINFO& info, int performanceLevel, bool ac3Encode);

// Clamps a video data rate (kbit/s) to the limits of the stream type; true
// when it was already valid.
bool CheckDataRateLimits(int streamType, int& rate, int& minimum, int& maximum, int width, int height,
                         int frameRate, int audioChoice, int audioKind);

// Checks a frame size against the stream type; false with the standard size
// written back when it does not fit, false unchanged at a frame rate the
// type does not take.
bool CheckFrameSize(int streamType, int& width, int& height, int frameRate);

// The quality slider (0..100) against the codec's fast flag and level.
void QualityToPerformance(int quality, int& fast, int& level);
int PerformanceToQuality(int fast, int level);

// The plain public view of a record.
struct PublicOptions {
  int videoKbps = 0, layer = 0, audioMode = 0, audioKbps = 0, sampleRate = 0, streamType = 0, rateMode = 0,
      fieldOrder = 0;
};
PublicOptions GetPublicOptions(const MpegOptions& o);
void SetPublicOptions(MpegOptions& o, const PublicOptions& p);
// The audio kbit/s a record stands for, by its audio kind.
int AudioKbps(const MpegOptions& o);

// The wider public view: the plain one plus the picture (size, frame rate,
// I-frames only and 16:9), the average video rate and the audio kind.
inline constexpr std::uint32_t kPublicIFramesOnly = 0x1, kPublicWide = 0x2;
struct PublicOptionsEx : PublicOptions {
  int width = 0, height = 0, frameRate = 0;
  std::uint32_t flags = 0;
  int averageKbps = 0;
  int audioKind = kAudioKindNone;
};
// `flags` comes in with the caller's bits; only the two known ones change.
void GetPublicOptionsEx(const MpegOptions& o, PublicOptionsEx& p);
// Rebuilds the codec settings for the stream type and frame rate (keeping
// the quality), the sound for the audio kind, the size, the picture flags,
// and the video rate clamped to the stream type's limits.
void SetPublicOptionsEx(MpegOptions& o, const PublicOptionsEx& p);

// What the video library is about to write, as the options page sees it.
struct OutputDescription {
  int checkRate = 1;  // clamp the data rate to the stream type's limits
  int frameRate = 25000;
  int width = 720;
  int height = 576;
  int sampleRate = 44100;
  std::uint32_t flags = 0;  // bit 2 locks the stream type and audio mode; kOutputWide
  int fieldOrder = 1;
};

// The output description's flag of a 16:9 picture (the same bit as the wide
// picture of a write).
inline constexpr std::uint32_t kOutputWide = 0x10;

// The stream-type list of the options page: its eight entries and their
// presets (size, rate, data rate and sound of the disc kinds).
inline constexpr int kStreamEntries = 8;
int StreamTypeOfEntry(int entry);
int EntryOfStreamType(int streamType);  // -1 for a type the list lacks
void ApplyStreamPreset(MpegOptions& o, int entry, OutputDescription& out);
// The page's audio kind change: MPEG audio, LPCM or AC-3 with its preset.
void ApplyAudioKind(MpegOptions& o, int audioKind);
// The video data rate limits of a record for an output.
bool CheckRecordRate(const MpegOptions& o, const OutputDescription& out, int& rate, int& minimum, int& maximum);
// Leaving the page: the typed rate, whether the stream type was changed on
// the page and the I-frames box go into the record. False when the rate is
// outside the limits and the output asks for the check.
bool ApplyOptionsPage(MpegOptions& o, int rate, bool streamTypeChanged, bool iFramesOnly, OutputDescription& out);

// The codec settings block after the advanced settings dialog changed it:
// the page's fields follow the block (quality, sound, rate and its mode,
// stream type, size, frame rate, field order and the 16:9 flag).
void FollowCodecSettings(MpegOptions& o, OutputDescription& out);

}  // namespace kvmpeg2
