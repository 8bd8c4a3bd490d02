// The style file: the shipped file, short, long and missing files, the
// atomic write, reloading one record, and the percent and pixel mapping.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "calendar/CalStyle.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

namespace {

std::filesystem::path WriteBytes(const std::string& name, const std::string& bytes) {
  const std::filesystem::path p = vmbtest::TempDir() / name;
  vmbtest::WriteFile(p, bytes);
  return p;
}

// Read anew on each call, so a test can patch its own copy of the bytes and leave the shipped file
// as it is.
std::string ShippedBytes() { return vmbtest::ReadFile(CALENDAR_STYLE_FILE); }

}  // namespace

TEST(CalStyleFile, ShippedFileHoldsTwentyFourStylesWithoutFontHandles) {
  // 24 records of 564 bytes make 13536; the tests below reach record i at offset i * 564.
  EXPECT_EQ(ShippedBytes().size(), 13536u);
  CalStyleArray styles{};
  ASSERT_EQ(LoadCalendarStyles(CALENDAR_STYLE_FILE, styles, 2), 24);
  for (const CALSTYLE& s : styles) {
    for (int i = 0; i < CAL_ITEM_COUNT; ++i) EXPECT_EQ(CalItem(s, i).hFont, 0u);
    EXPECT_LE(s.nGridLine, 5);
    EXPECT_LE(s.nGradient, 4);
    EXPECT_NE(s.szName[0], '\0');
  }
}

TEST(CalStyleFile, FontHandlesAndTintOfIndexedPicturesAreClearedOnLoad) {
  std::string bytes = ShippedBytes();
  ASSERT_EQ(bytes.size(), 13536u);
  // Record 1: a font handle stored non-zero, a tint of 40.
  CALSTYLE s;
  std::memcpy(&s, bytes.data() + 564, sizeof s);
  s.year.hFont = 0x12345678;
  s.nTint = 40;
  std::memcpy(bytes.data() + 564, &s, sizeof s);
  const auto file = WriteBytes("Calendar.dat", bytes);

  CalStyleArray styles{};
  ASSERT_EQ(LoadCalendarStyles(file, styles, 32), 24);
  EXPECT_EQ(styles[1].year.hFont, 0u);
  EXPECT_EQ(styles[1].nTint, 40);  // grey pictures are tinted
  // Loaded into the same array, so the 0 below also shows that the 40 left by the first load is
  // overwritten.
  ASSERT_EQ(LoadCalendarStyles(file, styles, 8), 24);
  EXPECT_EQ(styles[1].nTint, 0);   // indexed pictures are not
}

TEST(CalStyleFile, DamagedRecordsAreKeptOnThePage) {
  std::string bytes = ShippedBytes();
  CALSTYLE s;
  std::memcpy(&s, bytes.data(), sizeof s);
  s.rcPicture[0] = -500;
  s.rcPicture[2] = 100000;
  // With top 90 and bottom 10, the loaded bottom must come back as 90, the larger of the two; the
  // loaded top is not checked.
  s.days.rc[1] = 90;
  s.days.rc[3] = 10;  // bottom above top
  // Both names are filled to the last byte with no terminator, so the loader has to put one in: at
  // index 33 of the face name and index 19 of the style name.
  std::memset(s.year.lfFaceName, 'A', sizeof s.year.lfFaceName);
  std::memset(s.szName, 'B', sizeof s.szName);
  s.nTint = 250;
  std::memcpy(bytes.data(), &s, sizeof s);
  CalStyleArray styles{};
  ASSERT_EQ(LoadCalendarStyles(WriteBytes("damaged.dat", bytes), styles, 2), 24);
  const CALSTYLE& r = styles[0];
  EXPECT_EQ(r.rcPicture[0], 0);
  EXPECT_EQ(r.rcPicture[2], 100);
  EXPECT_EQ(r.days.rc[3], 90);
  EXPECT_EQ(r.year.lfFaceName[33], '\0');
  EXPECT_EQ(r.szName[19], '\0');
  EXPECT_EQ(r.nTint, 100);
}

TEST(CalStyleFile, ShortLongAndMissingFilesAreReadForWhatTheyHold) {
  const std::string bytes = ShippedBytes();
  CalStyleArray styles{};
  // 0x5A is 90, far outside the line styles 0..5, so a record the loader did not write can be told
  // from a loaded one.
  std::memset(styles.data(), 0x5A, sizeof styles);
  // Two and a half records: two are read, the rest keep their contents.
  EXPECT_EQ(LoadCalendarStyles(WriteBytes("short.dat", bytes.substr(0, 564 * 2 + 100)), styles, 2), 2);
  EXPECT_EQ(std::memcmp(&styles[0], bytes.data(), 564), 0);
  EXPECT_EQ(styles[2].nGridLine, 0x5A);
  // Trailing bytes after 24 records are not read.
  EXPECT_EQ(LoadCalendarStyles(WriteBytes("long.dat", bytes + std::string(1000, 'x')), styles, 2), 24);
  // A missing file gives -1, while an empty one can be read and yields 0 whole records.
  EXPECT_EQ(LoadCalendarStyles(vmbtest::TempDir() / "none.dat", styles, 2), -1);
  EXPECT_EQ(LoadCalendarStyles(WriteBytes("empty.dat", ""), styles, 2), 0);
}

// A FIFO or a device under the style file's name is no style file: refused at
// once, and the styles in memory stay as they were.
TEST(CalStyleFile, FifosAndDevicesAreRefusedAtOnce) {
  const std::filesystem::path pipe = vmbtest::TempDir() / "pipe.cal";
  const std::filesystem::path zero = vmbtest::TempDir() / "zero.cal";
  vmbtest::MakeFifo(pipe);
  vmbtest::LinkToZeroDevice(zero);
  for (const auto& file : {pipe, zero}) {
    SCOPED_TRACE(file.filename().string());
    CalStyleArray styles{};
    std::memset(styles.data(), 0x5A, sizeof styles);
    CALSTYLE slot{};
    std::memset(&slot, 0x5A, sizeof slot);
    // Both start at values the checks below reject, so a call that never ran cannot pass for a
    // refusal.
    int loaded = 0;
    bool reloaded = true;
    // Opening a FIFO for reading normally waits for a writer, and the zero device never reaches an
    // end, so a plain open and read could hang; the time limit turns that into a failure.
    ASSERT_TRUE(vmbtest::EndsWithin(
        vmbtest::kBusyMachineLimit,
        [&] {
          loaded = LoadCalendarStyles(file, styles, 2);
          reloaded = ReloadCalendarStyle(file, 3, slot, 2);
        },
        {pipe}));
    EXPECT_EQ(loaded, -1);
    EXPECT_FALSE(reloaded);
    EXPECT_EQ(styles[0].nGridLine, 0x5A);
    EXPECT_EQ(slot.nGridLine, 0x5A);
  }
}

TEST(CalStyleFile, ReloadReadsOneRecordAndLeavesTheSlotWhenItCannot) {
  const std::string bytes = ShippedBytes();
  CALSTYLE slot{};
  ASSERT_TRUE(ReloadCalendarStyle(CALENDAR_STYLE_FILE, 13, slot, 2));
  EXPECT_EQ(std::memcmp(&slot, bytes.data() + 13 * 564, 564), 0);
  // The slot now holds record 13, and all three refusals must leave it so. Record 5 would start at
  // byte 2820 of a file of 1692 bytes; 24 is one past the last index and -1 lies before the first.
  CALSTYLE before = slot;
  EXPECT_FALSE(ReloadCalendarStyle(WriteBytes("short.dat", bytes.substr(0, 564 * 3)), 5, slot, 2));
  EXPECT_FALSE(ReloadCalendarStyle(CALENDAR_STYLE_FILE, 24, slot, 2));
  EXPECT_FALSE(ReloadCalendarStyle(CALENDAR_STYLE_FILE, -1, slot, 2));
  EXPECT_EQ(std::memcmp(&slot, &before, sizeof slot), 0);
}

TEST(CalStyleFile, WriteReplacesTheFileWhole) {
  CalStyleArray styles{};
  ASSERT_EQ(LoadCalendarStyles(CALENDAR_STYLE_FILE, styles, 2), 24);
  styles[3].year.hFont = 99;
  // The three old bytes must be gone afterwards: appending would give 13539 bytes, not 13536.
  const auto file = WriteBytes("out.dat", "old");
  ASSERT_TRUE(WriteCalendarStyles(file, styles));
  const std::string written = vmbtest::ReadFile(file);
  ASSERT_EQ(written.size(), 13536u);
  CALSTYLE s;
  std::memcpy(&s, written.data() + 3 * 564, sizeof s);
  EXPECT_EQ(s.year.hFont, 0u);
  for (const auto& e : std::filesystem::directory_iterator(vmbtest::TempDir()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(CalStyleMapping, PercentAndPixelsBothWays) {
  // The origin is not 0, so forgetting to add it shows: 10 % of 400 is 40, plus 100 gives 140; 20
  // % of 600 is 120, plus 50 gives 170.
  const RECT page{100, 50, 500, 650};  // 400 × 600
  int32_t rc[4] = {10, 20, 90, 40};
  StylePercentToPage(rc, page);
  EXPECT_EQ(rc[0], 140);
  EXPECT_EQ(rc[1], 170);
  EXPECT_EQ(rc[2], 460);
  EXPECT_EQ(rc[3], 290);
  StylePageToPercent(rc, page);
  EXPECT_EQ(rc[0], 10);
  EXPECT_EQ(rc[3], 40);
  // 1.5 % of the width rounds to 2, as MulDiv does.
  int32_t edge[4] = {106, 50, 500, 650};
  StylePageToPercent(edge, page);
  EXPECT_EQ(edge[0], 2);
  // -1.5 rounds away from zero to -2, and a divisor of 0 yields -1 instead of a division fault.
  EXPECT_EQ(CalMulDiv(-3, 1, 2), -2);
  EXPECT_EQ(CalMulDiv(5, 1, 0), -1);
}

TEST(CalStyleMapping, StoreConvertsEveryItemAndThePicture) {
  CalStyleArray styles{};
  ASSERT_EQ(LoadCalendarStyles(CALENDAR_STYLE_FILE, styles, 2), 24);
  const RECT page{10, 20, 410, 620};
  CALSTYLE work = styles[4];
  MapStyleToPage(page, work);
  CALSTYLE stored{};
  // On this 400 × 600 page one percent is 4 or 6 whole pixels, so rounding loses nothing. The
  // target starts zeroed, so the byte comparison also fails if a non-zero field other than the
  // rectangles is not copied.
  StoreStylePercent(page, stored, work);
  EXPECT_EQ(std::memcmp(&stored, &styles[4], sizeof stored), 0);
}
