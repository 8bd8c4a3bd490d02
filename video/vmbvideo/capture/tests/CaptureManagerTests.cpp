// The capture device manager over the capture manager's test pattern: its
// settings and their limits, the frame-rate list, the records it sends and
// the stop protocol of a real recording.

#include "vmbvideo/CveCaptureManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "k32Comm/ErrorRecord.h"
#include "platform/Profile.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// The hooks are plain function pointers without a context argument, so what they answer has to be
// kept in globals.
std::string g_ini;
bool g_waveInput = true;

bool TestIni(std::string& path) {
  path = g_ini;
  return true;
}
bool TestWaveInput() { return g_waveInput; }
std::string TestText(int id) { return "text " + std::to_string(id); }

// A missing key reads as an empty string, which differs from a stored "0".
std::string Stored(const char* key) {
  char buf[256] = {};
  GetPrivateProfileString("VMBVideoCaputre", key, "", buf, sizeof buf, g_ini.c_str());
  return buf;
}
void Store(const char* section, const char* key, const char* value) {
  WritePrivateProfileString(section, key, value, g_ini.c_str());
}

class CaptureManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path has to be set first, since each Store below writes to the file it names.
    g_ini = (vmbtest::TempDir() / "vmbVideo.ini").string();
    g_waveInput = true;
    CaptureHooks hooks;
    hooks.videoIniPath = TestIni;
    hooks.hasWaveInput = TestWaveInput;
    hooks.resourceText = TestText;
    SetCaptureHooks(hooks);
    // Turns on the library's built-in test pattern and selects it, so the tests need no camera.
    Store("CapMgr", "TestSources", "1");
    Store("CapMgr", "Driver", "Test pattern");
    Store("VMBVideoCaputre", "WorkingFolder", vmbtest::TempDir().c_str());
  }
  // Dialog and hooks outlive a test because they belong to the module. A dialog on the stack of
  // the test body is already gone here, so its pointer must not reach the next test.
  void TearDown() override {
    SetCurrentCaptureDialog(nullptr);
    SetCaptureHooks(CaptureHooks{});
  }
};

TEST_F(CaptureManagerTest, FrameRateListEndsAtTheFirstMissingExtraRate) {
  struct Case {
    const char* count;
    const char* rate0;
    const char* rate1;
    const char* current;
    size_t expectedSize;
    int expectedCurrent;
  };
  const Case cases[] = {
      {"0", "12000", "", "9", 6, 0},      // no extras; an index past the list becomes 0
      {"3", "12000", "0", "6", 7, 6},     // the second extra is 0: the list stops there
      {"2", "12500", "7500", "7", 8, 7},
      {"-1", "12000", "", "-2", 6, 0},
  };
  for (const Case& c : cases) {
    // Start reads the current index and the rate list is read from the file on first use, so the
    // keys are written before the manager exists. Each case sets all four, leaving nothing of the
    // case before.
    Store("VMBVideoCaputre", "FrameRateNo", c.count);
    Store("VMBVideoCaputre", "FrmaeRate0", c.rate0);
    Store("VMBVideoCaputre", "FrmaeRate1", c.rate1);
    Store("VMBVideoCaputre", "CurFrameRate", c.current);
    // A manager reads the rate list only once, so each case needs a new one.
    CveCaptureManager m;
    ASSERT_TRUE(m.Start(nullptr));
    const std::vector<DWORD>* rates = nullptr;
    int count = 0;
    ASSERT_TRUE(m.GetFrameRates(&rates, &count));
    EXPECT_EQ(static_cast<size_t>(count), c.expectedSize) << c.count;
    EXPECT_EQ((*rates)[0], 30000u);
    EXPECT_EQ((*rates)[5], 10000u);
    // The six fixed rates fill the indexes 0 to 5, so the first extra is at 6.
    if (c.expectedSize > 6) {
      EXPECT_EQ((*rates)[6], static_cast<DWORD>(std::stoul(c.rate0)));
    }
    EXPECT_EQ(m.GetCurrentFrameRate(), c.expectedCurrent) << c.count;
    EXPECT_TRUE(m.Stop());
  }
}

TEST_F(CaptureManagerTest, SettingsAreClampedOnReadingAndTheForcedSoundSwitchIsNotSaved) {
  // Read as an unsigned 32-bit number, -5 becomes 4294967291, which is above the limit and is cut
  // to 360000.
  Store("VMBVideoCaputre", "LimitTime", "-5");
  Store("VMBVideoCaputre", "NeedCaputreAudio", "1");
  Store("VMBVideoCaputre", "AudioQuality", "2");
  g_waveInput = false;
  {
    CveCaptureManager m;
    ASSERT_TRUE(m.Start(nullptr));
    EXPECT_EQ(m.GetLimitTime(), 360000u);
    EXPECT_FALSE(m.GetNeedAudio());  // no sound input on this system
    EXPECT_EQ(m.GetAudioQuality(), 2);
    EXPECT_EQ(m.GetWorkingFolder().back(), '/');
    ASSERT_TRUE(m.Stop());
  }
  // The switch was 0 during the session, yet the file keeps the choice that was loaded.
  EXPECT_EQ(Stored("NeedCaputreAudio"), "1");
  EXPECT_EQ(Stored("LimitTime"), "360000");
  EXPECT_EQ(Stored("AudioQuality"), "2");

  g_waveInput = true;
  CveCaptureManager m;
  ASSERT_TRUE(m.Start(nullptr));
  EXPECT_TRUE(m.GetNeedAudio());
  // With a sound input present the switch is the user's own choice, so this time Stop writes it.
  m.SetNeedAudio(FALSE);
  m.SetLimitTime(400000);
  EXPECT_EQ(m.GetLimitTime(), 360000u);
  ASSERT_TRUE(m.Stop());
  EXPECT_EQ(Stored("NeedCaputreAudio"), "0");
}

TEST_F(CaptureManagerTest, RecordsAndFormatsItSends) {
  const KVC_CAPTUREREQ on = CveCaptureManager::MakeCaptureRequest("f", 29970, TRUE, TRUE, 5000);
  // 1000000000 / 29970 is 33366.7, and the integer division drops the fraction.
  EXPECT_EQ(on.framePeriod, 33366u);
  EXPECT_EQ(on.one, 1u);
  EXPECT_EQ(on.needAudio, 1u);
  EXPECT_EQ(on.limitMs, 5000u);
  const KVC_CAPTUREREQ off = CveCaptureManager::MakeCaptureRequest("f", 30000, FALSE, FALSE, 5000);
  EXPECT_EQ(off.framePeriod, 33333u);
  EXPECT_EQ(off.limitMs, 0u);  // auto stop off sends no limit

  struct Q {
    int quality;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint32_t avg;
    uint16_t align;
  };
  // The last row passes 7, which is out of range and must give the same format as quality 1.
  for (const Q& q : {Q{0, 2, 44100, 16, 176400, 4}, Q{1, 1, 22050, 8, 22050, 1}, Q{2, 1, 11025, 8, 11025, 1},
                     Q{7, 1, 22050, 8, 22050, 1}}) {
    const WAVEFORMATEX w = CveCaptureManager::AudioFormatOf(q.quality);
    EXPECT_EQ(w.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(w.nChannels, q.channels) << q.quality;
    EXPECT_EQ(w.nSamplesPerSec, q.rate) << q.quality;
    EXPECT_EQ(w.wBitsPerSample, q.bits) << q.quality;
    EXPECT_EQ(w.nAvgBytesPerSec, q.avg) << q.quality;
    EXPECT_EQ(w.nBlockAlign, q.align) << q.quality;
  }
  EXPECT_EQ(CveCaptureManager::FormatFrameRate(30000), "30");
  EXPECT_EQ(CveCaptureManager::FormatFrameRate(29970), "29.970");
}

TEST_F(CaptureManagerTest, FrameSizesOfTheDriver) {
  CveCaptureManager m;
  ASSERT_TRUE(m.Start(nullptr));
  EXPECT_TRUE(m.GetCapability() & KVC_CAP_FORMAT_LIST);
  const std::vector<KVC_VIDEOFORMAT>* formats = nullptr;
  int count = 0;
  ASSERT_TRUE(m.GetVideoFormats(&formats, &count));
  EXPECT_GT(count, 1);
  ASSERT_TRUE(m.SelectFrameSize(640, 480));
  int w = 0, h = 0;
  ASSERT_TRUE(m.GetFrameSize(&w, &h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  // No format is 641 wide, so the search finds nothing and reports 3200; a near size is not
  // accepted.
  EXPECT_FALSE(m.SelectFrameSize(641, 480));
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 3200);
  EXPECT_FALSE(m.HasOwnSound());
  const std::vector<CaptureDriver>* drivers = nullptr;
  ASSERT_TRUE(m.GetDrivers(&drivers));
  // Looks at the end of the list, so real devices listed before the test pattern do not disturb
  // the check.
  EXPECT_EQ(drivers->back().name, "Test pattern");
  // Switching to the driver already in use still goes through a full disconnect and connect.
  ASSERT_TRUE(m.SwitchDriver(m.GetCurrentDriver()));
  EXPECT_TRUE(m.Stop());
}

TEST_F(CaptureManagerTest, WithoutDriversTheStartFailsWithItsText) {
  Store("CapMgr", "TestSources", "0");
  CveCaptureManager m;
  const BOOL started = m.Start(nullptr);
  // Turning the test pattern off does not remove real devices, so on a machine with one the
  // failure cannot be provoked.
  if (started && m.GetDriverCount() > 0) GTEST_SKIP() << "this machine has a capture device";
  EXPECT_FALSE(started);
  char text[64] = {};
  EXPECT_EQ(c32GetDLLErrorInfo(text, sizeof text, nullptr, nullptr, nullptr, nullptr), 5000);
  // The number is IDS_CAP_NO_DRIVER as passed to the text hook, which shows that the missing
  // driver and not a failed connection was reported.
  EXPECT_STREQ(text, "text 32796");
  // The failed start left the session open; Stop closes it and reports success although no driver
  // was connected.
  EXPECT_TRUE(m.Stop());
}

// A dialog that presses stop at the first progress (too early: ignored) and
// again at the tenth.
class StoppingDialog : public ICaptureDialog {
 public:
  void OnCaptureStarted() override { ++started; }
  void OnCaptureElapsed(DWORD ms) override {
    ++progress;
    lastMs = ms;
    if (progress == 1) {
      CveCaptureManager::RequestStop();
      // Read inside the callback, where CaptureNotify has already moved the state to 2; the
      // request just made needs state 3.
      stateAtFirst = GetCaptureState();
    }
    if (progress == 10) CveCaptureManager::RequestStop();
  }
  void OnCloseRequest() override {}
  int started = 0, progress = 0, stateAtFirst = -1;
  DWORD lastMs = 0;
};

TEST_F(CaptureManagerTest, StopIsHonouredOnlyAfterTheSecondProgress) {
  CveCaptureManager m;
  ASSERT_TRUE(m.Start(nullptr));
  ASSERT_TRUE(m.SelectFrameSize(160, 120));
  m.SetAudioQuality(1);
  m.SetAutoStop(TRUE);
  // The limit is a second way for the recording to end, so the test finishes even if the stop
  // request has no effect.
  m.SetLimitTime(3000);
  StoppingDialog dialog;
  SetCurrentCaptureDialog(&dialog);
  ASSERT_TRUE(m.CaptureVideo());
  EXPECT_EQ(dialog.started, 1);
  EXPECT_EQ(dialog.stateAtFirst, 2);
  // The idle notification after the tenth progress ends the recording before another progress
  // arrives. Had the first request been remembered, the count would be lower.
  EXPECT_EQ(dialog.progress, 10);  // ended by the second press, long before the limit
  // State 1 is set only where a stop request is carried out, so the recording did not end at its
  // limit.
  EXPECT_EQ(GetCaptureState(), 1);
  // The folder comes from the settings file written in SetUp and the extension from the library.
  EXPECT_EQ(m.GetCaptureFile(), (vmbtest::TempDir() / "iTav.avi").string());
  EXPECT_GT(fs::file_size(m.GetCaptureFile()), 0u);
  EXPECT_FALSE(m.IsCapturing());
  EXPECT_TRUE(m.Stop());
}

}  // namespace
