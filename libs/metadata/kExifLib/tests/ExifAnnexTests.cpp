// Thumbnails, voice notes, whole segments, failed saves and hostile files.

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

#include "ExifTestSupport.h"
#include "kExifLib/kExifLib.h"
#include "platform/AtomicFile.h"
#include "testing/FileSizeLimit.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

using namespace exiftest;
namespace fs = std::filesystem;

namespace {

// Copies by size, not up to a zero byte, so the string holds the whole block and can still be
// compared after the block is freed.
std::string Bytes(const EXIFBLOCK& b) { return std::string(reinterpret_cast<const char*>(b.data), b.size); }

// The block only points at the string's own bytes, and the cast is there because its pointer is
// not const. The string must live until the call returns; a temporary argument does.
int SetThumb(EXIFHANDLE h, const std::string& bytes) {
  EXIFBLOCK b{reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())), static_cast<uint32_t>(bytes.size())};
  return kExifSetThumbnailData(h, &b);
}

// Gives one length per APP2 segment in file order, as the JPEG length field states it. That field
// counts its own two bytes, hence the 2 added to each payload.
std::vector<size_t> App2Lengths(const std::string& jpeg) {
  std::vector<size_t> out;
  for (auto& s : Segments(jpeg))
    if (s.marker == 0xE2) out.push_back(s.payload.size() + 2);
  return out;
}

}  // namespace

TEST(kExifLibAnnex, ThumbnailIsAddedReadBackAndRemovedWithTheExifSegmentOnly) {
  fs::path dir = vmbtest::MakeScratchDir();
  fs::path p = MakeJpeg(dir / "t.jpg");
  // Puts a second APP1 segment into the file, so the removal further down has two segments of
  // marker 0xE1 to tell apart.
  RunTool({"exiftool", "-q", "-overwrite_original", "-XMP-dc:Subject=mine", p.string()});
  const std::string thumb = vmbtest::Encode(vmbtest::MakeGradient(40, 30, 3, 9), vmbtest::PictureFormat::Jpeg);
  {
    EXIFHANDLE h = kExifLoadFile(p.c_str());
    ASSERT_TRUE(h);
    EXPECT_EQ(kExifIsThumbnailExist(h), 0);
    ASSERT_EQ(SetThumb(h, thumb), 0);
    EXPECT_EQ(kExifGetThumbType(h), 2048);
    EXIFBLOCK b{};
    ASSERT_EQ(kExifGetThumbnailData(h, &b), 0);
    EXPECT_EQ(Bytes(b), thumb);
    std::free(b.data);
    EXPECT_EQ(kExifGetThumbDataEx(h, &b, 0x100), -1);
    EXPECT_EQ(kExifSetThumbDataEx(h, &b, 0x800), -1);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
    kExifDestroy(h);
  }
  EXPECT_EQ(RunTool({"exiftool", "-b", "-ThumbnailImage", p.string()}), thumb);
  // Kept as the reference for the image data: dropping the segment must not change the picture
  // itself.
  const std::string withThumb = vmbtest::ReadFile(p);
  {
    EXIFHANDLE h = kExifLoadFile(p.c_str());
    // The marker alone would fit the XMP segment as well; the third argument narrows the choice.
    // The thumbnail lives in the EXIF data and goes with it, which the next check sees before any
    // save.
    EXPECT_EQ(kExifRemoveMarker(h, 0xE1, 0x66697845), 0);
    EXPECT_EQ(kExifIsThumbnailExist(h), 0);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
    kExifDestroy(h);
  }
  EXPECT_EQ(RunTool({"exiftool", "-b", "-ThumbnailImage", p.string()}), "");
  EXPECT_EQ(ExifTool(p, "Subject"), "mine");  // XMP in its own APP1 stays
  EXPECT_EQ(ImageData(vmbtest::ReadFile(p)), ImageData(withThumb));
  EXIFHANDLE h = kExifLoadFile(p.c_str());
  EXPECT_EQ(kExifRemoveMarker(h, 0xE3, 0), -1);  // no such segment
  kExifDestroy(h);
}

TEST(kExifLibAnnex, ThumbnailSizeLimits) {
  fs::path dir = vmbtest::MakeScratchDir();
  fs::path p = MakeJpeg(dir / "l.jpg");
  {
    EXIFHANDLE h = kExifLoadFile(p.c_str());
    // Without an earlier thumbnail the border is exact: 63500 bytes are taken, 63501 are not, and
    // a refusal leaves no thumbnail behind. This handle is never saved, so the file still has none
    // for the next part.
    EXPECT_EQ(SetThumb(h, std::string(63501, 'x')), -1);
    EXPECT_EQ(kExifIsThumbnailExist(h), 0);
    EXPECT_EQ(SetThumb(h, std::string(63500, 'x')), 0);
    kExifDestroy(h);
  }
  // With a thumbnail in place: new size + APP1 length - old size <= 63900.
  {
    EXIFHANDLE h = kExifLoadFile(p.c_str());
    // A known old size, so that what the segment holds besides the thumbnail can be worked out
    // from the saved file.
    ASSERT_EQ(SetThumb(h, std::string(10000, 't')), 0);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
    kExifDestroy(h);
  }
  size_t app1 = 0;
  for (auto& s : Segments(vmbtest::ReadFile(p)))
    if (s.marker == 0xE1) app1 = s.payload.size();
  ASSERT_GT(app1, 10000u);
  // The rule above solved for the new size. If the payload were 10150 bytes, 150 of them would be
  // other metadata and the limit 63900 - 10150 + 10000 = 63750.
  const size_t limit = 63900 - app1 + 10000;
  EXIFHANDLE h = kExifLoadFile(p.c_str());
  // Both sizes go to the same handle, one byte apart, so the refusal must not spoil the handle for
  // the call that follows.
  EXPECT_EQ(SetThumb(h, std::string(limit + 1, 'u')), -1);
  EXPECT_EQ(SetThumb(h, std::string(limit, 'u')), 0);
  ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
  kExifDestroy(h);
  REXIFHANDLE r = kRExifBeginRead(p.c_str());
  EXIFBLOCK b{};
  ASSERT_EQ(kRExifGetThumbnailData(r, &b), 0);
  EXPECT_EQ(b.size, limit);
  kRExifEndRead(r);
}

TEST(kExifLibAnnex, VoiceNoteIsEmbeddedExtractedAndRemoved) {
  fs::path dir = vmbtest::MakeScratchDir();
  fs::path p = MakeJpeg(dir / "v.jpg");
  const std::string original = vmbtest::ReadFile(p);
  const std::string wav = MakeRiff(150000);
  vmbtest::WriteFile(dir / "note.wav", wav);
  {
    EXIFHANDLE h = kExifLoadFile(p.c_str());
    EXPECT_EQ(kExifIsAudioExist(h), 0);
    // Removing a note that is not there also answers 1, the same as a real removal further down,
    // so the result does not tell whether there was one.
    EXPECT_EQ(kExifRemoveAudio(h), 1);
    // A missing file is refused here, at once, and the handle still takes a good one afterwards.
    // An empty file is refused only by the save, as the next test shows.
    EXPECT_EQ(kExifSetAudioFile(h, (dir / "missing.wav").c_str()), -1);
    ASSERT_EQ(kExifSetAudioFile(h, (dir / "note.wav").c_str()), 0);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
    kExifDestroy(h);
  }
  // A segment length has 16 bits and cannot pass 65535, so the note is spread over three segments.
  // Their lengths add up to 150073, a little over the 150000 asked of MakeRiff: each segment also
  // carries its length field and other bytes around the sound.
  EXPECT_EQ(App2Lengths(vmbtest::ReadFile(p)), (std::vector<size_t>{63943, 63915, 22215}));
  {
    REXIFHANDLE r = kRExifBeginRead(p.c_str());
    EXPECT_EQ(kRExifIsAudioExist(r), 1);
    ASSERT_EQ(kRExifGetAudioFile(r, (dir / "out1.wav").c_str()), 0);
    kRExifEndRead(r);
    EXPECT_EQ(vmbtest::ReadFile(dir / "out1.wav"), wav);
  }
  // A thumbnail and a tag edit later the note is still whole.
  {
    EXIFHANDLE h = kExifLoadFile(p.c_str());
    ASSERT_EQ(SetThumb(h, vmbtest::Encode(vmbtest::MakeGradient(20, 20), vmbtest::PictureFormat::Jpeg)), 0);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
    kExifDestroy(h);
    // Loads what the first save wrote, so the note has to survive two rewrites in a row and not
    // just one.
    h = kExifLoadFile(p.c_str());
    ASSERT_EQ(SetAscii(h, KEXIF_TAG_MAKE, "Edit"), 0);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
    kExifDestroy(h);
  }
  {
    EXIFHANDLE h = kExifLoadFile(p.c_str());
    EXPECT_EQ(kExifIsAudioExist(h), 1);
    EXPECT_EQ(kExifIsThumbnailExist(h), 1);
    ASSERT_EQ(kExifGetAudioFile(h, (dir / "out2.wav").c_str()), 0);
    EXPECT_EQ(vmbtest::ReadFile(dir / "out2.wav"), wav);
    EXPECT_EQ(kExifRemoveAudio(h), 1);
    EXPECT_EQ(kExifIsAudioExist(h), 0);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
    kExifDestroy(h);
  }
  // No APP2 segment may remain, not even an empty one, and the image data must equal that of the
  // file before the note was added.
  EXPECT_TRUE(App2Lengths(vmbtest::ReadFile(p)).empty());
  EXPECT_EQ(ImageData(vmbtest::ReadFile(p)), ImageData(original));
  REXIFHANDLE r = kRExifBeginRead(p.c_str());
  EXPECT_EQ(kRExifIsAudioExist(r), 0);
  EXPECT_EQ(kRExifGetAudioFile(r, (dir / "out3.wav").c_str()), -1);
  kRExifEndRead(r);
}

TEST(kExifLibAnnex, AnEmptyOrVanishedAudioFileFailsTheSave) {
  fs::path dir = vmbtest::MakeScratchDir();
  fs::path p = MakeJpeg(dir / "e.jpg");
  const std::string before = vmbtest::ReadFile(p);
  vmbtest::WriteFile(dir / "empty.wav", "");
  EXIFHANDLE h = kExifLoadFile(p.c_str());
  // Setting the file succeeds although it has no bytes; the error comes from the save, which must
  // then leave the picture byte for byte as it was.
  ASSERT_EQ(kExifSetAudioFile(h, (dir / "empty.wav").c_str()), 0);
  EXPECT_EQ(kExifSaveFile(h, p.c_str()), -1);
  kExifDestroy(h);
  EXPECT_EQ(vmbtest::ReadFile(p), before);
}

TEST(kExifLibAnnex, AFailedSaveLeavesTheOriginalAndNoTemporaryFile) {
  fs::path dir = vmbtest::MakeScratchDir();
  fs::path p = MakeJpeg(dir / "f.jpg");
  const std::string before = vmbtest::ReadFile(p);
  EXIFHANDLE h = kExifLoadFile(p.c_str());
  ASSERT_EQ(SetAscii(h, KEXIF_TAG_MAKE, "Never"), 0);
  {
    // Makes writing beyond 100 bytes fail, as a full disk would. The braces end the limit before
    // the later saves, which need to write a whole picture.
    const vmbtest::FileSizeLimit fullDisk(100);
    EXPECT_EQ(kExifSaveFile(h, p.c_str()), -1);
  }
  EXPECT_EQ(vmbtest::ReadFile(p), before);
  // Counts the directory's entries: f.jpg must be the only one, so a temporary file left by the
  // failed save would make it 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  EXPECT_EQ(kExifSaveFile(h, (dir / "no-such-folder" / "x.jpg").c_str()), -1);
  EXPECT_EQ(kExifSaveFile(h, p.c_str()), 0);  // the handle is still whole after a failure
  kExifDestroy(h);
  EXPECT_EQ(ExifTool(p, "Make"), "Never");
}

TEST(kExifLibAnnex, ExifSegmentMovesBetweenFiles) {
  fs::path dir = vmbtest::MakeScratchDir();
  fs::path from = MakeJpeg(dir / "from.jpg");
  fs::path to = MakeJpeg(dir / "to.jpg", 32, 32, 5);
  RunTool({"exiftool", "-q", "-overwrite_original", "-Make=Carried", "-ExposureTime=0.5", from.string()});
  REXIFHANDLE r = kRExifBeginRead(from.c_str());
  EXIFBLOCK b{};
  ASSERT_EQ(kRExifGetExifMarker(r, &b), 0);
  // The block is used after its reader is closed, so its bytes must not depend on the reader.
  kRExifEndRead(r);
  EXIFHANDLE h = kExifLoadFile(to.c_str());
  ASSERT_EQ(kExifInsertExifMarker(h, &b), 0);
  // A successful insert takes the block over and clears the caller's pointer, so there is nothing
  // left to free here.
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(kExifIsExifExist(h), 1);
  ASSERT_EQ(kExifSaveFile(h, to.c_str()), 0);
  kExifDestroy(h);
  EXPECT_EQ(ExifTool(to, "Make"), "Carried");
  EXPECT_EQ(ExifTool(to, "ExposureTime"), "0.5");
}

// A payload whose IFD0 cannot be read is one no save can carry: the check
// says so before anything is written, and the insert refuses it alike.
TEST(kExifLibAnnex, ExifSegmentThatCannotBeReadIsToldBeforeItIsCarried) {
  const fs::path to = MakeJpeg(vmbtest::MakeScratchDir() / "to.jpg");
  // Payloads hold zero bytes, so each string is built with an explicit length; without it the text
  // would end at the first zero. In the second case the IFD offset 0xF0 is 240, far past the 20
  // bytes given.
  struct Case {
    const char* what;
    std::string payload;
    int result;
  } cases[] = {
      {"one entry", std::string("Exif\0\0II\x2A\0\x08\0\0\0\x01\0\x0F\x01\x02\0\x02\0\0\0M\0\0\0\0\0\0\0", 32), 0},
      {"IFD0 outside", std::string("Exif\0\0II\x2A\0\xF0\0\0\0\x01\0\0\0\0\0", 20), -1},
      {"IFD0 of no entries", std::string("Exif\0\0II\x2A\0\x08\0\0\0\0\0\0\0\0\0", 20), -1},
      {"no TIFF header", std::string("Exif\0\0XX\x2A\0\x08\0\0\0\x01\0\0\0\0\0", 20), -1},
      {"too short", std::string("Exif\0\0II", 8), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes(c.payload.begin(), c.payload.end());
    EXIFBLOCK b{bytes.data(), static_cast<uint32_t>(bytes.size())};
    EXPECT_EQ(kExifCheckExifMarker(&b), c.result);
    // Only refused payloads are inserted. A successful insert would take over memory that belongs
    // to the vector.
    if (c.result != 0) {
      Handle h(to);
      EXPECT_EQ(kExifInsertExifMarker(h, &b), -1);
      EXPECT_EQ(b.data, bytes.data()) << "the block stays the caller's";
    }
  }
  EXPECT_EQ(kExifCheckExifMarker(nullptr), -1);
}

// ---- hostile files ----

namespace {

// A TIFF with one IFD of `n` SHORT entries and the given next-IFD offset.
std::string TiffWithEntries(int n, uint32_t next = 0) {
  // The header is 8 bytes and the entry count 2, so entry i starts at 10 + 12 * i. The tests patch
  // entries by these positions: type at +2, count at +4, value or offset at +8.
  std::string t("II\x2A\0\x08\0\0\0", 8);
  auto le16 = [&](uint16_t v) { t += static_cast<char>(v); t += static_cast<char>(v >> 8); };
  le16(static_cast<uint16_t>(n));
  for (int i = 0; i < n; ++i) {
    // Twelve bytes in halves, low half first: tag, type 3 (SHORT), count 1, value 7. The value
    // fits the four-byte field, so nothing follows the IFD but the next offset.
    le16(static_cast<uint16_t>(1000 + i)); le16(3); le16(1); le16(0); le16(7); le16(0);
  }
  le16(static_cast<uint16_t>(next)); le16(static_cast<uint16_t>(next >> 16));
  return t;
}

}  // namespace

TEST(kExifLibHostile, IfdLimitsCyclesAndBadOffsets) {
  fs::path dir = vmbtest::MakeScratchDir();
  struct Case { std::string name, bytes; bool loads; };
  std::string badOffset = TiffWithEntries(1);
  badOffset[10 + 2] = 2;                 // ASCII
  // Fifty bytes do not fit the four-byte value field, so the field is now read as an offset.
  badOffset[10 + 4] = 50;                // 50 bytes
  // Only the lowest and highest bytes are set; the two between stay 0 from the value 7, which
  // makes the offset 0x7F0000F0, still far outside this small file.
  badOffset[10 + 8] = static_cast<char>(0xF0);  // at 0x7FFFFFF0
  badOffset[10 + 11] = 0x7F;
  std::string typeZero = TiffWithEntries(1);
  typeZero[10 + 2] = 0;
  // The same bad value beside a good entry: only the bad one is left out.
  std::string oneBadOffset = TiffWithEntries(2);
  // Overwrites the second entry, bytes 22 to 33, with the bad one. The copy brings its tag along,
  // so both entries carry tag 1000.
  oneBadOffset.replace(10 + 12, 12, badOffset.substr(10, 12));
  // One hundred entries load and 101 do not. The cycle's next offset 8 is where its own IFD
  // starts. A bad value costs the load only when no other entry is left. The last JPEG states a
  // length of 1, less than the two bytes of the length field itself.
  const Case cases[] = {
      {"100.tif", TiffWithEntries(100), true},
      {"101.tif", TiffWithEntries(101), false},
      {"cycle.tif", TiffWithEntries(3, 8), true},
      {"nextoutside.tif", TiffWithEntries(3, 0x7FFFFFF0), true},
      {"onebadoffset.tif", oneBadOffset, true},
      {"badoffset.tif", badOffset, false},
      {"type0.tif", typeZero, true},  // read past as other readers do
      {"IM.tif", std::string("IM\x2A\0\x08\0\0\0", 8), false},
      {"trunc.jpg", std::string("\xFF\xD8\xFF\xE1\x40\x00Exif", 10), false},
      {"shortlen.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x01", 6), false},
  };
  for (const auto& c : cases) {
    fs::path p = dir / c.name;
    vmbtest::WriteFile(p, c.bytes);
    EXIFHANDLE h = kExifLoadFile(p.c_str());
    EXPECT_EQ(h != nullptr, c.loads) << c.name;
    if (h) {
      // Whatever loads must also save, so a cycle or an outside offset may not trip the writer
      // either.
      EXPECT_EQ(kExifSaveFile(h, (dir / ("out-" + c.name)).c_str()), 0) << c.name;
    }
    // Stands outside the check on purpose of the refused files: for them it is called with a null
    // handle.
    kExifDestroy(h);
    REXIFHANDLE r = kRExifBeginRead(p.c_str());
    EXIFTAGVALUE v{};
    EXIFBLOCK b{};
    // The read-only interface need not agree on which files open, and its answers are not checked;
    // the calls only have to return.
    if (r) {
      kRExifGetTag(r, KEXIF_TAG_DATE_TIME, &v);
      kRExifGetThumbnailData(r, &b);
      kRExifIsAudioExist(r);
    }
    kRExifEndRead(r);
  }
}

TEST(kExifLibHostile, DamagedFilesGiveErrorsNotCrashes) {
  fs::path dir = vmbtest::MakeScratchDir();
  fs::path p = MakeJpeg(dir / "seed.jpg", 48, 32);
  // Spreads tags over IFD0 and the Exif, GPS and Interoperability IFDs, so that damage can hit the
  // pointers and entries of each.
  RunTool({"exiftool", "-q", "-overwrite_original", "-Make=M", "-DateTimeOriginal=2020:01:01 00:00:00",
       "-GPSLatitude=1", "-InteropIndex=R98", p.string()});
  {
    EXIFHANDLE h = kExifLoadFile(p.c_str());
    ASSERT_EQ(SetThumb(h, vmbtest::Encode(vmbtest::MakeGradient(8, 8), vmbtest::PictureFormat::Jpeg)), 0);
    vmbtest::WriteFile(dir / "n.wav", MakeRiff(3000));
    ASSERT_EQ(kExifSetAudioFile(h, (dir / "n.wav").c_str()), 0);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
    kExifDestroy(h);
  }
  const std::string seed = vmbtest::ReadFile(p);
  // Damage goes into the first 6000 bytes at most, where the metadata lies; the small thumbnail
  // and the short note keep it compact.
  const size_t head = std::min<size_t>(seed.size(), 6000);
  // A fixed seed gives the same 300 damaged files on each run, so a failing round can be repeated.
  std::mt19937 rng(7);
  fs::path m = dir / "m.jpg";
  for (int round = 0; round < 300; ++round) {
    std::string bytes = seed;
    const int flips = 1 + static_cast<int>(rng() % 8);
    // Since C++17 the right side is evaluated first: the new byte is drawn before its position.
    // Swapping the draws would change the whole sequence.
    for (int i = 0; i < flips; ++i) bytes[rng() % head] = static_cast<char>(rng());
    // Every fifth round also cuts the file, to any length from 0 to one byte less than it had.
    if (round % 5 == 0) bytes.resize(rng() % bytes.size());
    vmbtest::WriteFile(m, bytes);
    if (EXIFHANDLE h = kExifLoadFile(m.c_str())) {
      EXIFTAGVALUE v{};
      EXIFBLOCK b{};
      // The value is the caller's to free only when the call succeeded.
      if (kExifGetTag(h, KEXIF_TAG_DATE_TIME_ORIGINAL, &v, 0) == 0) std::free(v.data);
      if (kExifGetThumbnailData(h, &b) == 0) std::free(b.data);
      kExifIsAudioExist(h);
      // The edit makes the save lay out a structure read from damaged bytes. Both results are
      // ignored, as either may rightly fail.
      SetAscii(h, KEXIF_TAG_MAKE, "Fuzzed");
      kExifSaveFile(h, (dir / "m-out.jpg").c_str());
      kExifDestroy(h);
    }
    if (REXIFHANDLE r = kRExifBeginRead(m.c_str())) {
      EXIFTAGVALUE v{};
      EXIFBLOCK b{};
      kRExifGetTag(r, KEXIF_TAG_DATE_TIME_ORIGINAL, &v);
      kRExifGetTag(r, KEXIF_TAG_MAKE, &v);
      kRExifGetThumbnailData(r, &b);
      if (kRExifGetExifMarker(r, &b) == 0) std::free(b.data);
      kRExifGetAudioFile(r, (dir / "m.wav").c_str());
      kRExifEndRead(r);
    }
  }
}
