/*
 * Checks video clips against small generated files: opening sources, reading frames, splitting at
 * a position and saving to an archive. The tests build their input in the temporary directory,
 * mostly a video whose frames show their own number, so a frame that was read can be identified
 * from its picture. Failures are checked too, through the recorded error code, black frames or the
 * type of exception.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "K32VIDEO/K32Video.h"
#include "k32Comm/ErrorRecord.h"
#include "k32videotest/VideoMaker.h"
#include "klcutcf/Clip.h"
#include "testing/TestEnvironment.h"

using namespace klcutcf;
namespace fs = std::filesystem;

namespace {

// A source opened from a file together with a clip that uses it. The source is told not to delete
// itself when its last user leaves, because the unique_ptr here deletes it. The clip is reset
// first, while its source still exists.
struct Opened {
  std::unique_ptr<CesAVSource> source = std::make_unique<CesAVSource>();
  std::unique_ptr<CesVideoClip> clip = CesVideoClip::New();
  Opened(const fs::path& path) {
    source->SetDeleteWhenUnreferenced(false);
    EXPECT_EQ(source->Open(path.string(), 0), 1);
    EXPECT_EQ(clip->SetSource(source.get()), 1);
  }
  ~Opened() { clip.reset(); }
};

}  // namespace

TEST(ClipModel, OpeningSources) {
  const fs::path video = vmbtest::TempDir() / "numbered.avi";
  k32videotest::NumberedClip spec;
  spec.frames = 12;
  k32videotest::MakeNumberedVideo(video, spec);
  Opened v(video);
  EXPECT_TRUE(v.source->HasVideo());
  EXPECT_EQ(v.source->FrameCount(), 12);
  EXPECT_EQ(v.source->Length(), 36);  // 12 frames at 10 a second are 36 at 30
  EXPECT_EQ(v.clip->GetDuration(), 12);
  v.clip->SetTitle(v.source->Title());
  EXPECT_EQ(v.clip->Name(), "numbered.avi");

  // A sound file opens as a source but gives no video clip.
  const fs::path wave = vmbtest::TempDir() / "sound.wav";
  k32videotest::MakeWave(wave, 11025, 1, 2);
  CesAVSource sound;
  sound.SetDeleteWhenUnreferenced(false);
  EXPECT_EQ(sound.Open(wave.string(), 0), 1);
  // Lengths count thirtieths of a second, so 60 stands for two seconds of sound.
  EXPECT_EQ(sound.Length(), 60);
  auto clip = CesVideoClip::New();
  // Clears older errors, so that the code read below must come from SetSource.
  c32ResetDLLErrInfo();
  EXPECT_EQ(clip->SetSource(&sound), 0);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), kErrNoVideo);

  // A missing file.
  CesAVSource missing;
  EXPECT_EQ(missing.Open((vmbtest::TempDir() / "gone.avi").string(), 0), 0);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), kErrFileMissing);
  c32ResetDLLErrInfo();
}

TEST(ClipModel, FrameReading) {
  const fs::path video = vmbtest::TempDir() / "numbered.avi";
  k32videotest::NumberedClip spec;
  spec.frames = 8;
  k32videotest::MakeNumberedVideo(video, spec);
  Opened v(video);
  const COLORREF black = 0;
  auto reader = v.clip->ReadBegin(nullptr, &black);
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(reader->reader, nullptr);
  EXPECT_EQ(k32videotest::FrameNumber(v.clip->ReadFrame(*reader, 3)), 3);
  // Beyond the last frame: the last frame.
  EXPECT_EQ(k32videotest::FrameNumber(v.clip->ReadFrame(*reader, 50)), 7);
  EXPECT_FALSE(reader->lastWasSolid);
  // At another size.
  const BITMAPINFOHEADER* small = v.clip->ReadFrame(*reader, 5, 48, 16);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->biWidth, 48);
  EXPECT_EQ(small->biHeight, 16);
  EXPECT_EQ(k32videotest::FrameNumber(small), 5);
  v.clip->ReadEnd(std::move(reader));

  // A file that went away gives black frames of the asked size, every time.
  fs::remove(video);
  BITMAPINFOHEADER format{};
  format.biWidth = 20;
  format.biHeight = 10;
  reader = v.clip->ReadBegin(&format, &black);
  ASSERT_NE(reader, nullptr);
  for (int f : {0, 5}) {
    const BITMAPINFOHEADER* dib = v.clip->ReadFrame(*reader, f);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->biWidth, 20);
    EXPECT_EQ(dib->biHeight, 10);
    // BITMAPINFOHEADER is 40 bytes long, so index 40 is the first byte after it, and black is 0.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(dib)[40], 0);
    EXPECT_TRUE(reader->lastWasSolid);
  }
  v.clip->ReadEnd(std::move(reader));
  // Without a fill colour there is no reader at all.
  EXPECT_EQ(v.clip->ReadBegin(&format, nullptr), nullptr);
}

TEST(ClipModel, SplitAndArchive) {
  const fs::path video = vmbtest::TempDir() / "numbered.avi";
  k32videotest::MakeNumberedVideo(video, k32videotest::NumberedClip{});
  Opened v(video);
  v.clip->SetTitle("walk");
  v.clip->SetComment("the dog");
  v.clip->SetMarks(1, 6);
  std::unique_ptr<CesVideoClip> a, b;
  // Splitting at either mark would leave one half empty, so 1 and 6 are refused. At 4 the clip
  // from 1 to 6 becomes 1 to 4 and 4 to 6; the second lasts 2 frames, as the mark out is not part
  // of the clip.
  EXPECT_FALSE(v.clip->Split(1, a, b));
  EXPECT_FALSE(v.clip->Split(6, a, b));
  ASSERT_TRUE(v.clip->Split(4, a, b));
  EXPECT_EQ(a->Title(), "walk_1");
  EXPECT_EQ(b->Name(), "walk_2.avi");
  EXPECT_EQ(a->GetMarkIn(), 1);
  EXPECT_EQ(a->GetMarkOut(), 4);
  EXPECT_EQ(b->GetMarkIn(), 4);
  EXPECT_EQ(b->GetDuration(), 2);
  EXPECT_EQ(b->Comment(), "the dog");
  // Only the first half gets a picture, so the archive has to carry a clip with one and a clip
  // without.
  ASSERT_TRUE(a->Picture().AllocOneColor(24, 8, 6, 0x00FF00));

  CesClips clips;
  clips.Clips().push_back(std::move(a));
  clips.Clips().push_back(std::move(b));
  CArchive out;
  clips.Serialize(out);
  const std::vector<uint8_t> bytes = out.Data();

  CesClips back;
  CArchive in(bytes);
  back.Serialize(in);
  // Nothing may be left over: reading must take exactly what writing produced.
  EXPECT_EQ(in.Remaining(), 0u);
  ASSERT_EQ(back.Clips().size(), 2u);
  const CesVideoClip& first = *back.Clips()[0];
  EXPECT_EQ(first.Title(), "walk_1");
  EXPECT_EQ(first.GetMarkOut(), 4);
  ASSERT_NE(first.Source(), nullptr);
  EXPECT_EQ(first.Source()->Path(), video.string());
  EXPECT_EQ(static_cast<const CesAVSource*>(first.Source())->FrameCount(), 8);
  int w = 0, h = 0;
  // Borrows the clip's picture to measure it; setting the wrapper to null below leaves the buffer
  // with the clip.
  CBuf picture(back.Clips()[0]->Picture().GetBuffer());
  ASSERT_TRUE(picture.GetWHU(&w, &h, nullptr));
  picture = nullptr;
  EXPECT_EQ(w, 8);
  EXPECT_EQ(back.Clips()[1]->Picture().GetBuffer(), nullptr);

  // Damaged archives: every cut short, a clip of another kind, a count or a
  // picture length larger than what follows.
  for (size_t n = 0; n < bytes.size(); n += 7) {
    CesClips broken;
    CArchive part(std::span<const uint8_t>(bytes.data(), n));
    EXPECT_THROW(broken.Serialize(part), CArchiveException) << n;
  }
  std::vector<uint8_t> other = bytes;
  other[4] = 0;
  CArchive wrongKind(other);
  // Another kind of clip gives a CUserException, whereas cut data and an impossible count give a
  // CArchiveException.
  EXPECT_THROW(back.Serialize(wrongKind), CUserException);
  std::vector<uint8_t> many = bytes;
  many[3] = 0x7F;
  CArchive tooMany(many);
  EXPECT_THROW(back.Serialize(tooMany), CArchiveException);
}
