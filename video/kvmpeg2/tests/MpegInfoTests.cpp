/*
 * Checks what ParseSequenceHeader and ScanMpegFile put into an MPEGINFO, and which inputs the scan
 * turns down. Small inputs are built byte by byte and go straight to the parser or, by way of a
 * file in the temporary directory, to the scan. Larger ones are made by ffmpeg and compared with
 * what ffprobe reports, so both programs must be on the path. Frame rates are expected in
 * thousandths of a frame per second, video bit rates in bit/s and audio bit rates in kbit/s.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/time.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "mpegcore/MpegInfo.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

using namespace kvmpeg2;

namespace {

// Collects standard output only, joining lines longer than the buffer. A failed start gives an
// empty string and the exit status is dropped, so callers notice a failure through their checks on
// the output or on the file made.
std::string Shell(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// Width and height take 12 bits each, so 16 00 F0 reads as 0x160 and 0x0F0. 02 CE and the top two
// bits of E0 give 718 * 4 + 3 = 2875, in units of 400 bit/s: 1150000.
std::vector<std::uint8_t> SequenceHeader(bool extension) {
  // 352x240, aspect 1, rate code 4, bit rate 2875, marker, VBV 10 bits,
  // no matrices, then the next start code.
  std::vector<std::uint8_t> b = {0, 0, 1, 0xB3, 0x16, 0x00, 0xF0, 0x14, 0x02, 0xCE, 0xE0, 0x00};
  // B5 starts an extension, which marks the stream as MPEG-2; B8 starts a group of pictures, which
  // leaves it MPEG-1.
  const std::uint8_t next[] = {0, 0, 1, static_cast<std::uint8_t>(extension ? 0xB5 : 0xB8)};
  b.insert(b.end(), next, next + 4);
  b.resize(256, 0);
  return b;
}

MPEGINFO ScanBytes(const std::vector<std::uint8_t>& bytes) {
  const auto path = vmbtest::TempDir() / "scan.bin";
  vmbtest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
  MPEGINFO info;
  // EXPECT and not ASSERT, which can't be used in a function that returns a value. After a failed
  // scan the caller still gets info and runs its own checks.
  EXPECT_TRUE(ScanMpegFile(path.string(), info));
  return info;
}

}  // namespace

TEST(MpegHeaders, SequenceHeaderGivesSizeRateAndKind) {
  for (bool ext : {false, true}) {
    MPEGINFO info;
    ParseSequenceHeader(SequenceHeader(ext), info);
    EXPECT_EQ(info.width, 352);
    EXPECT_EQ(info.height, 240);
    EXPECT_EQ(info.VideoRate, 29970);
    EXPECT_EQ(info.bitRate, 1150000);
    EXPECT_EQ(info.aspectCode, 1);
    EXPECT_EQ(info.dwFileType, ext ? kFileMpeg2 : kFileMpeg1);
  }
  // A header cut short reads no bytes past its end.
  MPEGINFO cut;
  const auto whole = SequenceHeader(false);
  // Eight bytes hold the start code, size, aspect and rate code, but neither the bit rate nor the
  // next start code. With no extension to see, the kind must come out as MPEG-1.
  ParseSequenceHeader(std::span(whole).first(8), cut);
  EXPECT_EQ(cut.width, 352);
  EXPECT_EQ(cut.dwFileType, kFileMpeg1);
}

TEST(MpegHeaders, RawSoundFilesByTheirFirstBytes) {
  struct Case {
    std::vector<std::uint8_t> head;
    int type, rate, channels, kbits;
  };
  // The fifth AC-3 byte has the sample rate code in its top two bits and the frame size code in
  // the other six: 0x48 is 1 and 8, so 44100 Hz and 64 kbit/s.
  const Case cases[] = {
      {{0x0B, 0x77, 0, 0, 0x1E}, kAudioAc3, 48000, 2, 448},        // frame size code 30
      {{0x0B, 0x77, 0, 0, 0x48}, kAudioAc3, 44100, 2, 64},
      {{'C', 'P', 0x05, 0}, kAudioLpcm, 96000, 2, 3072},
      {{'C', 'Q', 0x00, 0}, kAudioLpcm, 48000, 1, 1536},
  };
  for (const Case& c : cases) {
    auto bytes = c.head;
    bytes.resize(4096, 0);
    MPEGINFO info = ScanBytes(bytes);
    EXPECT_EQ(info.audioType, c.type);
    EXPECT_EQ(info.AudioRate, c.rate);
    EXPECT_EQ(info.Channel, c.channels);
    EXPECT_EQ(info.audioBitRate, c.kbits);
    EXPECT_EQ(info.hasVideo, 0);
  }
}

TEST(MpegHeaders, AudioPacketAfterFortyKilobytesIsFound) {
  std::vector<std::uint8_t> b = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0, 0, 3, 0xF8};  // MPEG-2 pack
  auto packet = [&](int id, const std::vector<std::uint8_t>& payload) {
    // The length field counts what comes after it: the three bytes 0x80, 0, 0 and the payload. For
    // 2000 bytes that is 2003, stored as 07 D3.
    const std::size_t len = payload.size() + 3;
    const std::uint8_t h[] = {0, 0, 1, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(len >> 8),
                              static_cast<std::uint8_t>(len), 0x80, 0, 0};
    b.insert(b.end(), h, h + 9);
    b.insert(b.end(), payload.begin(), payload.end());
  };
  packet(0xE0, SequenceHeader(true));
  // Thirty packets of 2009 bytes put 60270 bytes between video and sound, so a scan that looks
  // only at the start of the file would miss the audio.
  for (int i = 0; i < 30; ++i) packet(0xBE, std::vector<std::uint8_t>(2000, 0xFF));  // padding
  packet(0xC0, {0xFF, 0xFD, 0xC4, 0x00, 0, 0, 0, 0});  // layer II, 256 kbit/s, 48 kHz, stereo
  b.resize(b.size() + 1000, 0);
  const MPEGINFO info = ScanBytes(b);
  EXPECT_EQ(info.width, 352);
  EXPECT_EQ(info.hasAudio, 1);
  EXPECT_EQ(info.audioType, kAudioLayer2);
  EXPECT_EQ(info.AudioRate, 48000);
  EXPECT_EQ(info.audioBitRate, 256);
  EXPECT_EQ(info.Channel, 2);
}

TEST(MpegHeaders, StreamsWithoutPayloadsAndOtherFilesAreRefused) {
  const std::vector<std::vector<std::uint8_t>> refused = {
      {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0, 1},  // a pack and nothing else
      std::vector<std::uint8_t>(30000, 0x12),
      {},
  };
  for (const auto& bytes : refused) {
    const auto path = vmbtest::TempDir() / "refused.bin";
    vmbtest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    MPEGINFO info;
    EXPECT_FALSE(ScanMpegFile(path.string(), info));
  }
  MPEGINFO info;
  EXPECT_FALSE(ScanMpegFile((vmbtest::TempDir() / "missing.mpg").string(), info));
}

// A FIFO or a device named as a film is refused at once by the scan and the
// demuxer behind it.
TEST(MpegHeaders, FifosAndDevicesAreRefusedAtOnce) {
  const auto pipe = vmbtest::TempDir() / "pipe.mpg";
  const auto zero = vmbtest::TempDir() / "zero.mpg";
  vmbtest::MakeFifo(pipe);
  vmbtest::LinkToZeroDevice(zero);
  const uint64_t readBefore = vmbtest::BytesReadSoFar();
  for (const auto& file : {pipe, zero}) {
    MPEGINFO info{};
    // Starts as true, so only a scan that ran and answered no can pass.
    bool scanned = true;
    ASSERT_TRUE(vmbtest::EndsWithin(vmbtest::kBusyMachineLimit, [&] { scanned = ScanMpegFile(file.string(), info); },
                                    {pipe}))
        << file;
    EXPECT_FALSE(scanned) << file;
  }
  // The zero device never runs out, so the time limit alone could miss a scan that reads a lot
  // before giving up. Both files together must cost less than 1 MiB.
  EXPECT_LT(vmbtest::BytesReadSoFar() - readBefore, uint64_t{1} << 20);
}

TEST(MpegHeaders, CachedAnswerUntilTheFileIsTouched) {
  const auto path = vmbtest::TempDir() / "cached.m1v";
  auto bytes = SequenceHeader(false);
  vmbtest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  MPEGINFO first;
  ASSERT_TRUE(ScanMpegFile(path.string(), first));
  // Same size and time: the cache answers, even though the bytes changed.
  bytes[4] = 0x2D;  // 720 wide
  vmbtest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
  // Writing the file gave it a new modification time, so the saved times go back with their
  // nanoseconds.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  MPEGINFO again;
  ASSERT_TRUE(ScanMpegFile(path.string(), again));
  EXPECT_EQ(again.width, 352);
  // The bytes stay as they are; only the modification time moves, and that must be enough to drop
  // the cached answer. 2D 00 then reads as 0x2D0, which is 720.
  const timespec later[2] = {st.st_atim, {st.st_mtim.tv_sec + 5, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  MPEGINFO touched;
  ASSERT_TRUE(ScanMpegFile(path.string(), touched));
  EXPECT_EQ(touched.width, 720);
}

// Files of each kind made by the encoder at test time; the scan must agree
// with the probe on size, rate and frame count.
TEST(MpegHeaders, AgreesWithTheProbe) {
  struct Case {
    const char* name;
    const char* args;
    std::uint32_t fileType;
    int audioType;
  };
  const Case cases[] = {
      {"vcd.mpg", "-target ntsc-vcd", VCD_FILE_FORMAT, kAudioLayer2},
      {"svcd.mpg", "-target pal-svcd", kFileSvcdPal, kAudioLayer2},
      {"dvd-ac3.mpg", "-target pal-dvd -c:a ac3", kFileDvdPal, kAudioAc3},
      {"dvd-mp2.mpg", "-target ntsc-dvd -c:a mp2 -b:a 224k", kFileDvdNtsc, kAudioLayer2},
      {"dvd-lpcm.mpg", "-target pal-dvd -c:a pcm_dvd", kFileDvdPal, kAudioLpcm},
      {"video.m2v", "-an -c:v mpeg2video -s 640x360 -r 25 -f mpeg2video", kFileMpeg2VideoOnly, kAudioNone},
      {"video.m1v", "-an -c:v mpeg1video -s 320x240 -r 24 -f mpeg1video", kFileMpeg1VideoOnly, kAudioNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = (vmbtest::TempDir() / c.name).string();
    Shell("ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=320x240:rate=25 -f lavfi -i "
        "sine=duration=2:sample_rate=48000 " + std::string(c.args) + " " + path);
    const std::string probe = Shell("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                  "stream=width,height,avg_frame_rate,nb_read_frames -of csv=p=0 " + path);
    int w = 0, h = 0, num = 0, den = 1, frames = 0;
    // The probe prints one line such as 640,360,25/1,50. Fewer than five values means no usable
    // file or no probe, and the assertion then ends the whole test, later cases included.
    ASSERT_EQ(std::sscanf(probe.c_str(), "%d,%d,%d/%d,%d", &w, &h, &num, &den, &frames), 5) << probe;
    MPEGINFO info;
    ASSERT_TRUE(ScanMpegFile(path, info));
    EXPECT_EQ(info.width, w);
    EXPECT_EQ(info.height, h);
    // For NTSC, 30000/1001 gives 29970.03, rounded to 29970.
    EXPECT_EQ(info.VideoRate, static_cast<int>(std::lround(num * 1000.0 / den)));
    EXPECT_EQ(info.frameCount, frames);
    EXPECT_EQ(info.dwFileType, c.fileType);
    EXPECT_EQ(info.audioType, c.audioType);
  }
  // A transport stream carries MPEG-2 video too, but its packet layout is not one the scan
  // accepts.
  const auto ts = (vmbtest::TempDir() / "stream.ts").string();
  Shell("ffmpeg -v error -y -f lavfi -i testsrc=duration=1:size=320x240:rate=25 -c:v mpeg2video -f mpegts " + ts);
  MPEGINFO info;
  EXPECT_FALSE(ScanMpegFile(ts, info));
}

// A layer III file whose tag comes ahead of the first frame is still found,
// and its length comes from the whole stream.
TEST(MpegHeaders, TaggedLayerThreeSound) {
  // The 300-letter title makes the tag longer than 127 bytes, so its length no longer fits in one
  // of the tag's seven-bit size bytes.
  const auto path = (vmbtest::TempDir() / "tagged.mp3").string();
  Shell("ffmpeg -v error -y -f lavfi -i sine=duration=2:sample_rate=44100 -ac 2 -c:a libmp3lame -b:a 128k "
        "-metadata title=" + std::string(300, 'T') + " -id3v2_version 3 " + path);
  MPEGINFO info;
  ASSERT_TRUE(ScanMpegFile(path, info));
  EXPECT_EQ(info.hasVideo, 0);
  EXPECT_EQ(info.audioType, kAudioLayer3);
  EXPECT_EQ(info.layer, 3);
  EXPECT_EQ(info.AudioRate, 44100);
  EXPECT_EQ(info.Channel, 2);
  EXPECT_EQ(info.audioBitRate, 128);
  // The length the probe gives, encoder padding included.
  const double seconds = std::stod(Shell("ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 " + path));
  // Samples are counted per channel, so stereo does not double the figure. One sample of slack
  // covers the probe's rounded decimals, while a miscount by one frame of 1152 samples would fail.
  EXPECT_NEAR(info.sampleCount, seconds * 44100, 1);
}
