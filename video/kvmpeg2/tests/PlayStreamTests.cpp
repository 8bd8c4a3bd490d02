// Play-stream ("$$") names: a stream the caller holds in memory answers as
// the same bytes in a file do, through every export that takes a name, and
// a name that no registered stream has names nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "K32VIDEO/K32Video.h"
#include "mpegcore/MpegInfo.h"
#include "MemoryStream.h"
#include "kvmpeg2/kvMPEG2.h"
#include "testing/TestEnvironment.h"

using namespace kvmpeg2;

namespace {

// Writes the clip on first use and reuses it by its existence after that: 2 s at 25 frames a
// second gives 50 frames, with 48 kHz stereo sound. The checks below rest on those numbers. A
// failed ffmpeg run is recorded as a test failure, but the path is still returned.
std::string StreamFixture() {
  const auto path = (vmbtest::TempDir() / "stream-source.mpg").string();
  if (!std::filesystem::exists(path)) {
    const std::string cmd =
        "ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=320x240:rate=25 -f lavfi -i "
        "sine=frequency=440:duration=2:sample_rate=48000 -ac 2 -c:v mpeg2video -g 12 -c:a mp2 -f vob " + path;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  return path;
}


// Opens a reader for one frame and returns the DIB header and its pixels as one block, so two
// frames can be compared with ==. The result is empty when the name cannot be opened or the frame
// cannot be read.
std::vector<std::uint8_t> ReadFrame(const char* name, int frame) {
  void* reader = VIODRIVER_ReadVideoBegin(name, nullptr, 0);
  if (!reader) return {};
  BITMAPINFOHEADER* dib = nullptr;
  std::vector<std::uint8_t> out;
  if (VIODRIVER_ReadVideo(reader, frame, &dib, nullptr) && dib) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(dib);
    // Copied before the reader ends, so the result does not depend on how long the driver keeps
    // its buffer.
    out.assign(p, p + dib->biSize + dib->biSizeImage);
  }
  VIODRIVER_ReadVideoEnd(reader);
  return out;
}

// Counts in sample frames, not values: the fixture is stereo, so a count of 4800 returns 9600
// 16-bit values. Sound with another number of channels would make the copied length wrong. As with
// frames, failure gives an empty vector.
std::vector<std::int16_t> ReadSound(const char* name, DWORD first, DWORD count) {
  void* reader = VIODRIVER_ReadAudioBegin(name, nullptr, nullptr);
  if (!reader) return {};
  void* buffer = nullptr;
  std::vector<std::int16_t> out;
  if (VIODRIVER_ReadAudio(reader, first, count, &buffer, 0)) {
    const auto* p = static_cast<const std::int16_t*>(buffer);
    out.assign(p, p + count * 2);
  }
  VIODRIVER_ReadAudioEnd(reader);
  return out;
}

}  // namespace

// Asks the same questions by path and by stream name and compares the answers, then removes the
// stream and checks that the name stops working.
TEST(PlayStream, AnswersAsTheSameBytesInAFile) {
  const std::string path = StreamFixture();
  MemoryStream stream(vmbtest::ReadFile(path));
  ASSERT_TRUE(VIODRIVER_Init());
  char name[kStreamNameSize];
  ASSERT_TRUE(VIODRIVER_AddStream(&stream, name));
  EXPECT_TRUE(std::string(name).starts_with("$$"));
  // The name is "$$", 24 more characters and then the stream's number, so it is longer than 26.
  EXPECT_GT(std::strlen(name), 26u);

  VIOFILEINFO fromFile{}, fromStream{};
  ASSERT_TRUE(VIODRIVER_GetFileInfo(path.c_str(), &fromFile));
  ASSERT_TRUE(VIODRIVER_GetFileInfo(name, &fromStream));
  // Only the first 72 bytes are compared. Both structures start zeroed, so bytes the driver leaves
  // alone compare equal.
  EXPECT_EQ(std::memcmp(&fromFile, &fromStream, 72), 0);
  EXPECT_EQ(fromStream.frameCount, 50);
  EXPECT_GT(stream.reads_, 0);

  // The first frame, one inside the clip and the last of the 50, counted from 0.
  for (int frame : {0, 17, 49}) {
    SCOPED_TRACE(frame);
    const auto a = ReadFrame(path.c_str(), frame);
    // ReadFrame answers a failure with an empty vector, so without this check two failed reads
    // would pass as equal.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, ReadFrame(name, frame));
  }
  // At 48 kHz this is a tenth of a second of sound, starting half a second in.
  const auto sound = ReadSound(path.c_str(), 24000, 4800);
  ASSERT_FALSE(sound.empty());
  EXPECT_EQ(sound, ReadSound(name, 24000, 4800));

  // A frame reader and a sound reader on the same stream, read in turn.
  void* video = VIODRIVER_ReadVideoBegin(name, nullptr, 0);
  void* audio = VIODRIVER_ReadAudioBegin(name, nullptr, nullptr);
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  BITMAPINFOHEADER* dib = nullptr;
  void* buffer = nullptr;
  EXPECT_TRUE(VIODRIVER_ReadVideo(video, 30, &dib, nullptr));
  EXPECT_TRUE(VIODRIVER_ReadAudio(audio, 48000, 1000, &buffer, 0));
  // Steps back from frame 30 to frame 5 after the sound reader has used the stream, so neither
  // reader may count on the position the other left.
  EXPECT_TRUE(VIODRIVER_ReadVideo(video, 5, &dib, nullptr));
  VIODRIVER_ReadVideoEnd(video);
  VIODRIVER_ReadAudioEnd(audio);

  // The 7s show that the query writes both words: the second has to become 0.
  std::uint32_t size[2] = {7, 7};
  EXPECT_EQ(VIODRIVER_Query(name, 8, size, nullptr), 1);
  EXPECT_EQ(size[0], static_cast<std::uint32_t>(std::filesystem::file_size(path)));
  EXPECT_EQ(size[1], 0u);
  EXPECT_EQ(VIODRIVER_Query(name, 1, size, nullptr), 0);
  EXPECT_EQ(VIODRIVER_Query(name, 3, size, nullptr), -1);
  // A plain path answers -1, while a "$$" name without a stream answers 0, as checked after the
  // removal below.
  EXPECT_EQ(VIODRIVER_Query(path.c_str(), 8, size, nullptr), -1);

  MPEGOPTIONS* options = nullptr;
  EXPECT_TRUE(VIODRIVER_GetOptions(&options, name));
  VIODRIVER_FreeOptions(options);

  // The stream object is a local of this test, so it is unregistered before it goes out of scope.
  VIODRIVER_RemoveStream(name);
  EXPECT_FALSE(VIODRIVER_GetFileInfo(name, &fromStream));
  EXPECT_EQ(VIODRIVER_Query(name, 8, size, nullptr), 0);
  EXPECT_EQ(VIODRIVER_ReadVideoBegin(name, nullptr, 0), nullptr);
  VIODRIVER_UnInit();
}

// Only the numbers handed out name streams, and only as the driver wrote
// them; a stream that tells no size is not taken.
TEST(PlayStream, OtherNamesNameNothing) {
  MemoryStream stream(vmbtest::ReadFile(StreamFixture()));
  ASSERT_TRUE(VIODRIVER_Init());
  char name[kStreamNameSize];
  ASSERT_TRUE(VIODRIVER_AddStream(&stream, name));
  const std::string good = name;
  // Everything after the first 26 characters is the number, which the bad names below alter or
  // drop.
  const std::string number = good.substr(26);
  // This test registers one stream, so the next number up belongs to none. The last two names
  // carry 0 and a number too large for 64 bits.
  const std::string bad[] = {
      good.substr(0, 26) + std::to_string(std::stoull(number) + 1),  // not handed out
      good + "x",                                                     // trailing text
      good.substr(0, 26),                                             // no number
      "$$" + std::string(24, '0') + "0",
      "$$" + std::string(24, '0') + "99999999999999999999999",
  };
  VIOFILEINFO fi{};
  for (const std::string& n : bad) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(VIODRIVER_GetFileInfo(n.c_str(), &fi));
    std::uint32_t size[2] = {};
    EXPECT_EQ(VIODRIVER_Query(n.c_str(), 8, size, nullptr), 0);
    EXPECT_EQ(VIODRIVER_ReadAudioBegin(n.c_str(), nullptr, nullptr), nullptr);
  }
  // The registered name still answers after all the refused ones.
  EXPECT_TRUE(VIODRIVER_GetFileInfo(name, &fi));
  VIODRIVER_RemoveStream(name);

  MemoryStream empty("");
  EXPECT_FALSE(VIODRIVER_AddStream(&empty, name));
  EXPECT_FALSE(VIODRIVER_AddStream(nullptr, name));
  VIODRIVER_UnInit();
}

// Through the video library: a play-stream's name reads as its file does
// (the library asks the driver for what the stream holds and reads through
// the driver's readers); a removed stream's name is a missing file.
TEST(PlayStream, TheVideoLibraryReadsItThroughTheDriver) {
  const std::string path = StreamFixture();
  MemoryStream stream(vmbtest::ReadFile(path));
  ASSERT_TRUE(VIODRIVER_Init());
  ASSERT_TRUE(kVideoInit());
  char name[kStreamNameSize];
  ASSERT_TRUE(VIODRIVER_AddStream(&stream, name));
  // Looks a name up through the library. The structure starts zeroed and at most its size less one
  // is copied, so the name stays terminated. The filled structure is returned because the later
  // read calls take it.
  auto info = [](const char* n) {
    KVIDEOFILEINFO i{};
    std::strncpy(i.szFileName, n, sizeof i.szFileName - 1);
    EXPECT_EQ(kVideoGetFileInfo(&i), 1) << n;
    return i;
  };
  KVIDEOFILEINFO file = info(path.c_str());
  KVIDEOFILEINFO named = info(name);
  EXPECT_EQ(named.nFormatIndex, file.nFormatIndex);
  EXPECT_EQ(named.nFrames, 50u);
  EXPECT_EQ(named.nWidth, file.nWidth);
  EXPECT_EQ(named.dwFrameRate, file.dwFrameRate);
  EXPECT_EQ(named.nSampleRate, 48000u);
  EXPECT_EQ(named.nChannels, 2);

  KVIDEOREADSTATE fromFile{}, fromStream{};
  ASSERT_EQ(kVideoReadVideoBegin(&file, nullptr, &fromFile, nullptr), 1);
  ASSERT_EQ(kVideoReadVideoBegin(&named, nullptr, &fromStream, nullptr), 1);
  BITMAPINFOHEADER* a = nullptr;
  BITMAPINFOHEADER* b = nullptr;
  ASSERT_EQ(kVideoReadVideo(&file, 30, &a, nullptr, fromFile.hReader), 1);
  ASSERT_EQ(kVideoReadVideo(&named, 30, &b, nullptr, fromStream.hReader), 1);
  // The comparison below takes its length from the first frame, so the sizes must agree before it
  // runs.
  ASSERT_EQ(a->biSizeImage, b->biSizeImage);
  EXPECT_EQ(std::memcmp(a, b, a->biSize + a->biSizeImage), 0);
  kVideoReadVideoEnd(&file, fromFile.hReader);
  kVideoReadVideoEnd(&named, fromStream.hReader);

  KVIDEOREADSTATE sound{};
  ASSERT_EQ(kVideoReadAudioBegin(&named, &sound), 1);
  // The library fills a buffer the caller supplies: 4800 stereo samples need 9600 values.
  std::vector<std::int16_t> samples(4800 * 2);
  EXPECT_EQ(kVideoReadAudio(&named, 48000, 4800, samples.data(), nullptr, sound.hReader), 1);
  // The expected sound comes from the driver reading the file itself. A failed read there gives an
  // empty vector, which cannot equal 9600 values.
  EXPECT_EQ(samples, ReadSound(path.c_str(), 48000, 4800));
  EXPECT_TRUE(kVideoReadAudioEnd(&named, sound.hReader));

  VIODRIVER_RemoveStream(name);
  KVIDEOFILEINFO gone{};
  std::strncpy(gone.szFileName, name, sizeof gone.szFileName - 1);
  EXPECT_EQ(kVideoGetFileInfo(&gone), 0);
  // Shut down in the reverse order of starting, since the library reads this stream through the
  // driver.
  kVideoExit();
  VIODRIVER_UnInit();
}
