#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "K32VIDEO/K32Video.h"
#include "k32videotest/VideoMaker.h"
#include "k32Comm/ErrorRecord.h"
#include "testing/TestEnvironment.h"

namespace {

KVIDEOFILEINFO InfoFor(const std::string& path) {
  KVIDEOFILEINFO info{};
  std::strncpy(info.szFileName, path.c_str(), sizeof info.szFileName - 1);
  return info;
}

std::string FormatExt(DWORD index) {
  KVIDEOFORMATINFO f{};
  EXPECT_EQ(kVideoGetFormatInfo(static_cast<int>(index), &f), 1);
  return f.szExt;
}

int PendingError() { return c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr); }

}  // namespace

TEST(K32VIDEOFileInfo, VideoFileFieldsAtTheirOffsets) {
  const auto dir = vmbtest::MakeScratchDir();
  k32videotest::MakeVideo(dir / "clip.avi", 64, 48, 8, 10);
  k32videotest::MakeVideo(dir / "clip.mp4", 32, 16, 5, 25);

  KVIDEOFILEINFO avi = InfoFor((dir / "clip.avi").string());
  ASSERT_EQ(kVideoGetFileInfo(&avi), 1);
  EXPECT_EQ(FormatExt(avi.nFormatIndex), "AVI");
  EXPECT_EQ(avi.dwFormatKind, 1u << avi.nFormatIndex);
  EXPECT_EQ(avi.bHasVideo, 1);
  EXPECT_EQ(avi.bHasAudio, 0);
  EXPECT_EQ(avi.nWidth, 64);
  EXPECT_EQ(avi.nHeight, 48);
  EXPECT_EQ(avi.nBitsPerPixel, 24);
  EXPECT_EQ(avi.nFrames, 8u);
  EXPECT_EQ(avi.dwFrameRate, 10000u);
  EXPECT_STREQ(avi.szFileName, (dir / "clip.avi").c_str()) << "the path stays";
  EXPECT_TRUE(kVideoFreeFileInfo(&avi));

  // The container shared by several formats is told apart by the extension.
  KVIDEOFILEINFO mp4 = InfoFor((dir / "clip.mp4").string());
  ASSERT_EQ(kVideoGetFileInfo(&mp4), 1);
  EXPECT_EQ(FormatExt(mp4.nFormatIndex), "MP4");
  EXPECT_EQ(mp4.dwFrameRate, 25000u);
  EXPECT_EQ(mp4.nFrames, 5u);
  kVideoFreeFileInfo(&mp4);
}

TEST(K32VIDEOFileInfo, SoundFile) {
  const auto path = vmbtest::MakeScratchDir() / "note.wav";
  k32videotest::MakeWave(path, 22050, 2, 2);
  KVIDEOFILEINFO info = InfoFor(path.string());
  ASSERT_EQ(kVideoGetFileInfo(&info), 1);
  EXPECT_EQ(FormatExt(info.nFormatIndex), "WAV");
  EXPECT_EQ(info.bHasVideo, 0);
  EXPECT_EQ(info.bHasAudio, 1);
  EXPECT_EQ(info.nSampleRate, 22050u);
  EXPECT_EQ(info.nChannels, 2);
  EXPECT_EQ(info.nBitsPerSample, 16);
  EXPECT_EQ(info.wFormatTag, 1);
  EXPECT_EQ(info.nAudioSamples, 44100u);
  EXPECT_EQ(info.dwDurationMs, 2000u);
}

TEST(K32VIDEOFileInfo, RefusalsSayWhy) {
  const auto dir = vmbtest::MakeScratchDir();
  vmbtest::WriteFile(dir / "fake.avi", std::string(4096, 'x'));
  vmbtest::WriteFile(dir / "empty.mp4", "");
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {(dir / "missing.avi").string(), KVIDEO_ERR_NOT_FOUND},
      {dir.string(), KVIDEO_ERR_NOT_FOUND},
      {(dir / "fake.avi").string(), KVIDEO_ERR_UNSUPPORTED},
      {(dir / "empty.mp4").string(), KVIDEO_ERR_UNSUPPORTED},
      {"", KVIDEO_ERR_ARGUMENT},
  };
  for (const auto& c : cases) {
    c32ResetDLLErrInfo();
    KVIDEOFILEINFO info = InfoFor(c.path);
    EXPECT_EQ(kVideoGetFileInfo(&info), 0) << c.path;
    EXPECT_EQ(PendingError(), c.error) << c.path;
    EXPECT_EQ(info.bHasVideo, 0);
  }
  // A path that fills its 260 bytes without an end is refused, not overrun.
  KVIDEOFILEINFO full{};
  std::memset(full.szFileName, 'a', sizeof full.szFileName);
  EXPECT_EQ(kVideoGetFileInfo(&full), 0);
  EXPECT_EQ(PendingError(), KVIDEO_ERR_ARGUMENT);
  EXPECT_EQ(kVideoGetFileInfo(nullptr), 0);
  c32ResetDLLErrInfo();
}

// MPEG program streams get their exact frame count from the MPEG driver,
// where the demuxer's duration falls a frame short.
TEST(K32VIDEOFileInfo, MpegFramesFromTheMpegDriver) {
  const auto path = vmbtest::MakeScratchDir() / "svcd.mpg";
  const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=320x240:rate=25 -f lavfi -i "
                          "sine=duration=2:sample_rate=48000 -target pal-svcd " + path.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  KVIDEOFILEINFO info{};
  std::strcpy(info.szFileName, path.c_str());
  ASSERT_EQ(kVideoGetFileInfo(&info), 1);
  EXPECT_EQ(info.nFrames, 50u);
  EXPECT_EQ(info.nWidth, 480);
  EXPECT_EQ(info.nHeight, 576);
  EXPECT_EQ(info.dwFrameRate, 25000u);
}

TEST(K32VIDEOFileInfo, ReadabilityAndLinkCheck) {
  const auto video = vmbtest::TempDir() / "misc.avi";
  k32videotest::MakeVideo(video, 64, 48, 10, 10);
  KVIDEOFILEINFO info = InfoFor(video.string());
  ASSERT_EQ(kVideoGetFileInfo(&info), 1);
  EXPECT_EQ(kVideoGetMiscData(&info, KVIDEO_MISC_FRAMES, 0, 0), 10);
  EXPECT_EQ(kVideoGetMiscData(&info, KVIDEO_MISC_SAMPLES, 0, 0), -1);
  EXPECT_EQ(kVideoGetMiscData(&info, 105, 0, 0), -1);
  EXPECT_EQ(kVideoCheckAndLink(0, &info, 0), 1);
  // The file was replaced by one of another length.
  k32videotest::MakeVideo(video, 64, 48, 12, 10);
  EXPECT_EQ(kVideoCheckAndLink(0, &info, 0), 0);
  std::filesystem::remove(video);
  EXPECT_EQ(kVideoCheckAndLink(0, &info, 0), 0);
  EXPECT_EQ(kVideoGetMiscData(&info, KVIDEO_MISC_FRAMES, 0, 0), -1);
}
