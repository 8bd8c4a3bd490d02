// Reading pictures into buffers (whole and reduced, with the peak memory of
// a thumbnail read), alpha channels, type conversions, resampling, writing,
// and CMYK colour through installed profiles.

#include <gtest/gtest.h>
#include <lcms2.h>
#include <cstdio>
#include <malloc.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestBuffers.h"
#include "k32Base/k32Display.h"
#include "k32Base/k32Palette.h"
#include "k32common/PackedDib.h"
#include "k32File/k32File.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "testing/TestProfiles.h"
#include "platform/AtomicFile.h"
#include "vmbBuf/vmbBuf.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VMB_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VMB_ASAN 1
#endif
#ifdef VMB_ASAN
// The sanitizer runtime's count of bytes allocated and not yet freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace fs = std::filesystem;
using k32test::BufferBytes;
using k32test::OwnedBuffer;
using k32test::ShapeOf;

namespace {

struct FileData {
  explicit FileData(const fs::path& p) : h(kfFileGetFileData(p.c_str(), nullptr)) {}
  ~FileData() { if (h) k32FileFreeFileData(h); }
  FileData(const FileData&) = delete;
  FileData& operator=(const FileData&) = delete;
  HGLOBAL h;
};

// Bytes the heap holds now, measured the same way with or without the
// address sanitizer.
size_t HeapInUse() {
#ifdef VMB_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

size_t gPeak = 0;
int SamplePeak(int, void*) {
  gPeak = std::max(gPeak, HeapInUse());
  return 1;
}

}  // namespace

TEST(VmbBufRead, ThumbnailOfALargeJpegNeverHoldsTheFullPicture) {
  const fs::path path = vmbtest::MakeScratchDir() / "large.jpg";
  {
    const auto big = vmbtest::MakeGradient(4000, 3000);
    vmbtest::WriteFile(path, vmbtest::EncodeJpeg(big, 85));
  }
  FileData fd(path);
  ASSERT_NE(fd.h, nullptr);
  const size_t full = size_t{4000} * 3000 * 3;
  const size_t before = HeapInUse();
  gPeak = before;
  HPALETTE pal = nullptr;
  DWORD type = 0;
  int aborted = 1;
  OwnedBuffer thumb(gfnGetPreviewImage(fd.h, 160, 160, SamplePeak, &pal, &type, &aborted));
  gPeak = std::max(gPeak, HeapInUse());
  ASSERT_NE(thumb.get(), nullptr);
  EXPECT_EQ(aborted, 0);
  EXPECT_EQ(type, IMGTYPE_RGB24);
  EXPECT_EQ(pal, nullptr);
  // Decoded at 1/8 in the decoder: 500 x 375.
  EXPECT_EQ(ShapeOf(thumb.get()), (k32test::Shape{500, 375, 24}));
  const size_t peak = gPeak - before;
  RecordProperty("peak_bytes", static_cast<int>(peak));
  EXPECT_LT(peak, full / 12) << "peak " << peak << " bytes while reading a " << full << "-byte picture";
  // Fitted to the thumbnail's box afterwards.
  ASSERT_TRUE(gfnResampleImage(thumb.out(), nullptr, IMGTYPE_RGB24, 160, 120, GFN_RESAMPLE_AREA));
  EXPECT_EQ(ShapeOf(thumb.get()), (k32test::Shape{160, 120, 24}));
}

TEST(VmbBufRead, WholeFileWithTypeAndPalette) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const auto pic = vmbtest::MakeGradient(33, 17);
  FileData fd(vmbtest::WritePicture(dir / "a.bmp", pic, vmbtest::PictureFormat::Bmp));
  ASSERT_NE(fd.h, nullptr);
  HPALETTE pal = reinterpret_cast<HPALETTE>(1);
  DWORD type = 0;
  int status = 7;
  OwnedBuffer b(gfnReadFileToBuffer(fd.h, &pal, &type, &status, nullptr, 0));
  ASSERT_NE(b.get(), nullptr);
  EXPECT_EQ(pal, nullptr);
  EXPECT_EQ(type, IMGTYPE_RGB24);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(BufferBytes(b.get()), pic.pixels);
  // The callback gets the caller's data and can stop the read.
  int calls = 0;
  OwnedBuffer stopped(gfnReadFileToBuffer(fd.h, nullptr, nullptr, &status,
                                          [](int, void* d) { ++*static_cast<int*>(d); return 0; },
                                          reinterpret_cast<INT_PTR>(&calls)));
  EXPECT_NE(stopped.get(), nullptr) << "a 17-row picture finishes before the first report";
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(gfnReadFileToBuffer(nullptr, nullptr, nullptr, &status, nullptr, 0), nullptr);

  const fs::path tall = vmbtest::WritePicture(dir / "tall.bmp", vmbtest::MakeGradient(4, 300), vmbtest::PictureFormat::Bmp);
  FileData tallData(tall);
  OwnedBuffer none(gfnReadFileToBuffer(tallData.h, nullptr, nullptr, &status,
                                       [](int, void* d) { ++*static_cast<int*>(d); return 0; },
                                       reinterpret_cast<INT_PTR>(&calls)));
  EXPECT_EQ(none.get(), nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_NE(status, 0);
}

TEST(VmbBufRead, AlphaChannels) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const auto rgba = vmbtest::MakeGradient(9, 5, 4);
  FileData png(vmbtest::WritePicture(dir / "a.png", rgba, vmbtest::PictureFormat::Png));
  FileData jpg(vmbtest::WritePicture(dir / "a.jpg", vmbtest::MakeGradient(9, 5), vmbtest::PictureFormat::Jpeg));
  OwnedBuffer alpha;
  ASSERT_EQ(gfnReadAlphaToBuffer(png.h, alpha.out(), nullptr), 1);
  EXPECT_EQ(ShapeOf(alpha.get()), (k32test::Shape{9, 5, 8}));
  EXPECT_EQ(BufferBytes(alpha.get())[0], rgba.pixels[3]);
  OwnedBuffer none;
  EXPECT_EQ(gfnReadAlphaToBuffer(jpg.h, none.out(), nullptr), 0);
  EXPECT_EQ(none.get(), nullptr);
  EXPECT_EQ(gfnReadAlphaToBuffer(nullptr, none.out(), nullptr), -1);
}

TEST(VmbBufConvert, TypesAndPalettes) {
  const auto pic = vmbtest::MakeGradient(16, 8);
  OwnedBuffer b(k32test::BufferFromPicture(pic));
  HPALETTE pal = nullptr;
  // Same type: nothing changes.
  HBUF32 before = b.get();
  ASSERT_TRUE(gfnConvertDataType(b.out(), &pal, IMGTYPE_RGB24, IMGTYPE_RGB24));
  EXPECT_EQ(b.get(), before);
  // To 8-bit indexed: a palette is made for it.
  ASSERT_TRUE(gfnConvertDataType(b.out(), &pal, IMGTYPE_RGB24, IMGTYPE_INDEX8));
  EXPECT_EQ(ShapeOf(b.get()).bits, 8);
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(pal32GetEntries(pal, 0, 256, nullptr), 256);
  // And back, through that palette.
  ASSERT_TRUE(gfnConvertDataType(b.out(), &pal, IMGTYPE_INDEX8, IMGTYPE_RGB24));
  EXPECT_EQ(ShapeOf(b.get()).bits, 24);
  EXPECT_LE(k32test::MaxDifference(BufferBytes(b.get()), pic.pixels), 40);
  pal32Delete(pal);
  // Grey keeps the luminance.
  ASSERT_TRUE(gfnConvertDataType(b.out(), nullptr, IMGTYPE_RGB24, IMGTYPE_GREY8));
  EXPECT_EQ(ShapeOf(b.get()).bits, 8);
  // A failure leaves the caller's buffer.
  before = b.get();
  EXPECT_FALSE(gfnConvertDataType(b.out(), nullptr, IMGTYPE_GREY8, 12345));
  EXPECT_EQ(b.get(), before);
  HBUF32 bogus = reinterpret_cast<HBUF32>(0x1234);
  EXPECT_FALSE(gfnConvertDataType(&bogus, nullptr, IMGTYPE_RGB24, IMGTYPE_GREY8));
}

TEST(VmbBufConvert, Resample) {
  const struct {
    int bits;
    DWORD type;
  } cases[] = {{24, IMGTYPE_RGB24}, {8, IMGTYPE_GREY8}, {16, IMGTYPE_GREY16}, {48, IMGTYPE_RGB48}};
  for (const auto& c : cases)
    for (int mode : {GFN_RESAMPLE_BILINEAR, GFN_RESAMPLE_AREA, GFN_RESAMPLE_BICUBIC}) {
      OwnedBuffer b(k32test::BufferFromBytes(c.bits, 40, 30, std::vector<uint8_t>(40 * 30 * c.bits / 8, 77)));
      ASSERT_TRUE(gfnResampleImage(b.out(), nullptr, c.type, 13, 61, mode)) << c.bits << " " << mode;
      EXPECT_EQ(ShapeOf(b.get()), (k32test::Shape{13, 61, c.bits}));
    }
  OwnedBuffer b(k32test::BufferFromPicture(vmbtest::MakeGradient(4, 4)));
  HBUF32 before = b.get();
  EXPECT_FALSE(gfnResampleImage(b.out(), nullptr, IMGTYPE_RGB24, 0, 5, GFN_RESAMPLE_AREA));
  EXPECT_EQ(b.get(), before);
}

TEST(VmbBufWrite, WrittenAndReadBack) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const auto pic = vmbtest::MakeGradient(31, 19);
  OwnedBuffer b(k32test::BufferFromPicture(pic));
  for (const char* ext : {"PNG", "TIF", "BMP", "JPG"}) {
    const fs::path p = dir / (std::string("out.") + ext);
    ASSERT_EQ(gfnWriteBufferToFile(p.c_str(), k32FileGetFormatID(ext, 0), b.get(), nullptr, IMGTYPE_RGB24, 0, 0, nullptr, nullptr, nullptr), 1) << ext;
    FileData fd(p);
    ASSERT_NE(fd.h, nullptr) << ext;
    OwnedBuffer back(gfnReadFileToBuffer(fd.h, nullptr, nullptr, nullptr, nullptr, 0));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_LE(k32test::MaxDifference(BufferBytes(back.get()), pic.pixels), std::string(ext) == "JPG" ? 24 : 0) << ext;
  }
  EXPECT_EQ(gfnWriteBufferToFile((dir / "x.gif").c_str(), KF_FORMAT_GIF, b.get(), nullptr, IMGTYPE_RGB24, 0, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(gfnWriteBufferToFile((dir / "none" / "x.png").c_str(), KF_FORMAT_PNG, b.get(), nullptr, IMGTYPE_RGB24, 0, 0, nullptr, nullptr, nullptr), -1);
}

TEST(VmbBufWrite, TypesCutAndAlphaWrittenWithThePicture) {
  // Which types a writer stores.
  EXPECT_TRUE(gfnCheckValidDataType(KF_FORMAT_JPG, IMGTYPE_RGB24));
  EXPECT_FALSE(gfnCheckValidDataType(KF_FORMAT_JPG, IMGTYPE_INDEX8));
  EXPECT_TRUE(gfnCheckValidDataType(KF_FORMAT_PNG, IMGTYPE_RGB48));
  EXPECT_FALSE(gfnCheckValidDataType(KF_FORMAT_GIF, IMGTYPE_RGB24));
  EXPECT_FALSE(gfnCheckValidDataType(999, IMGTYPE_RGB24));
  EXPECT_TRUE(gfnCheckMaskValidDataType(KF_FORMAT_PNG, IMGTYPE_RGB24));
  EXPECT_FALSE(gfnCheckMaskValidDataType(KF_FORMAT_JPG, IMGTYPE_RGB24));
  EXPECT_FALSE(gfnCheckMaskValidDataType(KF_FORMAT_PNG, IMGTYPE_GREY8));

  // A cut takes the same rectangle of the picture and its alpha.
  const fs::path dir = vmbtest::MakeScratchDir();
  const auto pic = vmbtest::MakeGradient(10, 6);
  OwnedBuffer b(k32test::BufferFromPicture(pic));
  std::vector<uint8_t> a(60);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 4);
  OwnedBuffer alpha(k32test::BufferFromBytes(8, 10, 6, a));
  const RECT outside{4, 0, 11, 6}, empty{3, 3, 3, 5};
  HBUF32 before = b.get();
  EXPECT_FALSE(gfnAutoCropImage(b.out(), alpha.out(), nullptr, &outside, 0));
  EXPECT_FALSE(gfnAutoCropImage(b.out(), alpha.out(), nullptr, &empty, 0));
  EXPECT_EQ(b.get(), before);
  const RECT r{2, 1, 7, 4};
  ASSERT_TRUE(gfnAutoCropImage(b.out(), alpha.out(), nullptr, &r, 0));
  EXPECT_EQ(ShapeOf(b.get()), (k32test::Shape{5, 3, 24}));
  EXPECT_EQ(ShapeOf(alpha.get()), (k32test::Shape{5, 3, 8}));
  EXPECT_EQ(BufferBytes(b.get())[0], pic.pixels[(1 * 10 + 2) * 3]);
  EXPECT_EQ(BufferBytes(alpha.get())[0], a[1 * 10 + 2]);

  // Written as PNG the alpha comes back; JPEG takes the picture alone.
  const fs::path png = dir / "cut.png", jpg = dir / "cut.jpg";
  ASSERT_EQ(gfnWriteBufferToFile1(png.c_str(), KF_FORMAT_PNG, b.get(), nullptr, IMGTYPE_RGB24, 0, 0, nullptr, nullptr,
                                  nullptr, 0, alpha.get(), 0), 1);
  FileData fd(png);
  OwnedBuffer back;
  ASSERT_EQ(gfnReadAlphaToBuffer(fd.h, back.out(), nullptr), 1);
  EXPECT_EQ(BufferBytes(back.get()), BufferBytes(alpha.get()));
  ASSERT_EQ(gfnWriteBufferToFile1(jpg.c_str(), KF_FORMAT_JPG, b.get(), nullptr, IMGTYPE_RGB24, 0, 0, nullptr, nullptr,
                                  nullptr, 0, alpha.get(), 0), 1);
  // An alpha buffer of another size is refused rather than written wrong.
  OwnedBuffer small(k32test::BufferFromBytes(8, 2, 2, std::vector<uint8_t>(4, 1)));
  EXPECT_EQ(gfnWriteBufferToFile1((dir / "bad.png").c_str(), KF_FORMAT_PNG, b.get(), nullptr, IMGTYPE_RGB24, 0, 0,
                                  nullptr, nullptr, nullptr, 0, small.get(), 0), 0);
  EXPECT_FALSE(fs::exists(dir / "bad.png"));
}

// ---------------------------------------------------------------------------
// CMYK colour

namespace {

// A CMYK output profile that ignores the black channel (RGB = 255 - CMY), so
// that a read through it is told apart from the plain ink formula.
void MakeCmykProfile(const fs::path& path, int gridPoints = 3) {
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_PERCEPTUAL, 0);
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(p, 2.1);
  cmsSetDeviceClass(p, cmsSigOutputClass);
  cmsSetColorSpace(p, cmsSigCmykData);
  cmsSetPCS(p, cmsSigLabData);
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, static_cast<cmsUInt32Number>(gridPoints), 4, 3, nullptr);
  cmsStageSampleCLut16bit(
      clut,
      [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        const cmsUInt16Number rgb[3] = {static_cast<cmsUInt16Number>(65535 - in[0]),
                                        static_cast<cmsUInt16Number>(65535 - in[1]),
                                        static_cast<cmsUInt16Number>(65535 - in[2])};
        cmsDoTransform(cargo, rgb, out, 1);
        return 1;
      },
      toLab, 0);
  cmsPipelineInsertStage(lut, cmsAT_BEGIN, clut);
  cmsWriteTag(p, cmsSigAToB0Tag, lut);
  cmsPipelineFree(lut);
  ASSERT_TRUE(cmsSaveProfileToFile(p, path.c_str()));
  cmsCloseProfile(p);
  cmsDeleteTransform(toLab);
  cmsCloseProfile(srgb);
  cmsCloseProfile(lab);
}

fs::path DataHome() {
  const char* d = std::getenv("XDG_DATA_HOME");
  return d && *d ? fs::path(d) : vmbtest::HomeDir() / ".local" / "share";
}

// A one-pixel CMYK TIFF of pure black ink.
fs::path BlackInkTiff(const fs::path& dir) {
  const uint8_t px[4] = {0, 0, 0, 255};
  const fs::path p = dir / "black.tif";
  EXPECT_TRUE(k32test::WriteTiffPages(p, {{1, 1, 4, 8, PHOTOMETRIC_SEPARATED, px}}));
  return p;
}

std::vector<uint8_t> ReadPixels(const fs::path& p) {
  FileData fd(p);
  OwnedBuffer b(gfnReadFileToBuffer(fd.h, nullptr, nullptr, nullptr, nullptr, 0));
  return b.get() ? BufferBytes(b.get()) : std::vector<uint8_t>{};
}

}  // namespace

TEST(VmbBufCmyk, ProfilesListedAndUsed) {
  const fs::path icc = DataHome() / "color" / "icc";
  fs::create_directories(icc / "sub");
  MakeCmykProfile(icc / "sub" / "Test CMYK.icc");
  // An RGB profile is not a CMYK profile.
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsSaveProfileToFile(srgb, (icc / "srgb.icm").c_str());
  cmsCloseProfile(srgb);
  vmbtest::WriteFile(icc / "broken.icc", "not a profile");

  std::vector<std::string> names{"stale"};
  ASSERT_TRUE(gfnGetCMYKProfiles(&names));
  EXPECT_NE(std::find(names.begin(), names.end(), "Test CMYK.icc"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "srgb.icm"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "broken.icc"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "stale"), names.end());

  const fs::path tif = BlackInkTiff(vmbtest::MakeScratchDir());
  gfnSetCmykDefault(TRUE, "Test CMYK.icc", 1);
  const auto managed = ReadPixels(tif);
  ASSERT_EQ(managed.size(), 3u);
  EXPECT_GE(managed[0], 240) << "the profile ignores black ink";
  gfnSetCmykDefault(FALSE, "Test CMYK.icc", 1);
  EXPECT_EQ(ReadPixels(tif), (std::vector<uint8_t>{0, 0, 0})) << "plain ink formula";
  gfnSetCmykDefault(TRUE, "missing.icc", 0);
  EXPECT_EQ(ReadPixels(tif), (std::vector<uint8_t>{0, 0, 0}));
}

namespace {

// A CMYK JPEG as the common writers make it: Adobe marker, inks stored
// inverted (255 = no ink), its own profile (if any) embedded over as many
// segments as it takes. Blocks of 16 by 16 pixels, each of one colour of
// `inks` (C, M, Y, K; 0 = no ink), four to a row.
std::string AdobeCmykJpeg(const std::vector<std::array<uint8_t, 4>>& inks, const std::string& profile) {
  vmbtest::Picture p;
  p.width = 64;
  p.height = 16 * static_cast<int>((inks.size() + 3) / 4);
  p.channels = 4;
  p.pixels.assign(static_cast<size_t>(p.width) * p.height * 4, 0);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const size_t block = static_cast<size_t>(y / 16 * 4 + x / 16);
      if (block < inks.size()) std::copy(inks[block].begin(), inks[block].end(), p.Row(y) + x * 4);
    }
  const std::string jpeg = vmbtest::EncodeCmykJpeg(p, 100);
  return profile.empty() ? jpeg : vmbtest::WithIccProfile(jpeg, profile);
}

}  // namespace

TEST(VmbBufCmyk, WithoutANamedProfileJpegInksConvertByTheInkFormula) {
  // An installed CMYK profile that is not the one chosen must not colour
  // the picture: a process that names no profile (or names none that is
  // installed) shows the inks of a photo without a profile of its own as
  // the common decoders do, R = (255 - C) (255 - K) / 255.
  const fs::path icc = DataHome() / "color" / "icc";
  fs::create_directories(icc);
  MakeCmykProfile(icc / "Aaa CMYK.icc");
  const std::string profile;
  const std::vector<std::array<uint8_t, 4>> inks = {
      {0, 0, 0, 0},     {255, 0, 0, 0},   {0, 255, 0, 0},    {0, 0, 255, 0},
      {0, 0, 0, 255},   {128, 64, 32, 0}, {30, 60, 90, 120}, {200, 10, 150, 60}};
  const fs::path jpg = vmbtest::MakeScratchDir() / "cmyk.jpg";
  vmbtest::WriteFile(jpg, AdobeCmykJpeg(inks, profile));
  const auto expected = [&](size_t block, int c) {
    const int white = 255 - inks[block][3];
    return ((255 - inks[block][static_cast<size_t>(c)]) * white + 127) / 255;
  };
  // Each block's centre, in the whole picture (viewer) and in a half-size
  // preview (thumbnails).
  const auto check = [&](HBUF32 b, int scale) {
    ASSERT_NE(b, nullptr);
    int w = 0, h = 0;
    buf32GetWHU(b, &w, &h, nullptr);
    ASSERT_EQ(w, 64 / scale);
    const auto px = BufferBytes(b);
    for (size_t block = 0; block < inks.size(); ++block) {
      const size_t x = (block % 4 * 16 + 8) / static_cast<size_t>(scale);
      const size_t y = (block / 4 * 16 + 8) / static_cast<size_t>(scale);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(px[(y * static_cast<size_t>(w) + x) * 3 + static_cast<size_t>(c)], expected(block, c), 2)
            << "block " << block << " channel " << c << " scale " << scale;
    }
  };
  for (const char* name : {"", "missing.icc"}) {
    SCOPED_TRACE(name);
    gfnSetCmykDefault(TRUE, name, 0);
    FileData fd(jpg);
    ASSERT_NE(fd.h, nullptr);
    OwnedBuffer whole(gfnReadFileToBuffer(fd.h, nullptr, nullptr, nullptr, nullptr, 0));
    check(whole.get(), 1);
    int aborted = 0;
    DWORD type = 0;
    OwnedBuffer preview(gfnGetPreviewImage(fd.h, 32, 16, nullptr, nullptr, &type, &aborted));
    check(preview.get(), 2);
  }
  // Pixel for pixel, the decoded inks give what the common decoders give:
  // each channel (255 - ink) (255 - K) / 255, rounded to the nearest.
  {
    std::vector<std::array<uint8_t, 4>> many;
    for (int i = 0; i < 32; ++i)
      many.push_back({static_cast<uint8_t>(i * 37 % 256), static_cast<uint8_t>(i * 91 % 256),
                      static_cast<uint8_t>(i * 53 % 256), static_cast<uint8_t>(i * 29 % 256)});
    vmbtest::WriteFile(jpg, AdobeCmykJpeg(many, profile));
    FileData fd(jpg);
    KFREADREQUEST request{sizeof(KFREADREQUEST), 0, 0, 0, KFREAD_KEEP_CMYK, nullptr, nullptr};
    KFREADRESULT result{};
    HBUF32 raw = nullptr;
    ASSERT_EQ(kfFileReadBuffer(fd.h, &request, &raw, &result), KF_OK);
    OwnedBuffer kept(raw);
    const auto cmyk = BufferBytes(kept.get());
    std::vector<uint8_t> want;
    for (size_t i = 0; i + 3 < cmyk.size(); i += 4)
      for (size_t c = 0; c < 3; ++c)
        want.push_back(static_cast<uint8_t>(((255 - cmyk[i + c]) * (255 - cmyk[i + 3]) + 127) / 255));
    OwnedBuffer whole(gfnReadFileToBuffer(fd.h, nullptr, nullptr, nullptr, nullptr, 0));
    ASSERT_NE(whole.get(), nullptr);
    EXPECT_EQ(BufferBytes(whole.get()), want);
  }
  // Named, the profile is used.
  gfnSetCmykDefault(TRUE, "Aaa CMYK.icc", 0);
  vmbtest::WriteFile(jpg, AdobeCmykJpeg(inks, profile));
  FileData fd(jpg);
  OwnedBuffer managed(gfnReadFileToBuffer(fd.h, nullptr, nullptr, nullptr, nullptr, 0));
  ASSERT_NE(managed.get(), nullptr);
  EXPECT_GE(BufferBytes(managed.get())[(24 * 64 + 8) * 3], 240) << "the test profile ignores black ink";
  gfnSetCmykDefault(TRUE, "", 0);
}

// A CMYK JPEG carrying its own CMYK profile (over several segments) is read
// through it, whatever profile the colour settings name; a profile that is
// not a CMYK one leaves the named profile; colour management (a switch for
// printing) off passes over only the named profile. The photo's profile here prints full CMY as a dark grey and
// ignores black; the named one prints full CMY black and ignores black too
// (colorimetric: a dark grey stays as dark as the profile says).
TEST(VmbBufCmyk, AJpegsOwnProfileConvertsItsInks) {
  const fs::path icc = DataHome() / "color" / "icc";
  fs::create_directories(icc);
  MakeCmykProfile(icc / "Aaa CMYK.icc");
  const fs::path dir = vmbtest::MakeScratchDir();
  ASSERT_TRUE(vmbtest::WriteShallowPrinterProfile(dir / "own.icc"));
  const std::string own = vmbtest::ReadFile(dir / "own.icc");
  ASSERT_GT(own.size(), 65519u) << "the profile takes several segments";
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  ASSERT_TRUE(cmsSaveProfileToFile(srgb, (dir / "rgb.icc").c_str()));
  cmsCloseProfile(srgb);
  const std::vector<std::array<uint8_t, 4>> inks = {{255, 255, 255, 0}, {0, 0, 0, 255}};
  // Each block's red at its centre, whole and in a half-size preview.
  const auto reds = [&](const std::string& profile) {
    vmbtest::WriteFile(dir / "cmyk.jpg", AdobeCmykJpeg(inks, profile));
    FileData fd(dir / "cmyk.jpg");
    std::vector<int> out;
    OwnedBuffer whole(gfnReadFileToBuffer(fd.h, nullptr, nullptr, nullptr, nullptr, 0));
    int aborted = 0;
    DWORD type = 0;
    OwnedBuffer preview(gfnGetPreviewImage(fd.h, 32, 8, nullptr, nullptr, &type, &aborted));
    for (const auto& [b, scale] : {std::pair{whole.get(), 1}, std::pair{preview.get(), 2}}) {
      EXPECT_NE(b, nullptr);
      if (!b) return out;
      const auto px = BufferBytes(b);
      for (size_t block = 0; block < inks.size(); ++block)
        out.push_back(px[(8 / scale * 64 / scale + (block * 16 + 8) / scale) * 3]);
    }
    return out;
  };
  const auto near = [](const std::vector<int>& got, const std::vector<int>& want) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i)
      if (std::abs(got[i] - want[i]) > 4) return false;
    return true;
  };
  const struct {
    const char* named;
    BOOL on;
    std::string profile;
    std::vector<int> red;  // full CMY, full K; whole, then preview
  } cases[] = {
      {"", TRUE, own, {51, 255, 51, 255}},
      {"Aaa CMYK.icc", TRUE, own, {51, 255, 51, 255}},
      {"Aaa CMYK.icc", TRUE, vmbtest::ReadFile(dir / "rgb.icc"), {0, 255, 0, 255}},
      {"Aaa CMYK.icc", TRUE, "not a profile", {0, 255, 0, 255}},
      {"Aaa CMYK.icc", FALSE, own, {51, 255, 51, 255}},
      {"Aaa CMYK.icc", FALSE, "", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.named) + (c.on ? " on, " : " off, ") + std::to_string(c.profile.size()));
    gfnSetCmykDefault(c.on, c.named, INTENT_RELATIVE_COLORIMETRIC);
    const std::vector<int> got = reds(c.profile);
    EXPECT_TRUE(near(got, c.red)) << ::testing::PrintToString(got);
  }
  gfnSetCmykDefault(TRUE, "", 0);
}

// Screen colour matching

namespace {

std::vector<BYTE> g_shown;

BOOL KeepShown(HDC, const RECT*, const BYTE* dib, size_t length) {
  const std::span<const BYTE> bytes(dib, length);
  k32common::DibInfo l;
  if (!k32common::ReadLayout(bytes, l) || l.bitCount != 24) return FALSE;
  g_shown.assign(size_t(l.width) * 3, 0);
  k32common::ReadRow(bytes, l, 0, g_shown.data());
  return TRUE;
}

// One row of sRGB pixels through a display run, as the screen gets it.
std::vector<BYTE> Shown(const std::vector<BYTE>& rgb) {
  g_shown.clear();
  HANDLE run = nullptr;
  const int width = static_cast<int>(rgb.size() / 3);
  EXPECT_TRUE(disp32ShowInit(&run, nullptr, 24, 0, 0, width, 1, nullptr, 0, nullptr));
  EXPECT_TRUE(disp32ShowData(run, rgb.data(), 0, 0, 1, static_cast<int>(rgb.size())));
  EXPECT_TRUE(disp32ShowEnd(run));
  return g_shown;
}

}  // namespace

// A monitor whose profile says it shows values linearly: sRGB mid-tones go
// to the darker values that look the same on it; black and white stay.
TEST(VmbBufDisplay, TheMonitorProfileChangesTheShownColours) {
  const DISP32DRAWPROC before = disp32SetDrawProc(KeepShown);
  const fs::path dir = vmbtest::MakeScratchDir("monitor");
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsHPROFILE monitor = cmsCreateRGBProfile(&d65, &primaries, curves);
  ASSERT_TRUE(cmsSaveProfileToFile(monitor, (dir / "linear.icc").c_str()));
  cmsCloseProfile(monitor);
  cmsFreeToneCurve(linear);
  vmbtest::WriteFile(dir / "broken.icc", "not a profile");
  MakeCmykProfile(dir / "press.icc");

  const std::vector<BYTE> row = {0, 0, 0, 128, 128, 128, 255, 255, 255, 200, 50, 50};
  ASSERT_TRUE(gfnSetDisplayColorMatch(0, (dir / "linear.icc").c_str()));
  const std::vector<BYTE> matched = Shown(row);
  ASSERT_EQ(matched.size(), row.size());
  EXPECT_LE(matched[0], 1);
  EXPECT_NEAR(matched[3], 55, 3);  // sRGB 128 is 21.6 % of the light
  EXPECT_NEAR(matched[4], 55, 3);
  EXPECT_GE(matched[6], 254);
  EXPECT_LT(matched[10], 20);

  // Off, without a profile, or with one that cannot be a monitor's: as they are.
  struct Case {
    DWORD flags;
    fs::path profile;
    BOOL ok;
  } cases[] = {{1, dir / "linear.icc", TRUE},
               {0, {}, TRUE},
               {0, dir / "missing.icc", FALSE},
               {0, dir / "broken.icc", FALSE},
               {0, dir / "press.icc", FALSE},
               {0, dir, FALSE}};
  for (const Case& c : cases) {
    ASSERT_TRUE(gfnSetDisplayColorMatch(0, (dir / "linear.icc").c_str()));
    EXPECT_EQ(gfnSetDisplayColorMatch(c.flags, c.profile.c_str()), c.ok) << c.profile;
    EXPECT_EQ(Shown(row), row) << c.profile;
  }
  disp32SetDrawProc(before);
}

// ---------------------------------------------------------------------------
// Printed colours

namespace {

// One row of 24-bit pixels through the print matching.
std::vector<BYTE> PrintMatched(const char* path, const std::vector<BYTE>& rgb) {
  HBUF32 b = nullptr;
  const int width = static_cast<int>(rgb.size() / 3);
  EXPECT_TRUE(buf32Alloc(&b, 24, width, 1, BUF32_KIND_PLAIN, nullptr));
  std::vector<BYTE> row = rgb;
  buf32Line(b, 0, BUF32_LINE_WRITE, row.data());
  EXPECT_TRUE(gfnPrintColorMatch(path, b));
  buf32Line(b, 0, BUF32_LINE_READ, row.data());
  buf32Free(b);
  return row;
}

// The same row through Little CMS directly: the chain of profiles given
// (a printer's twice, into its inks and out), the intent for the first two.
std::vector<BYTE> ByLcms(std::vector<cmsHPROFILE> chain, int intent, const std::vector<BYTE>& rgb) {
  std::vector<cmsUInt32Number> intents(chain.size(), INTENT_RELATIVE_COLORIMETRIC);
  intents[0] = intents[1] = static_cast<cmsUInt32Number>(intent);
  std::vector<cmsBool> bpc(chain.size(), FALSE);
  std::vector<cmsFloat64Number> adaptation(chain.size(), 0);
  cmsHTRANSFORM t = cmsCreateExtendedTransform(nullptr, static_cast<cmsUInt32Number>(chain.size()), chain.data(),
                                               bpc.data(), intents.data(), adaptation.data(), nullptr, 0,
                                               TYPE_RGB_8, TYPE_RGB_8, 0);
  EXPECT_NE(t, nullptr);
  std::vector<BYTE> out(rgb.size());
  cmsDoTransform(t, rgb.data(), out.data(), static_cast<cmsUInt32Number>(rgb.size() / 3));
  cmsDeleteTransform(t);
  for (cmsHPROFILE p : chain) cmsCloseProfile(p);
  return out;
}

}  // namespace

// A printed picture takes the colours the chosen printer gives with the
// chosen intent, from the picture's own profile when it carries one; off
// in either place, or a picture in sRGB without a printer profile, prints
// the pixels as they are.
TEST(VmbBufPrint, PicturesAreMatchedToThePrinterProfile) {
  const fs::path icc = DataHome() / "color" / "icc";
  fs::create_directories(icc);
  ASSERT_TRUE(vmbtest::WriteShallowPrinterProfile(icc / "shallow.icc"));
  const fs::path dir = vmbtest::MakeScratchDir("printcolour");
  ASSERT_TRUE(vmbtest::WriteLinearRgbProfile(dir / "linear.icc"));
  std::string linear;
  std::error_code ec;
  ASSERT_TRUE(platform::ReadWholeFile(dir / "linear.icc", linear, ec, 1 << 20));
  const std::string jpeg = vmbtest::EncodeJpeg(vmbtest::MakeGradient(8, 8));
  const fs::path own = dir / "own.jpg", cut = dir / "cut.jpg", plain = dir / "plain.jpg";
  vmbtest::WriteFile(own, vmbtest::WithIccProfile(jpeg, linear, 100));
  // Chunk 2 of 2 missing: no profile of its own.
  const std::string one = vmbtest::WithIccProfile(jpeg, linear.substr(0, 100) + std::string(100, 'x'), 100);
  vmbtest::WriteFile(cut, one.substr(0, 2) + one.substr(2 + 116 + 4));
  vmbtest::WriteFile(plain, jpeg);
  const std::vector<BYTE> row = {0, 0, 0, 55, 55, 55, 255, 255, 255, 200, 40, 40};

  auto printer = [&] { return cmsOpenProfileFromFile((icc / "shallow.icc").c_str(), "r"); };
  auto own_profile = [&] { return cmsOpenProfileFromMem(linear.data(), static_cast<cmsUInt32Number>(linear.size())); };
  struct Case {
    const char* name;
    DWORD screenFlags;
    BOOL enabled;
    const char* profile;
    int intent;
    fs::path file;
    std::vector<BYTE> expected;
  };
  const std::vector<Case> cases = {
      {"printer, sRGB picture", 0, TRUE, "shallow.icc", 1, plain,
       ByLcms({cmsCreate_sRGBProfile(), printer(), printer(), cmsCreate_sRGBProfile()}, 1, row)},
      {"printer, perceptual", 0, TRUE, "shallow.icc", 0, plain,
       ByLcms({cmsCreate_sRGBProfile(), printer(), printer(), cmsCreate_sRGBProfile()}, 0, row)},
      {"printer, the picture's own profile", 0, TRUE, "shallow.icc", 1, own,
       ByLcms({own_profile(), printer(), printer(), cmsCreate_sRGBProfile()}, 1, row)},
      {"no printer profile, the picture's own", 0, TRUE, "", 0, own,
       ByLcms({own_profile(), cmsCreate_sRGBProfile()}, 0, row)},
      {"no printer profile, sRGB", 0, TRUE, "", 0, plain, row},
      {"no printer profile, a chunk missing", 0, TRUE, "", 0, cut, row},
      {"turned off for screen and printer", 1, TRUE, "shallow.icc", 1, own, row},
      {"turned off in the preferences", 0, FALSE, "shallow.icc", 1, own, row},
  };
  for (const Case& c : cases) {
    gfnSetDisplayColorMatch(c.screenFlags, "");
    gfnSetCmykDefault(c.enabled, c.profile, c.intent);
    EXPECT_EQ(PrintMatched(c.file.c_str(), row), c.expected) << c.name;
  }
  // The printer cannot print black: it comes out a dark grey.
  EXPECT_GT(cases[0].expected[0], 30);
  EXPECT_NEAR(cases[3].expected[3], 128, 3);  // linear 55 is sRGB's mid-grey
  gfnSetCmykDefault(TRUE, "", 0);
  gfnSetDisplayColorMatch(1, "");
}
