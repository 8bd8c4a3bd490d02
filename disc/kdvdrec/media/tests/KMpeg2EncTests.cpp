// The still encoder: header values, colour conversion, the block steps, the
// exact bits of a flat picture, decoding by libavcodec at a good PSNR, the
// output bound and the bitmap input.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "GeneratedPhoto.h"
#include "Mpeg2Decode.h"
#include "kdvdrec/media/KMpeg2Enc.h"
#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/media/MediaLog.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;
using kdvdrec_test::DecodedPicture;

namespace {

// Bits of a byte array, most significant first.
struct Bits {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  std::uint32_t Get(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++pos) {
      const std::size_t byte = pos / 8;
      const int bit = byte < size ? (data[byte] >> (7 - pos % 8)) & 1 : 0;
      v = (v << 1) | static_cast<std::uint32_t>(bit);
    }
    return v;
  }
};

std::size_t FindCode(const CKMpeg2Enc& enc, std::uint8_t code, std::size_t from = 0) {
  const std::uint8_t* p = enc.Output();
  const std::size_t n = std::min(enc.OutputSize(), CKMpeg2Enc::kOutputCapacity);
  for (std::size_t i = from; i + 3 < n; ++i)
    if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && p[i + 3] == code) return i;
  return std::string::npos;
}

void FillFrame(CKMpeg2Enc& enc, bool pal, const std::vector<std::uint8_t>& bgrTopDown) {
  std::uint8_t* buffer = nullptr;
  ASSERT_EQ(enc.GetInputBuffer(pal, 0, &buffer), S_OK);
  // The rendering layout: rows padded to 4 bytes (720 * 3 already is), bottom row first.
  const int h = pal ? 576 : 480;
  const std::size_t row = 720 * 3;
  for (int r = 0; r < h; ++r) std::memcpy(buffer + r * row, bgrTopDown.data() + (h - 1 - r) * row, row);
  ASSERT_EQ(enc.PlaceImage(720, h, 0), S_OK);
}

void FillFlat(CKMpeg2Enc& enc, bool pal, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  const int h = pal ? 576 : 480;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(720) * h * 3);
  for (std::size_t i = 0; i < frame.size(); i += 3) {
    frame[i] = b;
    frame[i + 1] = g;
    frame[i + 2] = r;
  }
  FillFrame(enc, pal, frame);
}

void WriteBmp(const std::filesystem::path& path, int width, int height, int bits, std::size_t dataBytes) {
  std::string file(54, '\0');
  auto le32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  le32(2, static_cast<std::uint32_t>(54 + dataBytes));
  le32(10, 54);
  le32(14, 40);
  le32(18, static_cast<std::uint32_t>(width));
  le32(22, static_cast<std::uint32_t>(height));
  file[26] = 1;
  file[28] = static_cast<char>(bits);
  // Rows bottom first: row r (from the bottom) holds the value r & 0xFF.
  for (std::size_t i = 0; i < dataBytes; ++i) file.push_back(static_cast<char>((i / (720 * 3)) & 0xFF));
  vmbtest::WriteFile(path, file);
}

}  // namespace

TEST(KMpeg2Enc, SequenceHeadersFollowTheTvSystem) {
  struct Case {
    bool pal;
    int height, frameRateCode, videoFormat, colour;
  };
  for (const Case c : {Case{true, 576, 3, 1, 5}, Case{false, 480, 4, 2, 6}}) {
    CKMpeg2Enc enc;
    FillFlat(enc, c.pal, 10, 20, 30);
    ASSERT_EQ(enc.Setup(3, 0, 0), S_OK);
    ASSERT_EQ(enc.Encode(), S_OK);
    ASSERT_EQ(FindCode(enc, 0xB3), 0u);
    Bits seq{enc.Output() + 4, 8};
    EXPECT_EQ(seq.Get(12), 720u);
    EXPECT_EQ(seq.Get(12), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(seq.Get(4), 2u);  // 4:3
    EXPECT_EQ(seq.Get(4), static_cast<std::uint32_t>(c.frameRateCode));
    EXPECT_EQ(seq.Get(18), 20000u);
    EXPECT_EQ(seq.Get(1), 1u);
    EXPECT_EQ(seq.Get(10), 112u);
    EXPECT_EQ(seq.Get(3), 0u);  // constrained, no matrices
    // Sequence extension: Main profile at Main level, interlaced, 4:2:0.
    const std::size_t ext = FindCode(enc, 0xB5);
    Bits se{enc.Output() + ext + 4, 6};
    EXPECT_EQ(se.Get(4), 1u);
    EXPECT_EQ(se.Get(8), 0x48u);
    EXPECT_EQ(se.Get(1), 0u);
    EXPECT_EQ(se.Get(2), 1u);
    // Sequence display extension with the colour codes.
    const std::size_t disp = FindCode(enc, 0xB5, ext + 4);
    Bits sd{enc.Output() + disp + 4, 8};
    EXPECT_EQ(sd.Get(4), 2u);
    EXPECT_EQ(sd.Get(3), static_cast<std::uint32_t>(c.videoFormat));
    EXPECT_EQ(sd.Get(1), 1u);
    EXPECT_EQ(sd.Get(8), static_cast<std::uint32_t>(c.colour));
    EXPECT_EQ(sd.Get(8), static_cast<std::uint32_t>(c.colour));
    EXPECT_EQ(sd.Get(8), static_cast<std::uint32_t>(c.colour));
    EXPECT_EQ(sd.Get(14), 720u);
    sd.Get(1);
    EXPECT_EQ(sd.Get(14), static_cast<std::uint32_t>(c.height));
    // Picture: I picture with vbv_delay 0xFFFF; ends with the sequence end code.
    const std::size_t pic = FindCode(enc, 0x00);
    Bits ph{enc.Output() + pic + 4, 4};
    EXPECT_EQ(ph.Get(10), 0u);
    EXPECT_EQ(ph.Get(3), 1u);
    EXPECT_EQ(ph.Get(16), 0xFFFFu);
    const std::uint8_t* end = enc.Output() + enc.OutputSize() - 4;
    EXPECT_EQ(std::memcmp(end, "\x00\x00\x01\xB7", 4), 0);
  }
}

TEST(KMpeg2Enc, GopTimeCodeCountsFromTheStart) {
  struct Case {
    bool pal;
    int start, hours, minutes, seconds, pictures;
  };
  for (const Case c : {Case{true, 0, 0, 0, 0, 0}, Case{true, 250, 0, 0, 10, 0}, Case{false, 30 * 3661 + 7, 1, 1, 1, 7}}) {
    CKMpeg2Enc enc;
    FillFlat(enc, c.pal, 0, 0, 0);
    ASSERT_EQ(enc.Setup(1, c.start, 1), S_OK);
    ASSERT_EQ(enc.Encode(), S_OK);
    const std::size_t gop = FindCode(enc, 0xB8);
    ASSERT_NE(gop, std::string::npos);
    Bits g{enc.Output() + gop + 4, 4};
    EXPECT_EQ(g.Get(1), 0u);
    EXPECT_EQ(g.Get(5), static_cast<std::uint32_t>(c.hours));
    EXPECT_EQ(g.Get(6), static_cast<std::uint32_t>(c.minutes));
    EXPECT_EQ(g.Get(1), 1u);
    EXPECT_EQ(g.Get(6), static_cast<std::uint32_t>(c.seconds));
    EXPECT_EQ(g.Get(6), static_cast<std::uint32_t>(c.pictures));
    EXPECT_EQ(g.Get(1), 1u);  // closed GOP
    // End flag 1: no sequence end code.
    EXPECT_EQ(FindCode(enc, 0xB7), std::string::npos);
  }
}

TEST(KMpeg2Enc, SetupNeedsAnInputFrame) {
  CKMpeg2Enc enc;
  EXPECT_EQ(enc.Setup(1, 0, 0), KDVD_E_ENCODERSETUP);
  EXPECT_EQ(enc.Encode(), KDVD_E_ENCODERSETUP);
}

TEST(KMpeg2Enc, ColourConversionOfBlackWhiteAndGrey) {
  struct Case {
    std::uint8_t b, g, r;
    std::uint8_t y, cb, cr;
  };
  // Flat chroma stays flat through the subsampling filters: grey is 128 and
  // full red's Cr stays at the top of the range.
  for (const Case c : {Case{0, 0, 0, 16, 128, 128}, Case{255, 255, 255, 235, 128, 128}, Case{131, 131, 131, 128, 128, 128},
                       Case{0, 0, 255, 81, 91, 240}}) {
    CKMpeg2Enc enc;
    FillFlat(enc, true, c.b, c.g, c.r);
    ASSERT_EQ(enc.Setup(1, 0, 0), S_OK);
    ASSERT_EQ(enc.Encode(), S_OK);
    EXPECT_EQ(enc.PlaneY()[1000], c.y);
    EXPECT_EQ(enc.PlaneCb()[1000], c.cb);
    EXPECT_EQ(enc.PlaneCr()[1000], c.cr);
  }
}

TEST(KMpeg2Enc, BlockSteps) {
  std::int16_t flat[64], out[64];
  std::fill(std::begin(flat), std::end(flat), 100);
  CKMpeg2Enc::ForwardDct(flat, out);
  EXPECT_EQ(out[0], 800);
  for (int i = 1; i < 64; ++i) EXPECT_EQ(out[i], 0) << i;
  // A horizontal cosine of the first frequency puts its energy into F01 only.
  std::int16_t ramp[64];
  for (int i = 0; i < 64; ++i) ramp[i] = static_cast<std::int16_t>(std::lround(100 * std::cos((2 * (i % 8) + 1) * M_PI / 16)));
  CKMpeg2Enc::ForwardDct(ramp, out);
  EXPECT_NEAR(out[1], 566, 1);  // 100 * 8 / sqrt(2)
  EXPECT_NEAR(out[8], 0, 1);
  EXPECT_NEAR(out[2], 0, 1);

  EXPECT_EQ(CKMpeg2Enc::QuantiseIntraAc(2000, 16, 2), 1000);
  EXPECT_EQ(CKMpeg2Enc::QuantiseIntraAc(-2000, 16, 2), -1000);
  EXPECT_EQ(CKMpeg2Enc::QuantiseIntraAc(30000, 16, 2), 2047);
  EXPECT_EQ(CKMpeg2Enc::QuantiseIntraAc(5, 16, 62), 0);
  // The conversion's scaling equals the plain divisions over its whole range.
  for (int v = 0; v <= 255000; ++v) ASSERT_EQ(CKMpeg2Enc::ScaleLuma(v), v * 219 / 255000) << v;
  for (int v = -127500; v <= 127500; ++v) ASSERT_EQ(CKMpeg2Enc::ScaleChroma(v), v * 224 / 255000) << v;
  // The coder's reciprocal form gives the same levels everywhere.
  for (int weight : {8, 16, 19, 27, 38, 58, 69, 83})
    for (int q = 2; q <= 62; q += 2)
      for (int f = -16384; f <= 16384; f += 7)
        ASSERT_EQ(CKMpeg2Enc::QuantiseIntraAcFast(f, weight, CKMpeg2Enc::Reciprocal(weight), q, CKMpeg2Enc::Reciprocal(2 * q)),
                  CKMpeg2Enc::QuantiseIntraAc(f, weight, q))
            << f << " " << weight << " " << q;
  EXPECT_EQ(CKMpeg2Enc::QuantiseIntraDc(801), 401);
  EXPECT_EQ(CKMpeg2Enc::QuantiseIntraDc(-801), -401);
  EXPECT_EQ(CKMpeg2Enc::QuantiseIntraDc(800), 400);
}

// Y 128 everywhere: every luminance block is DC size 0 and end of block.
// The chrominance planes are 128, the predictor's reset: every Cb and Cr
// block is DC size 0 too. So each slice is its start code, the quantiser
// code and 45 macroblocks of known bits.
TEST(KMpeg2Enc, MidGreyFrameCodesToItsExactBits) {
  CKMpeg2Enc enc;
  FillFlat(enc, false, 131, 131, 131);
  ASSERT_EQ(enc.Setup(5, 0, 0), S_OK);
  ASSERT_EQ(enc.Encode(), S_OK);
  std::string expected = "00101" "0";  // quantiser_scale_code 5, extra_bit_slice
  for (int mb = 0; mb < 45; ++mb) expected += "1" "1" "10010" "10010" "10010" "10010" "0010" "0010";
  while (expected.size() % 8) expected += '0';
  std::size_t at = FindCode(enc, 0x01);
  for (int row = 0; row < 30; ++row) {
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(enc.Output()[at + 3], row + 1);
    Bits b{enc.Output() + at + 4, expected.size() / 8};
    std::string got;
    for (std::size_t i = 0; i < expected.size(); ++i) got += b.Get(1) ? '1' : '0';
    EXPECT_EQ(got, expected) << "slice " << row;
    at += 4 + expected.size() / 8;
  }
  // Then the sequence end code, and nothing else.
  EXPECT_EQ(at + 4, enc.OutputSize());
  EXPECT_EQ(enc.Output()[at + 3], 0xB7);
}

TEST(KMpeg2Enc, GeneratedPhotosDecodeWithLibavcodec) {
  for (const bool pal : {true, false}) {
    for (int code : {1, 4, 12, 31}) {
      CKMpeg2Enc enc;
      const int h = pal ? 576 : 480;
      FillFrame(enc, pal, kdvdrec_test::GeneratedPhoto(720, h, static_cast<unsigned>(code + pal * 100)));
      ASSERT_EQ(enc.Setup(code, 0, 0), S_OK);
      ASSERT_EQ(enc.Encode(), S_OK);
      ASSERT_LE(enc.OutputSize(), CKMpeg2Enc::kOutputCapacity);
      DecodedPicture pic;
      ASSERT_TRUE(kdvdrec_test::DecodeMpeg2({enc.Output(), enc.OutputSize()}, pic)) << code;
      ASSERT_EQ(pic.width, 720);
      ASSERT_EQ(pic.height, h);
      const double psnr = kdvdrec_test::Psnr(pic.y, enc.PlaneY());
      // A finer quantiser must give a closer picture.
      EXPECT_GT(psnr, code == 31 ? 24.0 : code == 12 ? 30.0 : 34.0) << "code " << code;
      EXPECT_GT(kdvdrec_test::Psnr(pic.cb, enc.PlaneCb()), 26.0);
      EXPECT_GT(kdvdrec_test::Psnr(pic.cr, enc.PlaneCr()), 26.0);
      // A second decoder, written apart, sees the same picture.
      DecodedPicture other;
      ASSERT_TRUE(kdvdrec_test::DecodeMpeg2WithLibmpeg2({enc.Output(), enc.OutputSize()}, other)) << code;
      EXPECT_GT(kdvdrec_test::Psnr(other.y, pic.y), 45.0);
      EXPECT_GT(kdvdrec_test::Psnr(other.cb, pic.cb), 45.0);
    }
  }
}

// Noise needs every code of the coefficient table and escapes; it must still
// decode exactly as coded (the decoder's picture matches at any quantiser).
TEST(KMpeg2Enc, NoiseFrameOverflowsTheBufferAndRetriesFit) {
  std::mt19937 random(3);
  std::vector<std::uint8_t> frame(720 * 576 * 3);
  for (auto& b : frame) b = static_cast<std::uint8_t>(random());
  CKMpeg2Enc enc;
  FillFrame(enc, true, frame);
  ASSERT_EQ(enc.Setup(1, 0, 0), S_OK);
  ASSERT_EQ(enc.Encode(), S_OK);
  EXPECT_GT(enc.OutputSize(), CKMpeg2Enc::kOutputCapacity);  // counted past the end, stored up to it

  ASSERT_EQ(EncodeStillWithRetries(enc, 0), S_OK);
  EXPECT_LE(enc.OutputSize(), CKMpeg2Enc::kOutputCapacity);
  CKMpeg2Enc finer;
  FillFrame(finer, true, frame);
  ASSERT_EQ(finer.Setup(1, 0, 0), S_OK);
  // The kept try is the first that fits: one code finer does not.
  Bits slice{enc.Output() + FindCode(enc, 0x01) + 4, 1};
  const int kept = static_cast<int>(slice.Get(5));
  ASSERT_GT(kept, 1);
  ASSERT_EQ(finer.Setup(kept - 1, 0, 0), S_OK);
  ASSERT_EQ(finer.Encode(), S_OK);
  EXPECT_GT(finer.OutputSize(), CKMpeg2Enc::kOutputCapacity);
  DecodedPicture pic, other;
  ASSERT_TRUE(kdvdrec_test::DecodeMpeg2({enc.Output(), enc.OutputSize()}, pic));
  EXPECT_GT(kdvdrec_test::Psnr(pic.y, enc.PlaneY()), 20.0);
  ASSERT_TRUE(kdvdrec_test::DecodeMpeg2WithLibmpeg2({enc.Output(), enc.OutputSize()}, other));
  EXPECT_GT(kdvdrec_test::Psnr(other.y, pic.y), 45.0);
}

TEST(KMpeg2Enc, BitmapInput) {
  const auto dir = vmbtest::MakeScratchDir();
  struct Case {
    const char* name;
    int width, height, bits;
    std::size_t data;
    HRESULT expected;
  };
  const Case cases[] = {
      {"ok.bmp", 720, 480, 24, 720 * 3 * 480, S_OK},
      {"pal.bmp", 720, 576, 24, 720 * 3 * 576, S_OK},
      {"deep.bmp", 720, 480, 32, 720 * 4 * 480, KDVD_E_BITMAPFORMAT},
      {"narrow.bmp", 704, 480, 24, 704 * 3 * 480, KDVD_E_BITMAPFORMAT},
      {"tall.bmp", 720, 500, 24, 720 * 3 * 500, KDVD_E_BITMAPFORMAT},
      {"short.bmp", 720, 480, 24, 720 * 3 * 100, KDVD_E_READ},
  };
  for (const Case& c : cases) {
    WriteBmp(dir / c.name, c.width, c.height, c.bits, c.data);
    CKMpeg2Enc enc;
    EXPECT_EQ(enc.LoadBitmap((dir / c.name).c_str(), 0), c.expected) << c.name;
    if (c.expected == S_OK) {
      EXPECT_EQ(enc.IsPal(), c.height == 576);
      // The file's last row is the frame's top row.
      EXPECT_EQ(enc.InputFrame()[0], (c.height - 1) & 0xFF);
      EXPECT_EQ(enc.InputFrame()[720 * 3 * (c.height - 1)], 0);
    }
  }
  vmbtest::WriteFile(dir / "text.bmp", std::string(100, 'x'));
  CKMpeg2Enc enc;
  EXPECT_EQ(enc.LoadBitmap((dir / "text.bmp").c_str(), 0), KDVD_E_NOTBITMAP);
  std::string badHeader(54, '\0');
  badHeader[0] = 'B';
  badHeader[1] = 'M';
  badHeader[14] = 12;
  vmbtest::WriteFile(dir / "core.bmp", badHeader);
  EXPECT_EQ(enc.LoadBitmap((dir / "core.bmp").c_str(), 0), KDVD_E_NOTBITMAP);

  // The anti-flicker filter: row k = (k-1 + 6k + k+1) / 8 (mode 1) or
  // (k-1 + 2k + k+1) / 4; first and last rows kept. The rows count down from
  // 479 at the top, so an inner row's neighbours differ by one each way.
  ASSERT_EQ(enc.LoadBitmap((dir / "ok.bmp").c_str(), 1), S_OK);
  EXPECT_EQ(enc.InputFrame()[0], 479 & 0xFF);
  EXPECT_EQ(enc.InputFrame()[720 * 3 * 10], (469 & 0xFF));
  EXPECT_EQ(enc.InputFrame()[720 * 3 * 479], 0);
  // Across the wrap from 0 to 255 the filtered row is the weighted mean.
  const int wrapRow = 479 - 256;  // holds 0; above it 1, below it 255
  EXPECT_EQ(enc.InputFrame()[720 * 3 * wrapRow], (1 + 6 * 0 + 255) / 8);
  ASSERT_EQ(enc.LoadBitmap((dir / "ok.bmp").c_str(), 2), S_OK);
  EXPECT_EQ(enc.InputFrame()[720 * 3 * wrapRow], (1 + 2 * 0 + 255) / 4);
}

TEST(KMpeg2Enc, PlaceImageCentresTheRenderedImage) {
  CKMpeg2Enc enc;
  std::uint8_t* buffer = nullptr;
  ASSERT_EQ(enc.GetInputBuffer(false, 0, &buffer), S_OK);
  // A 3 x 2 image: rows of 9 bytes padded to 12, bottom row (value 1) first.
  std::memset(buffer, 1, 9);
  std::memset(buffer + 12, 2, 9);
  EXPECT_EQ(enc.PlaceImage(721, 2, 0), E_INVALIDARG);
  EXPECT_EQ(enc.PlaceImage(3, 481, 0), E_INVALIDARG);
  ASSERT_EQ(enc.PlaceImage(3, 2, 0), S_OK);
  const auto& f = enc.InputFrame();
  const std::size_t row = 720 * 3;
  // Horizontal offset (720 - 3) / 2 = 358; bottom row on 480 - 239 - 1 = 240.
  EXPECT_EQ(f[240 * row + 358 * 3], 1);
  EXPECT_EQ(f[239 * row + 358 * 3], 2);
  EXPECT_EQ(f[239 * row + 360 * 3 + 2], 2);
  EXPECT_EQ(f[239 * row + 361 * 3], 0);
  EXPECT_EQ(f[241 * row + 358 * 3], 0);
  EXPECT_EQ(f[0], 0);
  EXPECT_FALSE(enc.IsPal());
}

