// The carrier every save brings a photo's metadata through: real camera
// files carried into pictures written anew (JPEG and TIFF), read back by
// exiftool; every kind of segment byte for byte; what the new picture makes
// false made true; TIFF-based photos (camera RAW files) as sources.

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CarryTestSupport.h"
#include "ExifTags.h"
#include "ExifTestSupport.h"
#include "exifcarry/ExifCarry.h"
#include "kExifLib/kExifLib.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

namespace fs = std::filesystem;
using exiftest::ExifToolTags;
using exiftest::RunTool;
using namespace std::string_literals;

namespace {

using namespace carrytest;

// The camera files the table runs over: those with IPTC, XMP and ICC, and
// the EXIF-only ones with maker notes, thumbnails and voice notes.
std::vector<fs::path> Photos() {
  std::vector<fs::path> photos;
  for (const char* name : {"OlympusFE230-X790.jpg", "FujiFilmFinePixS1Pro-1.jpg", "HTCDesire.jpg"})
    photos.push_back(SegmentsFile(name));
  for (const std::string& name : exiftest::CameraFileNames()) photos.push_back(exiftest::CameraFile(name));
  return photos;
}

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The table: each camera photo carried into a picture written anew the ways
// the saves write one (another size, as the editing tools and Batch Resize
// do; turned upright as its orientation said, as Adjust Image does),
// compared tag by tag as exiftool reads them; the written file keeps its
// mode.
TEST(ExifCarry, EveryCameraPhotosTagsComeThroughEverySaveKind) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  struct Kind {
    const char* name;
    int width, height;
    bool upright;
  };
  const Kind kinds[] = {{"another size", 40, 30, false}, {"turned upright", 30, 40, true}};
  // With them, the whole camera photos: an uncompressed (strip) EXIF
  // thumbnail, Kodak's own IFD, a caption in three places, a CMYK picture.
  std::vector<fs::path> photos = Photos();
  for (const std::string& name : exiftest::WholeCameraFileNames()) photos.push_back(exiftest::WholeCameraFile(name));
  for (const fs::path& photo : photos) {
    SCOPED_TRACE(photo.filename().string());
    const Tags source = ExifToolTags(photo);
    const std::string segments = metadata::ReadMetadataSegments(photo.string());
    ASSERT_FALSE(segments.empty());
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(kind.name);
      const fs::path dir = vmbtest::MakeScratchDir("carry");
      const fs::path target = exiftest::MakeJpeg(dir / "saved.jpg", kind.width, kind.height);
      fs::permissions(target, fs::perms(0640));
      ASSERT_TRUE(metadata::CarryMetadata(target.string(), segments, kind.upright));
      EXPECT_EQ(ModeOf(target), 0640u);
      const Tags after = ExifToolTags(target);
      const Tags before = WithoutCmykProfile(source, after);
      ExpectSameTags(before, after, kind.upright);
      ExpectSizeTrue(before, after, std::to_string(kind.width), std::to_string(kind.height));
      if (kind.upright) {
        for (const char* key : {"EXIF:IFD0:Orientation", "XMP:XMP-tiff:Orientation"})
          if (before.count(key)) EXPECT_EQ(At(after, key), "1") << key;
      }
      // An uncompressed thumbnail stays, described with its own size.
      if (before.count("EXIF:IFD1:StripByteCounts"))
        for (const char* key : {"EXIF:IFD1:ImageWidth", "EXIF:IFD1:ImageHeight", "EXIF:IFD1:StripByteCounts"})
          EXPECT_EQ(At(after, key), At(before, key)) << key;
      // A thumbnail is made again from the new picture, never left behind.
      if (before.count("EXIF:IFD1:ThumbnailImage")) {
        EXPECT_NE(At(after, "EXIF:IFD1:ThumbnailLength"), At(before, "EXIF:IFD1:ThumbnailLength"));
        EXPECT_GT(after.count("EXIF:IFD1:ThumbnailImage"), 0u);
      }
    }
  }
}

// The segments a photo carries against what exiftool sees in it: IPTC
// keywords and caption, every XMP tag and the ICC profile come through
// equal, the Photoshop thumbnail follows the picture.
TEST(ExifCarry, IptcXmpAndIccOfAnOrganisedPhotoComeThroughEqual) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  const fs::path photo = SegmentsFile("OlympusFE230-X790.jpg");
  const Tags before = ExifToolTags(photo);
  ASSERT_EQ(At(before, "IPTC:Keywords").rfind("2008, bc, british columbia, canada", 0), 0u);
  const fs::path target = exiftest::MakeJpeg(vmbtest::MakeScratchDir("organised") / "saved.jpg", 40, 30);
  ASSERT_TRUE(metadata::CarryMetadata(target.string(), metadata::ReadMetadataSegments(photo.string())));
  const Tags after = ExifToolTags(target);
  int xmp = 0, icc = 0;
  for (const auto& [key, value] : before) {
    if (StartsWith(key, "XMP:")) ++xmp;
    if (StartsWith(key, "ICC_Profile:")) ++icc;
    if (StartsWith(key, "IPTC:") || StartsWith(key, "ICC_Profile:") ||
        (StartsWith(key, "XMP:") && !SaveMayChange(key, false)))
      EXPECT_EQ(At(after, key), value) << key;
  }
  EXPECT_GT(xmp, 100);
  EXPECT_GT(icc, 30);
  for (const char* key : {"IPTC:Keywords", "IPTC:Caption-Abstract"}) EXPECT_EQ(At(after, key), At(before, key));
  EXPECT_EQ(RunTool({"exiftool", "-b", "-ICC_Profile", target.string()}),
            RunTool({"exiftool", "-b", "-ICC_Profile", photo.string()}));
  EXPECT_EQ(At(after, "XMP:XMP-tiff:ImageWidth"), "40");
  // The photo has no EXIF thumbnail to take Photoshop's from: it goes
  // rather than show the old picture.
  EXPECT_EQ(after.count("Photoshop:PhotoshopThumbnail"), 0u);
  EXPECT_EQ(At(after, "Photoshop:IPTCDigest"), At(before, "Photoshop:IPTCDigest"));
}

std::string Segment(uint8_t marker, const std::string& payload) {
  std::string s{'\xFF', static_cast<char>(marker), static_cast<char>((payload.size() + 2) >> 8),
                static_cast<char>((payload.size() + 2) & 0xFF)};
  return s + payload;
}

// Every kind of metadata segment comes byte for byte and in its order: a
// profile in three chunks, extended XMP, comments, APPn of any kind. The
// encoder's own segments stay the new picture's; the multi-picture index of
// pictures the new file does not hold is not carried.
TEST(ExifCarry, EveryKindOfSegmentComesByteForByte) {
  const std::string exif = exiftest::Segments(vmbtest::ReadFile(exiftest::CameraFile("CanonEOS450D.jpg")))[0].payload;
  ASSERT_EQ(exif.substr(0, 4), "Exif");
  const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                          "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF><rdf:Description xmpNote:HasExtendedXMP='A1'"
                          " tiff:ImageWidth='4000' tiff:Orientation='6'><exif:PixelYDimension>3000"
                          "</exif:PixelYDimension></rdf:Description></rdf:RDF></x:xmpmeta>";
  const std::string extended = std::string("http://ns.adobe.com/xmp/extension/\0", 35) + std::string(32, 'A') +
                               std::string("\0\0\0\x10\0\0\0\0", 8) + "<extended xmp />";
  auto icc = [](int n) { return std::string("ICC_PROFILE\0", 12) + char(n) + char(3) + std::string(60000, char('a' + n)); };
  const std::vector<std::string> carried = {
      Segment(0xE1, exif), Segment(0xE2, icc(1)), Segment(0xE2, icc(2)), Segment(0xE2, icc(3)),
      Segment(0xE1, extended), Segment(0xED, "Photoshop 3.0\0008BIM\x04\x04\0\0\0\0\0\x04\x1c\x02\x00\x02"s),
      Segment(0xEC, "Ducky\0\x01"s), Segment(0xFE, "a comment"), Segment(0xE0, "AVI1 not an encoder's own"),
      Segment(0xE9, "an organiser's own block")};
  std::string run;
  for (const std::string& s : carried) run += s;
  run += Segment(0xE2, std::string("MPF\0", 4) + "index of the pictures after this one");
  run += Segment(0xEE, std::string("Adobe\0\x64\0\0\0\0\x01", 12));
  // The XMP packet goes in at the second place: its size and orientation
  // follow the new picture.
  run.insert(Segment(0xE1, exif).size(), Segment(0xE1, xmp));

  const fs::path dir = vmbtest::MakeScratchDir("kinds");
  const fs::path target = exiftest::MakeJpeg(dir / "saved.jpg", 24, 16);
  const std::string written = vmbtest::ReadFile(target);
  ASSERT_TRUE(metadata::CarryMetadata(target.string(), run, true));
  const std::string saved = vmbtest::ReadFile(target);
  const std::vector<exiftest::JpegSegment> segments = exiftest::Segments(saved);
  ASSERT_GE(segments.size(), carried.size() + 2);
  EXPECT_EQ(segments[0].marker, 0xE0) << "the new picture's JFIF segment comes first";
  EXPECT_EQ(segments[0].payload.substr(0, 5), std::string("JFIF\0", 5));
  EXPECT_EQ(segments[1].marker, 0xE1);
  EXPECT_EQ(segments[1].payload.substr(0, 6), std::string("Exif\0\0", 6)) << "the EXIF segment next";
  EXPECT_EQ(segments[2].payload.substr(0, 29), xmp.substr(0, 29));
  EXPECT_NE(segments[2].payload.find("tiff:ImageWidth='24'"), std::string::npos) << segments[2].payload;
  EXPECT_NE(segments[2].payload.find("tiff:Orientation='1'"), std::string::npos);
  EXPECT_NE(segments[2].payload.find("<exif:PixelYDimension>16</exif:PixelYDimension>"), std::string::npos);
  for (size_t i = 1; i < carried.size(); ++i) {
    EXPECT_EQ(segments[i + 2].marker, static_cast<uint8_t>(carried[i][1])) << i;
    EXPECT_EQ(Segment(segments[i + 2].marker, segments[i + 2].payload), carried[i]) << i;
  }
  for (const auto& s : segments) EXPECT_FALSE(s.marker == 0xE2 && s.payload.rfind("MPF", 0) == 0);
  for (const auto& s : segments) EXPECT_FALSE(s.marker == 0xEE) << "the source's Adobe segment is not the new picture's";
  auto picture = [](const std::string& jpeg) {
    std::string data;
    for (const auto& s : exiftest::Segments(jpeg))
      if (s.marker != 0xFE && (s.marker < 0xE0 || s.marker > 0xEF)) data += char(s.marker) + s.payload;
    return data;
  };
  EXPECT_EQ(picture(saved), picture(written)) << "the picture is the one written";
}

// A TIFF-based photo (as most camera RAW files are) gives its camera, date,
// exposure, position, profile and IPTC to a JPEG written from it; a JPEG
// photo gives its own to a TIFF file.
TEST(ExifCarry, TiffFilesGiveAndTakeTheCamerasTags) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  const fs::path dir = vmbtest::MakeScratchDir("tiff");
  const fs::path raw = vmbtest::WritePicture(dir / "shot.tif", vmbtest::MakeGradient(32, 24, 3, 1), vmbtest::PictureFormat::Tiff);
  int status = -1;
  RunTool({"exiftool", "-q", "-overwrite_original", "-Make=Camera Maker", "-Model=Model 7", "-Artist=A. Photographer",
           "-DateTimeOriginal=2024:05:06 07:08:09", "-ExposureTime=1/125", "-FNumber=5.6", "-ISO=200",
           "-FocalLength=35", "-GPSLatitude=49.5", "-GPSLatitudeRef=N", "-Keywords=river", "-XMP-dc:Subject=river",
           "-Orientation#=6", raw.string()},
          &status);
  ASSERT_EQ(status, 0);
  const Tags rawTags = ExifToolTags(raw);
  const fs::path jpeg = exiftest::MakeJpeg(dir / "developed.jpg", 24, 32);
  ASSERT_TRUE(metadata::CarryMetadata(jpeg.string(), metadata::ReadMetadataSegments(raw.string()), true));
  const Tags developed = ExifToolTags(jpeg);
  for (const char* key : {"EXIF:IFD0:Make", "EXIF:IFD0:Model", "EXIF:IFD0:Artist", "EXIF:ExifIFD:DateTimeOriginal",
                          "EXIF:ExifIFD:ExposureTime", "EXIF:ExifIFD:FNumber", "EXIF:ExifIFD:ISO",
                          "EXIF:ExifIFD:FocalLength", "EXIF:GPS:GPSLatitude", "EXIF:GPS:GPSLatitudeRef",
                          "IPTC:Keywords", "XMP:XMP-dc:Subject"}) {
    ASSERT_TRUE(rawTags.count(key)) << key;
    EXPECT_EQ(At(developed, key), rawTags.at(key)) << key;
  }
  EXPECT_EQ(developed.count("EXIF:IFD0:Orientation"), 0u) << "the picture was developed turned as shot";

  // And back: a camera JPEG saved as TIFF.
  const fs::path photo = SegmentsFile("FujiFilmFinePixS1Pro-1.jpg");
  const Tags before = ExifToolTags(photo);
  const fs::path tiff = vmbtest::WritePicture(dir / "saved.tif", vmbtest::MakeGradient(40, 30, 3, 2), vmbtest::PictureFormat::Tiff);
  fs::permissions(tiff, fs::perms(0604));
  ASSERT_TRUE(metadata::CarryMetadata(tiff.string(), metadata::ReadMetadataSegments(photo.string())));
  EXPECT_EQ(ModeOf(tiff), 0604u);
  const Tags after = ExifToolTags(tiff);
  for (const auto& [key, value] : before) {
    const bool kept = StartsWith(key, "IPTC:") || StartsWith(key, "ICC_Profile:") || StartsWith(key, "EXIF:ExifIFD:") ||
                      StartsWith(key, "EXIF:GPS:") || key == "EXIF:IFD0:Make" || key == "EXIF:IFD0:Model" ||
                      key == "EXIF:IFD0:ModifyDate" || key == "EXIF:IFD0:Orientation" || StartsWith(key, "XMP:");
    if (!kept || SaveMayChange(key, false) || key == "EXIF:ExifIFD:InteropOffset") continue;
    EXPECT_EQ(At(after, key), value) << key;
  }
  EXPECT_EQ(At(after, "EXIF:ExifIFD:ExifImageWidth"), "40");
}

}  // namespace

namespace {

// EXIF data no reader can interpret (its first directory lies outside the
// segment) is carried into a JPEG file byte for byte, so a JPEG save loses
// nothing; a TIFF file can only hold EXIF data as its own tags, so such a
// segment says it cannot be carried, and the saves ask before they write.
TEST(ExifCarry, UnreadableExifComesIntoAJpegAsItStands) {
  const fs::path dir = vmbtest::MakeScratchDir("unreadable");
  const fs::path photo = exiftest::CopyWithUnreadableExif("CanonEOS450D.jpg", dir / "broken.jpg");
  ASSERT_FALSE(photo.empty());
  const std::string segments = metadata::ReadMetadataSegments(photo.string());
  const std::string exif = metadata::ReadExifSegment(photo.string());
  ASSERT_FALSE(exif.empty());
  EXPECT_FALSE(metadata::CanCarryExif(segments));

  const fs::path jpeg = exiftest::MakeJpeg(dir / "saved.jpg", 32, 24);
  metadata::CarryMetadata(jpeg.string(), segments);
  EXPECT_EQ(metadata::ReadExifSegment(jpeg.string()), exif);
}

}  // namespace

namespace {

// Camera JPEGs saved as TIFF: every tag exiftool reads comes through but
// those a TIFF file cannot hold (above): every maker note (counting from
// the note, from a header of its own, or from the EXIF structure, with the
// values and preview IFDs it reaches past its end), Kodak's own IFD,
// Photoshop's resources, the print matching data, unknown EXIF tags and the
// whole XMP with its extension; a CMYK photo's profile stays behind.
TEST(ExifCarry, ATiffFileTakesWhatItCanHold) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  const fs::path dir = vmbtest::MakeScratchDir("intotiff");
  std::vector<fs::path> photos = Photos();
  for (const std::string& name : exiftest::WholeCameraFileNames()) photos.push_back(exiftest::WholeCameraFile(name));
  // Exif tags newer than the tag library.
  const fs::path newer = dir / "CanonEOS450D.jpg";
  fs::copy_file(exiftest::CameraFile("CanonEOS450D.jpg"), newer);
  int status = -1;
  RunTool({"exiftool", "-q", "-overwrite_original", "-ExifIFD:OffsetTime=+02:00", "-ExifIFD:LensModel=EF-S 18-55mm",
           "-ExifIFD:SerialNumber=0123456789", newer.string()},
          &status);
  ASSERT_EQ(status, 0);
  photos.push_back(newer);
  for (const fs::path& photo : photos) {
    SCOPED_TRACE(photo.filename().string());
    const fs::path tiff = vmbtest::WritePicture(dir / (photo.stem().string() + ".tif"),
                                                vmbtest::MakeGradient(40, 30, 3, 2), vmbtest::PictureFormat::Tiff);
    ASSERT_TRUE(metadata::CarryMetadata(tiff.string(), metadata::ReadMetadataSegments(photo.string())));
    const Tags after = ExifToolTags(tiff);
    const Tags before = WithoutCmykProfile(ExifToolTags(photo), after);
    for (const auto& [key, value] : before)
      if (!SaveMayChange(key, false) && !carrytest::TiffCannotHold(key))
        EXPECT_EQ(At(after, key), value) << key;
    if (photo == newer)
      for (const char* key : {"EXIF:ExifIFD:OffsetTime", "EXIF:ExifIFD:LensModel", "EXIF:ExifIFD:SerialNumber"})
        EXPECT_NE(At(before, key), "<missing>") << key;
  }
}

// A CMYK photo's profile goes with a picture written in CMYK inks, byte
// for byte (the tables above see it left out of RGB pictures).
TEST(ExifCarry, ACmykProfileGoesWithCmykInks) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  const fs::path photo = exiftest::WholeCameraFile("CmykMultipleIcc.jpg");
  const fs::path target = vmbtest::MakeScratchDir("cmykcarry") / "saved.jpg";
  vmbtest::WriteFile(target, vmbtest::EncodeCmykJpeg(vmbtest::MakeGradient(16, 8, 4)));
  ASSERT_TRUE(metadata::CarryMetadata(target.string(), metadata::ReadMetadataSegments(photo.string())));
  const std::string profile = RunTool({"exiftool", "-b", "-ICC_Profile", photo.string()});
  EXPECT_GT(profile.size(), 65519u);
  EXPECT_TRUE(RunTool({"exiftool", "-b", "-ICC_Profile", target.string()}) == profile);
}

// XMP too long for one JPEG segment (its extension in extended XMP
// segments) comes into a TIFF file's XMP whole.
TEST(ExifCarry, ExtendedXmpComesIntoATiffWhole) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  const fs::path dir = vmbtest::MakeScratchDir("extended");
  const fs::path photo = exiftest::MakeJpeg(dir / "long.jpg", 32, 24);
  std::string text;
  while (text.size() < 100000) text += "a long description " + std::to_string(text.size()) + " ";
  int status = -1;
  RunTool({"exiftool", "-q", "-overwrite_original", "-XMP-dc:Description=" + text, "-XMP-dc:Title=Short",
           photo.string()},
          &status);
  ASSERT_EQ(status, 0);
  int extensions = 0;
  for (const auto& s : exiftest::Segments(vmbtest::ReadFile(photo)))
    extensions += s.marker == 0xE1 && s.payload.rfind("http://ns.adobe.com/xmp/extension/", 0) == 0;
  ASSERT_GE(extensions, 2) << "the description must lie in the extension";
  const Tags before = ExifToolTags(photo);
  ASSERT_EQ(At(before, "XMP:XMP-dc:Description").size(), text.size() - 1);
  const fs::path tiff = vmbtest::WritePicture(dir / "long.tif", vmbtest::MakeGradient(40, 30, 3, 2),
                                              vmbtest::PictureFormat::Tiff);
  ASSERT_TRUE(metadata::CarryMetadata(tiff.string(), metadata::ReadMetadataSegments(photo.string())));
  const Tags after = ExifToolTags(tiff);
  EXPECT_TRUE(At(after, "XMP:XMP-dc:Description") == At(before, "XMP:XMP-dc:Description"))
      << At(after, "XMP:XMP-dc:Description").substr(0, 80);
  EXPECT_EQ(At(after, "XMP:XMP-dc:Title"), "Short");
  EXPECT_EQ(after.count("XMP:XMP-xmpNote:HasExtendedXMP"), 0u);
}

}  // namespace

namespace {

// A maker note that is one IFD of one ASCII entry of `count` bytes at
// `offset` (Intel order), followed by `tail` bytes.
std::vector<uint8_t> OneEntryNote(uint32_t count, uint32_t offset, size_t tail) {
  std::vector<uint8_t> n{1, 0, 1, 0, KEXIF_TYPE_ASCII, 0};
  for (uint32_t v : {count, offset})
    for (int i = 0; i < 4; ++i) n.push_back(static_cast<uint8_t>(v >> (8 * i)));
  n.insert(n.end(), 4 + tail, 'x');
  return n;
}

}  // namespace

// How a maker note comes into a TIFF file: one whose values count from the
// EXIF structure and lie within it has its offsets moved to where it lands;
// one whose values lie before it (or nowhere either base finds them) cannot
// come, and a save to TIFF asks first; one that is no IFD has no offsets to
// move.
TEST(ExifCarry, MakerNotesAreMovedIntoTiffOrSaidToBeLost) {
  using metadata::carry::NotePlan;
  struct Case {
    const char* name;
    std::vector<uint8_t> note;
    NotePlan::Kind kind;
  } cases[] = {
      {"values within it", OneEntryNote(8, 200 + 18, 8), NotePlan::kRelocated},
      {"values before it", OneEntryNote(40, 16, 8), NotePlan::kLost},
      {"values counted from itself", OneEntryNote(8, 18, 8), NotePlan::kAsItIs},
      {"no IFD", std::vector<uint8_t>(30, 0xEE), NotePlan::kAsItIs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    metadata::carry::Tag note{metadata::carry::Dir::kExif, KEXIF_TAG_MAKER_NOTE, KEXIF_TYPE_UNDEFINED,
                              static_cast<uint32_t>(c.note.size()), c.note, 200, false, {}};
    const NotePlan plan = metadata::carry::PlanMakerNote(note, false);
    EXPECT_EQ(plan.kind, c.kind);
    if (c.kind != NotePlan::kRelocated) continue;
    const std::vector<uint8_t> moved = metadata::carry::RelocatedNote(plan, 1000);
    ASSERT_EQ(moved.size(), c.note.size());
    uint32_t offset = 0;
    std::memcpy(&offset, moved.data() + 10, 4);
    EXPECT_EQ(offset, 1000u + 18u) << "the offset counts to where the note lands";
  }

  // Carried as a photo's segments: only the lost note is reported.
  for (const auto& [note, carried] : {std::pair{OneEntryNote(40, 16, 8), false}, {OneEntryNote(8, 18, 8), true}}) {
    std::vector<metadata::carry::Tag> tags{
        {metadata::carry::Dir::kIfd0, KEXIF_TAG_MAKE, KEXIF_TYPE_ASCII, 6, {'A', 'c', 'm', 'e', '1', 0}, 0, false, {}},
        {metadata::carry::Dir::kExif, KEXIF_TAG_MAKER_NOTE, KEXIF_TYPE_UNDEFINED, static_cast<uint32_t>(note.size()),
         note, 0, false, {}}};
    EXPECT_EQ(metadata::CanCarryMakerNoteIntoTiff(metadata::carry::MakeExifSegment(tags)), carried);
  }
}
