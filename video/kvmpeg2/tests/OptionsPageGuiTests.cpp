#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <string>

#include "kvmpeg2/MpegOptions.h"
#include "kvmpeg2/kvMPEG2.h"
#include "platform/MessageBoxCodes.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

using vmbuitest::DialogScript;
using namespace kvmpeg2;

namespace {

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
  script.Select(25801, 5)  // DVD (PAL)
      .Set(25809, "5000")
      .Set(25805, "59")
      .Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "kvmpeg2-options-dvd-pal").empty()); })
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return proc(nullptr, &desc); }), IDOK);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;

  MpegOptions o = RecordInForce();
  EXPECT_EQ(o.StreamType(), kStreamDvdPal);
  EXPECT_EQ(o.VideoKbps(), 5000);
  EXPECT_EQ(o.F64(opt::kRate), 5000000.0);
  EXPECT_EQ(o.RateMode(), 1);
  EXPECT_EQ(o.F64(opt::kAverageRate), 4500000.0);
  EXPECT_EQ(o.AudioKind(), kAudioKindLpcm);
  EXPECT_EQ(o.I32(opt::kFastFlag), 1);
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
  EXPECT_EQ(quality, "58");
  EXPECT_EQ(stream, "DVD (PAL)");
  VIODRIVER_UnInit();
}
