// Voice notes: the companion look-ups, the EXIF sound file name, and a note
// stored into a real JPEG, read back byte for byte and removed again.

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ExifTestSupport.h"
#include "VmbExif/VmbExif.h"
#include "metadata/AudioNotes.h"
#include "platform/MessageBoxCodes.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace metadata;

namespace {

const CompanionLists kLists{"*.jpg;*.jpeg;*.png;", "*.wav;*.mp3;", "*.avi;*.mov;", true};

struct Answers {
  std::vector<UINT> asked;
  std::map<UINT, int> answer;
  NotePrompt Prompt() {
    return [this](UINT id, const std::string&, UINT) {
      asked.push_back(id);
      return answer.count(id) ? answer[id] : IDOK;
    };
  }
};

}  // namespace

TEST(AudioNotes, CompanionFilesAreFoundInTheirOrder) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string img = (dir / "IMG1.JPG").string();
  vmbtest::WriteFile(img, "x");
  vmbtest::WriteFile(dir / "IMG1_audio.AVI", "x");
  vmbtest::WriteFile(dir / "img2.jpg", "x");
  vmbtest::WriteFile(dir / "IMG2.txt", "x");
  std::string out;
  // Only the video namesake: IMG1_audio.AVI.
  ASSERT_TRUE(FindAudioNoteFile(kLists, img, out));
  EXPECT_EQ(out, (dir / "IMG1_audio.AVI").string());
  // An audio file of the picture's name comes first, whatever its case.
  vmbtest::WriteFile(dir / "IMG1.wav", "x");
  ASSERT_TRUE(FindAudioNoteFile(kLists, img, out));
  EXPECT_EQ(out, (dir / "IMG1.wav").string());
  ASSERT_TRUE(FindWavCompanion(img, out));
  EXPECT_EQ(out, (dir / "IMG1.wav").string());
  EXPECT_FALSE(FindAudioNoteFile(kLists, (dir / "img2.jpg").string(), out));
  EXPECT_FALSE(FindWavCompanion((dir / "noext").string(), out));

  CompanionLists off = kLists;
  off.enabled = false;
  EXPECT_FALSE(FindAudioNoteFile(off, img, out));
  EXPECT_TRUE(FindSiblingByType(kLists, kSiblingImage, (dir / "IMG2.txt").string(), out));
  EXPECT_EQ(out, (dir / "img2.jpg").string());

  std::time_t t = 0;
  EXPECT_TRUE(GetFileWriteTime(img, t));
  EXPECT_GT(t, 0);
  EXPECT_FALSE(GetFileWriteTime((dir / "missing.jpg").string(), t));
}

// The kept answers follow the folder: a note added or removed beside a
// picture, or other lists, are seen at the next look.
TEST(AudioNotes, TheNoteIndexFollowsTheFolder) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string one = (dir / "IMG1.JPG").string(), two = (dir / "IMG2.JPG").string();
  vmbtest::WriteFile(one, "x");
  vmbtest::WriteFile(two, "x");
  vmbtest::WriteFile(dir / "IMG2.WAV", "x");
  // A folder last written long ago, whose answers are kept.
  const auto age = [&](int seconds) {
    fs::last_write_time(dir, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
  };
  age(100);
  CAudioNoteIndex index;
  EXPECT_FALSE(index.Has(kLists, one));
  EXPECT_TRUE(index.Has(kLists, two));
  vmbtest::WriteFile(dir / "img1.mp3", "x");
  EXPECT_TRUE(index.Has(kLists, one)) << "a note just added";
  fs::remove(dir / "IMG2.WAV");
  age(50);
  EXPECT_FALSE(index.Has(kLists, two)) << "a note removed";
  EXPECT_TRUE(index.Has(kLists, one));
  CompanionLists noSound = kLists;
  noSound.audio = "*.wav;";
  EXPECT_FALSE(index.Has(noSound, one)) << "other lists";
}

TEST(AudioNotes, NoteStoredReadBackAndRemoved) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path p = exiftest::CopyCameraFile("CanonEOS450D.jpg", dir);
  const std::string original = vmbtest::ReadFile(p);
  const fs::path wav = dir / "note.wav";
  vmbtest::WriteFile(wav, exiftest::MakeRiff(150000));
  const fs::path mp3 = dir / "note.mp3";
  vmbtest::WriteFile(mp3, "ID3\x03" + std::string(400, 'x'));

  // An MP3 is refused; No to the question leaves the picture alone; no file
  // at all is nothing to do.
  Answers a;
  a.answer[kMsgStoreNote] = IDNO;
  EXPECT_EQ(StoreAudioNote(p.string(), "/shown/a.jpg", mp3.string(), true, false, a.Prompt()), 0);
  EXPECT_EQ(StoreAudioNote(p.string(), "/shown/a.jpg", wav.string(), true, false, a.Prompt()), 1);
  EXPECT_EQ(StoreAudioNote(p.string(), "/shown/a.jpg", "", true, false, a.Prompt()), 1);
  EXPECT_EQ(a.asked, (std::vector<UINT>{kMsgNotWav, kMsgStoreNote}));
  EXPECT_EQ(vmbtest::ReadFile(p), original);

  // Read-only picture: asked, made writable, note stored.
  ::chmod(p.c_str(), 0444);
  Answers yes;
  yes.answer[kMsgStoreNote] = IDYES;
  yes.answer[kMsgPictureReadOnly] = IDYES;
  EXPECT_EQ(StoreAudioNote(p.string(), "/shown/a.jpg", wav.string(), true, false, yes.Prompt()), 1);
  EXPECT_EQ(yes.asked, (std::vector<UINT>{kMsgStoreNote, kMsgPictureReadOnly}));
  {
    CVmbExifObj exif;
    ASSERT_TRUE(exif.fnIsAudioExist(p.c_str(), 0));
    const fs::path back = dir / "back.wav";
    ASSERT_TRUE(exif.fnGetAudioToFile(back.c_str()));
    EXPECT_EQ(vmbtest::ReadFile(back), vmbtest::ReadFile(wav));
  }
  int status = -1;
  exiftest::RunTool({"exiftool", "-validate", "-warning", "-a", p.string()}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(exiftest::ExifTool(p, "Make"), "Canon");

  // A picture with a note asks before replacing it; No keeps the dialog.
  Answers keep;
  keep.answer[kMsgStoreNote] = IDYES;
  keep.answer[kMsgReplaceNote] = IDNO;
  EXPECT_EQ(StoreAudioNote(p.string(), "/shown/a.jpg", wav.string(), true, true, keep.Prompt()), 0);

  Answers remove;
  remove.answer[kMsgRemoveNote] = IDYES;
  EXPECT_TRUE(RemoveAudioNote(p.string(), "/shown/a.jpg", remove.Prompt()));
  CVmbExifObj after;
  EXPECT_FALSE(after.fnIsAudioExist(p.c_str(), 0));
}

TEST(AudioNotes, TheExifSoundFileNameCountsOnlyAsABareName) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path p = exiftest::CopyCameraFile("CanonEOS450D.jpg", dir);
  const struct {
    const char* stored;
    bool ok;
  } cases[] = {{"IMG1.WAV", true}, {"../secret.wav", false}, {"/etc/passwd", false}, {"..", false},
               {"a\\b.wav", false}};
  for (const auto& c : cases) {
    int status = -1;
    exiftest::RunTool({"exiftool", "-q", "-overwrite_original", std::string("-RelatedSoundFile=") + c.stored, p.string()},
                      &status);
    ASSERT_EQ(status, 0);
    std::string out;
    EXPECT_EQ(RelatedAudioPath(p.string(), out), c.ok) << c.stored;
    if (c.ok) {
      EXPECT_EQ(out, (dir / c.stored).string());
    }
  }
}

// A FIFO or a device given as the note is no WAV: refused at once, without an
// open that waits for a writer, and the picture is not touched.
TEST(AudioNotes, FifoOrDeviceAsTheNoteIsRefusedAtOnce) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path picture = dir / "a.jpg";
  vmbtest::WriteFile(picture, "picture");
  vmbtest::MakeFifo(dir / "pipe.wav");
  vmbtest::LinkToZeroDevice(dir / "zero.wav");
  for (const char* name : {"pipe.wav", "zero.wav"}) {
    Answers a;
    int stored = -1;
    ASSERT_TRUE(vmbtest::EndsWithin(
        vmbtest::kBusyMachineLimit,
        [&] { stored = StoreAudioNote(picture.string(), "/shown/a.jpg", (dir / name).string(), true, false, a.Prompt()); },
        {dir / "pipe.wav"}))
        << name;
    EXPECT_EQ(stored, 0) << name;
    EXPECT_EQ(a.asked, (std::vector<UINT>{kMsgNotWav})) << name;
  }
  EXPECT_EQ(vmbtest::ReadFile(picture), "picture");
}
