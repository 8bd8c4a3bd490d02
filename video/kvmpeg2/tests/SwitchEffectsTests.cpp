// What each reading, writing and playing switch of the [VIODRIVER] section
// does: the choice it makes (a table), then the effect on the readers and
// the encoder where one can be seen from outside.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "AudioReader.h"
#include "FrameReader.h"
#include "k32Comm/SystemInfo.h"
#include "mpegcore/MpegEncoder.h"
#include "mpegcore/MpegInfo.h"
#include "mpegcore/MpegOptions.h"
#include "mpegcore/Switches.h"
#include "kvmpeg2/kvMPEG2.h"
#include "platform/Profile.h"
#include "testing/TestEnvironment.h"

using namespace kvmpeg2;

namespace {

std::string SwitchesIni() {
  char path[260] = {};
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_TRUE(k32GetKavloIniFileName(path, sizeof path));
  return path;
}

// Sets a switch for the life of the object.
class ScopedSwitch {
 public:
  // Only the pointer is kept, so the key's text must outlive the object; the callers pass string
  // literals.
  ScopedSwitch(const char* key, const char* value) : key_(key) {
    WritePrivateProfileString("VIODRIVER", key, value, SwitchesIni().c_str());
  }
  // A null value removes the key, so later reads see the default. A value that the file held
  // before the object was made is not put back.
  ~ScopedSwitch() { WritePrivateProfileString("VIODRIVER", key_, nullptr, SwitchesIni().c_str()); }

 private:
  const char* key_;
};

// Reads by byte count, so zero bytes in raw sound survive. The exit status is dropped: a command
// that fails shows only as empty or short output.
std::string CommandOutput(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Two seconds of pictures and a tone in a program stream whose sound starts
// half a second after its picture.
std::string LateSoundFile() {
  const auto path = (vmbtest::TempDir() / "late-sound.mpg").string();
  // The file is made once and then reused by the tests that ask for it. The offset applies to the
  // input that follows it, the tone, and shifts it by 24,000 samples at 48 kHz.
  if (!std::filesystem::exists(path))
    CommandOutput("ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=320x240:rate=25 -itsoffset 0.5 -f lavfi -i "
           "sine=frequency=440:duration=2:sample_rate=48000 -ac 2 -c:v mpeg2video -g 12 -c:a mp2 -f vob " + path);
  return path;
}

}  // namespace

// Each switch and the choice it makes; every other switch at its default.
TEST(SwitchEffects, EachSwitchMakesItsChoice) {
  struct Case {
    const char* key;
    const char* value;
    // Takes the whole set of switches, so that a row can question the reader, writer or log level
    // choice, or a raw value.
    std::function<bool(const VioSwitches&)> holds;
  };
  // The rows with the value 2 show that these switches act on 1 and not on just any nonzero
  // number. A queue size of 0 is raised to 1 block.
  const Case cases[] = {
      {nullptr, nullptr, [](const VioSwitches& s) {
         // With nothing set, a processor count of 1 gives no writer thread, while 2 and 0 both
         // give one.
         const ReaderChoices r = ChooseReaders(s);
         const WriterChoices w = ChooseWriter(s, 1);
         return !r.audioSeekEveryRead && !r.videoSeekEveryFrame && r.soundFromPicture && !r.framesByDuration &&
                !r.dumpReadAudio && !w.thread && w.queueBlocks == 32 && ChooseWriter(s, 2).thread &&
                ChooseWriter(s, 0).thread && DecoderLogLevel(s) == AV_LOG_ERROR;
       }},
      {"AlwaysAudioSeek", "1", [](const VioSwitches& s) { return ChooseReaders(s).audioSeekEveryRead; }},
      {"TestAudioSeeking", "1", [](const VioSwitches& s) { return ChooseReaders(s).audioSeekEveryRead; }},
      {"AlwaysVideoSeek", "1", [](const VioSwitches& s) { return ChooseReaders(s).videoSeekEveryFrame; }},
      {"AlwaysVideoSeek", "2", [](const VioSwitches& s) { return !ChooseReaders(s).videoSeekEveryFrame; }},
      {"AudioReadByDS", "1", [](const VioSwitches& s) { return !ChooseReaders(s).soundFromPicture; }},
      {"AudioReadByDS", "2", [](const VioSwitches& s) { return ChooseReaders(s).soundFromPicture; }},
      {"VideoReadByDS", "1", [](const VioSwitches& s) { return ChooseReaders(s).framesByDuration; }},
      {"DebugReadAudio", "1", [](const VioSwitches& s) { return ChooseReaders(s).dumpReadAudio; }},
      {"ForceWriteThreadMode", "1", [](const VioSwitches& s) { return ChooseWriter(s, 1).thread; }},
      {"WriteThreadBufferSize", "4", [](const VioSwitches& s) { return ChooseWriter(s, 2).queueBlocks == 4; }},
      {"WriteThreadBufferSize", "0", [](const VioSwitches& s) { return ChooseWriter(s, 2).queueBlocks == 1; }},
      {"KavloQuiet", "0", [](const VioSwitches& s) { return DecoderLogLevel(s) == AV_LOG_WARNING; }},
      {"SeekByFrame", "1", [](const VioSwitches& s) { return s.seekByFrame == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key ? std::string(c.key) + "=" + c.value : std::string("defaults"));
    // Built only for rows with a key and destroyed at the end of each pass, so no row sees the
    // switch of the row before.
    std::optional<ScopedSwitch> on;
    if (c.key) on.emplace(c.key, c.value);
    EXPECT_TRUE(c.holds(ReadSwitches(SwitchesIni())));
  }
}

// SeekByFrame: the frame showing (rounded down) against the nearest frame of
// the time; samples always round down.
TEST(SwitchEffects, PlayPositionsBySeekByFrame) {
  struct Case {
    std::int64_t ms;
    std::int64_t rate;
    bool audioOnly;
    bool byFrame;
    std::int64_t want;
  };
  // Frame rates are in thousandths, so the frame is ms * rate / 1,000,000: 61 ms at 25000 is
  // 1.525, giving 1 rounded down and 2 as the nearest, while 59 ms is 1.475 and gives 1 both ways.
  // 1001 ms at 29970 is just under 30. Sound divides by 1000 instead, and 999 ms at 48000 is
  // exactly 47952.
  const Case cases[] = {
      {61, 25000, false, true, 1},    {61, 25000, false, false, 2},  {59, 25000, false, true, 1},
      {59, 25000, false, false, 1},   {0, 29970, false, false, 0},   {1001, 29970, false, true, 29},
      {1001, 29970, false, false, 30}, {999, 48000, true, false, 47952}, {999, 48000, true, true, 47952},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlayPositionFromMs(c.ms, c.rate, c.audioOnly, c.byFrame), c.want)
        << c.ms << " ms at " << c.rate << (c.byFrame ? " by frame" : "");
}

// KavloQuiet: FFmpeg's warnings are let through only when it is 0.
TEST(SwitchEffects, KavloQuietSetsTheDecodersMessageLevel) {
  {
    // The switch has to be in the file before the driver starts. The block ends its life before
    // the second start, which must then set the level back, since FFmpeg keeps one level for the
    // whole process.
    ScopedSwitch loud("KavloQuiet", "0");
    ASSERT_TRUE(VIODRIVER_Init());
    EXPECT_EQ(av_log_get_level(), AV_LOG_WARNING);
    VIODRIVER_UnInit();
  }
  ASSERT_TRUE(VIODRIVER_Init());
  EXPECT_EQ(av_log_get_level(), AV_LOG_ERROR);
  VIODRIVER_UnInit();
}

// AudioReadByDS: sample 0 is the sound's own first sample, not the
// picture's start, so the half second of silence before the sound is gone.
TEST(SwitchEffects, AudioReadByDsCountsFromTheSoundsStart) {
  const std::string path = LateSoundFile();
  const std::string pcm = CommandOutput("ffmpeg -v error -i " + path + " -map 0:a -f s16le -ac 2 -");
  // One second of stereo 16-bit sound is 48,000 * 4 bytes, more than enough for the 4800 samples
  // compared below.
  ASSERT_GT(pcm.size(), 48000u * 4);
  const auto* decoded = reinterpret_cast<const std::int16_t*>(pcm.data());
  // The result goes out through a parameter because ASSERT needs a void function. A failed
  // assertion leaves only this lambda, so the size checks after the calls catch a window that was
  // never filled. The driver is started anew on each call, after any switch has been set.
  auto window = [&](long first, std::vector<std::int16_t>& out) {
    ASSERT_TRUE(VIODRIVER_Init());
    void* reader = VIODRIVER_ReadAudioBegin(path.c_str(), nullptr, nullptr);
    ASSERT_NE(reader, nullptr);
    void* buffer = nullptr;
    ASSERT_TRUE(VIODRIVER_ReadAudio(reader, static_cast<DWORD>(first), 4800, &buffer, 0));
    const auto* got = static_cast<const std::int16_t*>(buffer);
    // Copied before the reader that supplied the buffer is closed; 4800 samples in two channels
    // are 9600 values.
    out.assign(got, got + 4800 * 2);
    VIODRIVER_ReadAudioEnd(reader);
    VIODRIVER_UnInit();
  };
  std::vector<std::int16_t> fromPicture, fromSound;
  window(0, fromPicture);
  {
    ScopedSwitch byDs("AudioReadByDS", "1");
    window(0, fromSound);
  }
  ASSERT_EQ(fromPicture.size(), 9600u);
  ASSERT_EQ(fromSound.size(), 9600u);
  EXPECT_EQ(fromPicture, std::vector<std::int16_t>(9600, 0));  // the first 0.1 s is before the sound
  EXPECT_EQ(fromSound, std::vector<std::int16_t>(decoded, decoded + 9600));
}

// AlwaysAudioSeek and TestAudioSeeking: each read seeks to its first sample;
// the samples stay the same.
TEST(SwitchEffects, AudioSeekEveryReadSeeksAndReadsTheSame) {
  const std::string path = LateSoundFile();
  auto reads = [&](bool seekEveryRead, int& seeks) {
    auto r = CAudioReader::Open(path, true, seekEveryRead);
    std::vector<std::int16_t> all;
    if (!r) return all;
    // The reads leave gaps of 3000 samples: the first ends at 32,000 and the next begins at
    // 35,000. Without the switch these gaps must be crossed without a seek.
    for (long first : {30000L, 35000L, 40000L}) {
      std::vector<std::int16_t> out(2000 * 2);
      std::int64_t got = 0;
      EXPECT_EQ(r->Read(first, 2000, out, got), SoundPiece::kComplete);
      all.insert(all.end(), out.begin(), out.end());
    }
    seeks = r->Seeks();
    return all;
  };
  // The counts start at -1, a value no successful run leaves, so a reader that failed to open
  // cannot pass for one with no seeks.
  int onward = -1, seeking = -1;
  const auto a = reads(false, onward);
  const auto b = reads(true, seeking);
  ASSERT_EQ(a.size(), 3u * 4000);
  EXPECT_EQ(a, b);
  EXPECT_EQ(onward, 0);
  EXPECT_EQ(seeking, 3);
}

// AlwaysVideoSeek: every frame read seeks; the frames stay the same, through
// the driver too.
TEST(SwitchEffects, VideoSeekEveryFrameSeeksAndReadsTheSame) {
  const std::string path = LateSoundFile();
  auto frames = [&](bool seekEveryFrame, int& seeks) {
    auto r = k32video::CFrameReader::Open(path.c_str());
    std::vector<std::vector<std::uint8_t>> dibs;
    if (!r) return dibs;
    r->SetSeekEveryFrame(seekEveryFrame);
    // Three frames in a row and then a jump, so both reading onward and skipping ahead are
    // compared.
    for (int f : {30, 31, 32, 40}) {
      EXPECT_TRUE(r->Read(f)) << f;
      dibs.emplace_back(r->Dib(), r->Dib() + r->DibSize());
    }
    seeks = r->Seeks();
    return dibs;
  };
  int onward = -1, seeking = -1;
  const auto a = frames(false, onward);
  const auto b = frames(true, seeking);
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a, b);
  EXPECT_LE(onward, 2);  // frames 31 and 32 are decoded on to
  EXPECT_GE(seeking, 4);

  // The same frame now comes through the driver, with the switch set before it starts. Frame 40 is
  // the fourth one read above, hence a[3], and the comparison covers the header as well as the
  // pixels.
  ScopedSwitch always("AlwaysVideoSeek", "1");
  ASSERT_TRUE(VIODRIVER_Init());
  void* reader = VIODRIVER_ReadVideoBegin(path.c_str(), nullptr, 0);
  ASSERT_NE(reader, nullptr);
  BITMAPINFOHEADER* dib = nullptr;
  ASSERT_TRUE(VIODRIVER_ReadVideo(reader, 40, &dib, nullptr));
  EXPECT_EQ(std::memcmp(dib, a[3].data(), a[3].size()), 0);
  VIODRIVER_ReadVideoEnd(reader);
  VIODRIVER_UnInit();
}

// VideoReadByDS: the frame count is the video's duration times its rate, not
// the pictures counted; a stream with a one-second gap shows the difference.
TEST(SwitchEffects, VideoReadByDsMeasuresFramesByDuration) {
  const auto path = (vmbtest::TempDir() / "gap.mpg").string();
  // Pictures from number 25 on are moved one second later: number 24 shows at 0.96 s and number 25
  // at 2 s. The 50 pictures therefore span 3 seconds, or 75 frames at 25 a second. Passthrough
  // keeps ffmpeg from filling the gap with repeated pictures.
  CommandOutput("ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=320x240:rate=25 -vf "
         "\"setpts=N/(25*TB)+gte(N\\,25)/TB\" -fps_mode passthrough -c:v mpeg2video -f vob " + path + " 2>/dev/null");
  VIOFILEINFO counted{}, measured{};
  ASSERT_TRUE(VIODRIVER_Init());
  ASSERT_TRUE(VIODRIVER_GetFileInfo(path.c_str(), &counted));
  VIODRIVER_UnInit();
  {
    ScopedSwitch byDs("VideoReadByDS", "1");
    ASSERT_TRUE(VIODRIVER_Init());
    ASSERT_TRUE(VIODRIVER_GetFileInfo(path.c_str(), &measured));
    VIODRIVER_UnInit();
  }
  EXPECT_EQ(counted.frameCount, 50);
  EXPECT_NEAR(measured.frameCount, 75, 2);
}

// DebugReadAudio: every sound reader writes what it hands out to
// ReadA<n>.raw in the application data folder.
TEST(SwitchEffects, DebugReadAudioDumpsWhatTheReaderHandsOut) {
  const std::string path = LateSoundFile();
  char folder[260] = {};
  ASSERT_TRUE(k32GetAppDataFolder(folder, sizeof folder, 1, 1));
  // Dumps of earlier readers are removed first, because the search below accepts any number in the
  // name.
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().starts_with("ReadA")) std::filesystem::remove(e.path());
  std::vector<std::int16_t> handed;
  {
    ScopedSwitch dump("DebugReadAudio", "1");
    ASSERT_TRUE(VIODRIVER_Init());
    void* reader = VIODRIVER_ReadAudioBegin(path.c_str(), nullptr, nullptr);
    ASSERT_NE(reader, nullptr);
    // The reads start at 0.5 s and at 1 s. What lies between them is not handed out, so it must
    // not appear in the dump either.
    for (DWORD first : {24000u, 48000u}) {
      void* buffer = nullptr;
      ASSERT_TRUE(VIODRIVER_ReadAudio(reader, first, 1000, &buffer, 0));
      const auto* got = static_cast<const std::int16_t*>(buffer);
      handed.insert(handed.end(), got, got + 2000);
    }
    VIODRIVER_ReadAudioEnd(reader);
    VIODRIVER_UnInit();
  }
  std::string dumped;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().starts_with("ReadA")) dumped = vmbtest::ReadFile(e.path());
  // Two reads of 1000 stereo samples are 4000 values, or 8000 bytes.
  ASSERT_EQ(dumped.size(), handed.size() * 2);
  EXPECT_EQ(std::memcmp(dumped.data(), handed.data(), dumped.size()), 0);
}

// WriteThreadBufferSize bounds the writer thread's queue; without a writer
// thread (one processor, ForceWriteThreadMode 0) the caller's thread codes
// and the output is the same.
TEST(SwitchEffects, WriterThreadAndItsQueue) {
  MpegOptions o = DefaultOptions(16);
  OutputDescription out;
  ApplyStreamPreset(o, EntryOfStreamType(kStreamVcdPal), out);
  ApplyOptionsPage(o, o.VideoKbps(), true, false, out);
  const auto dir = vmbtest::MakeScratchDir("writer-thread");
  // Encodes the same 50 frames on each call and returns the finished file's bytes, so two calls
  // differ only in the name, the thread and the queue size.
  auto encode = [&](const char* name, bool thread, int blocks, std::size_t& most, bool& used) {
    EncoderInit init;
    init.path = (dir / name).string();
    init.width = 352, init.height = 288, init.frameRate = 25000, init.sampleRate = 44100;
    init.threads = 1;
    init.writerThread = thread;
    init.queueBlocks = blocks;
    MpegEncoder enc;
    EXPECT_TRUE(enc.Init(init, o)) << enc.Error();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(352 * 3) * 288);
    // One frame's share of the sound: 44,100 / 25 = 1764 samples, in two channels.
    std::vector<std::int16_t> tone(1764 * 2);
    for (int f = 0; f < 50; ++f) {
      for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i / 7 + f * 3);
      // i / 2 gives both channels the same value, and f * 1764 carries the wave on from the frame
      // before.
      for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(6000 * std::sin(static_cast<double>(f * 1764 + i / 2) * 0.06));
      EXPECT_TRUE(enc.EncodeFrame(pixels.data(), 24));
      EXPECT_TRUE(enc.EncodeAudio(tone.data(), 1764));
    }
    // Both values are taken while the encoder is still running; the file is read only after End
    // has finished it.
    most = enc.MostQueued();
    used = enc.UsesWriterThread();
    EXPECT_TRUE(enc.End(false)) << enc.Error();
    return vmbtest::ReadFile(init.path);
  };
  std::size_t most = 0;
  bool used = false;
  const std::string threaded = encode("threaded.mpg", true, 2, most, used);
  EXPECT_TRUE(used);
  EXPECT_GE(most, 1u);
  EXPECT_LE(most, 2u);
  const std::string inline_ = encode("inline.mpg", false, 2, most, used);
  EXPECT_FALSE(used);
  EXPECT_EQ(most, 0u);
  // Two empty files would also compare equal, so this check has to come first.
  ASSERT_FALSE(threaded.empty());
  EXPECT_EQ(threaded, inline_);
}
