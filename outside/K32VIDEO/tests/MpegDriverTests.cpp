// MPEG files are read through the MPEG driver: a stand-in driver sees the
// calls, and the real one gives through the library what it gives directly.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "K32VIDEO/K32Video.h"
#include "MpegDriver.h"
#include "k32videotest/VideoMaker.h"
#include "platform/Modules.h"
#include "testing/TestEnvironment.h"

namespace {

std::string Output(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

void Make(const std::string& cmd) { ASSERT_EQ(std::system(("ffmpeg -v error -y " + cmd).c_str()), 0) << cmd; }

KVIDEOFILEINFO Info(const std::filesystem::path& path) {
  KVIDEOFILEINFO info{};
  std::strncpy(info.szFileName, path.c_str(), sizeof info.szFileName - 1);
  EXPECT_EQ(kVideoGetFileInfo(&info), 1) << path;
  return info;
}

size_t DibBytes(const BITMAPINFOHEADER* h) {
  return h->biSize + ((static_cast<size_t>(h->biWidth) * 3 + 3) & ~size_t{3}) * std::abs(h->biHeight);
}

// PSNR of a bottom-up 24-bit DIB against top-down BGR rows.
double Psnr(const BITMAPINFOHEADER* dib, const std::string& bgr) {
  const int w = dib->biWidth, h = dib->biHeight;
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(dib) + dib->biSize;
  const int stride = (w * 3 + 3) & ~3;
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) {
      const double d = pixels[(h - 1 - y) * stride + x] - static_cast<std::uint8_t>(bgr[y * w * 3 + x]);
      sum += d * d;
    }
  const double mse = sum / (w * h * 3.0);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Puts the stand-in driver in place of the real one for a test, and the
// real one back after it.
class K32VIDEOStandInDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    real_ = k32video::MpegDriver();
    // Our own hold on the module keeps its record readable after the library
    // has unloaded it.
    module_ = LoadLibrary(STANDIN_DRIVER);
    ASSERT_NE(module_, nullptr);
    calls_ = reinterpret_cast<const char* (*)()>(GetProcAddress(module_, "STANDIN_Calls"));
    ASSERT_NE(calls_, nullptr);
    start_ = std::strlen(calls_());
    auto driver = k32video::CMpegDriver::Load(STANDIN_DRIVER);
    ASSERT_NE(driver, nullptr);
    k32video::UseMpegDriver(std::move(driver));
  }
  void TearDown() override {
    k32video::UseMpegDriver(real_);
    if (module_) FreeLibrary(module_);
  }
  // The calls since the test began.
  std::string Calls() const { return std::string(calls_()).substr(start_); }

  std::shared_ptr<k32video::CMpegDriver> real_;
  HMODULE module_ = nullptr;
  const char* (*calls_)() = nullptr;
  size_t start_ = 0;
};

}  // namespace

// Frames and sound of an MPEG file come from the driver's readers, each
// reader ended once, a failed read included; other files never reach it.
TEST_F(K32VIDEOStandInDriver, MpegReadsGoThroughTheDriver) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto clip = dir / "clip.mpg";
  Make("-f lavfi -i testsrc=duration=1:size=96x64:rate=25 -f lavfi -i sine=duration=1:sample_rate=48000 -ac 2 "
       "-c:v mpeg1video -c:a mp2 -f mpeg " + clip.string());
  const auto avi = dir / "other.avi";
  k32videotest::MakeVideo(avi, 64, 48, 4, 10);

  KVIDEOFILEINFO info = Info(clip);
  EXPECT_EQ(info.nFrames, 10u);  // the stand-in's count
  KVIDEOREADSTATE state{};
  ASSERT_EQ(kVideoReadVideoBegin(&info, nullptr, &state, nullptr), 1);
  BITMAPINFOHEADER* dib = nullptr;
  DWORD position = 0;
  ASSERT_EQ(kVideoReadVideo(&info, 3, &dib, &position, state.hReader), 1);
  EXPECT_EQ(dib->biWidth, 64);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(dib)[40 + 100], 3);  // the stand-in's frame 3
  EXPECT_EQ(position, 120u);
  BITMAPINFOHEADER half{};
  half.biWidth = 32;
  half.biHeight = 24;
  ASSERT_EQ(kVideoReadVideoEx(&info, 5, &dib, &position, &half, state.hReader), 1);
  EXPECT_EQ(dib->biWidth, 32);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(dib)[40 + 10], 5);
  EXPECT_EQ(kVideoReadVideo(&info, 7, &dib, nullptr, state.hReader), 0);  // the driver's failure
  EXPECT_EQ(kVideoReadVideo(&info, 12, &dib, &position, state.hReader), 1);
  EXPECT_EQ(position, 360u);  // past the end: the last frame's time
  EXPECT_TRUE(kVideoReadVideoEnd(&info, state.hReader));

  KVIDEOREADSTATE sound{};
  ASSERT_EQ(kVideoReadAudioBegin(&info, &sound), 1);
  std::vector<std::int16_t> samples(200 * 2, -1);
  DWORD got = 0;
  ASSERT_EQ(kVideoReadAudio(&info, 1000, 200, samples.data(), &got, sound.hReader), 1);
  EXPECT_EQ(got, 200u);
  EXPECT_EQ(samples[0], 1000);
  EXPECT_EQ(samples[2 * 199 + 1], 1199);
  // Straddling the driver's end: only what lies before it counts as read;
  // wholly past it nothing was read.
  ASSERT_EQ(kVideoReadAudio(&info, 4700, 200, samples.data(), &got, sound.hReader), 1);
  EXPECT_EQ(got, 100u);
  EXPECT_EQ(kVideoReadAudio(&info, 4800, 10, samples.data(), &got, sound.hReader), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(kVideoReadAudioEnd(&info, sound.hReader));

  // Not an MPEG file: the library's own reader.
  KVIDEOFILEINFO other = Info(avi);
  KVIDEOREADSTATE own{};
  ASSERT_EQ(kVideoReadVideoBegin(&other, nullptr, &own, nullptr), 1);
  ASSERT_EQ(kVideoReadVideo(&other, 0, &dib, nullptr, own.hReader), 1);
  EXPECT_TRUE(kVideoReadVideoEnd(&other, own.hReader));

  EXPECT_EQ(Calls(),
            "Init\n"
            "ReadVideoBegin 1\nReadVideo 1 3\nReadVideo 1 5\nReadVideo 1 7\nReadVideo 1 12\nReadVideoEnd 1\n"
            "ReadAudioBegin 2\nReadAudio 2 1000 200\nReadAudio 2 4700 200\nReadAudio 2 4800 10\n"
            "ReadAudioEnd 2\n");
}

// A driver replaced while a reader is open stays loaded for that reader,
// and is ended only after it.
TEST_F(K32VIDEOStandInDriver, AReplacedDriverEndsAfterItsLastReader) {
  const auto clip = vmbtest::MakeScratchDir() / "clip.mpg";
  Make("-f lavfi -i testsrc=duration=1:size=96x64:rate=25 -c:v mpeg2video -f vob " + clip.string());
  KVIDEOFILEINFO info = Info(clip);
  KVIDEOREADSTATE state{};
  ASSERT_EQ(kVideoReadVideoBegin(&info, nullptr, &state, nullptr), 1);
  k32video::UseMpegDriver(real_);
  BITMAPINFOHEADER* dib = nullptr;
  ASSERT_EQ(kVideoReadVideo(&info, 2, &dib, nullptr, state.hReader), 1);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(dib)[40], 2);
  EXPECT_EQ(Calls().find("UnInit"), std::string::npos);
  EXPECT_TRUE(kVideoReadVideoEnd(&info, state.hReader));
  EXPECT_EQ(Calls(), "Init\nReadVideoBegin 1\nReadVideo 1 2\nReadVideoEnd 1\nUnInit\n");
}

// Through the library the real driver's frames and sound are what it gives
// directly, and frames match FFmpeg's own decode.
TEST(K32VIDEOMpegDriver, FramesAndSoundAreTheDriversOwn) {
  const auto dir = vmbtest::MakeScratchDir();
  struct Fixture {
    const char* name;
    const char* coding;
  };
  for (const Fixture& f : {Fixture{"vcd.mpg", "-s 352x288 -c:v mpeg1video -q:v 2 -c:a mp2 -f mpeg"},
                           Fixture{"dvd.mpg", "-s 320x240 -c:v mpeg2video -q:v 2 -c:a mp2 -f vob"}}) {
    SCOPED_TRACE(f.name);
    const auto path = dir / f.name;
    Make("-f lavfi -i testsrc=duration=2:size=320x240:rate=25 -f lavfi -i sine=frequency=440:duration=2:"
         "sample_rate=48000 -ac 2 " + std::string(f.coding) + " " + path.string());
    KVIDEOFILEINFO info = Info(path);
    ASSERT_EQ(info.nFrames, 50u);
    const auto driver = k32video::MpegDriver();
    ASSERT_NE(driver, nullptr);
    void* direct = driver->ReadVideoBegin(path.c_str());
    ASSERT_NE(direct, nullptr);
    KVIDEOREADSTATE state{};
    ASSERT_EQ(kVideoReadVideoBegin(&info, nullptr, &state, nullptr), 1);
    for (int frame : {0, 25, 49}) {
      SCOPED_TRACE(frame);
      BITMAPINFOHEADER* viaLibrary = nullptr;
      ASSERT_EQ(kVideoReadVideo(&info, frame, &viaLibrary, nullptr, state.hReader), 1);
      const std::vector<std::uint8_t> got(reinterpret_cast<const std::uint8_t*>(viaLibrary),
                                          reinterpret_cast<const std::uint8_t*>(viaLibrary) + DibBytes(viaLibrary));
      BITMAPINFOHEADER* fromDriver = nullptr;
      ASSERT_TRUE(driver->ReadVideo(direct, frame, &fromDriver));
      ASSERT_EQ(DibBytes(fromDriver), got.size());
      EXPECT_EQ(std::memcmp(fromDriver, got.data(), got.size()), 0);
      const std::string want = Output("ffmpeg -v error -i " + path.string() + " -vf 'select=eq(n\\," +
                                      std::to_string(frame) + ")' -frames:v 1 -f rawvideo -pix_fmt bgr24 -");
      ASSERT_EQ(want.size(), static_cast<size_t>(info.nWidth) * info.nHeight * 3);
      EXPECT_GE(Psnr(reinterpret_cast<const BITMAPINFOHEADER*>(got.data()), want), 45.0);
    }
    EXPECT_TRUE(kVideoReadVideoEnd(&info, state.hReader));
    driver->ReadVideoEnd(direct);

    void* sound = driver->ReadAudioBegin(path.c_str());
    ASSERT_NE(sound, nullptr);
    KVIDEOREADSTATE audio{};
    ASSERT_EQ(kVideoReadAudioBegin(&info, &audio), 1);
    for (DWORD first : {0u, 48000u, 1152u}) {  // the last one seeks back
      SCOPED_TRACE(first);
      std::vector<std::int16_t> got(4800 * 2);
      ASSERT_EQ(kVideoReadAudio(&info, first, 4800, got.data(), nullptr, audio.hReader), 1);
      const std::int16_t* want = nullptr;
      ASSERT_TRUE(driver->ReadAudio(sound, first, 4800, &want));
      EXPECT_EQ(std::memcmp(got.data(), want, got.size() * sizeof got[0]), 0);
    }
    EXPECT_TRUE(kVideoReadAudioEnd(&info, audio.hReader));
    driver->ReadAudioEnd(sound);
  }
}
