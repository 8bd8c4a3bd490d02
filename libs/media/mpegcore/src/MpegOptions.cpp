// The output options record: default, blob forms, rate and size rules.

#include "mpegcore/MpegOptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/AudioBitRates.h"
#include "mpegcore/MpegInfo.h"

namespace kvmpeg2 {

// Stores the low byte first and keeps just the low 16 bits: 2000 becomes D0 07. Larger values must
// be limited by the caller.
void MpegOptions::SetU16(std::size_t off, int v) {
  bytes[off] = static_cast<std::uint8_t>(v);
  bytes[off + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Assembled byte by byte, so the offset need not be aligned and the host's byte order does not
// matter. Widening to unsigned first keeps the shift of the top byte away from the sign bit.
std::int32_t MpegOptions::I32(std::size_t off) const {
  const std::uint32_t u = static_cast<std::uint32_t>(bytes[off]) | static_cast<std::uint32_t>(bytes[off + 1]) << 8 |
                          static_cast<std::uint32_t>(bytes[off + 2]) << 16 |
                          static_cast<std::uint32_t>(bytes[off + 3]) << 24;
  return static_cast<std::int32_t>(u);
}

void MpegOptions::SetI32(std::size_t off, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) bytes[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
}

// Doubles are stored in the machine's own (little-endian IEEE) form.
double MpegOptions::F64(std::size_t off) const {
  double d;
  std::memcpy(&d, bytes.data() + off, sizeof d);
  return d;
}

// memcpy rather than a pointer cast, since the offset need not be aligned for a double.
void MpegOptions::SetF64(std::size_t off, double v) { std::memcpy(bytes.data() + off, &v, sizeof v); }

namespace {

// The record stores a position in one of these lists, not a rate, so reordering or inserting
// entries changes what existing records mean. Choice 6 is 224 in kLayer2 but 112 in kLayer2Single.
constexpr int kLayer1[] = {64, 96, 128, 160, 192, 224, 256, 320, 384};
constexpr int kLayer1Single[] = {32, 64, 96, 128, 160, 192};
constexpr int kLayer2[] = {64, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr int kLayer2Single[] = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192};

// The audio mode that selects the single-channel lists.
constexpr int kSingleChannel = 3;

// The nine codec audio words at 929..961 of each preset.
constexpr int kPresetMpeg[9] = {0, 2, 2, 11, 0, 0, 1, 0, 0};
constexpr int kPresetAc3[9] = {2, 5, 12, 2, 0, 0, 0, 0, 0};
constexpr int kPresetLpcm[9] = {1, 4, 0, 0, 0, 128, 0, 0, 0};

// Overwrites all nine words from kChannelCode on, so a caller that wants its own channel or rate
// code must write it after the preset.
void ApplyPreset(MpegOptions& o, const int (&words)[9]) {
  for (std::size_t i = 0; i < 9; ++i) o.SetI32(opt::kChannelCode + 4 * i, words[i]);
}

// Fills the MPEG bit-rate code from the choice of the record's layer and mode.
void CompleteMpegRateCode(MpegOptions& o) {
  const int layer = o.Layer();
  // Goes from list position to kbit/s to header code: layer II stereo choice 3 is 128 kbit/s, code
  // 8. A choice outside the list ends as code 0.
  o.SetI32(opt::kMpegRateCode, MpegAudioRateCode(layer, MpegAudioChoiceKbps(layer, o.AudioMode(), o.AudioChoice())));
}

// A record's audio fields describe something the encoder can write.
bool AudioFieldsUsable(const MpegOptions& o) {
  switch (o.AudioKind()) {
    case kAudioKindNone:
    case kAudioKindLpcm:
      return true;
    case kAudioKindAc3:
      // AC-3 has nineteen bit rates, and the choice is the index of one.
      return o.AudioChoice() < 19;
    case kAudioKindMpeg:
      return (o.Layer() == 1 || o.Layer() == 2) && o.AudioMode() <= 3 &&
             o.AudioChoice() < static_cast<int>(MpegAudioRates(o.Layer(), o.AudioMode()).size());
    default:
      return false;
  }
}

}  // namespace

// The span refers to the constant tables above, so it stays valid for the whole run. Layers other
// than 1 and 2 give an empty list, which callers have to handle before indexing.
std::span<const int> MpegAudioRates(int layer, int audioMode) {
  const bool single = audioMode == kSingleChannel;
  if (layer == 1) return single ? std::span<const int>(kLayer1Single) : std::span<const int>(kLayer1);
  if (layer == 2) return single ? std::span<const int>(kLayer2Single) : std::span<const int>(kLayer2);
  return {};
}

// Returns 0 for a choice outside the list, including every choice of an unsupported layer.
int MpegAudioChoiceKbps(int layer, int audioMode, int choice) {
  const auto list = MpegAudioRates(layer, audioMode);
  return choice >= 0 && choice < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(choice)] : 0;
}

int MpegAudioRateCode(int layer, int kbps) {
  // Codes 0 and 15 are left out because they name no fixed rate. The kbps test stops 0, the "no
  // rate" answer of MpegAudioChoiceKbps, from matching a table entry.
  for (int i = 1; i < 15; ++i)
    if (kbps && media::MpegAudioKbps(layer, i) == kbps) return i;
  return 0;
}

int Ac3Kbps(int index) { return index >= 0 && index < 19 ? media::kAc3Kbps[index] : 0; }

// Gives -1 for an unlisted rate, which must not reach the record; each caller puts its own
// fallback index in its place.
int Ac3IndexOfKbps(int kbps) {
  for (int i = 0; i < 19; ++i)
    if (media::kAc3Kbps[i] == kbps) return i;
  return -1;
}

// Turns an MPEG audio mode into an AC-3 coding mode: dual channel (2) becomes 0, single channel
// (3) becomes 1, and both stereo modes become 2.
int Ac3CodingMode(int audioMode) {
  switch (audioMode) {
    case 2: return 0;
    case 3: return 1;
    default: return 2;
  }
}

// Full-bandwidth channels for each AC-3 coding mode, without the low-frequency channel: mode 7
// counts as 5. Modes out of range count as stereo.
int Ac3Channels(int codingMode) {
  static constexpr int kChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
  return codingMode >= 0 && codingMode < 8 ? kChannels[codingMode] : 2;
}

// Folds the stream types into the five codec video types, NTSC and PAL variants together;
// FollowCodecSettings uses the frame rate to separate them again. An unknown type gives -1, which
// callers replace with 0 or do not store.
int CodecVideoType(int streamType) {
  switch (streamType) {
    case 0: case 10: case 14: case 15: return 0;
    case 2: case 11: return 2;
    case 5: case 6: return 1;
    case 8: case 9: return 4;
    case 12: case 13: return 3;
    default: return -1;
  }
}

// Takes thousandths of a frame per second. Rates not listed, 30000 among them, give code 5.
int FrameRateCode(int frameRate) {
  switch (frameRate) {
    case 23976: return 1;
    case 24000: return 2;
    case 25000: return 3;
    case 29970: return 4;
    default: return 5;
  }
}

// Codes outside 1 to 5 read as 50000.
int FrameRateOfCode(int code) {
  switch (code) {
    case 1: return 23976;
    case 2: return 24000;
    case 3: return 25000;
    case 4: return 29970;
    case 5: return 30000;
    default: return 50000;
  }
}

// Resets the picture structure and the frame rate code, so callers must set an exact frame rate or
// an I-frame-only structure afterwards.
void InitCodecSettings(MpegOptions& o, int codecVideoType, bool pal) {
  o.SetI32(opt::kCodecVideoType, codecVideoType);
  o.SetI32(opt::kPictStruct1, 15);
  o.SetI32(opt::kPictStruct2, 3);
  o.SetI32(opt::kFrameRateCode, pal ? 3 : 4);
}

// The level is kept twice, in the record's own field and in the codec settings; writing both here
// keeps them equal.
void SetPerformance(MpegOptions& o, int fast, int level) {
  o.SetI32(opt::kLevel, level);
  o.SetI32(opt::kFastFlag, fast);
  o.SetI32(opt::kCodecLevel, level);
}

void AudioPresetMpeg(MpegOptions& o) { ApplyPreset(o, kPresetMpeg); }
void AudioPresetAc3(MpegOptions& o) { ApplyPreset(o, kPresetAc3); }
void AudioPresetLpcm(MpegOptions& o) { ApplyPreset(o, kPresetLpcm); }

// Derives all the rate fields from one number. For 2000 in variable mode the rate and maximum are
// 2000000 bit/s, the average 1800000 and the minimum 1400000; in constant mode all four are
// 2000000. It does not write kRateMode, so the caller must store the same mode there.
void SetVideoRate(MpegOptions& o, int kbps, int rateMode) {
  const double bps = kbps * 1000.0;
  o.SetU16(opt::kVideoKbps, kbps);
  o.SetF64(opt::kRate, bps);
  o.SetF64(opt::kMaxRate, bps);
  const bool variable = rateMode == 1;
  o.SetF64(opt::kAverageRate, variable ? 0.9 * bps : bps);
  o.SetF64(opt::kMinRate, variable ? 0.7 * bps : bps);
  o.SetI32(opt::kConstant, variable ? 0 : 1);
  o.SetI32(opt::kVariable, variable ? 1 : 0);
}

MpegOptions DefaultOptions(int performanceLevel) {
  MpegOptions o;
  o.SetU16(opt::kSizeTag, static_cast<int>(kOptionsSize));
  o.SetU16(opt::kLayer, 2);
  o.SetU16(opt::kAudioMode, 1);
  o.SetU16(opt::kAudioChoice, 3);
  o.SetI32(opt::kStreamType, kStreamMpeg2);
  o.SetI32(opt::kSampleRate, 44100);
  o.SetI32(opt::kBits, 16);
  InitCodecSettings(o, 2, false);
  SetPerformance(o, 0, performanceLevel);
  o.SetI32(opt::kCodecSampleRate, 44100);
  AudioPresetMpeg(o);
  // Replaces the preset's channel code 0 and rate code 11, so that the codec words agree with
  // audio mode 1 and choice 3, which is 128 kbit/s.
  o.SetI32(opt::kChannelCode, 1);
  o.SetI32(opt::kMpegRateCode, 8);
  SetVideoRate(o, 2000, 0);
  o.SetU16(opt::kRateMode, 0);
  o.SetU16(opt::kFieldOrder, 1);
  o.SetI32(opt::kAudioKind, kAudioKindMpeg);
  return o;
}

// Returns false, with out untouched, only for a null blob or a size that is neither known form. A
// blob of a known size with a foreign tag or unusable audio still returns true, but out then
// receives def.
bool UnpackOptions(const std::uint8_t* blob, std::size_t size, const MpegOptions& def, int performanceLevel,
                   MpegOptions& out) {
  if (!blob) return false;
  auto u16 = [blob](std::size_t off) { return blob[off] | blob[off + 1] << 8; };
  auto i32 = [blob](std::size_t off) {
    std::int32_t v;
    std::memcpy(&v, blob + off, sizeof v);
    return v;
  };
  MpegOptions o;
  if (size == kOptionsSize) {
    const int tag = u16(0);
    // A tag of 0 is accepted as "not filled in"; the copy then gets the proper size.
    if (tag != 0 && tag != static_cast<int>(kOptionsSize)) {
      out = def;
      return true;
    }
    std::memcpy(o.bytes.data(), blob, kOptionsSize);
    o.SetU16(opt::kSizeTag, static_cast<int>(kOptionsSize));
  } else if (size == kOldOptionsSize) {
    // The old form carries its size tag in its last field, not its first.
    const int tag = u16(1070);
    if (tag != 0 && tag != static_cast<int>(kOldOptionsSize)) {
      out = def;
      return true;
    }
    o.SetU16(opt::kSizeTag, static_cast<int>(kOptionsSize));
    o.SetU16(opt::kVideoKbps, u16(0));
    o.SetI32(opt::kLevel, i32(4));
    o.SetI32(opt::kOldWord, i32(8));
    const int layer = u16(12);
    // The old form has no audio kind, so it is derived from the layer number: layer 0 is read as
    // LPCM, and a number above 3 as no audio.
    const int kind = layer == 2 ? 0 : layer == 1 ? 1 : layer == 3 ? 2 : layer == 0 ? kAudioKindLpcm : kAudioKindNone;
    o.SetI32(opt::kAudioKind, kind);
    o.SetU16(opt::kLayer, layer);
    o.SetU16(opt::kAudioMode, u16(14));
    o.SetU16(opt::kAudioChoice, u16(16));
    o.SetI32(opt::kStreamType, i32(20));
    o.SetI32(opt::kSampleRate, i32(24));
    o.SetI32(opt::kBits, i32(28));
    // The codec settings move as one block of 1032 bytes, from offset 32 up to 1064, where the
    // next old field begins.
    std::memcpy(o.bytes.data() + opt::kCodec, blob + 32, 1032);
    o.SetU16(1084, u16(1064));
    o.SetI32(893, 0);
    // Replaces the level read from offset 4 above: for an old blob the caller's performance level
    // wins.
    SetPerformance(o, 0, performanceLevel);
    o.SetU16(opt::kRateMode, u16(1066));
    o.SetU16(opt::kFieldOrder, u16(1068));
    // Needs the layer, mode and choice in place, and comes after the block copy so that the copied
    // codec settings cannot overwrite the code.
    CompleteMpegRateCode(o);
  } else {
    return false;
  }
  // A blob whose audio does not name a usable rate would leave the encoder
  // without a bit rate; such a blob gets the default record.
  if (!AudioFieldsUsable(o)) {
    out = def;
    return true;
  }
  // A blob in the current form brings its own codec words, which may disagree with its audio
  // choice; they are brought into line with the audio kind here.
  if (size == kOptionsSize) {
    switch (o.AudioKind()) {
      case kAudioKindMpeg:
        CompleteMpegRateCode(o);
        break;
      case kAudioKindLpcm:
        o.SetI32(opt::kCodecAudioKind, 4);
        o.SetI32(opt::kAc3Index, 0);
        o.SetI32(opt::kMpegRateCode, 0);
        o.SetI32(opt::kMpegRateCode + 4, 0);
        break;
      case kAudioKindAc3:
        o.SetI32(opt::kCodecAudioKind, 5);
        break;
      default:
        break;
    }
    // Video CD has a fixed video rate, so whatever the blob held gives way to a constant 1150
    // kbit/s.
    if (o.StreamType() == kStreamVcdNtsc || o.StreamType() == kStreamVcdPal) {
      o.SetU16(opt::kVideoKbps, 1150);
      o.SetF64(opt::kRate, 1150000.0);
      o.SetI32(opt::kConstant, 1);
      o.SetI32(opt::kVariable, 0);
    }
  }
  out = o;
  return true;
}

// Builds a record that matches an analysed file as closely as the encoder allows. It starts from
// an empty record, not from DefaultOptions, and the general helpers run before the exact values
// from info are written over their results.
MpegOptions OptionsForFile(const MPEGINFO& info, int performanceLevel, bool ac3Encode) {
  MpegOptions o;
  o.SetU16(opt::kSizeTag, static_cast<int>(kOptionsSize));
  const int type = static_cast<int>(info.dwFileType);
  o.SetI32(opt::kStreamType, type);
  o.SetI32(opt::kCodecSampleRate, info.AudioRate);
  // A file type without a codec video type is treated as type 0, because -1 must not be stored.
  // The frame rate code set here is provisional and is replaced below.
  InitCodecSettings(o, std::max(CodecVideoType(type), 0), info.VideoRate == 25000);
  SetPerformance(o, 0, performanceLevel);
  o.SetI32(opt::kWidth, info.width);
  o.SetI32(opt::kHeight, info.height);
  o.SetI32(opt::kFrameRateCode, FrameRateCode(info.VideoRate));
  // A nonzero average rate marks the file as variable rate.
  const int rateMode = info.averageRate ? 1 : 0;
  o.SetU16(opt::kRateMode, rateMode);
  SetVideoRate(o, info.bitRate / 1000, rateMode);
  // Either of the two bits selects the I-frame-only structure, in place of the one
  // InitCodecSettings wrote.
  if (info.splitterFlags & 0x801) {
    o.SetI32(opt::kPictStruct1, 1);
    o.SetI32(opt::kPictStruct2, 1);
  }
  // If both bits are set, 2 wins over 4; with neither the order is 1.
  o.SetU16(opt::kFieldOrder, info.videoFlags & 2 ? 2 : info.videoFlags & 4 ? 4 : 1);

  // The mode selects a rate list and is stored as a code, so values outside 0 to 3 are pulled in
  // first.
  const int mode = std::clamp(info.audioMode, 0, 3);
  // The preset comes first because the channel code and rate code below replace two of its words.
  auto mpegAudio = [&](int layer, int choice) {
    AudioPresetMpeg(o);
    o.SetI32(opt::kAudioKind, kAudioKindMpeg);
    o.SetU16(opt::kLayer, layer);
    o.SetU16(opt::kAudioMode, mode);
    o.SetU16(opt::kAudioChoice, choice);
    o.SetI32(opt::kChannelCode, mode);
    o.SetI32(opt::kMpegRateCode, MpegAudioRateCode(layer, MpegAudioChoiceKbps(layer, mode, choice)));
    o.SetI32(opt::kBits, 16);
    const int rate = info.AudioRate;
    // MPEG-1 audio allows just these three sample rates; another one, such as 96000, becomes
    // 44100.
    o.SetI32(opt::kSampleRate, rate == 32000 || rate == 44100 || rate == 48000 ? rate : 44100);
  };
  // hasAudio takes precedence: a type left in info without audio is ignored.
  switch (info.hasAudio ? info.audioType : kAudioNone) {
    case kAudioLpcm:
      AudioPresetLpcm(o);
      o.SetI32(opt::kAudioKind, kAudioKindLpcm);
      o.SetU16(opt::kLayer, info.layer);
      o.SetU16(opt::kAudioMode, info.audioMode);
      o.SetI32(opt::kSampleRate, 48000);
      o.SetI32(opt::kBits, 16);
      o.SetU16(opt::kAudioChoice, kLpcmChoice);
      break;
    case kAudioAc3:
      // Without an AC-3 encoder the sound becomes layer II stereo at 224 kbit/s: choice 6 in the
      // record and code 11 for the codec.
      if (!ac3Encode) {
        AudioPresetMpeg(o);
        o.SetI32(opt::kAudioKind, kAudioKindMpeg);
        o.SetI32(opt::kSampleRate, 48000);
        o.SetI32(opt::kBits, 16);
        o.SetU16(opt::kAudioChoice, 6);
        o.SetU16(opt::kAudioMode, 0);
        o.SetU16(opt::kLayer, 2);
        o.SetI32(opt::kCodecAudioKind, 2);
        o.SetI32(opt::kMpegRateCode, 11);
        o.SetI32(opt::kChannelCode, 0);
      } else {
        AudioPresetAc3(o);
        o.SetI32(opt::kCodecAudioKind, 5);
        o.SetU16(opt::kLayer, info.layer);
        o.SetU16(opt::kAudioMode, info.audioMode);
        o.SetI32(opt::kAudioKind, kAudioKindAc3);
        // An AC-3 rate missing from the table takes the first entry, since -1 cannot index it.
        const int index = std::max(Ac3IndexOfKbps(info.audioBitRate), 0);
        o.SetI32(opt::kAc3Index, index);
        o.SetU16(opt::kAudioChoice, index);
        const int coding = Ac3CodingMode(info.audioMode);
        o.SetI32(opt::kChannelCode, coding);
        // For AC-3 this word carries the number of channels instead of a rate code: audio mode 3
        // gives coding mode 1 and so 1 channel.
        o.SetI32(opt::kMpegRateCode, Ac3Channels(coding));
        o.SetI32(opt::kSampleRate, 48000);
        o.SetI32(opt::kBits, 16);
      }
      break;
    case kAudioLayer1:
    case kAudioLayer2:
    case kAudioLayer3: {
      // A rate (or layer) the encoder does not offer becomes layer II at the
      // preset's rate.
      const int layer = info.audioType == kAudioLayer1 ? 1 : 2;
      const auto list = MpegAudioRates(layer, mode);
      int choice = -1;
      // Layer III never matches, whatever its rate, so it takes the fallback below. A layer II
      // stereo file at 192 kbit/s matches choice 5 and keeps its rate.
      for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == info.audioBitRate && info.audioType != kAudioLayer3) choice = static_cast<int>(i);
      if (choice < 0) mpegAudio(2, 6);
      else mpegAudio(layer, choice);
      break;
    }
    default:
      o.SetI32(opt::kAudioKind, kAudioKindNone);
      break;
  }
  return o;
}

// Corrects rate in place and returns false if it had to change. minimum and maximum are results,
// except for an unknown stream type, where the values passed in are used as the limits.
bool CheckDataRateLimits(int streamType, int& rate, int& minimum, int& maximum, int width, int height,
                         int frameRate, int audioChoice, int audioKind) {
  // The lowest sensible rate grows with the pixels per second: 720x480 at 29970 gives 1775 kbit/s.
  // Starting with the double keeps the whole product out of integer overflow.
  int computed = static_cast<int>(frameRate * 0.001 * width * height * 24 / 140000);
  computed = std::max(computed, 192);
  int def = 0;
  switch (streamType) {
    case 0: case 10:
      maximum = 14000, minimum = computed, def = 1000;
      break;
    case 2: case 11:
      maximum = 14000, minimum = computed, def = 2000;
      break;
    case 5: case 6:
      // The default lies below the minimum, so a rate of 0 first becomes 1000 and is then raised
      // to 1140.
      maximum = 1151, minimum = 1140, def = 1000;
      break;
    case 8: case 9: {
      minimum = computed, def = 4000;
      if (audioKind == kAudioKindLpcm) {
        maximum = 8264;
      } else {
        // DVD shares 10080 kbit/s between sound and picture, with video held to 9800. The two
        // rules meet at 280 kbit/s of audio; 384 leaves 9696 for video.
        const int audio = audioKind == kAudioKindAc3 ? Ac3Kbps(audioChoice) : MpegAudioChoiceKbps(2, 0, audioChoice);
        maximum = audio <= 280 ? 9800 : 10080 - audio;
      }
      break;
    }
    case 12: case 13:
      maximum = 2600, minimum = 192, def = 2000;
      break;
    default:
      break;  // an unknown type keeps the limits it came with
  }
  bool valid = true;
  if (rate == 0) {
    rate = def;
    valid = false;
  }
  if (rate > maximum) {
    rate = maximum;
    valid = false;
  }
  // Tested after the maximum, so the minimum wins should the limits ever cross.
  if (rate < minimum) {
    rate = minimum;
    valid = false;
  }
  return valid;
}

// Returns true if the size suits the stream type. False usually comes with a corrected size, but a
// wrong frame rate also gives false and leaves the size alone, because the rate is passed by
// value.
bool CheckFrameSize(int streamType, int& width, int& height, int frameRate) {
  auto fixed = [&](int rate, int w, int h) {
    if (frameRate != rate) return false;
    if (width == w && height == h) return true;
    width = w, height = h;
    return false;
  };
  auto oneOf = [&](int rate, std::initializer_list<std::pair<int, int>> sizes) {
    if (frameRate != rate) return false;
    for (const auto& [w, h] : sizes)
      if (width == w && height == h) return true;
    // The first size listed is the replacement, so the order within the lists below matters and a
    // list must not be empty.
    width = sizes.begin()->first, height = sizes.begin()->second;
    return false;
  };
  switch (streamType) {
    case kStreamVcdNtsc: return fixed(29970, 352, 240);
    case kStreamVcdPal: return fixed(25000, 352, 288);
    case kStreamSvcdNtsc: return fixed(29970, 480, 480);
    case kStreamSvcdPal: return fixed(25000, 480, 576);
    case kStreamDvdNtsc: return oneOf(29970, {{720, 480}, {704, 480}, {352, 480}, {352, 240}});
    case kStreamDvdPal: return oneOf(25000, {{720, 576}, {704, 576}, {352, 576}, {352, 288}});
    default: break;
  }
  int w = std::clamp(width, 80, 720);
  int h = std::clamp(height, 60, 576);
  // The height must be even; as the lower limit 60 is even too, this step cannot fall below it.
  if (h % 2) h -= 1;
  const int rate = frameRate < 23976 ? 30000 : frameRate;
  // Returns before the combinations below are tested, so one correction may not be enough: 800x576
  // at 30000 in MPEG-2 becomes 720x576, and a second call makes that 720x480.
  if (w != width || h != height) {
    width = w, height = h;
    return false;
  }
  auto is = [&](int ww, int hh, int rr) { return w == ww && h == hh && rate == rr; };
  // Pictures of 576 lines at about 30 frames per second are refused and replaced by an NTSC size.
  const bool commonBad = is(704, 576, 29970) || is(704, 576, 30000) || is(640, 576, 30000);
  if (streamType == kStreamMpeg1 && commonBad) {
    width = 352, height = 240;
    return false;
  }
  if (streamType == kStreamMpeg2 && (commonBad || is(720, 576, 29970) || is(720, 576, 30000))) {
    width = 720, height = 480;
    return false;
  }
  return true;
}

// Maps a quality onto two level ranges: 0 to 59 gives fast levels 2 to 31, and 60 to 100 gives
// levels 11 to 31 with fast off.
void QualityToPerformance(int quality, int& fast, int& level) {
  if (quality >= 60) {
    fast = 0;
    level = quality / 2 - 19;
  } else {
    fast = 1;
    level = quality / 2 + 2;
  }
}

// Undoes QualityToPerformance except for its integer halving, so odd qualities come back one
// lower: 75 becomes level 18, which reads as 74. Levels below each range give its lowest quality.
int PerformanceToQuality(int fast, int level) {
  if (fast) return level <= 1 ? 0 : 2 * level - 4;
  return level < 11 ? 60 : 2 * level + 38;
}

int AudioKbps(const MpegOptions& o) {
  switch (o.AudioKind()) {
    case kAudioKindMpeg: return MpegAudioChoiceKbps(o.Layer(), o.AudioMode(), o.AudioChoice());
    // For LPCM the choice field holds the rate itself, not a list position.
    case kAudioKindLpcm: return o.AudioChoice();
    case kAudioKindAc3: return Ac3Kbps(o.AudioChoice());
    default: return 0;
  }
}

PublicOptions GetPublicOptions(const MpegOptions& o) {
  PublicOptions p;
  p.videoKbps = o.VideoKbps();
  p.layer = o.Layer();
  p.audioMode = o.AudioMode();
  p.audioKbps = AudioKbps(o);
  p.sampleRate = o.SampleRate();
  p.streamType = o.StreamType();
  p.rateMode = o.RateMode();
  p.fieldOrder = o.FieldOrder();
  return p;
}

// Treats the sound as MPEG audio. For a layer without a rate list it returns early, leaving the
// audio choice and the rate code as they were.
void SetPublicOptions(MpegOptions& o, const PublicOptions& p) {
  o.SetU16(opt::kVideoKbps, p.videoKbps);
  o.SetU16(opt::kLayer, p.layer);
  o.SetI32(opt::kStreamType, p.streamType);
  o.SetU16(opt::kRateMode, p.rateMode);
  o.SetU16(opt::kAudioMode, p.audioMode);
  o.SetU16(opt::kFieldOrder, p.fieldOrder);
  o.SetI32(opt::kSampleRate, p.sampleRate);
  const auto list = MpegAudioRates(p.layer, p.audioMode);
  if (list.empty()) return;
  // A rate that is not in the list falls back to the last and highest entry.
  std::size_t at = list.size() - 1;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == p.audioKbps) at = i;
  o.SetU16(opt::kAudioChoice, static_cast<int>(at));
  o.SetI32(opt::kMpegRateCode, MpegAudioRateCode(p.layer, list[at]));
}

void GetPublicOptionsEx(const MpegOptions& o, PublicOptionsEx& p) {
  // Assigns just the base part, so the flags already in p survive; below, two of them are updated
  // and the others kept.
  static_cast<PublicOptions&>(p) = GetPublicOptions(o);
  p.width = o.I32(opt::kWidth);
  p.height = o.I32(opt::kHeight);
  p.frameRate = FrameRateOfCode(o.I32(opt::kFrameRateCode));
  const bool iFrames = o.I32(opt::kPictStruct1) == 1 && o.I32(opt::kPictStruct2) == 1;
  p.flags = iFrames ? p.flags | kPublicIFramesOnly : p.flags & ~kPublicIFramesOnly;
  p.flags = o.I32(opt::kWideFlag) == 3 ? p.flags | kPublicWide : p.flags & ~kPublicWide;
  const double average = o.F64(opt::kAverageRate) / 1000.0;
  // Converting an infinite, NaN or too large double to int is undefined, so the value is tested
  // and limited first.
  p.averageKbps = std::isfinite(average) ? static_cast<int>(std::clamp(average, -2.0e9, 2.0e9)) : 0;
  p.audioKind = o.AudioKind();
}

// Rebuilds the codec settings from p while keeping the record's performance level. The order
// matters: the general resets come first, then audio, and the rate check last, because its limits
// depend on the stored audio choice.
void SetPublicOptionsEx(MpegOptions& o, const PublicOptionsEx& p) {
  const int videoType = std::max(CodecVideoType(p.streamType), 0);
  const int fast = o.I32(opt::kFastFlag), level = o.I32(opt::kLevel);
  o.SetI32(opt::kStreamType, p.streamType);
  InitCodecSettings(o, videoType, p.frameRate == 25000);
  o.SetI32(opt::kFrameRateCode, FrameRateCode(p.frameRate));
  // Writes the same level back, which also copies it into the codec settings.
  SetPerformance(o, fast, level);
  o.SetI32(opt::kSampleRate, p.sampleRate);
  o.SetI32(opt::kCodecSampleRate, p.sampleRate);
  o.SetU16(opt::kLayer, p.layer);
  o.SetU16(opt::kAudioMode, p.audioMode);
  switch (p.audioKind) {
    case kAudioKindLpcm:
      AudioPresetLpcm(o);
      o.SetI32(opt::kAudioKind, kAudioKindLpcm);
      o.SetU16(opt::kAudioChoice, kLpcmChoice);
      break;
    case kAudioKindAc3: {
      AudioPresetAc3(o);
      const int index = Ac3IndexOfKbps(p.audioKbps);
      o.SetI32(opt::kAudioKind, kAudioKindAc3);
      // An unlisted AC-3 rate becomes index 12, the choice ApplyAudioKind also uses.
      o.SetU16(opt::kAudioChoice, index < 0 ? 12 : index);
      o.SetI32(opt::kAc3Index, index < 0 ? 12 : index);
      o.SetI32(opt::kCodecAudioKind, 5);
      const int coding = Ac3CodingMode(p.audioMode);
      o.SetI32(opt::kChannelCode, coding);
      o.SetI32(opt::kMpegRateCode, Ac3Channels(coding));
      break;
    }
    case kAudioKindMpeg: {
      AudioPresetMpeg(o);
      o.SetI32(opt::kAudioKind, kAudioKindMpeg);
      o.SetI32(opt::kChannelCode, p.audioMode);
      const auto list = MpegAudioRates(p.layer, p.audioMode);
      if (list.empty()) break;
      std::size_t at = list.size() - 1;
      for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == p.audioKbps) at = i;
      o.SetU16(opt::kAudioChoice, static_cast<int>(at));
      o.SetI32(opt::kMpegRateCode, MpegAudioRateCode(p.layer, list[at]));
      break;
    }
    default:
      o.SetI32(opt::kAudioKind, kAudioKindNone);
      break;
  }
  o.SetI32(opt::kWidth, p.width);
  o.SetI32(opt::kHeight, p.height);
  // InitCodecSettings has already restored the normal structure, so leaving the flag out is enough
  // to turn I-frame-only off.
  if (p.flags & kPublicIFramesOnly) {
    o.SetI32(opt::kPictStruct1, 1);
    o.SetI32(opt::kPictStruct2, 1);
  }
  // The codec settings were made afresh: a picture not asked to be 16:9 is 4:3.
  o.SetI32(opt::kWideFlag, p.flags & kPublicWide ? 3 : 0);
  o.SetU16(opt::kRateMode, p.rateMode);
  int rate = p.videoKbps, minimum = 0, maximum = 0;
  // The return value is not needed, because rate has been corrected in place: 0 becomes the
  // default of the stream type and other values are pulled within its limits.
  CheckDataRateLimits(p.streamType, rate, minimum, maximum, p.width, p.height, p.frameRate, o.AudioChoice(),
                      o.AudioKind());
  SetVideoRate(o, rate, p.rateMode);
  // Only 1, 2 and 4 are valid field orders; anything else becomes 1.
  o.SetU16(opt::kFieldOrder, p.fieldOrder == 1 || p.fieldOrder == 2 || p.fieldOrder == 4 ? p.fieldOrder : 1);
}

namespace {

// What choosing an output format changes. A width of 0 keeps the picture size, the frame rate and
// the rate mode, and with both audio flags off the sound stays as it is.
struct StreamPreset {
  int streamType;
  int width, height, frameRate;  // 0: kept
  int kbps;                      // 0: clamped
  bool mpegAudio, lpcm, variable;
};

// The position in this table is the entry number that StreamTypeOfEntry and EntryOfStreamType
// translate, so rows cannot be moved without changing those numbers.
constexpr StreamPreset kPresets[kStreamEntries] = {
    {kStreamMpeg1, 0, 0, 0, 0, false, false, false},
    {kStreamMpeg2, 0, 0, 0, 0, false, false, false},
    {kStreamVcdNtsc, 352, 240, 29970, 1150, true, false, false},
    {kStreamVcdPal, 352, 288, 25000, 1150, true, false, false},
    {kStreamDvdNtsc, 720, 480, 29970, 6000, false, true, true},
    {kStreamDvdPal, 720, 576, 25000, 6000, false, true, true},
    {kStreamSvcdNtsc, 480, 480, 29970, 2375, true, false, true},
    {kStreamSvcdPal, 480, 576, 25000, 2375, true, false, true},
};

}  // namespace

int StreamTypeOfEntry(int entry) {
  return entry >= 0 && entry < kStreamEntries ? kPresets[entry].streamType : kStreamMpeg2;
}

int EntryOfStreamType(int streamType) {
  // Types 14 and 15 have no row of their own and share the DVD entries, NTSC and PAL.
  if (streamType == 14) return 4;
  if (streamType == 15) return 5;
  for (int i = 0; i < kStreamEntries; ++i)
    if (kPresets[i].streamType == streamType) return i;
  return -1;
}

void ApplyAudioKind(MpegOptions& o, int audioKind) {
  o.SetI32(opt::kAudioKind, audioKind);
  if (audioKind == kAudioKindLpcm) {
    o.SetU16(opt::kLayer, 0);
    o.SetU16(opt::kAudioMode, 0);
    o.SetU16(opt::kAudioChoice, kLpcmChoice);
    o.SetI32(opt::kSampleRate, 48000);
    AudioPresetLpcm(o);
  } else if (audioKind == kAudioKindAc3) {
    o.SetU16(opt::kLayer, 0);
    o.SetU16(opt::kAudioChoice, 12);
    AudioPresetAc3(o);
  } else {
    // Every kind other than LPCM and AC-3 ends here, "no audio" included, so the kind stored at
    // the top is replaced by MPEG.
    o.SetI32(opt::kAudioKind, kAudioKindMpeg);
    o.SetU16(opt::kLayer, 2);
    o.SetU16(opt::kAudioMode, 0);
    // Choice 6 in stereo is 224 kbit/s, which agrees with rate code 11 in the preset.
    o.SetU16(opt::kAudioChoice, 6);
    AudioPresetMpeg(o);
  }
}

// Takes the picture size and frame rate from the output description, not from the record. rate is
// corrected in place, as in CheckDataRateLimits.
bool CheckRecordRate(const MpegOptions& o, const OutputDescription& out, int& rate, int& minimum, int& maximum) {
  return CheckDataRateLimits(o.StreamType(), rate, minimum, maximum, out.width, out.height, out.frameRate,
                             o.AudioChoice(), o.AudioKind());
}

void ApplyStreamPreset(MpegOptions& o, int entry, OutputDescription& out) {
  const StreamPreset& p = kPresets[std::clamp(entry, 0, kStreamEntries - 1)];
  o.SetI32(opt::kStreamType, p.streamType);
  if (p.width) {
    out.width = p.width, out.height = p.height, out.frameRate = p.frameRate;
    o.SetI32(opt::kWidth, p.width);
    o.SetI32(opt::kHeight, p.height);
  }
  const bool pal = p.frameRate == 25000;
  InitCodecSettings(o, CodecVideoType(p.streamType), pal);
  // The sound is settled before the rate check because the DVD maximum depends on it: with LPCM it
  // is 8264 kbit/s.
  if (p.mpegAudio) {
    ApplyAudioKind(o, kAudioKindMpeg);
    o.SetI32(opt::kSampleRate, 44100);
  } else if (p.lpcm) {
    ApplyAudioKind(o, kAudioKindLpcm);
  }
  const int mode = p.variable ? 1 : 0;
  if (p.width) o.SetU16(opt::kRateMode, mode);
  // The MPEG-1 and MPEG-2 entries have no rate of their own, so the record's present rate is
  // checked against the new limits instead.
  int rate = p.kbps ? p.kbps : o.VideoKbps(), mn = 0, mx = 0;
  if (p.streamType != kStreamVcdNtsc && p.streamType != kStreamVcdPal) CheckRecordRate(o, out, rate, mn, mx);
  SetVideoRate(o, rate, o.RateMode());
  // The SVCD entries do not keep field order 1 but turn it into 2; an order of 2 or 4 stays.
  if (p.streamType == kStreamSvcdNtsc || p.streamType == kStreamSvcdPal) {
    if (o.FieldOrder() == 1) o.SetU16(opt::kFieldOrder, 2);
  }
  out.fieldOrder = o.FieldOrder();
}

// Takes over the values of the options page. It returns false if the rate is to be checked and
// lies outside the limits; up to that point nothing in the record but an invalid audio choice has
// changed.
bool ApplyOptionsPage(MpegOptions& o, int rate, bool streamTypeChanged, bool iFramesOnly, OutputDescription& out) {
  int mn = 0, mx = 0, probe = rate;
  // Called for the limits alone; probe takes the correction, so the rate entered stays as it was.
  CheckRecordRate(o, out, probe, mn, mx);
  rate = std::min(rate, 65535);
  // A rate that is too low is set just under the minimum so that the check below still fails: with
  // a minimum of 1775, an entry of 500 becomes 1774.
  if (rate < mn) rate = mn - 1;
  if (o.AudioKind() == kAudioKindMpeg &&
      o.AudioChoice() >= static_cast<int>(MpegAudioRates(o.Layer(), o.AudioMode()).size()))
    o.SetU16(opt::kAudioChoice, 6);
  // A copy again, so the check answers yes or no without quietly changing the rate.
  int checked = rate;
  if (out.checkRate && !CheckRecordRate(o, out, checked, mn, mx)) return false;
  const int type = CodecVideoType(o.StreamType());
  if (type >= 0) o.SetI32(opt::kCodecVideoType, type);
  if (streamTypeChanged) {
    o.SetI32(opt::kCodecSampleRate, o.SampleRate());
    InitCodecSettings(o, std::max(type, 0), out.frameRate == 25000);
    if (o.Layer() == 2) AudioPresetMpeg(o);
    else if (o.StreamType() == kStreamDvdPal && o.Layer() == 0) AudioPresetLpcm(o);
  }
  o.SetI32(opt::kCodecLevel, o.I32(opt::kLevel));
  // Must follow InitCodecSettings, which knows only the PAL and NTSC codes 3 and 4.
  o.SetI32(opt::kFrameRateCode, FrameRateCode(out.frameRate));
  SetVideoRate(o, rate, o.RateMode());
  if (o.AudioKind() == kAudioKindMpeg) {
    // MPEG sound from the page is written as layer II: the choice is looked up in that layer's
    // list, and the layer field is set to match.
    const int kbps = MpegAudioChoiceKbps(2, o.AudioMode(), o.AudioChoice());
    o.SetI32(opt::kMpegRateCode, MpegAudioRateCode(2, kbps));
    o.SetI32(opt::kChannelCode, o.AudioMode());
    o.SetU16(opt::kLayer, 2);
    o.SetI32(opt::kCodecAudioKind, 2);
  } else if (o.AudioKind() == kAudioKindAc3) {
    o.SetI32(opt::kCodecAudioKind, 5);
    o.SetI32(opt::kAc3Index, o.AudioChoice());
    const int coding = Ac3CodingMode(o.AudioMode());
    o.SetI32(opt::kChannelCode, coding);
    o.SetI32(opt::kMpegRateCode, Ac3Channels(coding));
  }
  out.sampleRate = o.SampleRate();
  // Comes last because a changed stream type has just restored the normal picture structure.
  if (iFramesOnly) {
    o.SetI32(opt::kPictStruct1, 1);
    o.SetI32(opt::kPictStruct2, 1);
  }
  return true;
}

}  // namespace kvmpeg2

namespace kvmpeg2 {

// Works the other way round from ApplyOptionsPage: the codec settings are taken as the truth, and
// the record's own fields and the output description are made to follow them.
void FollowCodecSettings(MpegOptions& o, OutputDescription& out) {
  o.SetI32(opt::kLevel, o.I32(opt::kCodecLevel));

  switch (o.I32(opt::kCodecAudioKind)) {
    case 2: {
      const int mode = std::clamp(o.I32(opt::kChannelCode), 0, 3);
      // Turns the codec's rate code back into a list position: code 11 is 224 kbit/s, choice 6 in
      // stereo.
      const int kbps = media::MpegAudioKbps(2, o.I32(opt::kMpegRateCode));
      const auto list = MpegAudioRates(2, mode);
      const auto at = std::find(list.begin(), list.end(), kbps);
      o.SetI32(opt::kAudioKind, kAudioKindMpeg);
      o.SetU16(opt::kLayer, 2);
      o.SetU16(opt::kAudioMode, mode);
      // A rate the page's list lacks falls back to the page's usual choice.
      o.SetU16(opt::kAudioChoice, at != list.end() ? static_cast<int>(at - list.begin()) : 6);
      // The code is rewritten as well, or the codec would go on using a rate the choice does not
      // show. Entry 6 is 224 kbit/s, or 112 for a single channel.
      if (at == list.end()) o.SetI32(opt::kMpegRateCode, MpegAudioRateCode(2, list[6]));
      break;
    }
    case 4:
      o.SetI32(opt::kAudioKind, kAudioKindLpcm);
      o.SetU16(opt::kLayer, 0);
      o.SetU16(opt::kAudioMode, 0);
      o.SetU16(opt::kAudioChoice, kLpcmChoice);
      break;
    case 5: {
      // The index comes straight from the codec settings, so it is limited to the nineteen AC-3
      // rates.
      const int index = std::clamp(o.I32(opt::kAc3Index), 0, 18);
      o.SetI32(opt::kAudioKind, kAudioKindAc3);
      o.SetI32(opt::kAc3Index, index);
      o.SetU16(opt::kLayer, 0);
      o.SetU16(opt::kAudioChoice, index);
      break;
    }
    default:
      break;
  }
  const int rate = o.I32(opt::kCodecSampleRate);
  // Another codec rate leaves the record's sample rate as it was.
  if (rate == 32000 || rate == 44100 || rate == 48000) o.SetI32(opt::kSampleRate, rate);
  out.sampleRate = o.SampleRate();

  const int mode = o.I32(opt::kVariable) == 1 ? 1 : 0;
  o.SetU16(opt::kRateMode, mode);
  const double bps = o.F64(opt::kRate);
  // Rounds to the nearest kbit/s, so 1150600 gives 1151, and stays within the 16-bit field; a
  // value that is not finite counts as 0.
  const int kbps = std::isfinite(bps) ? static_cast<int>(std::clamp(bps / 1000.0 + 0.5, 0.0, 65535.0)) : 0;
  SetVideoRate(o, kbps, mode);

  const int code = o.I32(opt::kFrameRateCode);
  // Codes 3 and 6 are 25 and 50 frames per second, the PAL rates.
  const bool pal = code == 3 || code == 6;
  const int videoType = o.I32(opt::kCodecVideoType);
  struct Kind { int ntsc, pal; };
  // Indexed by codec video type, the reverse of CodecVideoType; the frame rate picks the NTSC or
  // PAL column.
  constexpr Kind kKinds[] = {{kStreamMpeg1, kStreamMpeg1}, {kStreamVcdNtsc, kStreamVcdPal},
                             {kStreamMpeg2, kStreamMpeg2}, {kStreamSvcdNtsc, kStreamSvcdPal},
                             {kStreamDvdNtsc, kStreamDvdPal}};
  if (videoType >= 0 && videoType < 5) o.SetI32(opt::kStreamType, pal ? kKinds[videoType].pal : kKinds[videoType].ntsc);
  if (code >= 1 && code <= 4) out.frameRate = FrameRateOfCode(code);  // other codes keep the output's own rate
  const int width = o.I32(opt::kWidth), height = o.I32(opt::kHeight);
  // The output size changes only if both values are set, so a record without a size leaves it
  // alone.
  if (width > 0 && height > 0) out.width = width, out.height = height;

  // Progressive takes precedence and gives 1; otherwise bottom field first gives 4 and top field
  // first 2.
  const int fieldOrder = o.I32(opt::kProgressive) == 1 ? 1 : o.I32(opt::kBottomFirst) ? 4 : 2;
  o.SetU16(opt::kFieldOrder, fieldOrder);
  out.fieldOrder = fieldOrder;
  // The wide flag is passed on for codec video type 4, the DVD types, and cleared for the others.
  const bool wide = o.I32(opt::kWideFlag) == 3 && videoType == 4;
  out.flags = wide ? out.flags | kOutputWide : out.flags & ~kOutputWide;
}

}  // namespace kvmpeg2
