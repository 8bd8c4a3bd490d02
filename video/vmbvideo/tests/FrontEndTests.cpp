/*
 * Checks the rules behind the video front end without opening a window: settings kept in an ini
 * file, numbering of pictures and clips, text formatting, unit conversion, and marks. The ini
 * tests share a fixture that gives them a directory of their own, while the others call the rule
 * functions directly with worked numbers. File lookups are passed in as predicates, so a test can
 * pretend that names are taken.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/Profile.h"
#include "vmbvideo/CaptureImageSettings.h"
#include "vmbvideo/FrontEndRules.h"
#include "vmbvideo/PreviewMarks.h"
#include "vmbvideo/SaveRules.h"
#include "vmbvideo/VideoSettings.h"

using namespace vmbvideo;
namespace fs = std::filesystem;

namespace {

// Process id and test name make the directory unique, so tests running side by side do not touch
// each other's files.
class IniFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("vmbvideo-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    m_ini = (m_dir / "vmbVideo.ini").string();
  }
  void TearDown() override { fs::remove_all(m_dir); }
  // Opening the stream truncates, so a second Write replaces the whole file. The temporary stream
  // closes at the end of the statement, before a Load can follow.
  void Write(const std::string& text) { std::ofstream(m_ini) << text; }
  fs::path m_dir;
  std::string m_ini;
};

}  // namespace

// Stored values outside their ranges are pulled back as they are read; a
// negative number counts as a huge one.
TEST_F(IniFile, StillValuesAreClampedOnReading) {
  // Bad values do not simply go to the nearest limit: Unit=4 falls back to 0, and an empty prefix
  // becomes Frame.
  Write("[CaptureImage]\nCounter=150000\nTime=-1\nUnit=4\nFormat=3\nPrefix=\n");
  CveCaptureImageSettings image;
  image.Load(m_ini);
  EXPECT_EQ(image.counter, 99999);
  EXPECT_EQ(image.interval, 999);
  EXPECT_EQ(image.unit, 0);
  EXPECT_EQ(image.format, 1);
  EXPECT_EQ(image.prefix, "Frame");

  Write("[CaptureImage]\nPrefix=" + std::string(300, 'p') + "\n");
  image.Load(m_ini);
  EXPECT_EQ(image.prefix.size(), kMaxPrefixLength);
}

TEST_F(IniFile, ImageSettingsRoundTrip) {
  CveCaptureImageSettings image;
  image.automatic = 1;
  image.prefix = "Shot";
  image.counter = 42;
  image.format = 0;
  image.interval = 3;
  image.unit = 1;
  ASSERT_TRUE(image.Save(m_ini));
  CveCaptureImageSettings back;
  back.Load(m_ini);
  EXPECT_EQ(back.automatic, 1);
  EXPECT_EQ(back.prefix, "Shot");
  EXPECT_EQ(back.counter, 42);
  EXPECT_EQ(back.format, 0);
  // Unit 1 is minutes: 3 x 60 x 1000 ms.
  EXPECT_EQ(back.IntervalMs(), 180000u);
  char value[16] = {};
  // Read by its raw key, because Save and Load would still agree with each other if both changed
  // the spelling, while settings already stored would be lost.
  GetPrivateProfileString("CaptureImage", "Atuo", "", value, sizeof value, m_ini.c_str());
  EXPECT_STREQ(value, "1") << "the key keeps its stored spelling";
  ASSERT_TRUE(WriteSaveAsIndex(m_ini, 7));
  EXPECT_EQ(ReadSaveAsIndex(m_ini), 7);
}

// The numbering wraps after 99998 and never lands on a picture that is
// already there.
TEST_F(IniFile, StillNumberingWrapsWithoutOverwriting) {
  CveCaptureImageSettings image;
  image.counter = 99998;
  std::ofstream(m_dir / "Frame00000.JPG") << "taken";
  const std::string stem = JoinStem(m_dir.string(), "Frame");
  EXPECT_EQ(stem, (m_dir / "Frame").string());
  EXPECT_EQ(JoinStem(m_dir.string() + "/", "Frame"), stem) << "one separator only";
  auto exists = [](const std::string& p) { return fs::exists(p); };
  // The first call uses 99998 and wraps the counter to 0. Frame00000 exists, so the second call
  // takes 1 and leaves 2.
  EXPECT_EQ(NextStillName(image, stem, "JPG", exists), (m_dir / "Frame99998.JPG").string());
  EXPECT_EQ(NextStillName(image, stem, "JPG", exists), (m_dir / "Frame00001.JPG").string());
  EXPECT_EQ(image.counter, 2);

  int asked = 0;
  EXPECT_EQ(NextStillName(image, stem, "JPG", [&](const std::string&) { return ++asked, true; }), "");
  EXPECT_EQ(asked, 99999) << "every number is tried once, then the capture is refused";
}

TEST(StillSettings, PrefixCaseKeepsCounterAndBadPrefixesAreRefused) {
  CveCaptureImageSettings image;
  image.counter = 12;
  // Differs from the current prefix in case only, so the numbering goes on.
  image.SetPrefix("FRAME");
  EXPECT_EQ(image.counter, 12);
  image.SetPrefix("Holiday");
  EXPECT_EQ(image.counter, 0);
  EXPECT_TRUE(IsValidPrefix("Holiday-2"));
  for (const char* bad : {"a.b", "a/b", "a\\b", "a:b", "a*", "a?", "<a", "a>", "a|b", "a\"b"})
    EXPECT_FALSE(IsValidPrefix(bad)) << bad;
}

TEST(FrontEnd, TextsAndLevel) {
  // Hundredths are cut, not rounded: .678 gives .67. Hours may grow past two digits.
  EXPECT_EQ(FormatTimeCode(3725.678), "01:02:05.67");
  EXPECT_EQ(FormatTimeCode(400000), "111:06:40.00");
  EXPECT_EQ(FormatByteSize(1024, "B", "KB", "MB"), "1024 B");
  EXPECT_EQ(FormatByteSize(1536, "B", "KB", "MB"), "1.5 KB");
  EXPECT_EQ(FormatByteSize(0x180000, "B", "KB", "MB"), "1.5 MB");

  std::vector<uint8_t> samples(256, 128);
  EXPECT_EQ(InputLevel8(samples.data(), samples.size()), 0);
  samples[17] = 100;
  samples[90] = 150;
  // Silence is 128 and the largest distance from it counts: 128 - 100 = 28 beats 150 - 128 = 22,
  // then times 8.
  EXPECT_EQ(InputLevel8(samples.data(), samples.size()), 28 * 8);
  samples[200] = 0;
  EXPECT_EQ(InputLevel8(samples.data(), samples.size()), 1024);
}

// Units of the trim module and back; a long video does not overflow.
TEST(MultiCut, UnitsAndNames) {
  // A cut unit is 1/30 s, and fractions are dropped: 300 x 30000 / 29970 = 300.3 gives 300, and
  // back again 59 x 29970 / 30000 = 58.9 gives 58.
  EXPECT_EQ(FramesToCutUnits(300, 29970) - 1, 299);
  EXPECT_EQ(CutUnitsToFrame(30, 29970), 29u);
  EXPECT_EQ(CutUnitsToFrame(59, 29970), 58u);
  EXPECT_EQ(FramesToCutUnits(200000, 25000), 240000) << "200000 x 30000 needs 64 bits";
  EXPECT_EQ(CutUnitsToFrame(240000, 25000), 200000u);

  EXPECT_EQ(ClipBaseName("/v/clip.mp4", "mp4"), "/v/clip");
  const std::string longName = "/" + std::string(260, 'a') + ".mp4";
  // Four characters go with the extension and four more from the name itself: 265 becomes 257.
  EXPECT_EQ(ClipBaseName(longName, "mp4").size(), longName.size() - 8);

  std::set<std::string> taken = {"/v/clip-1.mp4"};
  CClipNamer namer("/v/clip", "mp4", [&](const std::string& p) { return taken.count(p) > 0; });
  // The namer remembers its last number: the predicate never reports clip-2 as taken, yet the next
  // call moves on to 3.
  EXPECT_EQ(namer.Next(), "/v/clip-2.mp4");
  EXPECT_EQ(namer.Next(), "/v/clip-3.mp4");
  EXPECT_EQ(namer.Next(), "/v/clip-4.mp4");

  CClipNamer full("/v/clip", "mp4", [](const std::string&) { return true; });
  EXPECT_EQ(full.Next(), "") << "no free name: nothing is overwritten";

  EXPECT_EQ(PathExtension("/a.b/clip"), "");
  EXPECT_EQ(PathExtension("/a/clip.tar.mp4"), "mp4");
}

TEST(Conversion, SegmentsAndRates) {
  // Frames 10..19 of a 25 fps file: the writer is asked to copy 10..20.
  const Segment segment = CopySegment(10, 10 + 10, 0);
  EXPECT_EQ(segment.first, 10);
  EXPECT_EQ(segment.end, 20);
  EXPECT_TRUE(CopySegment(10, 20, 10).Empty());

  VideoStreamShape a{320, 240, 24, 3, 0x34504D46 /* FMP4 */, 29970};
  VideoStreamShape b = a;
  // Codec codes that differ only in letter case count as the same, and so do rates as close as
  // 29970 and 29975.
  b.compression = 0x34706D66;  // fmp4
  b.rate = 29975;
  EXPECT_TRUE(CanCopyVideo(a, b));
  b.rate = 30000;
  EXPECT_FALSE(CanCopyVideo(a, b));
  b = a;
  b.width = 640;
  EXPECT_FALSE(CanCopyVideo(a, b));

  const SoundSpan span = SourceSoundSpan(0, 0, 1000, 22050, 44100);
  // 1000 x 22050 / 44100 = 500 samples, and the span takes two more.
  EXPECT_EQ(span.count, 502);
  EXPECT_EQ(SourceSoundSpan(100, 2000, 10, 22050, 44100).first, 1100);

  EXPECT_EQ(OutputFrameCount(250, 25000, 25000), 250);
  EXPECT_EQ(OutputFrameCount(250, 25000, 30000), 300);
  EXPECT_EQ(OutputFrameCount(1, 30000, 1000), 1) << "a range never shrinks to nothing";
  EXPECT_EQ(OutputSampleCount(25, 25000, 44100), 44100);
}

TEST(PreviewMarks, MarksAndFit) {
  CPreviewMarks marks;
  marks.Reset(100);
  EXPECT_TRUE(marks.AllSelected());
  EXPECT_EQ(marks.SetMarkOut(100), 99u);
  marks.SetMarkOut(40);
  // A mark set beyond the other one drags it along: mark-in 60 moves mark-out from 40 to 60, and
  // mark-out 20 then pulls mark-in back to 20.
  marks.SetMarkIn(60);
  EXPECT_EQ(marks.MarkIn(), 60u);
  EXPECT_EQ(marks.MarkOut(), 60u);
  marks.SetMarkOut(20);
  EXPECT_EQ(marks.MarkIn(), 20u);
  // Stepping stops at 0, the marks and the end position 100, and wraps round in both directions.
  EXPECT_EQ(marks.NextMark(99), 100u);
  EXPECT_EQ(marks.NextMark(100), 0u);
  EXPECT_EQ(marks.PrevMark(0), 100u);
  EXPECT_EQ(marks.PrevMark(30), 20u);
  marks.SetMarkIn(99);
  EXPECT_EQ(marks.SelectionStart(), 98u) << "mark-in on the last frame starts two before the end";
  marks.SetMarkIn(100);
  EXPECT_EQ(marks.MarkIn(), 100u);
  EXPECT_EQ(marks.MarkOut(), 99u);

  const FitRect wide = FitPreview(320, 240, 400, 200);
  // The height limits here: 200 x 320 / 240 = 266 after cutting, and the height worked out again
  // from 266 is 199. The rest is split evenly: (400 - 266) / 2 = 67.
  EXPECT_EQ(wide.width, 266);
  EXPECT_EQ(wide.height, 199);
  EXPECT_EQ(wide.x, 67);
  const FitRect tall = FitPreview(320, 240, 200, 400);
  EXPECT_EQ(tall.width, 200);
  EXPECT_EQ(tall.height, 150);
  EXPECT_EQ(tall.y, 125);
}
