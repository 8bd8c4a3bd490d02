// Still picture sources: fitting slides into the TV frame, durations and
// time codes, the menu background, and a run of generated photos through the
// whole road (render, fit, place, code with retries, decode).

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "GeneratedPhoto.h"
#include "Mpeg2Decode.h"
#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/media/StillPictureSource.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;

namespace {

// The defaults describe a 4:3 photo with square pixels, so a test names only the values it is
// about.
struct Slide {
  int width = 1600, height = 1200, aspectNum = 1, aspectDen = 1;
  int margin = 0, filter = 0, seconds = 3;
  std::uint8_t durationByte = 0;
  unsigned seed = 1;
};

// A provider over a list of slides; renders each as a generated photo at the
// size asked for and remembers what it was asked.
class FakeProvider : public IKdvdSlideProvider {
 public:
  std::vector<Slide> slides;
  // Sizes in the order asked for. As the source fits each slide before rendering, the last entry
  // is the fitted size of the latest slide.
  std::vector<std::pair<int, int>> rendered;
  std::vector<std::uint8_t> lastImage;  // the last rendering, as handed over
  int refs = 0;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // Only counts and never deletes, because the tests keep the provider on the stack. The count
  // shows whether a source gave its reference back.
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  HRESULT GetSlideCount(int* count) override {
    *count = static_cast<int>(slides.size());
    return S_OK;
  }
  HRESULT GetSlideTiming(int index, std::uint8_t* duration, std::uint8_t*, std::uint8_t*) override {
    *duration = slides.at(static_cast<std::size_t>(index)).durationByte;
    return S_OK;
  }
  HRESULT GetSlideLayout(int index, int* margin, int* filter, int* seconds) override {
    const Slide& s = slides.at(static_cast<std::size_t>(index));
    *margin = s.margin;
    *filter = s.filter;
    *seconds = s.seconds;
    return S_OK;
  }
  HRESULT GetSlideSize(int index, int* w, int* h, int* num, int* den) override {
    const Slide& s = slides.at(static_cast<std::size_t>(index));
    *w = s.width;
    *h = s.height;
    *num = s.aspectNum;
    *den = s.aspectDen;
    return S_OK;
  }
  // Writes rows the way a Windows bitmap holds them: bottom row first, each padded to a multiple
  // of 4 bytes. The generated photo has its top row first and no padding, so output row r takes
  // photo row h - 1 - r.
  HRESULT RenderSlide(int index, int w, int h, std::uint8_t* rgb) override {
    rendered.emplace_back(w, h);
    const auto photo = kdvdrec_test::GeneratedPhoto(w, h, slides.at(static_cast<std::size_t>(index)).seed);
    // A width of 405 needs 1215 bytes, which rounds up to a stride of 1216.
    const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
    for (int r = 0; r < h; ++r) std::memcpy(rgb + r * stride, photo.data() + static_cast<std::size_t>(h - 1 - r) * w * 3, static_cast<std::size_t>(w) * 3);
    lastImage.assign(rgb, rgb + stride * h);
    return S_OK;
  }
};

}  // namespace

TEST(StillPicture, FitSlideKeepsTheShapeInsideTheFrame) {
  struct Case {
    bool pal;
    int margin, w, h, num, den;
    HRESULT hr;
    int outW, outH;
  };
  // The sizes allow for TV pixels that are not square, as both frames show a 4:3 picture. A 16:9
  // photo on NTSC gets 480 * (4/3) / (16/9) = 360 lines. The margin is a percentage off each
  // dimension: 10 leaves 648 of 720, and 518.4 of 576 lines, rounded to 518. A margin of 50 is
  // still allowed and 51 is not.
  const Case cases[] = {
      {true, 0, 1600, 1200, 1, 1, S_OK, 720, 576},    // 4:3 fills PAL
      {true, 10, 1600, 1200, 1, 1, S_OK, 648, 518},   // with a 10 % margin
      {false, 0, 1920, 1080, 1, 1, S_OK, 720, 360},   // 16:9 on NTSC: full width
      {false, 0, 1200, 1600, 1, 1, S_OK, 405, 480},   // portrait: full height
      {true, 50, 10, 1, 1, 1, S_OK, 360, 38},
      {true, 0, 1, 100000, 1, 1, S_OK, 1, 576},       // never below one pixel
      {true, 51, 1600, 1200, 1, 1, E_INVALIDARG, 0, 0},
      {true, 0, 0, 1200, 1, 1, E_INVALIDARG, 0, 0},
      {true, 0, 1600, 1200, 0, 1, E_INVALIDARG, 0, 0},
      {true, 0, 1600, 1200, 1, 0, E_INVALIDARG, 0, 0},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    EXPECT_EQ(FitSlide(c.pal, c.margin, c.w, c.h, c.num, c.den, &w, &h), c.hr) << c.w << "x" << c.h;
    // The sizes are compared only on success; a refused call makes no promise about them here.
    if (c.hr == S_OK) {
      EXPECT_EQ(w, c.outW) << c.w << "x" << c.h << " margin " << c.margin;
      EXPECT_EQ(h, c.outH) << c.w << "x" << c.h << " margin " << c.margin;
    }
  }
}

TEST(StillPicture, SlidesTakeTheirDurationsAndTimeCodes) {
  FakeProvider provider;
  // At 25 frames a second these give 100, 25, 175, 50000 and 50 frames. A positive seconds value
  // counts directly; with 0 the duration byte is used, and if that is 0 too the slide lasts one
  // second. The negative value gives the longest slide, 50000 frames.
  provider.slides = {Slide{.seconds = 4}, Slide{.seconds = 0, .durationByte = 0}, Slide{.seconds = 0, .durationByte = 7},
                     Slide{.seconds = -1}, Slide{.width = 1920, .height = 1080, .margin = 10, .filter = 1, .seconds = 2}};
  {
    // The inner block ends the source's life before the reference count is checked again below.
    SlideSource source(&provider, true);
    EXPECT_EQ(provider.refs, 1);
    ASSERT_EQ(source.Start(), S_OK);
    ASSERT_EQ(source.Count(), 5);
    std::vector<std::uint8_t> buffer(CKMpeg2Enc::kOutputCapacity);
    std::vector<int> frames;
    int framesSoFar = 0;
    for (int i = 0; i < 5; ++i) {
      std::size_t bytes = 0;
      int f = 0;
      ASSERT_EQ(source.EncodeNext(buffer.data(), buffer.size(), &bytes, &f), S_OK);
      ASSERT_GT(bytes, 100u);
      // The GOP time code of each slide is the frames shown before it.
      std::size_t gop = 0;
      while (gop + 8 < bytes && std::memcmp(buffer.data() + gop, "\x00\x00\x01\xB8", 4) != 0) ++gop;
      // The time code fills the top 25 of these 32 bits, so the shift by 7 leaves pictures in the
      // lowest 6 bits and seconds in the next 6. A marker bit follows, which is why minutes start
      // at bit 13 and not 12.
      const std::uint32_t tc = (buffer[gop + 4] << 24 | buffer[gop + 5] << 16 | buffer[gop + 6] << 8 | buffer[gop + 7]) >> 7;
      const int pictures = tc & 63, seconds = (tc >> 6) & 63, minutes = (tc >> 13) & 63;
      // Hours are not read, so the expected count wraps after an hour. The last slide starts at
      // frame 50300, which is 2012 seconds and reads as 33 minutes, 32 seconds and 0 pictures.
      EXPECT_EQ(pictures + 25 * (seconds + 60 * minutes), framesSoFar % (25 * 3600)) << i;
      frames.push_back(f);
      framesSoFar += f;
    }
    EXPECT_EQ(frames, (std::vector<int>{100, 25, 175, 50000, 50}));
    // The 1920x1080 slide with a 10 percent margin: 648 wide and 576 * 0.9 * 0.75 = 388.8 lines,
    // rounded to 389.
    EXPECT_EQ(provider.rendered.back(), std::make_pair(648, 389));
    std::size_t bytes = 0;
    int f = 0;
    EXPECT_EQ(source.EncodeNext(buffer.data(), buffer.size(), &bytes, &f), KDVD_E_SEQUENCE);  // all done
  }
  EXPECT_EQ(provider.refs, 0);

  SlideSource orphan(nullptr, false);
  // A missing provider is reported by Start, not by the constructor.
  EXPECT_EQ(orphan.Start(), KDVD_E_NOTOPEN);

  // Start accepts the slide with the impossible aspect; the error comes when it is encoded. It is
  // E_INVALIDARG in spite of the 16-byte buffer, so the shape is checked before the output size.
  provider.slides = {Slide{.aspectNum = 0}};
  SlideSource bad(&provider, false);
  ASSERT_EQ(bad.Start(), S_OK);
  std::vector<std::uint8_t> buffer(16);
  std::size_t bytes = 0;
  int f = 0;
  EXPECT_EQ(bad.EncodeNext(buffer.data(), buffer.size(), &bytes, &f), E_INVALIDARG);
  provider.slides = {Slide{}};
  SlideSource small(&provider, false);
  ASSERT_EQ(small.Start(), S_OK);
  EXPECT_EQ(small.EncodeNext(buffer.data(), buffer.size(), &bytes, &f), KDVD_E_TOOLARGE);  // caller's buffer too small
}

TEST(StillPicture, MenuBackgroundIsCodedOnce) {
  const auto path = vmbtest::MakeScratchDir() / "menu.bmp";
  const auto photo = kdvdrec_test::GeneratedPhoto(720, 480, 9);
  // 14 bytes of file header and 40 of bitmap header. Fields not set below stay zero, which for the
  // compression field means plain pixels.
  std::string file(54, '\0');
  auto le32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  le32(10, 54);
  le32(14, 40);
  le32(18, 720);
  // A positive height means that the rows are stored bottom first.
  le32(22, 480);
  file[26] = 1;
  file[28] = 24;
  // Appends the photo's last row first to match. A row is 720 * 3 = 2160 bytes, already a multiple
  // of 4, so no padding is needed.
  for (int r = 479; r >= 0; --r) file.append(reinterpret_cast<const char*>(photo.data()) + r * 2160, 2160);
  vmbtest::WriteFile(path, file);

  MenuStill menu;
  std::vector<std::uint8_t> buffer(CKMpeg2Enc::kOutputCapacity);
  std::size_t bytes = 0;
  int frames = 0;
  // Encoding before a successful Prepare is an error of order.
  EXPECT_EQ(menu.EncodeNext(buffer.data(), buffer.size(), &bytes, &frames), KDVD_E_SEQUENCE);
  EXPECT_EQ(menu.Prepare("/nonexistent/menu.bmp", 0, 10), KDVD_E_FILENOTFOUND);
  ASSERT_EQ(menu.Prepare(path.c_str(), 1, 10), S_OK);
  EXPECT_EQ(menu.Count(), 1);
  EXPECT_FALSE(menu.IsPal());
  ASSERT_EQ(menu.EncodeNext(buffer.data(), buffer.size(), &bytes, &frames), S_OK);
  // 10 seconds at 30 frames a second.
  EXPECT_EQ(frames, 300);
  kdvdrec_test::DecodedPicture pic;
  ASSERT_TRUE(kdvdrec_test::DecodeMpeg2({buffer.data(), bytes}, pic));
  EXPECT_EQ(pic.height, 480);
  // Unlike a slide source, the menu can be asked again after its one picture. One byte less than
  // the size just reported must be refused; the argument is computed before the call can change
  // bytes.
  EXPECT_EQ(menu.EncodeNext(buffer.data(), bytes - 1, &bytes, &frames), KDVD_E_TOOLARGE);
}

// Many generated photos of assorted shapes through the slide road: every
// coded picture fits the bound and decodes close to the fitted source.
TEST(StillPicture, GeneratedPhotosDecodeWithinTheBound) {
  // A fixed seed gives the same shapes in each run, so a failing photo number can be reproduced.
  std::mt19937 random(11);
  const int count = 500;
  for (const bool pal : {true, false}) {
    // Half the photos in each TV system.
    FakeProvider provider;
    for (int i = 0; i < count / 2; ++i) {
      Slide s;
      // Sides run from 200 to 3199 pixels, so both wide and tall photos occur; margins are 0, 5 or
      // 10.
      s.width = 200 + static_cast<int>(random() % 3000);
      s.height = 200 + static_cast<int>(random() % 3000);
      s.margin = static_cast<int>(random() % 3) * 5;
      s.filter = static_cast<int>(random() % 3);
      // Each system has 250 photos, so the ranges from 1000 and from 2000 do not overlap and no
      // photo seed is used twice.
      s.seed = static_cast<unsigned>(i + (pal ? 1000 : 2000));
      provider.slides.push_back(s);
    }
    SlideSource source(&provider, pal);
    ASSERT_EQ(source.Start(), S_OK);
    std::vector<std::uint8_t> buffer(CKMpeg2Enc::kOutputCapacity);
    // The checking encoder of the fitted sources, apart from the source's;
    // each photo clears its frame again.
    CKMpeg2Enc check;
    std::vector<std::uint8_t> luma;
    double worst = 99;
    for (int i = 0; i < count / 2; ++i) {
      std::size_t bytes = 0;
      int frames = 0;
      ASSERT_EQ(source.EncodeNext(buffer.data(), buffer.size(), &bytes, &frames), S_OK) << i;
      ASSERT_LE(bytes, CKMpeg2Enc::kOutputCapacity);
      kdvdrec_test::DecodedPicture pic;
      ASSERT_TRUE(kdvdrec_test::DecodeMpeg2({buffer.data(), bytes}, pic)) << i;
      kdvdrec_test::DecodedPicture other;
      ASSERT_TRUE(kdvdrec_test::DecodeMpeg2WithLibmpeg2({buffer.data(), bytes}, other)) << i;
      // The decoders may round their inverse transforms differently, so closeness is asked for and
      // not equality: 45 dB is a mean squared error of about 2.
      EXPECT_GT(kdvdrec_test::Psnr(other.y, pic.y), 45.0) << i;
      ASSERT_EQ(pic.height, pal ? 576 : 480);
      // The fitted source: the same rendering placed in the checking
      // encoder's cleared frame, and its luminance by the conversion's
      // formula.
      const int filter = provider.slides[static_cast<std::size_t>(i)].filter;
      // Valid only after EncodeNext, which made the provider render this slide; the size and
      // lastImage then belong together.
      const auto [w, h] = provider.rendered.back();
      std::uint8_t* in = nullptr;
      ASSERT_EQ(check.GetInputBuffer(pal, filter, &in), S_OK);
      // The saved image still has its bottom-up rows and padding, the layout in which the source
      // received it. It must be in the buffer before PlaceImage moves it into the frame.
      std::memcpy(in, provider.lastImage.data(), provider.lastImage.size());
      ASSERT_EQ(check.PlaceImage(w, h, filter), S_OK);
      const std::uint8_t* bgr = check.InputFrame().data();
      luma.resize(check.InputFrame().size() / 3);
      for (std::size_t p = 0, n = luma.size(); p < n; ++p, bgr += 3) {
        // Maps 0..255 to the TV range 16..235. The weights add up to 1000, so white gives 16 + 219
        // = 235, and pure red gives 16 + 65 = 81 after the division drops the fraction.
        const int y = 16 + (299 * bgr[2] + 587 * bgr[1] + 114 * bgr[0]) * 219 / 255000;
        luma.data()[p] = static_cast<std::uint8_t>(y < 16 ? 16 : y > 235 ? 235 : y);
      }
      const double psnr = kdvdrec_test::Psnr(pic.y, luma);
      worst = std::min(worst, psnr);
      // 32 dB is a mean squared error of about 41, or some 6 levels per pixel. A photo below it
      // does not stop the loop, so the worst value recorded covers the whole run.
      EXPECT_GE(psnr, 32.0) << "photo " << i;
    }
    RecordProperty(pal ? "worst_psnr_pal" : "worst_psnr_ntsc", std::to_string(worst));
  }
}
