// Real camera files (testing/data/camera-exif): maker notes and the previews
// they point at survive an edit, GPS tags are told apart from the
// Interoperability IFD's, and structures that cameras and other programs
// write in their own ways read and save soundly.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>
#include <gtest/gtest.h>

#include "ExifTestSupport.h"
#include "kExifLib/kExifLib.h"
#include "platform/ByteOrder.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

using namespace exiftest;
namespace fs = std::filesystem;

namespace {


std::vector<uint8_t> GetBytes(EXIFHANDLE h, int tag, int ifd = 0) {
  EXIFTAGVALUE v{};
  if (kExifGetTag(h, tag, &v, ifd) != 0) return {};
  const auto* b = static_cast<const uint8_t*>(v.data);
  std::vector<uint8_t> out(b, b + KEXIF_TYPE_SIZE(v.type) * static_cast<size_t>(v.count));
  std::free(v.data);
  return out;
}

// Where the TIFF header of a JPEG's EXIF segment starts in the file.
size_t TiffStart(const std::string& jpeg) {
  const size_t at = jpeg.find(std::string("Exif\0\0", 6));
  return at == std::string::npos ? 0 : at + 6;
}

// File offset of the 12-byte entry of `tag` in IFD `index` of an Intel-order
// EXIF segment; 0 when there is none.
size_t EntryAt(const std::string& jpeg, int index, uint16_t tag) {
  const size_t tiff = TiffStart(jpeg);
  const auto* b = reinterpret_cast<const uint8_t*>(jpeg.data());
  uint32_t ifd = platform::LoadLE32(b + tiff + 4);
  for (int i = 0; i < index && ifd; ++i) {
    const uint16_t n = platform::LoadLE16(b + tiff + ifd);
    ifd = platform::LoadLE32(b + tiff + ifd + 2 + 12 * n);
  }
  if (!ifd) return 0;
  const uint16_t n = platform::LoadLE16(b + tiff + ifd);
  for (uint16_t i = 0; i < n; ++i) {
    const size_t e = tiff + ifd + 2 + 12 * i;
    if (platform::LoadLE16(b + e) == tag) return e;
  }
  return 0;
}

int CountInIfd0(const std::string& jpeg, uint16_t tag) {
  const size_t tiff = TiffStart(jpeg);
  const auto* b = reinterpret_cast<const uint8_t*>(jpeg.data());
  const uint32_t ifd = platform::LoadLE32(b + tiff + 4);
  const uint16_t n = platform::LoadLE16(b + tiff + ifd);
  int count = 0;
  for (uint16_t i = 0; i < n; ++i) count += platform::LoadLE16(b + tiff + ifd + 2 + 12 * i) == tag;
  return count;
}

void Patch16(std::string& s, size_t at, uint16_t v) { platform::StoreLE16(reinterpret_cast<uint8_t*>(&s[at]), v); }
void Patch32(std::string& s, size_t at, uint32_t v) { platform::StoreLE32(reinterpret_cast<uint8_t*>(&s[at]), v); }

}  // namespace

TEST(kExifLibCamera, MakerNotesAndTheirPreviewsReadTheSameAfterAnEdit) {
  if (!HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (package libimage-exiftool-perl)";
  const fs::path dir = vmbtest::MakeScratchDir();
  int makerNoteTags = 0;
  for (const auto& name : CameraFileNames()) {
    SCOPED_TRACE(name);
    const fs::path p = CopyCameraFile(name, dir);
    const auto before = ExifToolTags(p);
    const std::string previewBefore = RunTool({"exiftool", "-b", "-PreviewImage", p.string()});
    const std::string imageBefore = ImageData(vmbtest::ReadFile(p));
    {
      Handle h(p);
      ASSERT_TRUE(h.h) << "not loaded";
      ASSERT_EQ(SetAscii(h, KEXIF_TAG_IMAGE_DESCRIPTION, "Edited here"), 0);
      ASSERT_EQ(SetAscii(h, KEXIF_TAG_DATE_TIME_ORIGINAL, "2021:01:02 03:04:05"), 0);
      ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
    }
    const auto after = ExifToolTags(p);
    makerNoteTags += ExpectMakerNotesKept(before, after);
    for (const auto& [key, value] : after) {
      if (key.find(":Warning") == std::string::npos) continue;
      EXPECT_EQ(before.count(key), 1u) << value;
    }
    // Maker notes read their numbers in the file's byte order; a file
    // without one is written in Intel order.
    const bool hasNote = std::any_of(before.begin(), before.end(),
                                     [](const auto& kv) { return kv.first.rfind("MakerNotes:", 0) == 0; });
    EXPECT_EQ(after.at("File:ExifByteOrder"), hasNote ? before.at("File:ExifByteOrder") : "II");
    EXPECT_EQ(RunTool({"exiftool", "-b", "-PreviewImage", p.string()}), previewBefore);
    EXPECT_EQ(after.count("EXIF:IFD0:ImageDescription") ? after.at("EXIF:IFD0:ImageDescription") : "", "Edited here");
    EXPECT_EQ(ImageData(vmbtest::ReadFile(p)), imageBefore);
    ReadHandle r(p);
    EXPECT_EQ(ReadString(r, KEXIF_TAG_DATE_TIME_ORIGINAL), "2021:01:02 03:04:05");
  }
  EXPECT_GT(makerNoteTags, 600);  // the files are there and exiftool reads their notes
}

// Kodak's own IFD under IFD0 (tag 0x8290) moves with the structure an edit
// writes anew: its pointer leads to it and its tags read as before, and a
// lookup of an EXIF tag never lands in it. The photo's Interoperability
// pointer leads back to IFD0: no copy of IFD0 appears in its place.
TEST(kExifLibCamera, KodaksOwnIfdReadsTheSameAfterAnEdit) {
  if (!HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (package libimage-exiftool-perl)";
  const fs::path p = vmbtest::MakeScratchDir() / "KodakProBack.jpg";
  fs::copy_file(WholeCameraFile("KodakProBack.jpg"), p);
  fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
  const auto before = ExifToolTags(p);
  {
    Handle h(p);
    ASSERT_TRUE(h.h) << "not loaded";
    EXPECT_EQ(GetString(h, 0x03F1), "<missing>") << "a Kodak tag is no EXIF tag";
    ASSERT_EQ(SetAscii(h, KEXIF_TAG_IMAGE_DESCRIPTION, "Edited here"), 0);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
  }
  const auto after = ExifToolTags(p);
  int kodak = 0;
  for (const auto& [key, value] : before) {
    if (key.rfind("MakerNotes:Kodak", 0) != 0) continue;
    ++kodak;
    EXPECT_EQ(after.count(key) ? after.at(key) : "<gone>", value) << key;
  }
  EXPECT_EQ(kodak, 8);
  for (const auto& [key, value] : after) {
    if (key.find(":Warning") != std::string::npos) EXPECT_EQ(before.count(key), 1u) << value;
    else if (key.rfind("File:", 0) != 0 && !before.count(key)) ADD_FAILURE() << key << " appeared: " << value;
  }
}

// The same in a TIFF file: the cameras' EXIF structures written out as TIFF
// files of their own (no image data) keep their maker notes and previews.
TEST(kExifLibCamera, MakerNotesOfATiffFileReadTheSameAfterAnEdit) {
  if (!HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (package libimage-exiftool-perl)";
  const fs::path dir = vmbtest::MakeScratchDir();
  for (const char* name : {"CanonEOS450D.jpg", "NikonD70.jpg"}) {
    SCOPED_TRACE(name);
    const std::string jpeg = vmbtest::ReadFile(CameraFile(name));
    const size_t tiff = TiffStart(jpeg);
    const size_t length = platform::LoadBE16(reinterpret_cast<const uint8_t*>(jpeg.data()) + tiff - 8) - 8;
    const fs::path p = dir / (std::string(name) + ".tif");
    vmbtest::WriteFile(p, jpeg.substr(tiff, length));
    const auto before = ExifToolTags(p);
    const std::string previewBefore = RunTool({"exiftool", "-b", "-PreviewImage", p.string()});
    {
      Handle h(p);
      ASSERT_TRUE(h.h);
      ASSERT_EQ(SetAscii(h, KEXIF_TAG_IMAGE_DESCRIPTION, "Edited here"), 0);
      ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
    }
    const auto after = ExifToolTags(p);
    const int notes = ExpectMakerNotesKept(before, after);
    EXPECT_GT(notes, 50);
    EXPECT_EQ(after.at("File:ExifByteOrder"), before.at("File:ExifByteOrder"));
    EXPECT_EQ(RunTool({"exiftool", "-b", "-PreviewImage", p.string()}), previewBefore);
    EXPECT_EQ(after.count("EXIF:IFD0:ImageDescription") ? after.at("EXIF:IFD0:ImageDescription") : "", "Edited here");
  }
}

TEST(kExifLibCamera, GpsTagsComeFromTheGpsIfdNotTheInteropIfd) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path withGps = CopyCameraFile("CanonEOS450D-gps.jpg", dir);
  const fs::path noGps = CopyCameraFile("CanonEOS450D.jpg", dir);
  const auto interopBefore = HaveExifTool() ? ExifToolTags(withGps) : std::map<std::string, std::string>{};
  {
    Handle h(noGps);
    ASSERT_TRUE(h.h);
    EXIFTAGVALUE v{};
    for (int tag : {KEXIF_TAG_GPS_LATITUDE_REF, KEXIF_TAG_GPS_LATITUDE}) {
      EXPECT_EQ(kExifGetTag(h, tag, &v, 0), -1) << tag;
      EXPECT_EQ(kExifDelTag(h, tag, 0), -1) << tag;
    }
  }
  {
    Handle h(withGps);
    ASSERT_TRUE(h.h);
    EXPECT_EQ(GetString(h, KEXIF_TAG_GPS_LATITUDE_REF), "N");
    EXIFTAGVALUE v{};
    ASSERT_EQ(kExifGetTag(h, KEXIF_TAG_GPS_LATITUDE, &v, 0), 0);
    EXPECT_EQ(v.type, KEXIF_TYPE_RATIONAL);
    EXPECT_EQ(v.count, 3);
    std::free(v.data);
    uint32_t lat[6] = {10, 1, 20, 1, 30, 1};
    EXIFTAGVALUE nv{KEXIF_TYPE_RATIONAL, 3, lat};
    ASSERT_EQ(kExifSetTag(h, KEXIF_TAG_GPS_LATITUDE, &nv, 0), 0);
    ASSERT_EQ(SetAscii(h, KEXIF_TAG_GPS_LATITUDE_REF, "S"), 0);
    ASSERT_EQ(kExifSaveFile(h, withGps.c_str()), 0);
  }
  Handle h(withGps);
  EXPECT_EQ(GetString(h, KEXIF_TAG_GPS_LATITUDE_REF), "S");
  const std::vector<uint8_t> lat = GetBytes(h, KEXIF_TAG_GPS_LATITUDE);
  ASSERT_EQ(lat.size(), 24u);
  EXPECT_EQ(platform::LoadLE32(lat.data() + 8), 20u);
  if (!HaveExifTool()) return;
  const auto after = ExifToolTags(withGps);
  EXPECT_EQ(after.at("EXIF:GPS:GPSLatitudeRef"), "S");
  for (const char* key : {"EXIF:InteropIFD:InteropIndex", "EXIF:InteropIFD:InteropVersion"}) {
    ASSERT_TRUE(interopBefore.count(key)) << key;
    EXPECT_EQ(after.count(key) ? after.at(key) : "<gone>", interopBefore.at(key)) << key;
  }
}

// ExifOffset stored as text (type ASCII, count 4, the offset in its field):
// both interfaces follow it, and a new Exif tag goes into that IFD instead
// of a second pointer.
TEST(kExifLibCamera, ExifPointerOfAnotherTypeIsFollowedAndNeverDoubled) {
  const fs::path p = MakeJpeg(vmbtest::MakeScratchDir() / "pointer.jpg");
  {
    Handle h(p);
    ASSERT_EQ(SetAscii(h, KEXIF_TAG_DATE_TIME_ORIGINAL, "2019:05:06 07:08:09"), 0);
    ASSERT_EQ(SetAscii(h, KEXIF_TAG_MAKE, "Maker"), 0);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
  }
  std::string bytes = vmbtest::ReadFile(p);
  const size_t entry = EntryAt(bytes, 0, KEXIF_TAG_EXIF_IFD);
  ASSERT_NE(entry, 0u);
  Patch16(bytes, entry + 2, KEXIF_TYPE_ASCII);
  Patch32(bytes, entry + 4, 4);
  vmbtest::WriteFile(p, bytes);
  {
    ReadHandle r(p);
    EXPECT_EQ(ReadString(r, KEXIF_TAG_DATE_TIME_ORIGINAL), "2019:05:06 07:08:09");
    Handle h(p);
    ASSERT_TRUE(h.h);
    EXPECT_EQ(GetString(h, KEXIF_TAG_DATE_TIME_ORIGINAL), "2019:05:06 07:08:09");
    uint32_t exposure[2] = {1, 250};
    EXIFTAGVALUE v{KEXIF_TYPE_RATIONAL, 1, exposure};
    ASSERT_EQ(kExifSetTag(h, KEXIF_TAG_EXPOSURE_TIME, &v, 0), 0);
    EXIFTAGVALUE pointer{KEXIF_TYPE_LONG, 1, exposure};
    EXPECT_EQ(kExifSetTag(h, KEXIF_TAG_EXIF_IFD, &pointer, 0), -1);  // the library's own
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
  }
  bytes = vmbtest::ReadFile(p);
  EXPECT_EQ(CountInIfd0(bytes, KEXIF_TAG_EXIF_IFD), 1);
  Handle h(p);
  EXPECT_EQ(GetString(h, KEXIF_TAG_DATE_TIME_ORIGINAL), "2019:05:06 07:08:09");
  if (HaveExifTool()) {
    EXPECT_EQ(ExifTool(p, "DateTimeOriginal"), "2019:05:06 07:08:09");
    EXPECT_EQ(ExifTool(p, "ExposureTime"), "1/250");
  }

  // A pointer met again is left out on saving: its offset would point at
  // nothing once the structure is laid anew.
  bytes = vmbtest::ReadFile(p);
  const size_t make = EntryAt(bytes, 0, KEXIF_TAG_MAKE);
  const size_t exif = EntryAt(bytes, 0, KEXIF_TAG_EXIF_IFD);
  ASSERT_TRUE(make && exif);
  bytes.replace(make, 12, bytes.substr(exif, 12));
  vmbtest::WriteFile(p, bytes);
  {
    Handle again(p);
    ASSERT_TRUE(again.h);
    EXPECT_EQ(GetString(again, KEXIF_TAG_DATE_TIME_ORIGINAL), "2019:05:06 07:08:09");
    ASSERT_EQ(kExifSaveFile(again, p.c_str()), 0);
  }
  EXPECT_EQ(CountInIfd0(vmbtest::ReadFile(p), KEXIF_TAG_EXIF_IFD), 1);
}

// IPTC records are a byte stream whatever type the entry declares (LONG, as
// exiftool and others write it): a Motorola-order TIFF keeps them byte for
// byte when it is rewritten in Intel order.
TEST(kExifLibCamera, IptcOfAMotorolaTiffKeepsItsBytes) {
  // Record version, two keywords and a caption, padded to whole LONGs.
  std::string iptc = std::string("\x1c\x02\x00\x00\x02\x00\x04", 7) + std::string("\x1c\x02\x19\x00\x03", 5) +
                     "one" + std::string("\x1c\x02\x19\x00\x03", 5) + "two" +
                     std::string("\x1c\x02\x78\x00\x0e", 5) + "A caption here";
  iptc.resize(44, '\0');
  std::vector<uint8_t> f = {'M', 'M', 0, 42, 0, 0, 0, 8};
  struct E {
    uint16_t tag, type;
    uint32_t count, value;
  };
  const E entries[] = {{256, 3, 1, 4u << 16}, {257, 3, 1, 4u << 16}, {258, 3, 1, 8u << 16},
                       {259, 3, 1, 1u << 16}, {262, 3, 1, 1u << 16}, {273, 4, 1, 0},
                       {277, 3, 1, 1u << 16}, {278, 3, 1, 4u << 16}, {279, 4, 1, 16},
                       {KEXIF_TAG_IPTC_NAA, KEXIF_TYPE_LONG, 11, 0}};
  const uint32_t n = sizeof entries / sizeof entries[0];
  const uint32_t iptcAt = 8 + 2 + 12 * n + 4, pixelsAt = iptcAt + 44;
  platform::AppendBE16(f, n);
  for (const E& e : entries) {
    platform::AppendBE16(f, e.tag);
    platform::AppendBE16(f, e.type);
    platform::AppendBE32(f, e.count);
    platform::AppendBE32(f, e.tag == 273 ? pixelsAt : e.tag == KEXIF_TAG_IPTC_NAA ? iptcAt : e.value);
  }
  platform::AppendBE32(f, 0);
  f.insert(f.end(), iptc.begin(), iptc.end());
  for (int i = 0; i < 16; ++i) f.push_back(static_cast<uint8_t>(i * 16));
  const fs::path p = vmbtest::MakeScratchDir() / "iptc.tif";
  vmbtest::WriteFile(p, std::string(f.begin(), f.end()));
  {
    Handle h(p);
    ASSERT_TRUE(h.h);
    const auto got = GetBytes(h, KEXIF_TAG_IPTC_NAA);
    EXPECT_EQ(std::string(got.begin(), got.end()), iptc);
    ASSERT_EQ(SetAscii(h, KEXIF_TAG_IMAGE_DESCRIPTION, "Described"), 0);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
  }
  const std::string saved = vmbtest::ReadFile(p);
  ASSERT_EQ(saved.substr(0, 2), "II");
  EXPECT_NE(saved.find(iptc), std::string::npos);
  Handle h(p);
  const auto got = GetBytes(h, KEXIF_TAG_IPTC_NAA);
  EXPECT_EQ(std::string(got.begin(), got.end()), iptc);
  if (HaveExifTool()) {
    const auto tags = ExifToolTags(p);
    EXPECT_EQ(tags.count("IPTC:Keywords") ? tags.at("IPTC:Keywords") : "", "one, two");
    EXPECT_EQ(tags.count("IPTC:Caption-Abstract") ? tags.at("IPTC:Caption-Abstract") : "",
              "A caption here");
    for (const auto& [key, value] : tags) EXPECT_EQ(key.find("Warning"), std::string::npos) << value;
  }
}

// A thumbnail entry with an offset or a length of 0 is no thumbnail, for
// either interface.
TEST(kExifLibCamera, ThumbnailAtOffsetZeroOrOfNoBytesIsMissingBothWays) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string thumb = vmbtest::ReadFile(MakeJpeg(dir / "thumb.jpg", 16, 12));
  const fs::path p = MakeJpeg(dir / "photo.jpg");
  {
    Handle h(p);
    EXIFBLOCK b{reinterpret_cast<unsigned char*>(const_cast<char*>(thumb.data())),
                static_cast<uint32_t>(thumb.size())};
    ASSERT_EQ(kExifSetThumbnailData(h, &b), 0);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
  }
  const std::string good = vmbtest::ReadFile(p);
  for (uint16_t tag : {KEXIF_TAG_JPEG_IF_OFFSET, KEXIF_TAG_JPEG_IF_LENGTH}) {
    SCOPED_TRACE(tag);
    std::string bytes = good;
    const size_t entry = EntryAt(bytes, 1, tag);
    ASSERT_NE(entry, 0u);
    Patch32(bytes, entry + 8, 0);
    vmbtest::WriteFile(p, bytes);
    EXIFBLOCK out{reinterpret_cast<unsigned char*>(1), 1};
    Handle h(p);
    EXPECT_EQ(kExifGetThumbnailData(h, &out), -1);
    ReadHandle r(p);
    EXPECT_EQ(kRExifGetThumbnailData(r, &out), -1);
  }
}

// Bytes this process has read from files so far (the kernel's count).
static uint64_t BytesReadByProcess() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// Both interfaces read a camera photo's metadata with a read or two the
// size of its segments, not in large fixed blocks: listing a folder of
// photos reads each one's head only. Each camera file is padded to the size
// of a real photo.
TEST(kExifLibCamera, ReadingTheTagsReadsNoMoreThanTheMetadataSegments) {
  const fs::path dir = vmbtest::MakeScratchDir();
  for (const std::string& name : CameraFileNames()) {
    SCOPED_TRACE(name);
    std::string bytes = vmbtest::ReadFile(CameraFile(name));
    size_t sos = 0;
    for (const JpegSegment& s : Segments(bytes)) {
      if (s.marker == 0xDA) break;
      sos += 4 + s.payload.size();
    }
    ASSERT_GT(sos, 0u);
    bytes.resize(3 * 1024 * 1024);
    const fs::path p = dir / name;
    vmbtest::WriteFile(p, bytes);
    // Beyond the segments: the first block's rest or the bytes that hold the
    // next small segments, and this count's own read of /proc.
    const uint64_t bound = std::max<uint64_t>(8192, sos + 2 + 4096) + 512;
    uint64_t before = BytesReadByProcess();
    ASSERT_GT(before, 0u) << "no /proc/self/io";
    {
      ReadHandle r(p);
      ASSERT_NE(r.h, nullptr);
      EXPECT_EQ(ReadString(r, KEXIF_TAG_DATE_TIME_ORIGINAL).size(), 19u);
      kRExifIsThumbnailExist(r);
    }
    EXPECT_LE(BytesReadByProcess() - before, bound) << "read-only interface";
    before = BytesReadByProcess();
    {
      Handle h(p);
      ASSERT_NE(h.h, nullptr);
      EXPECT_EQ(GetBytes(h, KEXIF_TAG_DATE_TIME_ORIGINAL).size(), 20u);
      EXPECT_FALSE(GetBytes(h, KEXIF_TAG_MAKE).empty());
      kExifIsThumbnailExist(h);
    }
    EXPECT_LE(BytesReadByProcess() - before, bound) << "read-write handle";
  }
}

// Camera EXIF with entries other readers read past: an entry of type 0
// (Sony DSC-HX5V in IFD0, Nikon D1X in its GPS IFD) and an Interoperability
// pointer that leads outside the segment (Canon PowerShot S30, whose maker
// note offsets are off as well). The handle loads each, and the EXIF block
// it writes, edited in place or carried into a new picture, keeps every tag
// exiftool read before.
TEST(kExifLibCamera, EntriesThatCannotBeReadDoNotCostTheRestOfTheExif) {
  if (!HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (package libimage-exiftool-perl)";
  const fs::path dir = vmbtest::MakeScratchDir();
  struct Case {
    const char* file;
    const char* make;
  } cases[] = {{"SonyDSC-HX5V-2.jpg", "SONY"},
               {"NikonD1X.jpg", "NIKON CORPORATION"},
               {"CanonPowerShotS30-2.jpg", "Canon"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path source = dir / c.file;
    fs::copy_file(WholeCameraFile(c.file), source, fs::copy_options::overwrite_existing);
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write);
    const auto before = ExifToolTags(source);
    const std::string date = ExifTool(source, "DateTimeOriginal");
    ASSERT_EQ(date.size(), 19u);

    // Carried into a new picture, as the saves that encode a photo anew do.
    const fs::path carried = MakeJpeg(dir / (std::string("new-") + c.file));
    {
      ReadHandle r(source);
      EXIFBLOCK block{};
      ASSERT_EQ(kRExifGetExifMarker(r, &block), 0);
      EXPECT_EQ(kExifCheckExifMarker(&block), 0);
      Handle h(carried);
      ASSERT_TRUE(h.h);
      const int inserted = kExifInsertExifMarker(h, &block);
      std::free(block.data);  // the handle's once inserted
      ASSERT_EQ(inserted, 0);
      ASSERT_EQ(kExifSaveFile(h, carried.c_str()), 0);
    }
    // Edited in place.
    {
      Handle h(source);
      ASSERT_TRUE(h.h) << "not loaded";
      EXPECT_EQ(GetString(h, KEXIF_TAG_MAKE), c.make);
      EXPECT_EQ(GetString(h, KEXIF_TAG_DATE_TIME_ORIGINAL), date);
      ASSERT_EQ(SetAscii(h, KEXIF_TAG_IMAGE_DESCRIPTION, "Edited here"), 0);
      ASSERT_EQ(kExifSaveFile(h, source.c_str()), 0);
    }
    // In place every tag but the file's own facts stays; in the new picture
    // every EXIF and maker note tag.
    for (const fs::path& written : {source, carried}) {
      SCOPED_TRACE(written.filename().string());
      const auto after = ExifToolTags(written);
      const bool inPlace = written == source;
      int compared = 0;
      for (const auto& [key, value] : before) {
        const bool exif = key.rfind("EXIF:", 0) == 0 || key.rfind("MakerNotes:", 0) == 0;
        if (!(exif || (inPlace && key.rfind("File:", 0) != 0 && key.rfind("ExifTool:", 0) != 0))) continue;
        if (key == "EXIF:IFD0:ImageDescription" || key == "EXIF:IFD1:ThumbnailOffset") continue;
        ++compared;
        const auto it = after.find(key);
        EXPECT_TRUE(it != after.end() && it->second == value)
            << key << " was " << value << ", now " << (it == after.end() ? "<gone>" : it->second);
      }
      EXPECT_GT(compared, 30);
    }
  }
}

// The listing of a camera file's tags names every tag the handle reads, each
// as kExifGetTag answers it: IFD0's, the Exif and GPS IFDs' under index 0,
// the thumbnail IFD's under 1, and the Interoperability IFD's tag 1 not
// beside the GPS tag of that number. A list too short for them is filled to
// its end and no further, and the answer says how many there are.
TEST(kExifLibCamera, ListedTagsAreTheFilesAndEachOneReads) {
  for (const std::string& name : CameraFileNames()) {
    SCOPED_TRACE(name);
    Handle h(CameraFile(name));
    ASSERT_NE(h.h, nullptr);
    const int n = kExifListTags(h, nullptr, 0);
    ASSERT_GT(n, 10);
    std::vector<EXIFTAGREF> refs(static_cast<size_t>(n) + 1, EXIFTAGREF{-7, -7});
    ASSERT_EQ(kExifListTags(h, refs.data(), n), n);
    EXPECT_EQ(refs.back().ifd, -7) << "written past the room given";
    int unread = 0;
    for (int i = 0; i < n; ++i) {
      EXIFTAGVALUE v{};
      if (kExifGetTag(h, refs[size_t(i)].tag, &v, refs[size_t(i)].ifd) != 0) ++unread;
      std::free(v.data);
    }
    EXPECT_EQ(unread, 0);
    auto has = [&](int ifd, int tag) {
      return std::any_of(refs.begin(), refs.end() - 1, [&](const EXIFTAGREF& r) { return r.ifd == ifd && r.tag == tag; });
    };
    EXPECT_TRUE(has(0, KEXIF_TAG_MAKE));
    EXPECT_TRUE(has(0, KEXIF_TAG_DATE_TIME_ORIGINAL));
    if (kExifIsThumbnailExist(h)) EXPECT_TRUE(has(1, KEXIF_TAG_JPEG_IF_OFFSET));
    std::vector<EXIFTAGREF> few(4, EXIFTAGREF{-7, -7});
    EXPECT_EQ(kExifListTags(h, few.data(), 3), n);
    EXPECT_EQ(few[2].tag, refs[2].tag);
    EXPECT_EQ(few[3].ifd, -7);
  }
  Handle gps(CameraFile("CanonEOS450D-gps.jpg"));
  std::vector<EXIFTAGREF> refs(static_cast<size_t>(std::max(0, kExifListTags(gps, nullptr, 0))));
  ASSERT_EQ(kExifListTags(gps, refs.data(), static_cast<int>(refs.size())), static_cast<int>(refs.size()));
  EXPECT_EQ(std::count_if(refs.begin(), refs.end(), [](const EXIFTAGREF& r) { return r.tag == 1; }), 1);
  EXPECT_EQ(kExifListTags(nullptr, nullptr, 0), -1);
  const fs::path dir = vmbtest::MakeScratchDir();
  Handle plain(MakeJpeg(dir / "plain.jpg"));
  ASSERT_NE(plain.h, nullptr);
  EXPECT_EQ(kExifListTags(plain, nullptr, 0), 0);
}
