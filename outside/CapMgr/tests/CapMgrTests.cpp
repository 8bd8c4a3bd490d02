// The capture manager on the test pattern driver: lists, formats, and
// recordings read back with ffprobe and FFmpeg. Sound comes from the tone
// source, or from ALSA through a private configuration that plays a WAV file
// into the capture device.

#include "CapMgr/CapMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "k32Comm/ErrorRecord.h"
#include "platform/Profile.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Counts the manager's callbacks. It is a global because the callback gets no user pointer, so
// SetUp resets it for each test.
struct Notes {
  int started = 0;
  int progress = 0;
  int idle = 0;
  DWORD lastElapsed = 0;
  // Negative means never stop.
  int stopAfterProgress = -1;  // answer 0 to the idle call after this many progress calls
};
Notes g_notes;

// Stands in for the owner of a session: it counts each call and answers 1 to go on.
int Notify(int code, void* record) {
  switch (code) {
    case KVC_NOTIFY_STARTED: ++g_notes.started; return 1;
    case KVC_NOTIFY_PROGRESS:
      ++g_notes.progress;
      g_notes.lastElapsed = static_cast<const KVC_PROGRESS*>(record)->elapsedMs;
      return 1;
    case KVC_NOTIFY_IDLE:
      ++g_notes.idle;
      // With stopAfterProgress at 5, the idle call after the fifth progress call answers 0, so
      // exactly five pictures are recorded.
      return g_notes.stopAfterProgress >= 0 && g_notes.progress >= g_notes.stopAfterProgress ? 0 : 1;
    default: return 0;
  }
}

// Zeros and an empty codec name mean that ffprobe reported no such value, for instance no sound
// stream.
struct Probe {
  int width = 0, height = 0;
  int sampleRate = 0, channels = 0;
  std::string audioCodec;
  double duration = 0;
};

// What ffprobe says of a recording.
Probe RunFfprobe(const fs::path& file) {
  // Prints plain key=value lines without section headers, the streams' entries first and then the
  // duration of the whole file.
  const std::string cmd = "ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,sample_rate,channels:format=duration -of default=nw=1 '" + file.string() + "'";
  Probe p;
  FILE* f = popen(cmd.c_str(), "r");
  // A probe that cannot start returns the zeros, which the size checks of the tests then catch.
  if (!f) return p;
  char line[256];
  std::string type;
  while (fgets(line, sizeof line, f)) {
    std::string l(line);
    if (!l.empty() && l.back() == '\n') l.pop_back();
    const auto eq = l.find('=');
    if (eq == std::string::npos) continue;
    const std::string k = l.substr(0, eq), v = l.substr(eq + 1);
    // `type` holds the codec name last seen. ffprobe prints codec_name before codec_type, so when
    // the type turns out to be audio, the name already read belongs to that stream.
    if (k == "codec_name") type = v;
    if (k == "codec_type" && v == "audio") p.audioCodec = type;
    if (k == "width") p.width = std::atoi(v.c_str());
    if (k == "height") p.height = std::atoi(v.c_str());
    if (k == "sample_rate") p.sampleRate = std::atoi(v.c_str());
    if (k == "channels") p.channels = std::atoi(v.c_str());
    if (k == "duration") p.duration = std::atof(v.c_str());
  }
  pclose(f);
  return p;
}

// Peak of the 16-bit sound of a recording, 0..32767.
int SoundPeak(const fs::path& file) {
  // Returns -1 when the file cannot be opened or has no 16-bit PCM sound, and 0 for pure silence,
  // so a lower bound in a test catches both.
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, file.c_str(), nullptr, nullptr) < 0) return -1;
  avformat_find_stream_info(ctx, nullptr);
  int peak = -1;
  const int audio = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (audio >= 0 && ctx->streams[audio]->codecpar->codec_id == AV_CODEC_ID_PCM_S16LE) {
    peak = 0;
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(ctx, pkt) >= 0) {
      if (pkt->stream_index == audio) {
        for (int i = 0; i + 1 < pkt->size; i += 2) {
          // Joins two little-endian bytes and restores the sign: 0x18 0xFC is 0xFC18, which is
          // -1000 and counts as 1000.
          const int v = static_cast<int16_t>(pkt->data[i] | (pkt->data[i + 1] << 8));
          peak = std::max(peak, std::abs(v));
        }
      }
      av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
  }
  avformat_close_input(&ctx);
  return peak;
}

// Gives each test a settings file with the test sources turned on. Connect opens the session,
// SetSize picks a listed format, and Record makes the file and leaves the outcome in ok_.
class CapMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_notes = Notes{};
    ini_ = (vmbtest::TempDir() / "capture.ini").string();
    WritePrivateProfileString("CapMgr", "TestSources", "1", ini_.c_str());
  }
  void TearDown() override {
    // A test that closes its session itself sets handle_ to 0, or the session would be closed
    // twice.
    if (handle_) kvcCaptureUninit(handle_);
  }
  // Opens a session and connects the test pattern.
  void Connect() {
    KVC_INITINFO info{};
    info.style = WS_CHILD | WS_VISIBLE;
    info.notify = Notify;
    ASSERT_TRUE(kvcCaptureInit(ini_.c_str(), &info));
    // Stored before the checks that follow, so TearDown closes the session even when one of them
    // fails.
    handle_ = info.handle;
    const int n = kvcGetTotalNumOfDrivers(handle_);
    ASSERT_GE(n, 1);
    KVC_DRIVERINFO d{};
    // The test pattern is listed after the machine's own drivers, so it is the last entry however
    // many devices there are.
    ASSERT_TRUE(kvcGetDriverInfo(handle_, n - 1, &d));
    ASSERT_STREQ(d.name, "Test pattern");
    ASSERT_TRUE(kvcConnectDriver(handle_, n - 1));
  }
  void SetSize(int w, int h) {
    const KVC_VIDEOFORMAT* list = nullptr;
    ASSERT_TRUE(kvcGetVideoFormatList(handle_, &list));
    // Hands back the listed entry itself, so its pixel format and rate are ones the driver offers.
    // The first entry of a size wins.
    for (int i = 0; i < kvcGetVideoFormatNum(handle_); ++i)
      if (list[i].width == w && list[i].height == h) {
        ASSERT_TRUE(kvcSetVideoFomat(handle_, &list[i]));
        return;
      }
    FAIL() << "no format " << w << "x" << h;
  }
  std::string Record(DWORD limitMs, bool audio) {
    const std::string path = (vmbtest::TempDir() / "rec.avi").string();
    KVC_CAPTUREREQ req{};
    req.path = path.c_str();
    // Gives 33333 microseconds, which the recorder turns back into 30 frames a second.
    req.framePeriod = 1000000000u / 30000u;
    req.one = 1;
    req.needAudio = audio;
    req.limitMs = limitMs;
    // Kept instead of asserted, so a test can clean up or read the error text before it judges the
    // result.
    ok_ = kvcCaptureVideo(handle_, &req);
    return path;
  }
  std::string ini_;
  DWORD handle_ = 0;
  BOOL ok_ = FALSE;
};

// Opens three sessions on one settings file: without the test sources, with them, and once more to
// see that the connected driver was remembered.
TEST_F(CapMgrTest, TestPatternIsListedOnlyWhenAskedForAndRemembered) {
  KVC_INITINFO info{};
  WritePrivateProfileString("CapMgr", "TestSources", "0", ini_.c_str());
  ASSERT_TRUE(kvcCaptureInit(ini_.c_str(), &info));
  for (int i = 0; i < kvcGetTotalNumOfDrivers(info.handle); ++i) {
    KVC_DRIVERINFO d{};
    ASSERT_TRUE(kvcGetDriverInfo(info.handle, i, &d));
    EXPECT_STRNE(d.name, "Test pattern");
  }
  // The index equal to the count is the first one out of range.
  EXPECT_FALSE(kvcGetDriverInfo(info.handle, kvcGetTotalNumOfDrivers(info.handle), nullptr));
  EXPECT_TRUE(kvcCaptureUninit(info.handle));
  // The handle is no longer valid after the first close, and the error record must say so.
  EXPECT_FALSE(kvcCaptureUninit(info.handle));
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), KVC_ERR_STATE);

  WritePrivateProfileString("CapMgr", "TestSources", "1", ini_.c_str());
  Connect();
  const int connected = kvcGetCurrentDriverOrder(handle_);
  kvcCaptureUninit(handle_);
  // Cleared so that TearDown does not close the old session again if the next one fails to open.
  handle_ = 0;
  // A new session knows the driver connected last.
  ASSERT_TRUE(kvcCaptureInit(ini_.c_str(), &info));
  handle_ = info.handle;
  EXPECT_EQ(kvcGetCurrentDriverOrder(handle_), connected);
}

TEST_F(CapMgrTest, FormatsAndTheirChecks) {
  Connect();
  EXPECT_TRUE(kvcGetCapability(handle_) & KVC_CAP_FORMAT_LIST);
  ASSERT_GT(kvcGetVideoFormatNum(handle_), 0);
  SetSize(640, 480);
  KVC_VIDEOFORMAT f{};
  ASSERT_TRUE(kvcGetVideoFormat(handle_, &f));
  EXPECT_EQ(f.width, 640);
  EXPECT_EQ(f.height, 480);
  // One pixel wider than a listed size: the manager must refuse it rather than round it.
  f.width = 641;
  EXPECT_FALSE(kvcSetVideoFomat(handle_, &f));
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), KVC_ERR_FORMAT);

  // Six channels are outside what the manager accepts, though the rest of the format is ordinary.
  const WAVEFORMATEX bad{WAVE_FORMAT_PCM, 6, 44100, 0, 0, 16, 0};
  EXPECT_FALSE(kvcSetAudioFormat(handle_, &bad));
  char ext[8];
  ASSERT_TRUE(kvcGetExtensionName(handle_, ext, sizeof ext));
  EXPECT_STREQ(ext, "avi");
  EXPECT_TRUE(kvcDisconnectDriver(handle_));
  // Disconnecting also empties the format list.
  EXPECT_EQ(kvcGetVideoFormatNum(handle_), 0);
}

// Runs the whole path with picture and sound and checks the file with a separate program as well
// as by its samples.
TEST_F(CapMgrTest, RecordsThreeSecondsOfPictureAndToneAtTheSetSizes) {
  Connect();
  SetSize(320, 240);
  const WAVEFORMATEX mono{WAVE_FORMAT_PCM, 1, 22050, 0, 0, 16, 0};
  ASSERT_TRUE(kvcSetAudioFormat(handle_, &mono));
  const std::string path = Record(3000, true);
  ASSERT_TRUE(ok_);
  const Probe p = RunFfprobe(path);
  EXPECT_EQ(p.width, 320);
  EXPECT_EQ(p.height, 240);
  EXPECT_EQ(p.sampleRate, 22050);
  EXPECT_EQ(p.channels, 1);
  EXPECT_NEAR(p.duration, 3.0, 0.15);
  EXPECT_EQ(g_notes.started, 1);
  // One progress call for each picture: 3 seconds at 30 a second.
  EXPECT_EQ(g_notes.progress, 90);
  // Exact, since elapsed time comes from the frame count and not from a clock.
  EXPECT_EQ(g_notes.lastElapsed, 3000u);
  EXPECT_GT(SoundPeak(path), 1000);  // the tone, not silence
}

TEST_F(CapMgrTest, IdleAnswerZeroEndsTheRecordingWithAPlayableFile) {
  Connect();
  SetSize(160, 120);
  g_notes.stopAfterProgress = 5;
  // A limit of 0 means none, so only the idle answer can end this recording.
  const std::string path = Record(0, false);
  ASSERT_TRUE(ok_);
  EXPECT_EQ(g_notes.progress, 5);
  const Probe p = RunFfprobe(path);
  EXPECT_EQ(p.width, 160);
  EXPECT_EQ(p.sampleRate, 0);  // no sound stream asked for
  // Five pictures at 30 a second last about 0.167 seconds.
  EXPECT_NEAR(p.duration, 5 / 30.0, 0.05);
}

// The ALSA file plugin replaces what its null slave captures with the contents of the raw file, so
// no sound hardware is needed.
TEST_F(CapMgrTest, RecordsSoundFromAlsaCaptureDevice) {
  // Five seconds of a tone in a raw PCM file, read by the ALSA device "wavin".
  const int rate = 22050;
  std::string pcm;
  // 110250 samples of 2 bytes, low byte first. Five seconds leave plenty for a recording of one.
  for (int i = 0; i < rate * 5; ++i) {
    const auto v = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440 * i / rate));
    pcm.push_back(static_cast<char>(v & 0xff));
    pcm.push_back(static_cast<char>((v >> 8) & 0xff));
  }
  const fs::path raw = vmbtest::TempDir() / "tone.raw";
  vmbtest::WriteFile(raw, pcm);
  const fs::path conf = vmbtest::TempDir() / "asound.conf";
  vmbtest::WriteFile(conf, "pcm.wavin {\n type file\n slave { pcm { type null } }\n file \"/dev/null\"\n infile \"" +
                               raw.string() + "\"\n format \"raw\"\n}\n");
  // Set before the session opens so that ALSA finds "wavin" when the recording opens its sound
  // source.
  setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
  WritePrivateProfileString("CapMgr", "AudioDevice", "wavin", ini_.c_str());
  Connect();
  SetSize(160, 120);
  const WAVEFORMATEX mono{WAVE_FORMAT_PCM, 1, static_cast<DWORD>(rate), 0, 0, 16, 0};
  ASSERT_TRUE(kvcSetAudioFormat(handle_, &mono));
  const std::string path = Record(1000, true);
  // Undone before the assertions, because a failed one leaves the test at once and the variable
  // would reach later tests.
  unsetenv("ALSA_CONFIG_PATH");
  char text[256] = {};
  c32GetDLLErrorInfo(text, sizeof text, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(ok_) << text;
  const Probe p = RunFfprobe(path);
  EXPECT_EQ(p.sampleRate, rate);
  EXPECT_NEAR(p.duration, 1.0, 0.1);
  // The tone was written with a peak of 12000, which leaves room for loss in conversion but not
  // for silence.
  EXPECT_GT(SoundPeak(path), 8000);
}

TEST_F(CapMgrTest, SnapshotIsABottomUpDibOfTheSetSize) {
  Connect();
  SetSize(160, 120);
  BYTE* dib = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(kvcCaptureImage(handle_, &dib, &size));
  int32_t w, h;
  uint16_t bits;
  // Copied out byte by byte, because the block is raw memory; 4, 8 and 14 are the offsets of
  // width, height and bits per pixel in the header.
  std::memcpy(&w, dib + 4, 4);
  std::memcpy(&h, dib + 8, 4);
  std::memcpy(&bits, dib + 14, 2);
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 120);
  EXPECT_EQ(bits, 24);
  // 160 pixels of 3 bytes are 480, already a multiple of 4, so the rows carry no padding: 57640
  // bytes in all.
  EXPECT_EQ(size, 40u + 480u * 120u);
  kvcFreeImage(dib);
}

// The session is open but has no driver, so recording and switching the mode must both be refused.
TEST_F(CapMgrTest, CallsWithoutAConnectedDriverFail) {
  KVC_INITINFO info{};
  ASSERT_TRUE(kvcCaptureInit(ini_.c_str(), &info));
  handle_ = info.handle;
  KVC_CAPTUREREQ req{};
  req.path = "x.avi";
  EXPECT_FALSE(kvcCaptureVideo(handle_, &req));
  EXPECT_FALSE(kvcSetMode(handle_, 2));
  // An unknown handle answers with an empty list instead of crashing.
  EXPECT_EQ(kvcGetTotalNumOfDrivers(0xdead), 0);
}

}  // namespace
