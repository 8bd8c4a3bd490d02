/*
 * Checks what the library reports about media files: their fields, the reasons for refusals,
 * whether a file still matches its record, and how save settings compare. The tests make their
 * files on the spot, through the VideoMaker helpers or by running the ffmpeg program, which must
 * therefore be on the path. A record starts zeroed with just a path in it, kVideoGetFileInfo fills
 * it, and later calls work from the filled record. The library keeps a pending error between
 * calls, so the order of resets, calls and error checks matters.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "K32VIDEO/K32Video.h"
#include "k32videotest/VideoMaker.h"
#include "k32Comm/ErrorRecord.h"
#include "testing/TestEnvironment.h"

namespace {

// The record is zeroed and the copy stops one byte short of the field, so the path ends in a zero;
// a longer path would be cut.
KVIDEOFILEINFO InfoFor(const std::string& path) {
  KVIDEOFILEINFO info{};
  std::strncpy(info.szFileName, path.c_str(), sizeof info.szFileName - 1);
  return info;
}

// Turns a format index into its extension, so that the tests name formats without depending on
// their order in the library's table.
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
  // The kind is the index as a single bit: index 3 would give 8.
  EXPECT_EQ(avi.dwFormatKind, 1u << avi.nFormatIndex);
  EXPECT_EQ(avi.bHasVideo, 1);
  EXPECT_EQ(avi.bHasAudio, 0);
  EXPECT_EQ(avi.nWidth, 64);
  EXPECT_EQ(avi.nHeight, 48);
  EXPECT_EQ(avi.nBitsPerPixel, 24);
  EXPECT_EQ(avi.nFrames, 8u);
  // Rates are in thousandths of a frame per second, so 10 frames a second read 10000.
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
  // Counted per channel: 22050 a second for 2 seconds is 44100, and the second channel does not
  // double it.
  EXPECT_EQ(info.nAudioSamples, 44100u);
  EXPECT_EQ(info.dwDurationMs, 2000u);
}

TEST(K32VIDEOFileInfo, RefusalsSayWhy) {
  const auto dir = vmbtest::MakeScratchDir();
  // The right extension over meaningless bytes: the contents have to be recognised too.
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
  // A directory counts as not found, while an empty file is found but unsupported. The reset
  // before the call makes sure that the error read afterwards belongs to this case and not to the
  // one before.
  for (const auto& c : cases) {
    c32ResetDLLErrInfo();
    KVIDEOFILEINFO info = InfoFor(c.path);
    EXPECT_EQ(kVideoGetFileInfo(&info), 0) << c.path;
    EXPECT_EQ(PendingError(), c.error) << c.path;
    EXPECT_EQ(info.bHasVideo, 0);
  }
  // A path that fills its 260 bytes without an end is refused, not overrun.
  KVIDEOFILEINFO full{};
  // Fills the whole field and so leaves no terminating zero, which InfoFor could not do.
  std::memset(full.szFileName, 'a', sizeof full.szFileName);
  EXPECT_EQ(kVideoGetFileInfo(&full), 0);
  EXPECT_EQ(PendingError(), KVIDEO_ERR_ARGUMENT);
  EXPECT_EQ(kVideoGetFileInfo(nullptr), 0);
  // Clears the error left by the null call, so that later tests start without one.
  c32ResetDLLErrInfo();
}

// MPEG program streams get their exact frame count from the MPEG driver,
// where the demuxer's duration falls a frame short.
TEST(K32VIDEOFileInfo, MpegFramesFromTheMpegDriver) {
  const auto path = vmbtest::MakeScratchDir() / "svcd.mpg";
  // The pal-svcd target sets the picture size itself, so the 320x240 source comes out as 480x576.
  // Two seconds at 25 frames make the 50 frames expected below.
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
  // The clip has no sound, so a question about samples is answered with -1 rather than 0.
  EXPECT_EQ(kVideoGetMiscData(&info, KVIDEO_MISC_SAMPLES, 0, 0), -1);
  EXPECT_EQ(kVideoGetMiscData(&info, 105, 0, 0), -1);
  EXPECT_EQ(kVideoCheckAndLink(0, &info, 0), 1);
  // The file was replaced by one of another length.
  k32videotest::MakeVideo(video, 64, 48, 12, 10);
  // The path is the same, but the record still describes the 10-frame clip and the file now has
  // 12, so the check must fail.
  EXPECT_EQ(kVideoCheckAndLink(0, &info, 0), 0);
  std::filesystem::remove(video);
  EXPECT_EQ(kVideoCheckAndLink(0, &info, 0), 0);
  // The same question was answered with 10 while the file existed.
  EXPECT_EQ(kVideoGetMiscData(&info, KVIDEO_MISC_FRAMES, 0, 0), -1);
}

// A file's own settings put into a save record, and settings compared stream
// by stream: what differs decides what can still be copied.
TEST(K32VIDEOFileInfo, SaveSettingsOfAFileComparedByStream) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto path = dir / "sound.avi";
  // One second at 10 frames with 22050 Hz 16-bit PCM sound; these numbers come back in the checks
  // below. The path is quoted for the shell.
  const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=64x48:rate=10:duration=1 -f lavfi -i "
                              "sine=sample_rate=22050:duration=1 -c:v mpeg4 -c:a pcm_s16le '" + path.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  KVIDEOFILEINFO info = InfoFor(path.string());
  ASSERT_EQ(kVideoGetFileInfo(&info), 1);
  KVIDEOSAVEINFO own{};
  own.dwSize = sizeof own;
  // Set beforehand to show that kVideoSetV2S leaves this field alone while it fills in the others.
  own.dwVideoKbps = 700;
  ASSERT_EQ(kVideoSetV2S(&info, &own), 1);
  EXPECT_EQ(own.nFormatIndex, info.nFormatIndex);
  EXPECT_EQ(own.bVideo, 1);
  EXPECT_EQ(own.bAudio, 1);
  EXPECT_EQ(own.nWidth, 64u);
  EXPECT_EQ(own.nHeight, 48u);
  EXPECT_EQ(own.dwFrameRate, 10000u);
  EXPECT_EQ(own.dwCompression, info.dwCompression);
  EXPECT_EQ(own.nSampleRate, 22050u);
  EXPECT_EQ(own.wBitsPerSample, 16);
  EXPECT_EQ(own.wFormatTag, KVIDEO_WAVE_FORMAT_PCM);
  EXPECT_EQ(own.dwVideoKbps, 700u) << "a file says nothing of bit rates asked for";

  // A null buffer of size 0 asks for the length needed. That length then serves for both buffers,
  // and one byte less must be refused.
  const int size = kVideoSetSettingsBufFromSaveData(&own, nullptr, 0);
  ASSERT_GT(size, 8);
  std::vector<uint8_t> mine(static_cast<size_t>(size)), theirs(static_cast<size_t>(size));
  ASSERT_EQ(kVideoSetSettingsBufFromSaveData(&own, mine.data(), size), size);
  EXPECT_EQ(kVideoSetSettingsBufFromSaveData(&own, theirs.data(), size - 1), 0) << "too small";

  // A case changes a copy of the file's own settings and names the answer expected when the two
  // are compared.
  struct Case {
    const char* what;
    void (*change)(KVIDEOSAVEINFO&);
    int answer;
  };
  // Differences are weighed by stream. A change to the picture alone or the sound alone leaves one
  // stream that matches; changes to both, or another format, leave none. Small rate differences
  // have an answer of their own: 10005 against 10000 is near, 10006 is not.
  const Case cases[] = {
      {"the same", [](KVIDEOSAVEINFO&) {}, KVIDEO_SETTINGS_SAME},
      {"codec in other letter case",
       [](KVIDEOSAVEINFO& s) {
         // Goes through the four characters of the codec code, one byte at a time. Setting bit
         // 0x20 makes an ASCII capital small: 'X' is 0x58 and 'x' is 0x78.
         for (int shift = 0; shift < 32; shift += 8)
           if (std::isupper(int((s.dwCompression >> shift) & 0xFF))) s.dwCompression |= 0x20u << shift;
       },
       KVIDEO_SETTINGS_SAME},
      {"any codec and sound coding", [](KVIDEOSAVEINFO& s) { s.dwCompression = 0; s.wFormatTag = 0xFFFF; },
       KVIDEO_SETTINGS_SAME},
      {"rate within 5", [](KVIDEOSAVEINFO& s) { s.dwFrameRate += 5; }, KVIDEO_SETTINGS_NEAR},
      {"rate 6 apart", [](KVIDEOSAVEINFO& s) { s.dwFrameRate += 6; }, KVIDEO_SETTINGS_ONE_STREAM},
      {"frame size", [](KVIDEOSAVEINFO& s) { s.nWidth = 80; }, KVIDEO_SETTINGS_ONE_STREAM},
      {"sound rate", [](KVIDEOSAVEINFO& s) { s.nSampleRate = 44100; }, KVIDEO_SETTINGS_ONE_STREAM},
      {"no sound", [](KVIDEOSAVEINFO& s) { s.bAudio = 0; }, KVIDEO_SETTINGS_ONE_STREAM},
      {"size and sound", [](KVIDEOSAVEINFO& s) { s.nHeight = 32; s.nChannels = 2; }, KVIDEO_SETTINGS_DIFFERENT},
      {"video bit rate and sound coding", [](KVIDEOSAVEINFO& s) { s.dwVideoKbps = 900; s.wFormatTag = 0x55; },
       KVIDEO_SETTINGS_DIFFERENT},
      {"format", [](KVIDEOSAVEINFO& s) { s.nFormatIndex += 1; }, KVIDEO_SETTINGS_DIFFERENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from the unchanged settings again, so that changes do not add up from case to case.
    KVIDEOSAVEINFO other = own;
    c.change(other);
    ASSERT_EQ(kVideoSetSettingsBufFromSaveData(&other, theirs.data(), size), size);
    EXPECT_EQ(kVideoCompareVioSettings(mine.data(), theirs.data()), c.answer);
    EXPECT_EQ(kVideoCompareVioSettings(theirs.data(), mine.data()), c.answer) << "either way round";
  }

  // What is not a settings buffer, or not a save record, is refused.
  std::vector<uint8_t> garbage(size_t(size), 0x5A);
  EXPECT_EQ(kVideoCompareVioSettings(mine.data(), garbage.data()), 0);
  EXPECT_EQ(kVideoCompareVioSettings(nullptr, mine.data()), 0);
  EXPECT_EQ(PendingError(), KVIDEO_ERR_ARGUMENT);
  KVIDEOSAVEINFO wrong = own;
  // The record is otherwise valid, so the refusals come from its size field alone.
  wrong.dwSize = 440;
  EXPECT_EQ(kVideoSetSettingsBufFromSaveData(&wrong, nullptr, 0), 0);
  EXPECT_EQ(kVideoSetV2S(&info, &wrong), 0);
  kVideoFreeFileInfo(&info);
}
