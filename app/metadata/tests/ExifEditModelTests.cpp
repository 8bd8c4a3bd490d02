// The EXIF edit page's logic: texts of exposure values and their parsing,
// the shortened file line, and shooting data read from and kept into real
// camera files.

#include <filesystem>
#include <gtest/gtest.h>

#include "ExifTestSupport.h"
#include "VmbExif/VmbExif.h"
#include "metadata/ExifEditModel.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace metadata;

// Checks the conversions between EXIF numbers and the texts on the edit page, then the round trip
// of loading, editing, keeping and saving shooting data. LoadShootingData fills a struct of texts,
// numbers and "has" flags from an open CVmbExifObj. KeepShootingData validates that struct and
// puts it into the object, and fnSaveFile then brings the changes to disk. exiftool reads the
// saved file for an independent answer.
TEST(ExifEditModel, ExposureTextsBothWays) {
  // Short times show as fractions and longer ones as decimals: a third of a second is still "1/3",
  // half a second is "0.5".
  const struct {
    double seconds;
    const char* text;
  } shown[] = {{0.004, "1/250"}, {0.008, "1/125"}, {1.0 / 3, "1/3"}, {0.5, "0.5"}, {2.0, "2.0"}, {0, "0.0"}};
  for (const auto& c : shown) EXPECT_EQ(FormatExposureTime(c.seconds), c.text) << c.seconds;

  // Blanks around the text are allowed and a fraction is divided out, so "10/4" gives 2.5. The
  // whole text must be a number above zero: a zero divisor, a missing one, a minus sign or a
  // trailing "s" refuses it.
  const struct {
    const char* text;
    bool ok;
    double seconds;
  } parsed[] = {{"1/250", true, 0.004}, {"1/125", true, 0.008}, {" 2.5 ", true, 2.5}, {"10/4", true, 2.5},
                {"0.004", true, 0.004}, {"1/0", false, 0},    {"0", false, 0},      {"-1/250", false, 0},
                {"1/", false, 0},       {"abc", false, 0},    {"", false, 0},       {"1/250s", false, 0}};
  for (const auto& c : parsed) {
    double v = -1;
    EXPECT_EQ(ParseExposureTime(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.seconds) << c.text;
    }
  }

  double f = 0;
  EXPECT_TRUE(ParseFNumber("2.8", f));
  EXPECT_DOUBLE_EQ(f, 2.8);
  EXPECT_FALSE(ParseFNumber("0", f));
  EXPECT_FALSE(ParseFNumber("f/2", f));
  EXPECT_EQ(FormatFNumber(8), "8.0");
  EXPECT_EQ(FormatExposureBias(-0.7), "-0.7");
  EXPECT_EQ(FormatExposureBias(0), "+0.0");
  // A value that rounds to zero must show a plus sign; plain signed formatting would give "-0.0".
  EXPECT_EQ(FormatExposureBias(-0.01), "+0.0");
  EXPECT_EQ(FormatExposureBias(1.33), "+1.3");
  EXPECT_DOUBLE_EQ(ParseExposureBias("+0.7"), 0.7);
  // There is no success flag here, so unreadable text cannot be told apart from a real zero.
  EXPECT_DOUBLE_EQ(ParseExposureBias("nonsense"), 0.0);
}

TEST(ExifEditModel, LongPathsAreShortenedAroundTheirName) {
  EXPECT_EQ(ShortenPathForDisplay("/photos/a.jpg"), "/photos/a.jpg");
  // 70 characters with a 12-character name part ("/holiday.jpg").
  const std::string path = "/home/someone/Pictures/2024/Summer holidays/by the sea/x/holiday.jpg";
  ASSERT_EQ(path.size(), 68u);
  const std::string seventy = "/a" + path;
  const std::string shown = ShortenPathForDisplay(seventy);
  // The head is cut at a whole folder: 30 characters up to "2024/", three dots and the 12 of the
  // name make 45. Adding "Summer holidays/" would bring it to 61, over the limit of 50.
  EXPECT_EQ(shown, "/a/home/someone/Pictures/2024/.../holiday.jpg");
  EXPECT_LE(shown.size(), 50u);
  const std::string longName = "/p/" + std::string(60, 'n') + ".jpg";
  // When the name alone is too long, its front is cut and its end with the extension stays: 8 + 36
  // + 4 = 48 characters.
  EXPECT_EQ(ShortenPathForDisplay(longName), "/.../..." + std::string(36, 'n') + ".jpg");
}

TEST(ExifEditModel, ShootingDataReadKeptAndLeftOut) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path p = exiftest::CopyCameraFile("CanonEOS450D.jpg", dir);
  // The third field is the day of the week, so this is 3 January 2030, 04:05:06. It differs from
  // the picture's date, so the 2008 below must come from the file.
  const SYSTEMTIME now{2030, 1, 2, 3, 4, 5, 6, 0};
  {
    CVmbExifObj exif;
    ASSERT_TRUE(exif.fnIsExifExist(p.c_str(), 0));
    ShootingData d = LoadShootingData(exif, now);
    EXPECT_TRUE(d.hasExposure && d.hasFNumber && d.hasBias && d.hasDate && d.hasIso);
    EXPECT_EQ(d.exposureText, "1/1000");
    EXPECT_EQ(d.fNumberText, "4.5");
    EXPECT_EQ(d.biasText, "-0.7");
    EXPECT_EQ(d.date.wYear, 2008);
    EXPECT_EQ(d.time.wHour, 13);

    // A bad F number refuses everything, including the good exposure time.
    d.exposureText = "1/125";
    d.fNumberText = "f8";
    EXPECT_EQ(KeepShootingData(d, exif), ShootingDataError::FNumber);
    d.fNumberText = "5.6";
    // The F number is valid again, so the check gets as far as the ISO value and refuses that.
    d.iso = 20001;
    EXPECT_EQ(KeepShootingData(d, exif), ShootingDataError::Iso);
    d.iso = 800;
    // Switching the flag off removes the value from the file, even though its text "5.6" is valid.
    d.hasFNumber = false;
    d.hasLight = true;
    d.light = 21;
    d.time.wMinute = 42;
    EXPECT_EQ(KeepShootingData(d, exif), ShootingDataError::None);
    ASSERT_TRUE(exif.fnSaveFile());
  }
  EXPECT_EQ(exiftest::ExifTool(p, "ExposureTime"), "1/125");
  EXPECT_EQ(exiftest::ExifTool(p, "EXIF:FNumber"), "");
  // The aperture is held in two tags, and both have to go or the removed value would still be
  // found in the other.
  EXPECT_EQ(exiftest::ExifTool(p, "EXIF:ApertureValue"), "");
  EXPECT_EQ(exiftest::ExifTool(p, "ISO"), "800");
  EXPECT_EQ(exiftest::ExifTool(p, "LightSource"), "D65");
  // Only the minute was edited; the date, hour and second are the file's own.
  EXPECT_EQ(exiftest::ExifTool(p, "DateTimeOriginal"), "2008:04:15 13:42:23");

  // Read again: the F number is missing and shows its default.
  CVmbExifObj again;
  ASSERT_TRUE(again.fnIsExifExist(p.c_str(), 0));
  const ShootingData d = LoadShootingData(again, now);
  EXPECT_FALSE(d.hasFNumber);
  EXPECT_EQ(d.fNumberText, "8.0");
  EXPECT_EQ(d.light, 21);
  // The position in the choice list is not the EXIF value: light source 21 sits at index 16. A
  // value the list does not know, such as 77 below, falls back to index 0.
  EXPECT_EQ(ChoiceIndex(LightSourceChoices(), d.light), 16);
  EXPECT_EQ(ChoiceIndex(MeteringModeChoices(), 77), 0);
}

// Values the user leaves as they were shown keep the file's exact numbers
// (the texts are rounded: -2/3 shows as -0.7); a changed one is written.
TEST(ExifEditModel, ValuesLeftAsShownAreNotRewritten) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path p = exiftest::CopyCameraFile("CanonEOS450D.jpg", dir);
  // Taken before the edit, as the reference for the comparison at the end.
  const std::string bias = exiftest::ExifTool(p, "EXIF:ExposureCompensation");
  const std::string aperture = exiftest::ExifTool(p, "EXIF:ApertureValue");
  {
    CVmbExifObj exif;
    ASSERT_TRUE(exif.fnIsExifExist(p.c_str(), 0));
    const ShootingData shown = LoadShootingData(exif, SYSTEMTIME{2030, 1, 2, 3, 4, 5, 6, 0});
    ShootingData d = shown;
    d.exposureText = "1/125";
    // Passing the values as first shown lets unchanged fields be skipped. Without them the bias
    // text "-0.7" would be parsed and written in place of the file's -2/3.
    ASSERT_EQ(KeepShootingData(d, exif, &shown), ShootingDataError::None);
    ASSERT_TRUE(exif.fnSaveFile());
  }
  EXPECT_EQ(exiftest::ExifTool(p, "ExposureTime"), "1/125");
  EXPECT_EQ(exiftest::ExifTool(p, "EXIF:ExposureCompensation"), bias);
  EXPECT_EQ(exiftest::ExifTool(p, "EXIF:ApertureValue"), aperture);
}
