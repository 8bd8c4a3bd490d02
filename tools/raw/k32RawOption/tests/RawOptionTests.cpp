// The RAW options library without its dialog: the option record and its
// defaults, the object's life, the development of a real file, the integer
// fields' rules and the histogram box's pixels.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RawHistogramWnd.h"
#include "RawFields.h"
#include "testing/RawDng.h"
#include "k32RawAdjust/RawAdjust.h"
#include "k32RawOption/RawFileReader.h"
#include "k32RawOption/RawOption.h"
#include "klibraw/KLibRaw.h"
#include "testing/TestEnvironment.h"

namespace {

int FloatBits(float f) {
  int bits = 0;
  std::memcpy(&bits, &f, 4);
  return bits;
}

void MakeObject(int half = 0) {
  SetRawOption(0, kWbDaylight, 5500, 10, FloatBits(0.5f), 20, -30, 40, 50, 60, 70, 90, kRawColor48, nullptr,
               half, 1, 0, 0, 0);
}

bool IsZero(const _RAW_OPTION& o) {
  const _RAW_OPTION zero{};
  return std::memcmp(&o, &zero, sizeof o) == 0;
}

}  // namespace

TEST(RawOptionRecord, DefaultsAndTheObjectsLife) {
  _RAW_OPTION o{};
  ASSERT_EQ(GetDefaultRawOption(&o), &o);
  EXPECT_EQ(o.applyToAll, 1);
  EXPECT_EQ(o.whiteBalance, 0);
  EXPECT_EQ(o.temperature, 4750);
  EXPECT_EQ(o.tint, -43);
  EXPECT_EQ(o.sharpness, 5);
  EXPECT_EQ(o.colorType, kRawColor24);
  EXPECT_EQ(o.quickInterpolate, 1);
  EXPECT_EQ(o.halfSize, 0);
  // The default tint is the engine's initial 0.85 in dialog units.
  EXPECT_EQ(rawopt::TintFromEngine(0.85f), -43);
  EXPECT_NEAR(rawopt::TintToEngine(-43), 0.8555f, 1e-6);

  // Without an object everything answers 0 and the record is all zero.
  _RAW_OPTION none{};
  GetRawOption(&none);
  EXPECT_TRUE(IsZero(none));
  EXPECT_EQ(SetRawDataFile("/tmp/x.dng", 10, 10), 0);
  int w = 0;
  EXPECT_EQ(GetRawImageInfo(&w, nullptr, nullptr, nullptr), 0);

  MakeObject();
  MakeObject();  // a second object replaces the first
  EXPECT_EQ(GetRawImageInfo(&w, nullptr, nullptr, nullptr), 0);  // no size yet
  EXPECT_EQ(SetRawDataFile(std::string(260, 'a').c_str(), 10, 10), 0);
  ASSERT_EQ(SetRawDataFile("/tmp/x.dng", 64, 48), 1);
  int h = 0, type = 0, rotation = 0;
  ASSERT_EQ(GetRawImageInfo(&w, &h, &type, &rotation), 1);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_EQ(type, kRawColor48);
  EXPECT_EQ(rotation, 90);
  _RAW_OPTION got{};
  GetRawOption(&got);
  EXPECT_EQ(got.whiteBalance, kWbDaylight);
  EXPECT_EQ(got.temperature, 5500);
  EXPECT_EQ(got.tint, 10);
  EXPECT_EQ(got.exposure, 0.5f);
  EXPECT_EQ(got.saturation, -30);
  EXPECT_EQ(got.colorNoise, 70);
  EXPECT_EQ(got.quickInterpolate, 1);
  // GetRawOption ended the object.
  GetRawOption(&got);
  EXPECT_TRUE(IsZero(got));
}

TEST(RawOptionRecord, DevelopsAFileOfTheToldSize) {
  const auto path = vmbtest::MakeScratchDir() / "shot.dng";
  ASSERT_TRUE(rawtest::WriteDng(path));
  ResetRawAdjustSettings();
  MakeObject();
  ASSERT_EQ(SetRawDataFile(path.c_str(), 64, 48), 1);
  std::vector<WORD> out(64 * 48 * 3, 0);
  EXPECT_EQ(GetRawImageData(out.data(), out.size() * 2 - 1), 0);  // one byte off
  EXPECT_EQ(GetRawImageData(nullptr, out.size() * 2), 0);
  EXPECT_EQ(GetRawImageData(out.data(), out.size() * 2), 1);
  EXPECT_GT(*std::max_element(out.begin(), out.end()), 0);
  // The settings went to the development library.
  EXPECT_EQ(GetRawAdjustSettings().mode, kWbDaylight);
  EXPECT_FLOAT_EQ(GetRawAdjustSettings().bright, 0.45f - 20 * 0.0025f);
  // Developed where the decoder keeps the picture: what a copy handed to
  // the development library gives with the same settings.
  {
    ASSERT_EQ(InitDCRaw(path.c_str()), 1);
    QuickInterpolate();
    ASSERT_EQ(ConvertRawToRGB(), 1);
    std::vector<WORD> decoded(out.size());
    ASSERT_EQ(GetImageData16(decoded.data(), decoded.size() * 2, nullptr), 1);
    FreeDCRaw();
    SetRawImageData(decoded.data(), 64, 48, 16);
    std::vector<WORD> copied(out.size());
    ASSERT_EQ(GetAdjustedRawImageData(copied.data()), 1);
    EXPECT_EQ(out, copied);
  }
  _RAW_OPTION got{};
  GetRawOption(&got);

  // A size the decode does not give is refused without touching the block.
  MakeObject();
  ASSERT_EQ(SetRawDataFile(path.c_str(), 60, 48), 1);
  std::vector<WORD> wrong(60 * 48 * 3, 7);
  EXPECT_EQ(GetRawImageData(wrong.data(), wrong.size() * 2), 0);
  EXPECT_EQ(wrong, std::vector<WORD>(wrong.size(), 7));
  GetRawOption(&got);

  // Half size: the decoded picture itself, not developed.
  MakeObject(1);
  ASSERT_EQ(SetRawDataFile(path.c_str(), 32, 24), 1);
  std::vector<WORD> half(32 * 24 * 3, 0);
  EXPECT_EQ(GetRawImageData(half.data(), half.size() * 2), 1);
  EXPECT_GT(*std::max_element(half.begin(), half.end()), 0);
  GetRawOption(&got);
}

TEST(RawOptionFields, IntegerFieldRules) {
  struct Case {
    const char* text;
    int lo, hi;
    bool emptyKeeps;
    RawFieldCheck result;
    int value;
  };
  const Case cases[] = {
      {"42", 0, 100, false, RawFieldCheck::Valid, 42},
      {"  0042 ", 0, 100, false, RawFieldCheck::Valid, 42},
      {"+5", 0, 100, false, RawFieldCheck::Valid, 5},
      {"-100", -100, 100, true, RawFieldCheck::Valid, -100},
      {"-", -100, 100, true, RawFieldCheck::Keep, 0},   // tint while typing
      {"", 0, 100, true, RawFieldCheck::Keep, 0},
      {"-", 0, 100, false, RawFieldCheck::Invalid, 0},  // brightness
      {"", 2000, 20000, false, RawFieldCheck::Invalid, 0},
      {"12a", 0, 100, true, RawFieldCheck::Invalid, 0},
      {"1 2", 0, 100, true, RawFieldCheck::Invalid, 0},
      {"101", 0, 100, true, RawFieldCheck::Invalid, 0},
      {"1999", 2000, 20000, false, RawFieldCheck::Invalid, 0},
      {"99999999999", 0, 100, true, RawFieldCheck::Invalid, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int v = 0;
    EXPECT_EQ(CheckRawIntField(c.text, c.lo, c.hi, c.emptyKeeps, &v), c.result);
    if (c.result == RawFieldCheck::Valid) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(RawHistogramBox, BarsMixAndTheScaleStaysFixed) {
  std::vector<int32_t> counts(768, 0);
  counts[0] = 100;        // red, bin 0: full height
  counts[256 + 0] = 50;   // green, bin 0: half
  counts[512 + 255] = 100;  // blue, bin 255
  int32_t largest = 0;
  // 259 wide: an inner box of 257, one column per bin.
  const int w = 259, h = 102;
  auto px = CRawHistogramWnd::Render(counts.data(), largest, w, h);
  EXPECT_EQ(largest, 100);
  auto at = [&](int x, int y) {
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  EXPECT_EQ(at(0, 0), 0x606060);       // frame
  EXPECT_EQ(at(1, h - 2), 0xFFFF00);   // red and green mix to yellow
  EXPECT_EQ(at(1, 10), 0xFF0000);      // red alone above green's bar
  EXPECT_EQ(at(2, h - 2), 0x606060);   // an empty bin is grey to the bottom
  EXPECT_EQ(at(2, 1), 0x606060);
  EXPECT_EQ(at(257, h - 2), 0x0000FF);  // bin 255 at the last column
  // A later histogram with a taller peak is cut at the top.
  counts[1] = 1000;
  px = CRawHistogramWnd::Render(counts.data(), largest, w, h);
  EXPECT_EQ(largest, 100);
  EXPECT_EQ(at(2, 1), 0xFF0000);
}

TEST(RawFileReader, ReadsWithTheOptionsWithoutTheDialog) {
  const auto path = vmbtest::MakeScratchDir() / "shot.dng";
  ASSERT_TRUE(rawtest::WriteDng(path));
  struct Case {
    int colorType, rotation;
    int w, h, bits;
  };
  for (const Case c : {Case{kRawColor24, 0, 64, 48, 24}, Case{kRawColor48, 90, 48, 64, 48}}) {
    SCOPED_TRACE(c.colorType);
    _RAW_OPTION o{};
    GetDefaultRawOption(&o);
    o.colorType = c.colorType;
    o.rotation = c.rotation;
    int status = -1;
    HBUF32 b = ReadRawFileToBuffer(path.c_str(), &o, FALSE, nullptr, nullptr, &status);
    ASSERT_NE(b, nullptr);
    BUFINFO info{};
    buf32GetInfo(b, &info);
    EXPECT_EQ(info.width, c.w);
    EXPECT_EQ(info.height, c.h);
    EXPECT_EQ(static_cast<int>(info.bitsPerPixel), c.bits);
    EXPECT_EQ(o.applyToAll, 1);  // the options came back
    // Upright, the buffer holds the development of the same options, every
    // pixel of it.
    if (c.rotation == 0) {
      _RAW_OPTION d{};
      GetDefaultRawOption(&d);
      SetRawOption(d.applyToAll, d.whiteBalance, d.temperature, d.tint, FloatBits(d.exposure), d.brightness,
                   d.saturation, d.shadow, d.sharpness, d.luminanceNoise, d.colorNoise, 0, c.colorType, nullptr, 0,
                   d.quickInterpolate, 0, 0, 0);
      ASSERT_EQ(SetRawDataFile(path.c_str(), c.w, c.h), 1);
      std::vector<WORD> developed(static_cast<size_t>(c.w) * c.h * 3);
      ASSERT_EQ(GetRawImageData(developed.data(), developed.size() * 2), 1);
      GetRawOption(&d);
      std::vector<BYTE> got(developed.size(), 0);
      ASSERT_TRUE(buf32GetMem(b, 0, 0, c.w, c.h, got.data()));
      size_t differ = 0;
      for (size_t i = 0; i < got.size(); ++i) differ += got[i] != developed[i] >> 8;
      EXPECT_EQ(differ, 0u);
    }
    buf32Free(b);
  }
  // Not a RAW file: no buffer, status 0.
  const auto junk = vmbtest::MakeScratchDir() / "junk.nef";
  vmbtest::WriteFile(junk, "no picture");
  _RAW_OPTION o{};
  GetDefaultRawOption(&o);
  int status = -1;
  EXPECT_EQ(ReadRawFileToBuffer(junk.c_str(), &o, FALSE, nullptr, nullptr, &status), nullptr);
  EXPECT_EQ(status, 0);
}
