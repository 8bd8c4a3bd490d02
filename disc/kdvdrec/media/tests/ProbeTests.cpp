// The media probe: the compliance tables, the record's layout, and probes of
// generated DVD, SVCD and VCD streams held against ffprobe.

#include <gtest/gtest.h>

#include <cstring>

#include "MediaFixtures.h"
#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/media/MediaInfo.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;
using namespace kdvdrec_test;

namespace {

// Looks at the raw bytes, padding included, so it holds only if the whole record was cleared and
// not just its fields.
bool AllZero(const MediaInfo& info) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&info);
  return std::all_of(p, p + sizeof info, [](std::uint8_t b) { return b == 0; });
}

// Builds a complete PCM file in memory, silent samples included. A nonzero junkBytes puts a LIST
// chunk between the format and the data, which a reader has to step over.
std::string WavHeader(int channels, int rate, int bits, std::uint32_t dataBytes, std::uint32_t junkBytes = 0) {
  std::string h;
  // Appends the low n bytes of v, lowest first: le(0x1234, 2) adds 34 12.
  auto le = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) h += static_cast<char>(v >> (8 * i));
  };
  h += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data header make 36. With 4000 data and 9000 junk bytes it is 36 + 4000 + 9008 = 13044, in
  // a file of 13052 bytes.
  le(36 + dataBytes + (junkBytes ? junkBytes + 8 : 0), 4);
  h += "WAVEfmt ";
  le(16, 4);
  le(1, 2);
  le(static_cast<std::uint32_t>(channels), 2);
  le(static_cast<std::uint32_t>(rate), 4);
  // Bytes per second, then bytes per sample frame: 48000 Hz stereo at 16 bits gives 192000 and 4.
  le(static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
  le(static_cast<std::uint32_t>(channels * bits / 8), 2);
  le(static_cast<std::uint32_t>(bits), 2);
  // RIFF chunks are padded to even length; the junk sizes used below are even, so no pad byte is
  // written.
  if (junkBytes) {
    h += "LIST";
    le(junkBytes, 4);
    h += std::string(junkBytes, '\0');
  }
  h += "data";
  le(dataBytes, 4);
  return h + std::string(dataBytes, '\0');
}

}  // namespace

// Frame rates are in thousandths, so 29970 is 29.97 a second. Rows that differ in a single value
// show which flag hangs on it, and the whole mask is compared, so an extra flag fails as well as a
// lost one.
TEST(Probe, VideoComplianceTable) {
  struct Case {
    int coding, w, h, rate;
    std::int64_t r;
    int chroma;
    std::uint32_t flags;
  };
  // The first two rows fix an inclusive limit: 9800000 still has flag 0x01, and one more drops it
  // and leaves 0x48. The MPEG-1 rows at 352x240 and 29970 do the same more coarsely, going from
  // 0x09 at 1500000 to 0x08 at 2000000.
  const Case cases[] = {
      {2, 720, 576, 25000, 9800000, 1, 0x49},   // DVD
      {2, 720, 576, 25000, 9800001, 1, 0x48},   // over the DVD rate
      {2, 720, 480, 29970, 8000000, 2, 0x48},   // 4:2:2 is no DVD video
      {2, 704, 576, 25000, 6000000, 1, 0x49},
      {2, 480, 576, 25000, 2500000, 1, 0x60},   // SVCD
      {2, 480, 480, 29970, 2500000, 1, 0x60},
      {1, 480, 576, 25000, 2500000, 1, 0x00},
      {1, 352, 288, 25000, 1150000, 1, 0x0D},   // VCD
      {1, 352, 240, 29970, 1500000, 1, 0x09},
      {1, 352, 240, 29970, 2000000, 1, 0x08},
      {2, 352, 288, 25000, 4000000, 1, 0x49},
      {1, 720, 480, 23976, 5000000, 1, 0x08},
      {1, 352, 240, 23976, 1150000, 1, 0x0C},
      {2, 720, 480, 23976, 5000000, 1, 0x00},
      {2, 640, 480, 29970, 5000000, 1, 0x00},
      {0, 720, 576, 25000, 5000000, 1, 0x00},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VideoCompliance(c.coding, c.w, c.h, c.rate, c.r, c.chroma), c.flags) << c.w << "x" << c.h << " " << c.r;
}

TEST(Probe, AudioComplianceTable) {
  struct Case {
    int codec, rate, bits, layer;
    std::int64_t b;
    std::uint32_t flags;
  };
  // For codec 2 at 48000 Hz, 384000 gives 0x49 while 448000 or layer 3 gives nothing. At 44100 Hz,
  // 224000 gives 0x6C, and 192000 loses just 0x04. The layer is 0 for the other codecs.
  const Case cases[] = {
      {1, 48000, 24, 0, 0, 0x01},       {1, 96000, 16, 0, 0, 0x00},      {10, 48000, 16, 0, 0, 0x01},
      {10, 48000, 24, 0, 0, 0x00},      {11, 48000, 16, 0, 0, 0x01},     {2, 48000, 16, 2, 384000, 0x49},
      {2, 48000, 16, 2, 448000, 0x00},  {2, 48000, 16, 3, 128000, 0x00}, {3, 48000, 16, 0, 448000, 0x01},
      {3, 44100, 16, 0, 448000, 0x00},  {2, 44100, 16, 2, 224000, 0x6C}, {2, 44100, 16, 2, 192000, 0x68},
      {2, 44100, 16, 2, 32000, 0x00},
  };
  for (const Case& c : cases) EXPECT_EQ(AudioCompliance(c.codec, c.rate, c.bits, c.layer, c.b), c.flags) << c.codec << " " << c.b;
}

// The file flags are worked out from a filled record alone, so no media file is needed. They are
// not a plain AND of the stream flags: video 0x0D with audio 0x6C can give 0x0E, which has a bit
// the video lacks.
TEST(Probe, FileComplianceNeedsTheFileLayout) {
  struct Case {
    std::int32_t video, audio, mux, videoPack, audioPack, audioCount;
    std::uint8_t seqBeforeGop;
    std::uint32_t flags;
  };
  // Against the first row, an audio pack of 2048, a missing sequence header or another mux rate
  // each loses 0x02 and leaves 0x0C. For the super video CD rows 2788800 is still accepted, and
  // one more turns 0x70 into 0x60.
  const Case cases[] = {
      {0x0D, 0x6C, 1411200, 2324, 2324, 1, 1, 0x0E},  // video CD
      {0x0D, 0x6C, 1411200, 2324, 2304, 1, 1, 0x0E},
      {0x0D, 0x6C, 1411200, 2324, 2048, 1, 1, 0x0C},
      {0x0D, 0x6C, 1411200, 2324, 0, 0, 1, 0x0F},     // no audio
      {0x0D, 0x6C, 1411200, 2324, 2324, 1, 0, 0x0C},  // a GOP without a sequence header
      {0x0D, 0x6C, 1400000, 2324, 2324, 1, 1, 0x0C},
      {0x60, 0x6C, 2788800, 2324, 2324, 1, 1, 0x70},  // super video CD
      {0x60, 0x6C, 2788801, 2324, 2324, 1, 1, 0x60},
      {0x60, 0x6C, 2000000, 2324, 2304, 1, 1, 0x60},
      {0x49, 0x01, 10080000, 2048, 2048, 1, 1, 0x01},  // DVD
  };
  for (const Case& c : cases) {
    // Starts from zero, so that the fields not set below are the same in every row.
    MediaInfo info{};
    info.videoFlags = c.video;
    info.muxRate = c.mux;
    info.videoPackSize = c.videoPack;
    info.audioPackSize = c.audioPack;
    info.audioCount = c.audioCount;
    info.audio[0].flags = c.audio;
    info.sequenceBeforeEveryGop = c.seqBeforeGop;
    EXPECT_EQ(FileCompliance(info), c.flags) << c.mux << " " << c.audioPack;
  }
}

TEST(Probe, ReservedArgumentAndUnreadableSources) {
  const auto dir = vmbtest::MakeScratchDir();
  MediaInfo info;
  // Fills the record with nonzero bytes, so that zeros found afterwards must have been written by
  // the probe.
  std::memset(&info, 0xAB, sizeof info);
  // A nonzero second argument is refused, yet the record is cleared all the same.
  EXPECT_EQ(ProbeMediaFile("/nonexistent", 1, &info), KDVD_E_NOTSUPPORTED);
  EXPECT_TRUE(AllZero(info));
  std::memset(&info, 0xAB, sizeof info);
  // A file that cannot be opened still gives S_OK. Callers have to look at the record, not the
  // result, to learn whether anything was found.
  EXPECT_EQ(ProbeMediaFile("/nonexistent", 0, &info), S_OK);
  EXPECT_TRUE(AllZero(info));
  vmbtest::WriteFile(dir / "text.txt", std::string(5000, 'x'));
  // This file can be read but holds no known format; that is also S_OK with an empty record.
  EXPECT_EQ(ProbeMediaFile((dir / "text.txt").c_str(), 0, &info), S_OK);
  EXPECT_TRUE(AllZero(info));
}

// Checks each made file in three ways: against the table, against ffprobe's own reading, and
// against a second probe through a byte stream. The table catches a shared mistake that a
// comparison with ffprobe alone would miss.
TEST(Probe, GeneratedDiscStreamsAgreeWithFfprobe) {
  const auto dir = vmbtest::MakeScratchDir();
  struct Case {
    const char* target;
    int system, container, coding, width, height, frameRate, videoPack, audioPack, codec, audioFlags;
    std::int32_t mux;
    std::uint32_t videoFlags, fileFlags;
  };
  // The SVCD row has a mux rate of 2887200, above the 2788800 that the file compliance table
  // accepts, so its file flags stay at 0x60 instead of 0x70.
  const Case cases[] = {
      {"pal-dvd", 2, 2, 2, 720, 576, 25000, 2048, 2048, 3, 0x01, 10080000, 0x49, 0x01},
      {"ntsc-dvd", 2, 2, 2, 720, 480, 29970, 2048, 2048, 3, 0x01, 10080000, 0x49, 0x01},
      {"pal-svcd", 2, 0, 2, 480, 576, 25000, 2324, 2324, 2, 0x6C, 2887200, 0x60, 0x60},  // muxed above the SVCD file rate
      {"pal-vcd", 1, 0, 1, 352, 288, 25000, 2324, 2324, 2, 0x6C, 1411200, 0x0D, 0x0E},
  };
  for (const Case& c : cases) {
    const auto file = MakeTarget(dir, c.target);
    MediaInfo info;
    ASSERT_EQ(ProbeMediaFile(file.c_str(), 0, &info), S_OK);
    SCOPED_TRACE(c.target);
    EXPECT_EQ(info.systemLayer, c.system);
    EXPECT_EQ(info.container, c.container);
    EXPECT_EQ(info.videoCoding, c.coding);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.frameRate, c.frameRate);
    EXPECT_EQ(info.aspect, 2);
    EXPECT_EQ(info.videoPackSize, c.videoPack);
    EXPECT_EQ(info.audioPackSize, c.audioPack);
    if (c.mux) {
      EXPECT_EQ(info.muxRate, c.mux);
    }
    EXPECT_EQ(static_cast<std::uint32_t>(info.videoFlags), c.videoFlags);
    EXPECT_EQ(info.chromaFormat, 1);
    EXPECT_EQ(info.sequenceBeforeEveryGop, 1);
    // -1 means that no time stamp was found, as the elementary stream test expects; a multiplexed
    // file must have one.
    EXPECT_NE(info.firstVideoPts, -1);
    ASSERT_EQ(info.audioCount, 1);
    EXPECT_EQ(info.compliantAudioCount, 1);
    EXPECT_EQ(info.audio[0].codec, c.codec);
    EXPECT_EQ(info.audio[0].flags, c.audioFlags);
    EXPECT_EQ(info.audio[0].bitsPerSample, 16);
    EXPECT_NE(info.audio[0].firstPts, -1);
    EXPECT_EQ(static_cast<std::uint32_t>(info.fileFlags), c.fileFlags);
    // The same facts as ffprobe finds them.
    const std::string v = Ffprobe(file, "v:0", "codec_name,width,height,r_frame_rate,bit_rate");
    EXPECT_EQ(ProbeValue(v, "codec_name"), c.coding == 2 ? "mpeg2video" : "mpeg1video");
    EXPECT_EQ(ProbeValue(v, "width"), std::to_string(info.width));
    EXPECT_EQ(ProbeValue(v, "height"), std::to_string(info.height));
    // ffprobe prints the rate as a fraction: 30000/1001 is 29.97, which the record holds as 29970.
    EXPECT_EQ(ProbeValue(v, "r_frame_rate"), c.frameRate == 25000 ? "25/1" : "30000/1001");
    const std::string a = Ffprobe(file, "a:0", "codec_name,sample_rate,channels,bit_rate");
    EXPECT_EQ(ProbeValue(a, "codec_name"), c.codec == 3 ? "ac3" : "mp2");
    EXPECT_EQ(ProbeValue(a, "sample_rate"), std::to_string(info.audio[0].sampleRate));
    EXPECT_EQ(ProbeValue(a, "channels"), std::to_string(info.audio[0].channels));
    EXPECT_EQ(ProbeValue(a, "bit_rate"), std::to_string(info.audio[0].bitRate));
    // Probing through a byte stream gives the same record.
    CFileByteStream* stream = nullptr;
    ASSERT_EQ(CFileByteStream::Create(file.string(), &stream), S_OK);
    MediaInfo viaStream;
    EXPECT_EQ(ProbeMediaStream(stream, 0, &viaStream), S_OK);
    stream->Release();
    // Compares padding bytes too. Neither record is initialised here, so this works because the
    // probe clears the whole record before filling it.
    EXPECT_EQ(std::memcmp(&info, &viaStream, sizeof info), 0);
  }
}

// The same video CD stream, now wrapped in CD sectors, must be told apart by its container value
// (1, where the bare file gives 0) while its mux rate stays 1411200.
TEST(Probe, VideoCdSectorFileIsAVideoCdFile) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto mpg = MakeTarget(dir, "pal-vcd");
  const auto dat = dir / "AVSEQ01.DAT";
  WriteBytes(dat, WrapCdxa(ReadBytes(mpg), 3));
  MediaInfo info;
  ASSERT_EQ(ProbeMediaFile(dat.c_str(), 0, &info), S_OK);
  EXPECT_EQ(info.container, 1);
  EXPECT_EQ(info.systemLayer, 1);
  EXPECT_EQ(info.muxRate, 1411200);
  EXPECT_EQ(info.bitRate, 1150000);
  EXPECT_EQ(info.audio[0].bitRate, 224000);
  // Only these two flags are checked; the others may take any value here.
  EXPECT_EQ(info.fileFlags & 0x06, 0x06);
}

// Covers bare video with no system layer around it, where field order and GOP length have to come
// from the video data itself.
TEST(Probe, ElementaryVideoFieldOrderAndGops) {
  const auto dir = vmbtest::MakeScratchDir();
  struct Case {
    const char* args;
    int fieldOrder, gop;
  };
  // Without the interlace options the field order is 0; top field first gives 2 and bottom field
  // first gives 1. Two seconds at 25 frames make 50 pictures, enough for several whole GOPs even
  // at a length of 12.
  const Case cases[] = {
      {"-c:v mpeg2video -g 12 -bf 2", 0, 12},
      {"-c:v mpeg2video -g 6 -flags +ildct+ilme -top 1", 2, 6},
      {"-c:v mpeg2video -g 6 -flags +ildct+ilme -top 0", 1, 6},
  };
  for (const Case& c : cases) {
    const auto es = dir / "v.m2v";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=duration=2:size=720x576:rate=25 " + std::string(c.args) + " -f mpeg2video " +
                       es.string()));
    MediaInfo info;
    ASSERT_EQ(ProbeMediaFile(es.c_str(), 0, &info), S_OK);
    SCOPED_TRACE(c.args);
    EXPECT_EQ(info.systemLayer, 0);
    EXPECT_EQ(info.videoCoding, 2);
    EXPECT_EQ(info.fieldOrder, c.fieldOrder);
    EXPECT_EQ(info.gopLength, c.gop);
    // An elementary stream has no packets to carry time stamps, hence -1.
    EXPECT_EQ(info.firstVideoPts, -1);
    EXPECT_EQ(info.audioCount, 0);
  }
}

TEST(Probe, AudioFiles) {
  const auto dir = vmbtest::MakeScratchDir();
  struct Case {
    const char* name;
    std::string bytes;
    int codec, channels, bits, rate;
    std::uint32_t flags;
  };
  // Being recognised and being compliant are separate: the 24-bit file is fully described but has
  // no flags. The last file's junk chunk is 1048580 bytes, 4 more than 1 MiB, and the probe then
  // reports nothing at all.
  const Case cases[] = {
      {"16.wav", WavHeader(2, 48000, 16, 4000), 10, 2, 16, 48000, 0x01},
      {"24.wav", WavHeader(2, 48000, 24, 6000), 10, 2, 24, 48000, 0x00},
      {"junk.wav", WavHeader(1, 48000, 16, 4000, 9000), 10, 1, 16, 48000, 0x01},   // chunk before the data
      {"huge.wav", WavHeader(1, 48000, 16, 4000, 1048580), 0, 0, 0, 0, 0x00},      // chunk over 1 MiB
  };
  for (const Case& c : cases) {
    vmbtest::WriteFile(dir / c.name, c.bytes);
    MediaInfo info;
    ASSERT_EQ(ProbeMediaFile((dir / c.name).c_str(), 0, &info), S_OK);
    SCOPED_TRACE(c.name);
    // Codec 0 marks a file that must not be recognised; the call still succeeds, with an empty
    // record.
    if (!c.codec) {
      EXPECT_TRUE(AllZero(info));
      continue;
    }
    ASSERT_EQ(info.audioCount, 1);
    EXPECT_EQ(info.audio[0].codec, c.codec);
    EXPECT_EQ(info.audio[0].channels, c.channels);
    EXPECT_EQ(info.audio[0].bitsPerSample, c.bits);
    EXPECT_EQ(info.audio[0].sampleRate, c.rate);
    EXPECT_EQ(static_cast<std::uint32_t>(info.audio[0].flags), c.flags);
  }
  // AIFF, MPEG audio and AC-3 files made by ffmpeg.
  struct Made {
    const char* name;
    const char* args;
    int codec, rate, layer, bitRate, channels;
  };
  // The layer is 0 except for MPEG audio. PCM has no coded bit rate, so it is computed: 44100 * 2
  // * 16 = 1411200. The 5.1 layout counts as 6 channels, the low-frequency one included.
  const Made made[] = {
      {"a.aiff", "-ar 44100 -ac 2 -c:a pcm_s16be", 11, 44100, 0, 44100 * 2 * 16, 2},
      {"a.mp2", "-ar 48000 -ac 2 -c:a mp2 -b:a 256k", 2, 48000, 2, 256000, 2},
      {"a.ac3", "-ar 48000 -ac 2 -c:a ac3 -b:a 192k", 3, 48000, 0, 192000, 2},
      {"mono.ac3", "-ar 48000 -ac 1 -c:a ac3 -b:a 96k", 3, 48000, 0, 96000, 1},
      {"surround.ac3", "-ar 48000 -af aformat=channel_layouts=5.1 -c:a ac3 -b:a 448k", 3, 48000, 0, 448000, 6},
  };
  for (const Made& m : made) {
    // The arguments stand between the input and the output name, so ffmpeg applies them to the
    // output file.
    ASSERT_TRUE(Ffmpeg(std::string("-f lavfi -i sine=duration=1 ") + m.args + " " + (dir / m.name).string()));
    MediaInfo info;
    ASSERT_EQ(ProbeMediaFile((dir / m.name).c_str(), 0, &info), S_OK);
    SCOPED_TRACE(m.name);
    ASSERT_EQ(info.audioCount, 1);
    EXPECT_EQ(info.audio[0].codec, m.codec);
    EXPECT_EQ(info.audio[0].sampleRate, m.rate);
    EXPECT_EQ(info.audio[0].layer, m.layer);
    EXPECT_EQ(info.audio[0].bitRate, m.bitRate);
    EXPECT_EQ(info.audio[0].channels, m.channels);
  }
}
