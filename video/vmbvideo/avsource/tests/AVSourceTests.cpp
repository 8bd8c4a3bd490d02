// The audio-video source over small made files: what it reads of a file,
// clamped frame reads, black frames and silence once the file changed, the
// comparison of two sources and the archive.

#include "vmbvideo/CveAVSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "k32Comm/ErrorRecord.h"
#include "k32videotest/VideoMaker.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Makes a clip at 10 frames a second whose frames carry their numbers, so that FrameNumber can
// tell which frame a read really returned.
fs::path NumberedClip(int frames) {
  const fs::path path = vmbtest::MakeScratchDir() / "clip.avi";
  k32videotest::NumberedClip clip;
  clip.frames = frames;
  clip.fps = 10;
  k32videotest::MakeNumberedVideo(path, clip);
  return path;
}

// The error call returns the code and hands out the other fields through pointers; only the place
// is asked for here, and the rest stay null.
int ErrorPlace() {
  int place = 0;
  c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, &place, nullptr);
  return place;
}

TEST(CveAVSource, OpensAVideoAndReadsClampedFrames) {
  const fs::path path = NumberedClip(12);
  CveAVSource src;
  ASSERT_TRUE(src.Open(path.string(), 0));
  EXPECT_TRUE(src.HasVideo());
  EXPECT_FALSE(src.HasSound());
  EXPECT_EQ(src.GetFrameCount(), 12u);
  EXPECT_DOUBLE_EQ(src.GetFramesPerSecond(), 10.0);
  EXPECT_EQ(src.GetDuration(), 36);  // 12 frames at 10 a second on a 30 a second timeline
  src.SetDurationRate(2);
  // The clip lasts 1.2 seconds, so 30 units match a timeline of 25 a second, where the 36 above
  // came from 30 a second.
  EXPECT_EQ(src.GetDuration(), 30);
  EXPECT_FALSE(src.IsChanged(0));

  std::unique_ptr<CveVideoReader> reader;
  ASSERT_TRUE(src.OpenVideoReader(reader, 0, 0, false));
  const BITMAPINFOHEADER* dib = nullptr;
  ASSERT_TRUE(src.ReadFrame(5, &dib, nullptr, *reader));
  EXPECT_EQ(k32videotest::FrameNumber(dib), 5);
  ASSERT_TRUE(src.ReadFrame(500, &dib, nullptr, *reader));
  EXPECT_EQ(k32videotest::FrameNumber(dib), 11);  // past the end: the last frame
  // Closing takes the caller's pointer by reference and leaves it null, so the reader cannot be
  // used again by mistake.
  src.CloseVideoReader(reader);
  EXPECT_EQ(reader, nullptr);
}

TEST(CveAVSource, AChangedFileGivesBlackFramesAndSilence) {
  const fs::path video = NumberedClip(6);
  CveAVSource src;
  ASSERT_TRUE(src.Open(video.string(), 0));
  // The stream is a temporary that closes at the end of this statement, so the four extra bytes
  // are in the file before IsChanged looks at it.
  std::ofstream(video, std::ios::app) << "more";
  EXPECT_TRUE(src.IsChanged(0));

  std::unique_ptr<CveVideoReader> none;
  // With false as the fourth argument a changed file is refused; with true, below, the open
  // succeeds and the reader is marked sourceChanged.
  EXPECT_FALSE(src.OpenVideoReader(none, 40, 30, false));
  std::unique_ptr<CveVideoReader> reader;
  ASSERT_TRUE(src.OpenVideoReader(reader, 40, 30, true, 0));
  EXPECT_TRUE(reader->sourceChanged);
  // Frame 99 lies past the six frames of the clip and must still give a black frame of the
  // requested 40 by 30.
  for (int frame : {0, 3, 99}) {
    const BITMAPINFOHEADER* dib = nullptr;
    ASSERT_TRUE(src.ReadFrame(frame, &dib, nullptr, *reader));
    EXPECT_EQ(dib->biWidth, 40);
    EXPECT_EQ(dib->biHeight, 30);
    // The pixels start right after the 40-byte header. The OR of the first three bytes is 0 only
    // when all three are 0.
    const auto* px = reinterpret_cast<const uint8_t*>(dib) + 40;
    EXPECT_EQ(px[0] | px[1] | px[2], 0) << frame;
  }
  src.CloseVideoReader(reader);

  const fs::path wave = vmbtest::MakeScratchDir() / "tone.wav";
  k32videotest::MakeWave(wave, 8000, 2, 1);
  CveAVSource sound;
  ASSERT_TRUE(sound.Open(wave.string(), 0));
  // Two channels of two bytes each make a block of 4 bytes, and 8000 samples are one second, hence
  // 30 timeline units.
  EXPECT_EQ(sound.GetSoundFormat().nBlockAlign, 4);
  EXPECT_EQ(sound.GetSoundSamples(), 8000u);
  EXPECT_EQ(sound.GetDuration(), 30);
  std::unique_ptr<CveSoundReader> sr;
  ASSERT_TRUE(sound.OpenSoundReader(sr, true));
  ASSERT_NE(sr->handle, nullptr);
  const uint8_t* data = nullptr;
  ASSERT_TRUE(sound.ReadSound(100, 50, &data, *sr));
  sound.CloseSoundReader(sr);
  std::ofstream(wave, std::ios::app) << "x";
  // The changed file still opens, but without a handle, and reads are then served from the
  // reader's silence buffer.
  ASSERT_TRUE(sound.OpenSoundReader(sr, true));
  EXPECT_EQ(sr->handle, nullptr);
  ASSERT_TRUE(sound.ReadSound(0, 300, &data, *sr));
  // 300 samples of 4 bytes each need 1200 bytes.
  EXPECT_EQ(sr->silence.size(), 1200u);
  sound.CloseSoundReader(sr);

  // Silence of 8-bit sound is the middle value.
  const WAVEFORMATEX eight{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
  const auto buf = CveAVSource::AllocSoundBuffer(10, eight, true);
  ASSERT_EQ(buf.size(), 10u);
  EXPECT_EQ(buf[0], 0x80);
  EXPECT_EQ(buf[9], 0x80);
}

TEST(CveAVSource, SameFileByTimeAndSize) {
  const fs::path path = NumberedClip(4);
  CveAVSource a, b;
  // The first source records the file before its time is moved by five seconds and the second one
  // after, so the two differ in time alone.
  ASSERT_TRUE(a.Open(path.string(), 0));
  // Touched without a change of size.
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
  ASSERT_TRUE(b.Open(path.string(), 0));
  EXPECT_FALSE(a.IsSame(b, 0));
  EXPECT_TRUE(a.IsSame(b, 1));  // time ignored, sizes equal
  EXPECT_TRUE(a.IsSame(b, 3));
  CveSourceFile plain;
  ASSERT_TRUE(plain.Open(path.string(), 0));
  // Even the flags that matched above do not help when the other object is of the plain source
  // type.
  EXPECT_FALSE(b.IsSame(plain, 3));  // not an audio-video source
}

TEST(CveAVSource, ArchiveRoundTrip) {
  const fs::path path = NumberedClip(4);
  CveAVSource src;
  ASSERT_TRUE(src.Open(path.string(), 0));
  klcutcf::CArchive out;
  src.Serialize(out);
  klcutcf::CArchive in(out.Data());
  CveAVSource back;
  back.Serialize(in);
  // Nothing left over shows that reading consumes exactly what writing produced, so objects stored
  // after this one would still line up.
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(back.GetPath(), path.string());
  // Only the description comes back from the archive; the file itself is not opened, so the values
  // below are the stored ones.
  EXPECT_FALSE(back.IsOpen());
  EXPECT_EQ(back.GetWidth(), src.GetWidth());
  EXPECT_EQ(back.GetFrameCount(), 4u);
  EXPECT_DOUBLE_EQ(back.GetFramesPerSecond(), 10.0);
  EXPECT_TRUE(back.IsSame(src, 0));
  // A short archive throws rather than reading past its end.
  std::vector<uint8_t> cut(out.Data().begin(), out.Data().end() - 3);
  klcutcf::CArchive shortIn(cut);
  CveAVSource broken;
  EXPECT_THROW(broken.Serialize(shortIn), klcutcf::CArchiveException);
}

TEST(CveAVSource, RefusesMissingAndUnreadableFiles) {
  CveAVSource src;
  EXPECT_FALSE(src.Open((vmbtest::TempDir() / "none.avi").string(), 0));
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 4007);
  const fs::path text = vmbtest::TempDir() / "notes.avi";
  // The file exists and has a video extension, so the refusal must come from its content and gives
  // another code than the missing file.
  vmbtest::WriteFile(text, "just some words");
  EXPECT_FALSE(src.Open(text.string(), 0));
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 4020);
  EXPECT_EQ(ErrorPlace(), 1);
  EXPECT_FALSE(src.IsOpen());
}

}  // namespace
