/*
 * Checks the options record, a block of bytes read and written through typed accessors at fixed
 * offsets, first through the library functions and then through the driver's exports. Records are
 * built from the default, packed to a blob, unpacked, limited or edited, and compared whole or
 * field by field. The same setting is often held twice, once for the page and once for the codec,
 * so many checks make sure that both copies agree after a change. The export tests also cover the
 * record in force, which VIODRIVER_SetOptions replaces.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mpegcore/MpegOptions.h"
#include "kvmpeg2/kvMPEG2.h"
#include "media/AudioBitRates.h"
#include "testing/TestEnvironment.h"

using namespace kvmpeg2;

namespace {

// Performance level handed to DefaultOptions and UnpackOptions. The default record holds it at
// offsets 4 and 1077, and a fallback record has to carry it too.
constexpr int kLevel = 16;

// One expected value in the record. A double holds 16-bit and 32-bit integers exactly, so one type
// serves all three widths and can be compared with ==.
struct Field {
  std::size_t offset;
  int width;  // 2, 4 or 8 (double)
  double value;
};

double Read(const MpegOptions& o, const Field& f) {
  // A width other than 2 or 4 is read as an 8-byte double.
  return f.width == 2 ? o.U16(f.offset) : f.width == 4 ? o.I32(f.offset) : o.F64(f.offset);
}

// Returns the command's standard output, or an empty string if the shell can't be started. pclose
// waits for the command to end, so a file it writes is finished before the caller opens it.
std::string RunShell(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

std::vector<std::uint8_t> Blob(const MpegOptions& o) { return {o.bytes.begin(), o.bytes.end()}; }

// Unpacks with the default record as the fallback. The result flag goes to ok when one is given;
// it tells whether the blob was accepted, which is still true when a bad field made the contents
// fall back to the default.
MpegOptions Unpack(const std::vector<std::uint8_t>& blob, bool* ok = nullptr) {
  MpegOptions out;
  const bool r = UnpackOptions(blob.data(), blob.size(), DefaultOptions(kLevel), kLevel, out);
  if (ok) *ok = r;
  return out;
}

}  // namespace

TEST(MpegOptions, DefaultRecordLayout) {
  const MpegOptions o = DefaultOptions(kLevel);
  // Some offsets, such as 929 and 1073, are not multiples of their width, so the fields are packed
  // without padding. The rate appears as 2000 kbit/s at offset 2 and as 2000000 bit/s in the
  // doubles at 116 and 124.
  const Field fields[] = {
      {0, 2, 1132},       {2, 2, 2000},     {4, 4, kLevel},     {32, 2, 2},      {34, 2, 1},       {36, 2, 3},
      {40, 4, 2},         {44, 4, 44100},   {48, 4, 16},        {52, 4, 2},      {116, 8, 2000000}, {124, 8, 2000000},
      {929, 4, 1},        {933, 4, 2},      {941, 4, 8},        {1073, 4, 0},    {1077, 4, kLevel}, {1081, 4, 44100},
      {1108, 2, 0},       {1110, 2, 1},     {1112, 4, 0},
  };
  for (const Field& f : fields) EXPECT_EQ(Read(o, f), f.value) << "offset " << f.offset;
  EXPECT_TRUE(o.Valid());
}

TEST(MpegOptions, PackedBlobRoundTripsAndVcdGetsConstantVideo) {
  MpegOptions o = DefaultOptions(kLevel);
  // The choice is a position in the list offered for the layer and mode, while the code is the
  // position in the layer II table. Unpacking derives the code from the choice: 6 means 224
  // kbit/s, which is code 11.
  o.SetU16(opt::kAudioChoice, 6);  // 224 kbit/s, completed to code 11
  bool ok = false;
  MpegOptions back = Unpack(Blob(o), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(back.I32(opt::kMpegRateCode), 11);
  // Puts back the two fields that differ, choice 6 to 3 and code 11 to 8 (128 kbit/s), so the
  // whole-record comparison shows that unpacking touched nothing more.
  back.SetI32(opt::kMpegRateCode, 8);
  back.SetU16(opt::kAudioChoice, 3);
  EXPECT_EQ(back, DefaultOptions(kLevel)) << "nothing else changes";

  o = DefaultOptions(kLevel);
  o.SetI32(opt::kStreamType, kStreamVcdPal);
  // Asks for 3000 kbit/s variable, which a VCD can't have; unpacking must force 1150 and swap the
  // constant and variable flags.
  SetVideoRate(o, 3000, 1);
  back = Unpack(Blob(o));
  EXPECT_EQ(back.VideoKbps(), 1150);
  EXPECT_EQ(back.F64(opt::kRate), 1150000.0);
  EXPECT_EQ(back.I32(opt::kConstant), 1);
  EXPECT_EQ(back.I32(opt::kVariable), 0);

  // A blob with a zero size tag is taken and tagged.
  o = DefaultOptions(kLevel);
  o.SetU16(opt::kSizeTag, 0);
  EXPECT_TRUE(Unpack(Blob(o)).Valid());
}

// One bad field discards the whole record, not just that field. The blob still counts as accepted
// because its size is right, so ok stays true while the contents are the default.
TEST(MpegOptions, BadBlobsFallBackToTheDefault) {
  struct Case {
    const char* what;
    std::size_t offset;
    int width;
    int value;
  };
  const Case cases[] = {
      {"foreign size tag", opt::kSizeTag, 2, 1000},
      {"choice past the layer's list", opt::kAudioChoice, 2, 10},
      {"layer III", opt::kLayer, 2, 3},
      {"audio mode 4", opt::kAudioMode, 2, 4},
      {"unknown audio kind", opt::kAudioKind, 4, 7},
  };
  for (const Case& c : cases) {
    MpegOptions o = DefaultOptions(kLevel);
    // Makes the record differ from the default in a valid field as well; otherwise a repair of the
    // bad field alone would look the same as a full fallback.
    SetVideoRate(o, 5000, 0);
    c.width == 2 ? o.SetU16(c.offset, c.value) : o.SetI32(c.offset, c.value);
    bool ok = false;
    EXPECT_EQ(Unpack(Blob(o), &ok), DefaultOptions(kLevel)) << c.what;
    EXPECT_TRUE(ok) << c.what;
  }
  MpegOptions ac3 = DefaultOptions(kLevel);
  ac3.SetI32(opt::kAudioKind, kAudioKindAc3);
  // The highest choice depends on the audio kind: AC-3 takes 0 to 18, so 19 brings the default
  // back and 18 is kept, although the MPEG list above already refuses 10.
  ac3.SetU16(opt::kAudioChoice, 19);
  EXPECT_EQ(Unpack(Blob(ac3)), DefaultOptions(kLevel));
  ac3.SetU16(opt::kAudioChoice, 18);
  const MpegOptions taken = Unpack(Blob(ac3));
  EXPECT_EQ(taken.AudioKind(), kAudioKindAc3);
  EXPECT_EQ(taken.I32(opt::kCodecAudioKind), 5);

  // Starts as true so that the refusal is seen to clear it. A blob of 1000 bytes matches no known
  // record form and is rejected outright instead of replaced by the default.
  bool ok = true;
  Unpack(std::vector<std::uint8_t>(1000), &ok);
  EXPECT_FALSE(ok);
}

// Builds a record in the older layout byte by byte. The blob's length leads to the conversion, and
// the older form has its size tag at offset 1070 instead of at the start.
TEST(MpegOptions, OlderFormIsConverted) {
  std::vector<std::uint8_t> old(kOldOptionsSize, 0);
  // Stores the low byte first, as the record expects: 3500 is 0x0DAC and becomes AC 0D.
  auto put16 = [&](std::size_t off, int v) {
    old[off] = static_cast<std::uint8_t>(v);
    old[off + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto put32 = [&](std::size_t off, int v) {
    for (int i = 0; i < 4; ++i) old[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put16(0, 3500);
  put16(12, 2);  // layer II
  put16(14, 3);  // single channel
  put16(16, 4);  // 80 kbit/s in the single-channel list
  put32(20, kStreamDvdPal);
  put32(24, 48000);
  put32(28, 16);
  put32(32, 4);  // codec video type, first word of the codec block
  put16(1066, 1);
  put16(1068, 2);
  put16(1070, 1072);
  MpegOptions o = Unpack(old);
  EXPECT_TRUE(o.Valid());
  EXPECT_EQ(o.VideoKbps(), 3500);
  EXPECT_EQ(o.AudioKind(), kAudioKindMpeg);
  EXPECT_EQ(o.Layer(), 2);
  EXPECT_EQ(o.AudioMode(), 3);
  EXPECT_EQ(o.I32(opt::kMpegRateCode), 5);  // 80 kbit/s in the layer II table
  EXPECT_EQ(o.StreamType(), kStreamDvdPal);
  EXPECT_EQ(o.SampleRate(), 48000);
  EXPECT_EQ(o.I32(opt::kCodecVideoType), 4);
  EXPECT_EQ(o.RateMode(), 1);
  EXPECT_EQ(o.FieldOrder(), 2);
  EXPECT_EQ(o.I32(opt::kCodecLevel), kLevel);

  put16(12, 0);  // layer 0 is LPCM
  EXPECT_EQ(Unpack(old).AudioKind(), kAudioKindLpcm);

  // A wrong tag in the older form is treated like one in the current form: the call falls back to
  // the default and converts nothing.
  put16(1070, 999);
  EXPECT_EQ(Unpack(old), DefaultOptions(kLevel));
}

// CheckDataRateLimits corrects the rate in place, reports the range, and returns false when it had
// to change the rate. In kbit/s, LPCM sound takes 1536 from a DVD's 9800 and leaves 8264, so a
// request for 9000 comes back as 8264. A rate of 0 is replaced by a default for the type, 4000 in
// the type 9 row, and also returns false.
TEST(MpegOptions, DataRateLimits) {
  struct Case {
    int type, rate, width, height, frameRate, choice, kind;
    int wantRate, wantMin, wantMax;
    bool valid;
  };
  const Case cases[] = {
      {8, 9000, 720, 480, 29970, 14, kAudioKindAc3, 9000, 1775, 9696, true},  // AC-3 384
      {8, 9000, 720, 480, 29970, kLpcmChoice, kAudioKindLpcm, 8264, 1775, 8264, false},
      {8, 9800, 720, 480, 29970, 6, kAudioKindMpeg, 9800, 1775, 9800, true},  // MPEG 224
      {9, 0, 720, 576, 25000, 6, kAudioKindMpeg, 4000, 1777, 9800, false},
      {6, 2000, 352, 288, 25000, 6, kAudioKindMpeg, 1151, 1140, 1151, false},
      {5, 500, 352, 240, 29970, 6, kAudioKindMpeg, 1140, 1140, 1151, false},
      {0, 0, 352, 288, 25000, 6, kAudioKindMpeg, 1000, 434, 14000, false},
      {2, 100, 160, 120, 25000, 6, kAudioKindMpeg, 192, 192, 14000, false},
      {13, 3000, 480, 576, 25000, 6, kAudioKindMpeg, 2600, 192, 2600, false},
  };
  for (const Case& c : cases) {
    int rate = c.rate, mn = 0, mx = 0;
    EXPECT_EQ(CheckDataRateLimits(c.type, rate, mn, mx, c.width, c.height, c.frameRate, c.choice, c.kind), c.valid)
        << "type " << c.type << " rate " << c.rate;
    EXPECT_EQ(rate, c.wantRate) << "type " << c.type;
    EXPECT_EQ(mn, c.wantMin) << "type " << c.type;
    EXPECT_EQ(mx, c.wantMax) << "type " << c.type;
  }
}

// The size is corrected in place, but false does not always mean that it changed. Type 6 at 25000
// turns 720x576 into 352x288, while at 29970 the frame rate itself is wrong for the type and the
// size is left alone. For type 2 an odd height is lowered (481 to 480), 40x30 is raised to 80x60,
// and 720x576 at 29970 loses height to 480.
TEST(MpegOptions, FrameSizeRules) {
  struct Case {
    int type, width, height, rate;
    bool ok;
    int wantW, wantH;
  };
  const Case cases[] = {
      {6, 352, 288, 25000, true, 352, 288},   {6, 720, 576, 25000, false, 352, 288},
      {6, 720, 576, 29970, false, 720, 576},  {5, 352, 288, 29970, false, 352, 240},
      {13, 480, 576, 25000, true, 480, 576},  {12, 480, 480, 25000, false, 480, 480},
      {8, 704, 480, 29970, true, 704, 480},   {8, 640, 480, 29970, false, 720, 480},
      {9, 352, 288, 25000, true, 352, 288},   {9, 720, 480, 25000, false, 720, 576},
      {2, 1920, 1080, 25000, false, 720, 576}, {2, 640, 481, 25000, false, 640, 480},
      {2, 40, 30, 25000, false, 80, 60},      {2, 720, 576, 29970, false, 720, 480},
      {2, 720, 576, 15000, false, 720, 480},  {0, 640, 576, 30000, false, 352, 240},
      {0, 720, 576, 29970, true, 720, 576},   {2, 640, 480, 29970, true, 640, 480},
  };
  for (const Case& c : cases) {
    int w = c.width, h = c.height;
    EXPECT_EQ(CheckFrameSize(c.type, w, h, c.rate), c.ok) << c.type << " " << c.width << "x" << c.height;
    EXPECT_EQ(w, c.wantW) << c.type << " " << c.width << "x" << c.height;
    EXPECT_EQ(h, c.wantH) << c.type << " " << c.width << "x" << c.height;
  }
}

// Quality 0 to 59 maps to the fast setting with level quality / 2 + 2, and 60 to 100 to the slow
// one with (quality - 60) / 2 + 11. Going back gives even numbers, so 59 returns as 58 and 80
// returns unchanged.
TEST(MpegOptions, QualityAndPerformance) {
  struct Case {
    int quality, fast, level, back;
  };
  const Case cases[] = {{59, 1, 31, 58}, {60, 0, 11, 60}, {100, 0, 31, 100}, {0, 1, 2, 0}, {2, 1, 3, 2}, {80, 0, 21, 80}};
  for (const Case& c : cases) {
    int fast = -1, level = -1;
    QualityToPerformance(c.quality, fast, level);
    EXPECT_EQ(fast, c.fast) << c.quality;
    EXPECT_EQ(level, c.level) << c.quality;
    EXPECT_EQ(PerformanceToQuality(fast, level), c.back) << c.quality;
  }
  // Levels below a band's start are held at its lower end: level 5 without the fast flag would
  // give 48 and becomes 60, and level 1 with it would give -2 and becomes 0.
  EXPECT_EQ(PerformanceToQuality(0, 5), 60);
  EXPECT_EQ(PerformanceToQuality(1, 1), 0);
}

TEST(MpegOptions, PublicOptions) {
  MpegOptions o = DefaultOptions(kLevel);
  PublicOptions p = GetPublicOptions(o);
  EXPECT_EQ(p.audioKbps, 128);
  // Mode 3 is single channel, which has its own list of rates. The 80 must be looked up in the
  // list of the new mode, where it is choice 4 and table code 5.
  p.audioMode = 3;
  p.audioKbps = 80;
  p.streamType = kStreamSvcdPal;
  SetPublicOptions(o, p);
  EXPECT_EQ(o.AudioChoice(), 4);
  EXPECT_EQ(o.I32(opt::kMpegRateCode), 5);
  EXPECT_EQ(GetPublicOptions(o).audioKbps, 80);
  EXPECT_EQ(o.StreamType(), kStreamSvcdPal);
  p.audioKbps = 999;  // not offered: the list's last rate
  SetPublicOptions(o, p);
  EXPECT_EQ(GetPublicOptions(o).audioKbps, 192);

  o.SetI32(opt::kAudioKind, kAudioKindAc3);
  o.SetU16(opt::kAudioChoice, 14);
  EXPECT_EQ(AudioKbps(o), 384);
  o.SetI32(opt::kAudioKind, kAudioKindLpcm);
  o.SetU16(opt::kAudioChoice, kLpcmChoice);
  // 1536 is 48000 samples x 16 bits x 2 channels in kbit/s. The record itself is still at the
  // default 44100, so the figure does not follow its sample rate.
  EXPECT_EQ(AudioKbps(o), 1536);
}

// Leaving the page: presets, the rate check and the audio codes.
TEST(MpegOptions, PagePresetsAndApply) {
  MpegOptions o = DefaultOptions(kLevel);
  OutputDescription out;
  // A size and frame rate that fit no SVCD NTSC stream, so the values read afterwards must have
  // come from the preset.
  out.width = 640, out.height = 480, out.frameRate = 25000;
  ApplyStreamPreset(o, EntryOfStreamType(kStreamSvcdNtsc), out);
  EXPECT_EQ(o.StreamType(), kStreamSvcdNtsc);
  EXPECT_EQ(out.width, 480);
  EXPECT_EQ(out.frameRate, 29970);
  EXPECT_EQ(o.VideoKbps(), 2375);
  EXPECT_EQ(o.RateMode(), 1);
  EXPECT_EQ(o.FieldOrder(), 2);
  EXPECT_EQ(AudioKbps(o), 224);

  // Above the SVCD maximum the page refuses to be left; without the check
  // the rate is taken as typed.
  MpegOptions refused = o;
  EXPECT_FALSE(ApplyOptionsPage(refused, 3000, true, false, out));
  // A refusal must leave the record untouched, with no field half applied, so that the page can
  // stay open on the old state.
  EXPECT_EQ(refused, o);
  out.checkRate = 0;
  EXPECT_TRUE(ApplyOptionsPage(o, 3000, true, false, out));
  EXPECT_EQ(o.VideoKbps(), 3000);
  // The minimum is seven tenths of the typed rate, 2100000 bit/s here.
  EXPECT_EQ(o.F64(opt::kMinRate), 0.7 * 3000000);
  EXPECT_EQ(o.I32(opt::kMpegRateCode), 11);
  EXPECT_EQ(o.I32(opt::kCodecVideoType), 3);
  // Code 4 is 29.97 frames in the MPEG frame rate table, matching the 29970 that the preset put
  // into the output description.
  EXPECT_EQ(o.I32(opt::kFrameRateCode), 4);

  // DVD PAL takes LPCM; AC-3 chosen afterwards gets its codec codes.
  ApplyStreamPreset(o, EntryOfStreamType(kStreamDvdPal), out);
  EXPECT_EQ(o.AudioKind(), kAudioKindLpcm);
  EXPECT_EQ(o.SampleRate(), 48000);
  ApplyAudioKind(o, kAudioKindAc3);
  o.SetU16(opt::kAudioMode, 0);
  out.checkRate = 1;
  EXPECT_TRUE(ApplyOptionsPage(o, 6000, false, true, out));
  EXPECT_EQ(o.I32(opt::kCodecAudioKind), 5);
  // The AC-3 index equals the page's choice. No choice is set here, so 12 is the one that
  // ApplyAudioKind selected.
  EXPECT_EQ(o.I32(opt::kAc3Index), 12);
  // With AC-3 this field holds the channel count and not a layer II rate code.
  EXPECT_EQ(o.I32(opt::kMpegRateCode), 2);  // two channels
  EXPECT_EQ(o.I32(opt::kPictStruct1), 1);
  EXPECT_EQ(EntryOfStreamType(15), 5);
}

// After the encoder's own settings dialog the page's fields follow the block.
TEST(MpegOptions, PageFollowsTheCodecSettings) {
  // The first line of members is put into the codec block, the second is what the page's fields
  // must become. Video type 4 with frame rate code 3, for example, turns into DVD PAL at 25000,
  // and type 3 with code 4 into SVCD NTSC at 29970.
  struct Case {
    int videoType, rateCode, codecAudio, channelCode, audioCode, progressive, bottomFirst, wide;
    int streamType, frameRate, audioKind, audioMode, choice, fieldOrder;
    bool outWide;
  };
  const Case cases[] = {
      // DVD at 25 frames, 16:9, bottom field first, AC-3 at 448 kbit/s.
      {4, 3, 5, 2, 16, 0, 1, 3, kStreamDvdPal, 25000, kAudioKindAc3, 1, 16, 4, true},
      // SVCD at 29.97, MPEG audio joint stereo at 192 kbit/s (code 10).
      {3, 4, 2, 1, 10, 0, 0, 0, kStreamSvcdNtsc, 29970, kAudioKindMpeg, 1, 5, 2, false},
      // VCD PAL, progressive, a layer II rate the list lacks (32 kbit/s stereo).
      {1, 3, 2, 0, 1, 1, 0, 3, kStreamVcdPal, 25000, kAudioKindMpeg, 0, 6, 1, false},
      // MPEG-2 at 23.976 with LPCM; the wide field is only for DVD.
      {2, 1, 4, 1, 0, 0, 0, 3, kStreamMpeg2, 23976, kAudioKindLpcm, 0, kLpcmChoice, 2, false},
  };
  for (const Case& c : cases) {
    MpegOptions o = DefaultOptions(kLevel);
    OutputDescription out;
    // The wide flag starts as the opposite of the expected result, so setting and clearing are
    // both really exercised. Bit 4 stands for flags that have nothing to do with the picture
    // shape.
    out.flags = 4 | (c.outWide ? 0 : kOutputWide);
    o.SetI32(opt::kCodecVideoType, c.videoType);
    o.SetI32(opt::kFrameRateCode, c.rateCode);
    o.SetI32(opt::kCodecAudioKind, c.codecAudio);
    o.SetI32(opt::kChannelCode, c.channelCode);
    // AC-3 keeps its rate in a field of its own; the other kinds use the MPEG rate code.
    o.SetI32(c.codecAudio == 5 ? opt::kAc3Index : opt::kMpegRateCode, c.audioCode);
    o.SetI32(opt::kProgressive, c.progressive);
    o.SetI32(opt::kBottomFirst, c.bottomFirst);
    o.SetI32(opt::kWideFlag, c.wide);
    o.SetI32(opt::kCodecSampleRate, 48000);
    o.SetI32(opt::kWidth, 704);
    o.SetI32(opt::kHeight, 576);
    o.SetF64(opt::kRate, 5500000.0);
    o.SetI32(opt::kVariable, 1);
    o.SetI32(opt::kFastFlag, 1);
    o.SetI32(opt::kCodecLevel, 7);
    FollowCodecSettings(o, out);
    SCOPED_TRACE(c.videoType);
    EXPECT_EQ(o.StreamType(), c.streamType);
    EXPECT_EQ(out.frameRate, c.frameRate);
    EXPECT_EQ(o.AudioKind(), c.audioKind);
    EXPECT_EQ(o.AudioMode(), c.audioMode);
    EXPECT_EQ(o.AudioChoice(), c.choice);
    EXPECT_EQ(o.FieldOrder(), c.fieldOrder);
    EXPECT_EQ(out.fieldOrder, c.fieldOrder);
    EXPECT_EQ((out.flags & kOutputWide) != 0, c.outWide);
    EXPECT_EQ(out.flags & 4u, 4u);  // other flags stay
    EXPECT_EQ(out.width, 704);
    EXPECT_EQ(out.sampleRate, 48000);
    EXPECT_EQ(o.VideoKbps(), 5500);
    EXPECT_EQ(o.RateMode(), 1);
    EXPECT_EQ(o.F64(opt::kAverageRate), 0.9 * 5500000);
    // Reads kLevel although the test wrote kCodecLevel, so the value must have been copied across:
    // (7 - 2) * 2 = 10.
    EXPECT_EQ(PerformanceToQuality(o.I32(opt::kFastFlag), o.I32(opt::kLevel)), 10);
    // The page's own audio codes agree with its choice afterwards.
    if (c.audioKind == kAudioKindMpeg) {
      // Matters most for the VCD row: code 1 (32 kbit/s) is not in the stereo list, the choice
      // becomes 6 for 224, and the code has to be rewritten to match.
      EXPECT_EQ(media::MpegAudioKbps(2, o.I32(opt::kMpegRateCode)), AudioKbps(o));
    }
  }
}

// The driver's exports keep one record in force and hand out copies.
TEST(MpegOptionsExports, PackUnpackSetAndFileRecords) {
  ASSERT_TRUE(VIODRIVER_Init());
  DWORD size = 0;
  // With no record and no buffer the call just reports the size, which is then used to allocate
  // the blob.
  EXPECT_TRUE(VIODRIVER_PackOptions(nullptr, nullptr, &size));
  EXPECT_EQ(size, kOptionsSize);

  MPEGOPTIONS* rec = nullptr;
  ASSERT_TRUE(VIODRIVER_GetOptions(&rec, nullptr));
  std::vector<std::uint8_t> blob(size);
  VIODRIVER_PackOptions(rec, blob.data(), &size);
  MPEGOPTIONS* back = nullptr;
  ASSERT_TRUE(VIODRIVER_UnpackOptions(&back, blob.data(), size));
  EXPECT_EQ(std::memcmp(back, blob.data(), kOptionsSize), 0);
  EXPECT_FALSE(VIODRIVER_UnpackOptions(&back, blob.data(), 100));

  // Stream type VCD PAL in force: the frame-size check follows it.
  VIOPUBLICOPTIONS pub{};
  VIODRIVER_GetPublicOptions(rec, &pub);
  EXPECT_EQ(pub.wAudioKbps, 128);
  pub.dwStreamType = kStreamVcdPal;
  VIODRIVER_SetPublicOptions(rec, &pub);
  // Until this call the new stream type is in the caller's copy alone; the frame-size check below
  // looks at the record in force.
  VIODRIVER_SetOptions(rec);
  int w = 720, h = 576;
  EXPECT_FALSE(VIODRIVER_CheckFrameSize(&w, &h, 25000));
  EXPECT_EQ(w, 352);
  EXPECT_EQ(h, 288);
  // A record with a foreign tag puts the default back in force.
  std::memset(blob.data(), 0x7F, 2);
  VIODRIVER_SetOptions(reinterpret_cast<const MPEGOPTIONS*>(blob.data()));
  w = 720, h = 576;
  // The same size and frame rate were refused a moment ago, so acceptance shows that VCD PAL is no
  // longer in force.
  EXPECT_TRUE(VIODRIVER_CheckFrameSize(&w, &h, 25000));

  // A record for a DVD file with MPEG sound at 224 kbit/s.
  const auto path = (vmbtest::TempDir() / "options-dvd.mpg").string();
  // The pal-dvd target rescales the 320x240 source to 720x576 MPEG-2 at 25 frames, which is what
  // the record must report.
  RunShell("ffmpeg -v error -y -f lavfi -i testsrc=duration=1:size=320x240:rate=25 -f lavfi -i "
        "sine=duration=1:sample_rate=48000 -target pal-dvd -ac 2 -c:a mp2 -b:a 224k " + path);
  ASSERT_TRUE(VIODRIVER_GetOptions(&rec, path.c_str()));
  const auto* o = reinterpret_cast<const MpegOptions*>(rec);
  EXPECT_EQ(o->StreamType(), kStreamDvdPal);
  EXPECT_EQ(o->I32(opt::kCodecVideoType), 4);
  EXPECT_EQ(o->I32(opt::kWidth), 720);
  EXPECT_EQ(o->I32(opt::kFrameRateCode), 3);
  EXPECT_EQ(o->AudioKind(), kAudioKindMpeg);
  EXPECT_EQ(AudioKbps(*o), 224);
  EXPECT_EQ(o->I32(opt::kMpegRateCode), 11);
  EXPECT_EQ(o->SampleRate(), 48000);
  EXPECT_FALSE(VIODRIVER_GetOptions(&rec, (path + ".missing").c_str()));
  VIODRIVER_FreeOptions(rec);
  VIODRIVER_FreeOptions(back);
  VIODRIVER_UnInit();
}

// The wider public view: packed words in, the picture and sound back out.
TEST(MpegOptionsExports, PublicOptionsExRoundTrip) {
  ASSERT_TRUE(VIODRIVER_Init());
  // Puts two 16-bit values into one word: pack(2375, 2) is 0x00020947. The low value must lie
  // between 0 and 65535, or it would spill into the high half.
  auto pack = [](int low, int high) { return static_cast<DWORD>(low) | static_cast<DWORD>(high) << 16; };

  // A null record becomes a copy of the default; an invalid one takes its contents.
  MPEGOPTIONS* rec = nullptr;
  VIOPUBLICOPTIONSEX ex{};
  ex.dwFlags = 0x100;  // a caller's own bit stays
  ASSERT_TRUE(VIODRIVER_GetPublicOptionsEx(&rec, &ex));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(ex.dwSize, sizeof(VIOPUBLICOPTIONSEX));
  EXPECT_EQ(ex.wVersion, 100);
  EXPECT_EQ(ex.dwStreamType, static_cast<DWORD>(kStreamMpeg2));
  EXPECT_EQ(ex.wAudioKbps, 128);
  EXPECT_EQ(ex.wVideoKbps, 2000);
  EXPECT_EQ(ex.dwAverageKbps, 2000u);
  EXPECT_EQ(ex.wFrameRate, 29970);
  EXPECT_EQ(ex.dwFlags, 0x100u);
  EXPECT_EQ(ex.lAudioKind, kAudioKindMpeg);

  struct Case {
    const char* what;
    int stream, audioKind, layer, mode, audioKbps, frameRate, width, height, rateMode, fieldOrder;
    DWORD flags;
    int videoKbps;
    // expected
    int wantVideoKbps, wantAudioKbps, wantFieldOrder;
    DWORD wantFlags;
  };
  const Case cases[] = {
      {"DVD PAL with LPCM, rate above the limit", kStreamDvdPal, kAudioKindLpcm, 0, 0, 0, 25000, 720, 576, 1, 4,
       0x3, 20000, 8264, 1536, 4, 0x3},
      {"SVCD NTSC with MPEG audio", kStreamSvcdNtsc, kAudioKindMpeg, 2, 1, 224, 29970, 480, 480, 0, 2, 0, 2375,
       2375, 224, 2, 0},
      {"AC-3 sound, unknown field order", kStreamDvdNtsc, kAudioKindAc3, 0, 1, 384, 29970, 720, 480, 0, 7, 0, 6000,
       6000, 384, 1, 0},
      {"no sound, rate 0 takes the default", kStreamMpeg1, kAudioKindNone, 0, 0, 0, 25000, 352, 288, 0, 1, 0, 0, 1000,
       0, 1, 0},
  };
  // The same record passes through all rows, so a field that a call failed to set would still show
  // the previous row's value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(VIODRIVER_SetPublicOptionsEx(&rec, 0, pack(c.videoKbps, c.layer), pack(c.mode, c.audioKbps),
                                             48000, static_cast<DWORD>(c.stream), pack(c.rateMode, c.fieldOrder),
                                             pack(0, c.height), pack(c.width, c.frameRate), c.flags, 0,
                                             static_cast<DWORD>(c.audioKind)));
    const auto* o = reinterpret_cast<const MpegOptions*>(rec);
    // The codec block must follow the stream type as well, although the caller passes no codec
    // value.
    EXPECT_EQ(o->I32(opt::kCodecVideoType), CodecVideoType(c.stream));
    VIOPUBLICOPTIONSEX back{};
    ASSERT_TRUE(VIODRIVER_GetPublicOptionsEx(&rec, &back));
    EXPECT_EQ(back.dwStreamType, static_cast<DWORD>(c.stream));
    EXPECT_EQ(back.lAudioKind, c.audioKind);
    EXPECT_EQ(back.wAudioKbps, c.wantAudioKbps);
    EXPECT_EQ(back.wVideoKbps, c.wantVideoKbps);
    EXPECT_EQ(back.wWidth, c.width);
    EXPECT_EQ(back.wHeight, c.height);
    EXPECT_EQ(back.wFrameRate, c.frameRate);
    EXPECT_EQ(back.wRateMode, c.rateMode);
    EXPECT_EQ(back.wFieldOrder, c.wantFieldOrder);
    EXPECT_EQ(back.dwFlags, c.wantFlags);
    // Whole-number division: the first row is limited from 20000 to 8264, and its variable-rate
    // average is 74376 / 10 = 7437.
    EXPECT_EQ(back.dwAverageKbps, static_cast<DWORD>(c.rateMode == 1 ? c.wantVideoKbps * 9 / 10 : c.wantVideoKbps));
    EXPECT_EQ(back.dwSampleRate, 48000u);
  }

  // With no record the one in force is the base, and a new record comes back.
  MPEGOPTIONS* made = nullptr;
  ASSERT_TRUE(VIODRIVER_SetPublicOptionsEx(&made, 0, pack(1150, 2), pack(1, 224), 44100, kStreamVcdPal, pack(0, 1),
                                           pack(0, 288), pack(352, 25000), 0, 0, kAudioKindMpeg));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(reinterpret_cast<const MpegOptions*>(made)->StreamType(), kStreamVcdPal);
  EXPECT_TRUE(reinterpret_cast<const MpegOptions*>(made)->Valid());

  // A damaged record reads as the default again.
  std::memset(rec, 0x7F, 2);
  ASSERT_TRUE(VIODRIVER_GetPublicOptionsEx(&rec, &ex));
  EXPECT_EQ(ex.dwStreamType, static_cast<DWORD>(kStreamMpeg2));
  EXPECT_TRUE(reinterpret_cast<const MpegOptions*>(rec)->Valid());
  VIODRIVER_FreeOptions(made);
  VIODRIVER_FreeOptions(rec);
  VIODRIVER_UnInit();
}
