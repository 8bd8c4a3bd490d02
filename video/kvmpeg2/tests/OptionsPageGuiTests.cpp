/*
 * Plays scripted user input into the driver's modal options page, its encoder settings dialog and
 * the open dialog, then checks what the confirmed values became. A DialogScript is first filled
 * with steps; Run then calls the function that shows the dialog, and the steps act while that call
 * is still blocked. Values leave the options page by two routes, the driver's record in force and
 * the VIOOUTPUTDESC passed in, and both are compared. The driver calls of a test sit between
 * VIODRIVER_Init and VIODRIVER_UnInit.
 */
#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "k32Comm/SystemInfo.h"

#include "mpegcore/MpegOptions.h"
#include "kvmpeg2/kvMPEG2.h"
#include "platform/HelpFile.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Profile.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

using vmbuitest::DialogScript;
using namespace kvmpeg2;

namespace {

// Returns a copy by value, so the driver's allocation is given back at once and the caller has
// nothing to free. The null path asks for the record in force instead of one describing a file.
// The cast relies on MPEGOPTIONS being the same bytes as an MpegOptions.
MpegOptions RecordInForce() {
  MPEGOPTIONS* h = nullptr;
  EXPECT_TRUE(VIODRIVER_GetOptions(&h, nullptr));
  MpegOptions o = *reinterpret_cast<MpegOptions*>(h);
  VIODRIVER_FreeOptions(h);
  return o;
}

}  // namespace

TEST(OptionsPageGui, ValuesGoThroughTheRecordAndComeBack) {
  ASSERT_TRUE(VIODRIVER_Init());
  VIOOPTIONSPAGEPROC proc = nullptr;
  int number = 0;
  ASSERT_TRUE(VIODRIVER_GetOptionsUIPageTemplate(nullptr, nullptr, &number, &proc));
  EXPECT_EQ(number, 25800);
  ASSERT_NE(proc, nullptr);
  VIOOUTPUTDESC desc{1, 25000, 640, 480, 44100, 0, 1};

  DialogScript script;
  // The stream type comes first because a stream preset brings its own video rate, which would
  // replace a rate typed earlier.
  script.Select(25801, 5)  // DVD (PAL)
      .Set(25809, "5000")
      .Set(25805, "59")
      .Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "kvmpeg2-options-dvd-pal").empty()); })
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return proc(nullptr, &desc); }), IDOK);
  // A step that fails inside the dialog is collected in the script, so it has to be turned into a
  // test failure here or it would pass unnoticed.
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;

  MpegOptions o = RecordInForce();
  EXPECT_EQ(o.StreamType(), kStreamDvdPal);
  EXPECT_EQ(o.VideoKbps(), 5000);
  // The rate is held in kbit/s and again in bit/s, so 5000 becomes 5000000. In variable mode (1)
  // the average is nine tenths of that, 4500000.
  EXPECT_EQ(o.F64(opt::kRate), 5000000.0);
  EXPECT_EQ(o.RateMode(), 1);
  EXPECT_EQ(o.F64(opt::kAverageRate), 4500000.0);
  EXPECT_EQ(o.AudioKind(), kAudioKindLpcm);
  EXPECT_EQ(o.I32(opt::kFastFlag), 1);
  // Quality 59 lies below 60, which sets the fast flag and gives level 59 / 2 + 2 = 31 in whole
  // numbers.
  EXPECT_EQ(o.I32(opt::kCodecLevel), 31);
  EXPECT_EQ(o.I32(opt::kCodecVideoType), 4);
  EXPECT_EQ(desc.dwWidth, 720u);
  EXPECT_EQ(desc.dwHeight, 576u);
  EXPECT_EQ(desc.dwSampleRate, 48000u);

  // Shown again, the page reads the record back.
  std::string rate, quality, stream;
  DialogScript again;
  again.Read(25809, &rate).Read(25805, &quality).Read(25801, &stream).Press(IDCANCEL);
  EXPECT_EQ(again.Run([&] { return proc(nullptr, &desc); }), IDCANCEL);
  for (const std::string& e : again.Errors()) ADD_FAILURE() << e;
  EXPECT_EQ(rate, "5000");
  // 58 and not the typed 59: the page rebuilds quality from the stored level, (31 - 2) * 2, so odd
  // values lose one.
  EXPECT_EQ(quality, "58");
  EXPECT_EQ(stream, "DVD (PAL)");
  VIODRIVER_UnInit();
}

// With the Advance switch the page offers the encoder's own settings; what
// is confirmed there comes back into the page and the record. Help asks for
// the page's help file beside the driver.
TEST(OptionsPageGui, AdvancedSettingsAndHelp) {
  char ini[260] = {};
  ASSERT_TRUE(k32GetKavloIniFileName(ini, sizeof ini));
  // Set ahead of VIODRIVER_Init and deleted again at the end of the test by writing a null value,
  // so the switch does not carry over into other tests.
  WritePrivateProfileString("VIODRIVER", "Advance", "1", ini);
  ASSERT_TRUE(VIODRIVER_Init());
  VIOOPTIONSPAGEPROC proc = nullptr;
  ASSERT_TRUE(VIODRIVER_GetOptionsUIPageTemplate(nullptr, nullptr, nullptr, &proc));
  std::vector<platform::HelpRequest> asked;
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest& r) {
    asked.push_back(r);
    return false;
  });
  VIOOUTPUTDESC desc{1, 25000, 720, 576, 44100, 0, 1};

  std::string stream, rate, quality;
  // Steps for the inner dialog. They must be complete before the page's script runs, because one
  // of that script's steps starts them while the page is still open.
  DialogScript settings;
  settings.Select(25830, 4)  // DVD
      .Select(25831, 3)      // 29.97
      .Set(25834, "7000")
      .Select(25836, 0)  // constant
      .Set(25837, "704")
      .Set(25838, "480")
      .Select(25839, 2)  // bottom field first
      .Check(25840, 1)   // 16:9
      .Set(25841, "20")
      .Check(25842, 0)
      .Select(25843, 0)  // MPEG audio
      .Select(25844, 0)  // stereo
      .Select(25845, 7)  // 256 kbit/s
      .Select(25846, 2)  // 48000
      .Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "kvmpeg2-encoder-settings").empty()); })
      .Press(IDOK);
  DialogScript script;
  script.Press(9)
      .Do([&](wxDialog* d) {
        // The encoder settings open from the page's Advanced button.
        wxWindow* advanced = d->FindWindow(25806);
        ASSERT_NE(advanced, nullptr);
        // The click is handled synchronously, so ProcessWindowEvent returns after the settings
        // dialog has closed. The page's remaining steps therefore read fields that already follow
        // the confirmed settings.
        settings.Run([&] {
          wxCommandEvent click(wxEVT_BUTTON, 25806);
          click.SetEventObject(advanced);
          advanced->ProcessWindowEvent(click);
          return IDOK;
        });
      })
      .Read(25801, &stream)
      .Read(25809, &rate)
      .Read(25805, &quality)
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return proc(nullptr, &desc); }), IDOK);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  for (const std::string& e : settings.Errors()) ADD_FAILURE() << e;

  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].file.filename(), "mpegopt.hlp");
  EXPECT_EQ(asked[0].file.parent_path().filename(), "vio");
  EXPECT_EQ(asked[0].topic, 18001u);

  EXPECT_EQ(stream, "DVD (NTSC)");
  EXPECT_EQ(rate, "7000");
  // With the fast box cleared, level 20 reads as 60 + (20 - 11) * 2 = 78.
  EXPECT_EQ(quality, "78");
  MpegOptions o = RecordInForce();
  EXPECT_EQ(o.StreamType(), kStreamDvdNtsc);
  EXPECT_EQ(o.VideoKbps(), 7000);
  EXPECT_EQ(o.RateMode(), 0);
  EXPECT_EQ(o.FieldOrder(), 4);
  EXPECT_EQ(o.AudioKind(), kAudioKindMpeg);
  EXPECT_EQ(o.AudioMode(), 0);
  EXPECT_EQ(AudioKbps(o), 256);
  EXPECT_EQ(o.I32(opt::kCodecLevel), 20);
  EXPECT_EQ(desc.dwWidth, 704u);
  EXPECT_EQ(desc.dwHeight, 480u);
  EXPECT_EQ(desc.dwFrameRate, 29970u);
  EXPECT_EQ(desc.dwSampleRate, 48000u);
  EXPECT_EQ(desc.dwFieldOrder, 4u);
  EXPECT_EQ(desc.dwFlags & kOutputWide, kOutputWide);
  WritePrivateProfileString("VIODRIVER", "Advance", nullptr, ini);
  VIODRIVER_UnInit();
}

// A file that declares far more than it holds: the dialog says so, measures
// the real rate and then offers the repaired copy.
TEST(OpenOptionGui, MeasuresAnImplausibleDeclaredRate) {
  const auto path = (vmbtest::MakeScratchDir("openoption") / "loud.mpg").string();
  // The content needs about 600 kbit/s, while -maxrate makes the stream declare 40000 kbit/s. That
  // gap is what the dialog has to notice.
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=duration=3:size=352x288:rate=25 -c:v mpeg2video "
                         "-b:v 600k -maxrate 40M -bufsize 2M -f dvd " + path).c_str()),
            0);
  ASSERT_TRUE(VIODRIVER_Init());
  std::uint8_t info[88] = {};
  ASSERT_TRUE(VIODRIVER_GetFileInfo(path.c_str(), info));
  std::string before, after, name;
  bool measureOn = false, saveOffFirst = false, saveOn = false;
  DialogScript script;
  script.Read(25904, &name)
      .Read(25905, &before)
      .Do([&](wxDialog* d) {
        // Button states are captured during the run, since the controls exist just while the
        // dialog is shown; the script then presses 25902 and looks at 25903 again.
        measureOn = d->FindWindow(25902)->IsEnabled();
        saveOffFirst = !d->FindWindow(25903)->IsEnabled();
      })
      .Press(25902)
      .Read(25905, &after)
      .Do([&](wxDialog* d) {
        saveOn = d->FindWindow(25903)->IsEnabled();
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "kvmpeg2-open-option").empty());
      })
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return VIODRIVER_OpenOption(nullptr, path.c_str(), info); }, vmbuitest::kBusyMachineLimit),
            0);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  EXPECT_EQ(name, path);
  EXPECT_NE(before.find("far above"), std::string::npos) << before;
  EXPECT_TRUE(measureOn);
  EXPECT_TRUE(saveOffFirst);
  EXPECT_TRUE(saveOn);
  EXPECT_NE(after.find("Declared bit rate: 40000 kbit/s."), std::string::npos) << after;
  const auto measured = after.find("Measured bit rate: ");
  ASSERT_NE(measured, std::string::npos) << after;
  // 19 is the length of "Measured bit rate: ", so atoi starts at the first digit and stops at the
  // unit.
  const int kbps = std::atoi(after.c_str() + measured + 19);
  EXPECT_EQ(kbps % 100, 0);
  // The range is wide because the real rate depends on the encoder; it just has to be far from the
  // declared 40000.
  EXPECT_GE(kbps, 300);
  EXPECT_LE(kbps, 1500);
  VIODRIVER_UnInit();
}
