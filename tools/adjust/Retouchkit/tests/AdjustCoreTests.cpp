/*
 * Checks the parts of the adjust tools that need no window: option blocks, the history file,
 * rotation, hue and saturation, crop fields, number entry and the final merge with a mask.
 * Expected values are written out as numbers, so a change in file layout or rounding shows up as a
 * failure. The history tests go through real files and also cover truncated ones and names that
 * are not regular files. Buffer tests use pictures of two pixels, one selected and one not, so
 * that the effect of a mask can be read directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Retouchkit/AdjustSession.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace retouch;

namespace {

fs::path TempFile(const char* name) {
  return vmbtest::MakeScratchDir("history") / name;
}

std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Does not check the length, so the size of the data has to be asserted before reading at fixed
// offsets.
int32_t IntAt(const std::vector<uint8_t>& b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

}  // namespace

TEST(BasicOption, RoundTripsAndRefusesOtherSizes) {
  // The filler value shows which bytes WriteBasicOption leaves alone; a zeroed block could not
  // tell untouched from cleared.
  std::vector<uint8_t> block(kBasicOptionSize, 0xAB);
  BasicOptions in;
  in.resolutionX = 3779;
  in.resolutionY = 2000;
  in.clipboardSource = 1;
  in.clipValueA = 2.5;
  in.clipValueC = 7;
  ASSERT_TRUE(WriteBasicOption(block.data(), in));
  EXPECT_EQ(IntAt(block, 0), 312);
  EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + 4), "VMB85.BasicEditing");
  EXPECT_EQ(block[276], 0xAB) << "reserved bytes stay as they were";
  EXPECT_EQ(block[304], 0xAB);
  BasicOptions out;
  ASSERT_TRUE(ReadBasicOption(block.data(), out));
  EXPECT_EQ(out.resolutionX, 3779);
  EXPECT_EQ(out.resolutionY, 2000);
  EXPECT_EQ(out.clipboardSource, 1);
  EXPECT_EQ(out.clipValueA, 2.5);
  EXPECT_EQ(out.clipValueC, 7);

  // The first field holds the block's size. With 288 in place of 312 the read must fail and leave
  // the output at its default of 96.
  const int32_t other = 288;
  std::memcpy(block.data(), &other, 4);
  BasicOptions untouched;
  EXPECT_FALSE(ReadBasicOption(block.data(), untouched));
  EXPECT_EQ(untouched.resolutionX, 96);
  EXPECT_FALSE(ReadBasicOption(nullptr, untouched));
  // 96 / 0.0254 is 3779.5, so the expected 3779 shows that the fraction is dropped.
  EXPECT_EQ(DpiToPixelsPerMetre(96), 3779);
}

TEST(History, WritesTheGoldenLayoutAndReplaysInOrder) {
  const fs::path file = TempFile("golden.dat");
  std::vector<HistoryRecord> records(3);
  records[0].tab = kTabRotate;
  auto rot = RotateBlock(0, 90.0, 0x00FFFFFF);
  // The record keeps the block from byte 264 on, without the size and name in front of it.
  std::memcpy(records[0].state.data(), rot.data() + 264, kRotateStateSize);
  records[1].tab = kTabRotate;
  records[2].tab = kTabHueSat;
  auto hs = HueSatState(HueSat{30, -20, 5});
  std::memcpy(records[2].state.data(), hs.data(), hs.size());
  ASSERT_TRUE(SaveHistory(file, records, 4));

  const auto bytes = ReadAll(file);
  // The header is two integers and a copy of one record, 8 + 1072 = 1080 bytes. Three records
  // follow, which makes 4296 bytes in all.
  ASSERT_EQ(bytes.size(), 1080u + 3 * 1072u);
  EXPECT_EQ(IntAt(bytes, 0), 3);
  EXPECT_EQ(IntAt(bytes, 4), 4);
  EXPECT_EQ(IntAt(bytes, 8), kTabHueSat) << "the header keeps a copy of the last record";
  EXPECT_EQ(IntAt(bytes, 1080), kTabRotate);
  EXPECT_EQ(IntAt(bytes, 1080 + 8), 0) << "rotate mode";
  double angle;
  // Each record has 8 bytes before its state, and the angle is 8 bytes into the state, matching
  // byte 272 of the option block.
  std::memcpy(&angle, bytes.data() + 1080 + 8 + 8, 8);
  EXPECT_EQ(angle, 90.0);
  EXPECT_EQ(bytes[1080 + 8 + 16], 0xFF);
  EXPECT_EQ(IntAt(bytes, 1080 + 2 * 1072), kTabHueSat);
  EXPECT_EQ(IntAt(bytes, 1080 + 2 * 1072 + 8), 36);
  EXPECT_EQ(IntAt(bytes, 1080 + 2 * 1072 + 12), 30);

  // Fake panels see the records in order; a tab of 9 is skipped.
  records.push_back(HistoryRecord{9, {}});
  ASSERT_TRUE(SaveHistory(file, records, 0));
  AdjustSession session;
  std::vector<int> seen;
  std::vector<AdjustSession::Replayer> fakes(kTabCount);
  for (int t = 0; t < kTabCount; ++t)
    fakes[size_t(t)] = [&seen, t](AdjustSession&, const uint8_t*) {
      seen.push_back(t);
      return true;
    };
  ASSERT_TRUE(session.LoadHistory(file, fakes));
  EXPECT_EQ(seen, (std::vector<int>{0, 0, 4}));
  // A record its panel fails (a tool that cannot be made) fails the replay
  // there: the picture is not handed back as if it were done.
  seen.clear();
  fakes[0] = [&seen](AdjustSession&, const uint8_t*) {
    seen.push_back(0);
    return false;
  };
  // The first two records are both for tab 0, so a single entry in the list proves that the replay
  // stopped at the first failure.
  EXPECT_FALSE(session.LoadHistory(file, fakes));
  EXPECT_EQ(seen, std::vector<int>{0});
}

TEST(History, EmptyRunWritesCountZeroAndBadFilesAreRefused) {
  const fs::path file = TempFile("empty.dat");
  std::vector<HistoryRecord> one(1);
  // Writes a file of 1080 + 1072 bytes first, so the size of 1080 below can come only from
  // replacing it.
  ASSERT_TRUE(SaveHistory(file, one, 0));
  ASSERT_TRUE(SaveHistory(file, {}, 2));
  EXPECT_EQ(fs::file_size(file), 1080u) << "a confirmed run without adjustments replaces the older history";
  int calls = 0;
  // The callback returns true whenever it is called, so the count alone shows whether a record was
  // replayed.
  EXPECT_TRUE(LoadHistory(file, [&calls](const HistoryRecord&) { return ++calls > 0; }));
  EXPECT_EQ(calls, 0);

  // A file cut inside a record replays nothing and is removed.
  ASSERT_TRUE(SaveHistory(file, std::vector<HistoryRecord>(2), 0));
  // The first record is whole and the second has 100 of its 1072 bytes. No calls are expected, so
  // the file must be checked before the first record is replayed.
  fs::resize_file(file, 1080 + 1072 + 100);
  EXPECT_FALSE(LoadHistory(file, [&calls](const HistoryRecord&) { return ++calls > 0; }));
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(fs::exists(file));
  // No file: false and no file made.
  EXPECT_FALSE(LoadHistory(file, [](const HistoryRecord&) { return true; }));
  EXPECT_FALSE(fs::exists(file));
  // A FIFO or a device under the history's name: refused at once, neither
  // read nor removed.
  const fs::path pipe = TempFile("pipe.dat"), zero = TempFile("zero.dat");
  vmbtest::MakeFifo(pipe);
  vmbtest::LinkToZeroDevice(zero);
  for (const fs::path& special : {pipe, zero}) {
    // Starts as true, so the check for false cannot pass unless LoadHistory has returned.
    bool loaded = true;
    // Opening a FIFO can block until a writer appears, and a zero device has no end, so a wrong
    // implementation would hang. The time limit turns that into a failure.
    ASSERT_TRUE(vmbtest::EndsWithin(
        vmbtest::kBusyMachineLimit,
        [&] { loaded = LoadHistory(special, [&calls](const HistoryRecord&) { return ++calls > 0; }); },
        {pipe}))
        << special;
    EXPECT_FALSE(loaded) << special;
    // symlink_status looks at the name itself, so a link counts as present without following it to
    // the device.
    EXPECT_TRUE(fs::exists(fs::symlink_status(special))) << special;
  }
  EXPECT_EQ(calls, 0);
}

TEST(History, RecordStatesAreValidated) {
  auto rot = RotateBlock(0, -45.0, 0);
  EXPECT_TRUE(RotateBlockFromState(rot.data() + 264));
  auto bad = rot;
  // A NaN makes every ordered comparison false, so a check written as below the minimum or above
  // the maximum would let it through.
  const double nan = std::nan("");
  std::memcpy(bad.data() + 272, &nan, 8);
  EXPECT_FALSE(RotateBlockFromState(bad.data() + 264));
  bad = rot;
  // Byte 264 is the lowest byte of the mode, which turns mode 0 into 7.
  bad[264] = 7;
  EXPECT_FALSE(RotateBlockFromState(bad.data() + 264));

  // One past the limit must be refused; the next case has all three values exactly on their limits
  // and must pass.
  auto hs = HueSatState(HueSat{181, 0, 0});
  EXPECT_FALSE(HueSatFromState(hs.data()));
  hs = HueSatState(HueSat{-180, 100, -100});
  EXPECT_TRUE(HueSatFromState(hs.data()));

  // A crop rectangle is clipped to the picture; one with nothing left is skipped.
  auto crop = CropState(RECT{10, 20, 110, 220});
  EXPECT_EQ(IntAt(std::vector<uint8_t>(crop.begin(), crop.end()), 16), 220);
  for (size_t i = 20; i < crop.size(); ++i) ASSERT_EQ(crop[i], 0);
  auto clipped = CropRectFromState(crop.data(), 100, 100);
  ASSERT_TRUE(clipped);
  EXPECT_EQ(clipped->right, 100);
  EXPECT_EQ(clipped->bottom, 100);
  EXPECT_FALSE(CropRectFromState(crop.data(), 5, 5));
}

TEST(Rotate, StepsReduceIntoOneTurn) {
  struct Case {
    double step;
    bool clockwise;
    int presses;
    double angle;
  } cases[] = {{90, true, 4, 0}, {45, false, 9, -45}, {1, true, 1, 1}, {180, true, 3, 180}, {37.5, false, 10, -15}};
  for (const Case& c : cases) {
    double a = 0;
    for (int i = 0; i < c.presses; ++i) a = StepAngle(a, c.step, c.clockwise);
    EXPECT_DOUBLE_EQ(a, c.angle) << c.step << " x " << c.presses;
  }
  // Starting on a full turn must not stick there: 360 + 10 is 370, which leaves 10.
  EXPECT_DOUBLE_EQ(StepAngle(360, 10, true), 10);
  EXPECT_DOUBLE_EQ(StepAngle(-360, 10, false), -10);
}

TEST(HueSat, SpectrumAndConversion) {
  struct Case {
    int hue;
    // Hue is an angle, so -180 and 180 have to give the same cyan.
    uint8_t r, g, b;
  } cases[] = {{0, 255, 0, 0}, {-180, 0, 255, 255}, {180, 0, 255, 255}, {120, 0, 255, 0}, {240, 0, 0, 255},
               {60, 255, 255, 0}, {300, 255, 0, 255}};
  for (const Case& c : cases) {
    uint8_t rgb[3];
    HsvToRgb(c.hue, 255, 255, rgb);
    EXPECT_EQ(rgb[0], c.r) << c.hue;
    EXPECT_EQ(rgb[1], c.g) << c.hue;
    EXPECT_EQ(rgb[2], c.b) << c.hue;
  }
  HBUF32 bar = nullptr;
  ASSERT_TRUE(MakeSpectrum(256, &bar));
  const BYTE* row = buf32PointAddr(bar, 0, 0);
  EXPECT_EQ(row[0], 0);  // left end cyan
  EXPECT_EQ(row[1], 255);
  EXPECT_EQ(row[2], 255);
  // The bar runs from hue -180 at the left, so pixel 128 of 256 is hue 0. The factor 3 turns a
  // pixel into a byte offset.
  EXPECT_EQ(row[128 * 3], 255);  // middle red
  EXPECT_EQ(row[128 * 3 + 1], 0);

  // A hue shift of 120 turns red into green; a mask keeps unselected pixels.
  HBUF32 src = nullptr, mask = nullptr, out = nullptr;
  ASSERT_TRUE(buf32Alloc(&src, 24, 2, 1, 0, nullptr));
  ASSERT_TRUE(buf32Alloc(&mask, 8, 2, 1, 0, nullptr));
  const BYTE reds[6] = {255, 0, 0, 255, 0, 0};
  const BYTE sel[2] = {255, 0};
  buf32MergeMem(src, 0, 0, reds, 2, 1);
  buf32MergeMem(mask, 0, 0, sel, 2, 1);
  ASSERT_TRUE(ApplyHueSat(src, mask, HueSat{120, 0, 0}, &out));
  const BYTE* px = buf32PointAddr(out, 0, 0);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[1], 255);
  EXPECT_EQ(px[3], 255) << "unselected pixel unchanged";
  // The next call stores a new buffer in out, so the first result has to be freed before it.
  buf32Free(out);
  ASSERT_TRUE(ApplyHueSat(src, nullptr, HueSat{0, -100, 0}, &out));
  px = buf32PointAddr(out, 0, 0);
  EXPECT_EQ(px[0], px[1]) << "no saturation is grey";
  for (HBUF32 b : {bar, src, mask, out}) buf32Free(b);
}

TEST(Crop, EditSequencesOnAThousandByEightHundred) {
  // 3:2 with the ratio kept.
  CropEdits e{0, 0, 900, 0};
  EditCrop(e, CropField::kWidth, 1000, 800, true, 1.5);
  EXPECT_EQ(e.height, 600);
  e.height = 800;
  EditCrop(e, CropField::kHeight, 1000, 800, true, 1.5);
  EXPECT_EQ(e.width, 1000);
  EXPECT_EQ(e.height, 667);
  // x 950 with width 100 shrinks the width.
  CropEdits x{950, 0, 100, 100};
  EditCrop(x, CropField::kX, 1000, 800, false, 1.5);
  EXPECT_EQ(x.width, 50);
  CropEdits xr{950, 0, 100, 67};
  EditCrop(xr, CropField::kX, 1000, 800, true, 1.5);
  EXPECT_EQ(xr.width, 50);
  // 50 / 1.5 is 33.3, so rounding that quotient to the nearest whole number would give 33 and fail
  // here.
  EXPECT_EQ(xr.height, 34);
  // A ratio of 0 or below fixes nothing.
  CropEdits free{0, 0, 500, 100};
  EditCrop(free, CropField::kWidth, 1000, 800, true, 0);
  EXPECT_EQ(free.height, 100);
  // Out-of-range values are held inside the picture.
  CropEdits big{-5, 900, 2000, 50};
  EditCrop(big, CropField::kAll, 1000, 800, false, 0);
  EXPECT_EQ(big.x, 0);
  EXPECT_EQ(big.width, 1000);
  EXPECT_EQ(big.y, 799);
  EXPECT_EQ(big.height, 1);
}

TEST(Crop, RatioTexts) {
  struct Case {
    const char* text;
    bool ok;
    double ratio;
    const char* normal;
  } cases[] = {{"4/3", true, 4.0 / 3, "4/3"}, {"3:2", true, 1.5, "3:2"}, {"4x6", true, 1.5, "4x6"},
               {"2.5", true, 2.5, "2.50000"}, {"2", true, 2.0, "2"},   {"007:2", true, 3.5, "7:2"},
               {"0", false, 0, ""},           {"4/0", false, 0, ""},   {"4X6", false, 0, ""},
               {"4/3:2", false, 0, ""},       {"", false, 0, ""},      {"-4/3", false, 0, ""}};
  for (const Case& c : cases) {
    auto r = ParseRatio(c.text);
    ASSERT_EQ(r.has_value(), c.ok) << c.text;
    if (!r) continue;
    EXPECT_DOUBLE_EQ(r->value, c.ratio) << c.text;
    EXPECT_EQ(r->text, c.normal);
  }
}

TEST(Dialog, PreviewFitAndNumberFields) {
  // A picture smaller than the box is not enlarged. For 400 by 200 the width decides, and scaleX
  // is source pixels per preview pixel, 400 / 200 = 2; for 100 by 400 the height decides and the
  // width becomes 50.
  auto a = FitPreview(100, 50, 200, 200);
  EXPECT_EQ(a.width, 100);
  EXPECT_EQ(a.scaleX, 1.0f);
  auto b = FitPreview(400, 200, 200, 200);
  EXPECT_EQ(b.width, 200);
  EXPECT_EQ(b.height, 100);
  EXPECT_EQ(b.scaleX, 2.0f);
  auto c = FitPreview(100, 400, 200, 200);
  EXPECT_EQ(c.width, 50);
  EXPECT_EQ(c.height, 200);

  double v = 0;
  bool lone = false;
  EXPECT_TRUE(ParseNumber("1,5", ',', true, &v, &lone));
  EXPECT_EQ(v, 1.5);
  EXPECT_FALSE(ParseNumber("1,5", ',', false, &v, &lone));
  // A single minus is accepted as the start of a number, and the flag tells the caller that there
  // are no digits yet.
  EXPECT_TRUE(ParseNumber("-", '.', false, &v, &lone));
  EXPECT_TRUE(lone);
  EXPECT_FALSE(ParseNumber("1e3", '.', true, &v, nullptr));
  EXPECT_FALSE(ParseNumber("", '.', true, &v, nullptr));
}

TEST(Dialog, NumberFieldChecks) {
  using F = FieldCheck;
  struct Case {
    const char* text;
    double min, max;
    bool decimals, complainEmpty, complainMinus;
    FieldCheck want;
    double value;
  } cases[] = {
      {"90", 1, 180, true, true, true, F::kStore, 90},
      {"2,5", 1, 180, true, true, true, F::kStore, 2.5},
      {"180", 1, 180, true, true, true, F::kStore, 180},    // bounds are allowed
      {"181", 1, 180, true, true, true, F::kComplain, 0},   // above
      {"0", 1, 180, true, true, true, F::kComplain, 0},     // below
      {"", 1, 180, true, true, true, F::kComplain, 0},      // empty, complained about
      {"", -180, 180, false, false, false, F::kLeave, 0},   // empty, left silently
      {"-", 1, 180, true, true, true, F::kComplain, 0},     // a lone minus, complained about
      {"-", -180, 180, false, true, false, F::kLeave, 0},   // still typing a negative number
      {"-45", -180, 180, false, true, false, F::kStore, -45},
      {"1.5", -100, 100, false, true, false, F::kComplain, 0},  // whole numbers only
      {"12a", 0, 999, false, true, false, F::kComplain, 0},
      {"1234567", 0, 99999, false, true, false, F::kStore, 12345},  // only five characters count
  };
  for (const Case& c : cases) {
    // The decimal sign is a comma in every case, so "2,5" is read as 2.5.
    const FieldResult r = CheckNumberField(c.text, ',', c.min, c.max, c.decimals, c.complainEmpty, c.complainMinus);
    EXPECT_EQ(r.what, c.want) << '"' << c.text << '"';
    // The value has a meaning only when it is to be stored; the zeros in the other rows are not
    // compared.
    if (c.want == F::kStore) {
      EXPECT_EQ(r.value, c.value) << c.text;
    }
  }
  // As a number, -0 equals 0, so the separate flag is the only way to see that a minus was typed.
  const FieldResult zero = CheckNumberField("-0", '.', -100, 100, false, true, false);
  EXPECT_EQ(zero.what, F::kStore);
  EXPECT_TRUE(zero.minusZero);
}

TEST(Session, OkWithAMaskFillsTheUnselectedPart) {
  AdjustSession s;
  HBUF32 img = nullptr, mask = nullptr;
  ASSERT_TRUE(buf32Alloc(&img, 24, 2, 1, 0, nullptr));
  ASSERT_TRUE(buf32Alloc(&mask, 8, 2, 1, 0, nullptr));
  const BYTE px[6] = {10, 20, 30, 10, 20, 30};
  const BYTE sel[2] = {255, 0};
  buf32MergeMem(img, 0, 0, px, 2, 1);
  buf32MergeMem(mask, 0, 0, sel, 2, 1);
  s.SetWorkingImage(img);
  s.SetMask(mask);
  // Red is in the lowest byte: 0x0A, 0x14 and 0x1E are 10, 20 and 30, the colour of both pixels.
  // The selected one must therefore be shifted, red 10 to 9, while the unselected one is filled
  // with the colour itself.
  s.transparentColor = 0x1E140A;  // the selected pixel's own colour
  ASSERT_TRUE(s.MergeMaskOnOk());
  const BYTE* out = buf32PointAddr(s.WorkingImage(), 0, 0);
  EXPECT_EQ(out[0], 9) << "a selected pixel never keeps the transparent colour";
  EXPECT_EQ(out[3], 10);
  EXPECT_EQ(out[5], 30);
}
