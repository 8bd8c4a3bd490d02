// Tags of JPEG and TIFF files written here and read by exiftool, and the
// other way round; the picture's own data stays byte for byte.

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <tiffio.h>

#include "ExifTestSupport.h"
#include "kExifLib/kExifLib.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

using namespace exiftest;
namespace fs = std::filesystem;

namespace {

// One RATIONAL is a pair of 32-bit numbers, so the count stays 1 while r holds two words: 1/250
// goes in as {1, 250}.
int SetRational(EXIFHANDLE h, int tag, uint32_t num, uint32_t den, int ifd = 0) {
  uint32_t r[2] = {num, den};
  EXIFTAGVALUE v{KEXIF_TYPE_RATIONAL, 1, r};
  return kExifSetTag(h, tag, &v, ifd);
}
int SetShort(EXIFHANDLE h, int tag, uint16_t s, int ifd = 0) {
  EXIFTAGVALUE v{KEXIF_TYPE_SHORT, 1, &s};
  return kExifSetTag(h, tag, &v, ifd);
}

// An XMP packet also sits in an APP1 segment, so the marker alone is not enough and the payload
// must start with "Exif". The result has no marker or length bytes, so its size counts from the E
// of "Exif"; it is empty when there is no such segment.
std::string App1Payload(const std::string& jpeg) {
  for (auto& s : Segments(jpeg))
    if (s.marker == 0xE1 && s.payload.compare(0, 4, "Exif") == 0) return s.payload;
  return {};
}

// Pixels of a TIFF decoded by libtiff, row by row.
std::string TiffPixels(const fs::path& p) {
  TIFF* t = TIFFOpen(p.c_str(), "r");
  if (!t) return "<unreadable>";
  uint32_t h = 0;
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  std::string out, row(static_cast<size_t>(TIFFScanlineSize(t)), '\0');
  for (uint32_t y = 0; y < h; ++y) {
    // A row that fails leaves a mark in the string, so it cannot pass for a row that was read.
    if (TIFFReadScanline(t, row.data(), y, 0) < 0) out += "<bad row>";
    out += row;
  }
  TIFFClose(t);
  return out;
}

// A grey TIFF with several strips, written by libtiff.
fs::path MakeStripTiff(const fs::path& p, uint32_t w, uint32_t h, uint32_t rowsPerStrip) {
  // The rows per strip decide how many strip offsets a save has to move: 64 rows at 5 per strip
  // make 13 strips, the last with 4 rows.
  TIFF* t = TIFFOpen(p.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  std::string row(w, '\0');
  for (uint32_t y = 0; y < h; ++y) {
    // Each row starts 5 higher than the one above, modulo 256, so no two rows of a picture under
    // 256 rows start alike and a strip put in the wrong place changes the pixels.
    for (uint32_t x = 0; x < w; ++x) row[x] = static_cast<char>((x * 3 + y * 5) & 0xFF);
    TIFFWriteScanline(t, row.data(), y, 0);
  }
  TIFFClose(t);
  return p;
}

}  // namespace

TEST(kExifLibTags, ExposureTimeOnPlainJpegMakesMinimalExifKeptByImageData) {
  fs::path p = MakeJpeg(vmbtest::MakeScratchDir() / "plain.jpg");
  const std::string before = vmbtest::ReadFile(p);
  {
    // The inner block ends the handle's life before the file is read back. The save goes to the
    // path the file was loaded from, so it replaces its own source.
    Handle h(p);
    ASSERT_TRUE(h.h);
    EXPECT_EQ(kExifGetFileFormat(h), 1);
    EXPECT_EQ(kExifIsExifExist(h), 0);
    ASSERT_EQ(SetRational(h, KEXIF_TAG_EXPOSURE_TIME, 1, 250), 0);
    EXPECT_EQ(kExifIsExifExist(h), 1);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
  }
  const std::string after = vmbtest::ReadFile(p);
  // 6 bytes of "Exif\0\0", 8 of TIFF header, an IFD0 of 18 with one entry, the pointer to the Exif
  // IFD, and an Exif IFD of 26: 18 for its one entry and 8 for the rational, which is too long for
  // the 4-byte value field. Any tag added unasked would make the sum larger than 58.
  EXPECT_EQ(App1Payload(after).size(), 58u);  // 6 + 8 + (2+12+4) + (2+12+4+8)
  EXPECT_EQ(ImageData(after), ImageData(before));
  EXPECT_EQ(ExifTool(p, "ExposureTime"), "1/250");
  EXPECT_FALSE(fs::exists(p.parent_path() / "plain.$#$"));
  // The picture has to be the folder's one entry, which catches a leftover working file under any
  // name, not just the one tested above.
  EXPECT_EQ(std::distance(fs::directory_iterator(p.parent_path()), fs::directory_iterator()), 1);
}

// Covers the three places a tag can land here: Make and Model in IFD0, the date, f-number and ISO
// in the Exif IFD though they are set through ifd 0, and the resolution in IFD1. Two separate
// readers then have to agree on the date.
TEST(kExifLibTags, TagsWrittenHereReadByExiftoolAndExiv2) {
  fs::path p = MakeJpeg(vmbtest::MakeScratchDir() / "w.jpg");
  const std::string before = vmbtest::ReadFile(p);
  {
    Handle h(p);
    ASSERT_EQ(SetAscii(h, KEXIF_TAG_MAKE, "Acme"), 0);
    ASSERT_EQ(SetAscii(h, KEXIF_TAG_MODEL, "Model X"), 0);
    ASSERT_EQ(SetAscii(h, KEXIF_TAG_DATE_TIME_ORIGINAL, "2021:05:06 07:08:09"), 0);
    // 28/10 is stored unreduced, and exiftool prints the quotient, 2.8.
    ASSERT_EQ(SetRational(h, KEXIF_TAG_FNUMBER, 28, 10), 0);
    ASSERT_EQ(SetShort(h, KEXIF_TAG_ISO_SPEED_RATINGS, 400), 0);
    ASSERT_EQ(SetRational(h, KEXIF_TAG_X_RESOLUTION, 300, 1, 1), 0);  // IFD1 made for it
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
  }
  EXPECT_EQ(ImageData(vmbtest::ReadFile(p)), ImageData(before));
  EXPECT_EQ(ExifTool(p, "Make"), "Acme");
  EXPECT_EQ(ExifTool(p, "Model"), "Model X");
  EXPECT_EQ(ExifTool(p, "DateTimeOriginal"), "2021:05:06 07:08:09");
  EXPECT_EQ(ExifTool(p, "FNumber"), "2.8");
  EXPECT_EQ(ExifTool(p, "ISO"), "400");
  EXPECT_EQ(ExifTool(p, "IFD1:XResolution"), "300");
  std::string exiv2 = RunTool({"exiv2", "-g", "Exif.Photo.DateTimeOriginal", "-Pv", p.string()});
  // RunTool gives the output as it comes, so the newline that ExifTool() would strip is part of
  // the expected text.
  EXPECT_EQ(exiv2, "2021:05:06 07:08:09\n");
  // Only the word "Error" fails the check; warnings from the validation are let through.
  EXPECT_EQ(RunTool({"exiftool", "-validate", "-warning", "-a", "-s3", p.string()}).find("Error"), std::string::npos);
}

TEST(kExifLibTags, TagsWrittenByExiftoolReadHere) {
  fs::path p = MakeJpeg(vmbtest::MakeScratchDir() / "e.jpg");
  fs::path thumbFile = MakeJpeg(p.parent_path() / "t.jpg", 16, 12, 3);
  int st = 0;
  // The arguments reach exiftool without a shell, so "<=" and the spaces need no quoting. "<="
  // makes exiftool take the thumbnail's bytes from the named file.
  RunTool({"exiftool", "-q", "-overwrite_original", "-Make=Maker", "-Model=Cam 2", "-ModifyDate=2020:01:02 03:04:05",
       "-DateTimeOriginal=2019:12:31 23:59:58", "-ImageDescription=Hello", "-ExposureTime=0.004",
       "-GPSLatitude=48.5", "-GPSLatitudeRef=N", "-ThumbnailImage<=" + thumbFile.string(), p.string()},
      &st);
  ASSERT_EQ(st, 0);
  {
    Handle h(p);
    ASSERT_TRUE(h.h);
    EXPECT_EQ(GetString(h, KEXIF_TAG_MAKE), "Maker");
    EXPECT_EQ(GetString(h, KEXIF_TAG_DATE_TIME_ORIGINAL), "2019:12:31 23:59:58");
    EXIFTAGVALUE v{};
    ASSERT_EQ(kExifGetTag(h, KEXIF_TAG_GPS_LATITUDE, &v, 0), 0);  // GPSLatitude: found from IFD0 through its GPS IFD
    EXPECT_EQ(v.type, 5);
    // 48.5 degrees is stored as three rationals for degrees, minutes and seconds; the first
    // divides to 48, and the half degree is in the minutes.
    EXPECT_EQ(static_cast<uint32_t*>(v.data)[0] / static_cast<uint32_t*>(v.data)[1], 48u);
    // The buffer that kExifGetTag put in v.data belongs to the caller and is released with free,
    // as is the thumbnail's below.
    std::free(v.data);
    EXPECT_EQ(kExifIsThumbnailExist(h), 1);
    EXIFBLOCK b{};
    ASSERT_EQ(kExifGetThumbnailData(h, &b), 0);
    // The string is built from pointer and size because JPEG data contains zero bytes, at which a
    // plain C string would stop.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), b.size), vmbtest::ReadFile(thumbFile));
    std::free(b.data);
  }
  ReadHandle r(p);
  ASSERT_TRUE(r.h);
  EXPECT_EQ(kRExifIsExifExist(r), 1);
  EXPECT_EQ(ReadString(r, KEXIF_TAG_DATE_TIME), "2020:01:02 03:04:05");
  EXPECT_EQ(ReadString(r, KEXIF_TAG_MODEL), "Cam 2");
  EXPECT_EQ(ReadString(r, KEXIF_TAG_IMAGE_DESCRIPTION), "Hello");
  EXPECT_EQ(ReadString(r, KEXIF_TAG_DATE_TIME_ORIGINAL), "2019:12:31 23:59:58");
  EXIFTAGVALUE v{};
  ASSERT_EQ(kRExifGetTag(r, KEXIF_TAG_EXPOSURE_TIME, &v), 0);
  // Denominator over numerator, since 1/250 in whole numbers would be 0; 0.004 seconds gives 250
  // this way round.
  EXPECT_EQ(static_cast<uint32_t*>(v.data)[1] / static_cast<uint32_t*>(v.data)[0], 250u);
  EXPECT_EQ(kRExifGetTag(r, KEXIF_TAG_SHUTTER_SPEED, &v), -1);  // in the Exif IFD set, not in the file
  EXPECT_EQ(kRExifGetTag(r, KEXIF_TAG_COMPRESSION, &v), -1);    // neither cached nor an Exif IFD tag
  EXPECT_EQ(kRExifIsThumbnailExist(r), 1);
  EXIFBLOCK b{};
  ASSERT_EQ(kRExifGetThumbnailData(r, &b), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), b.size), vmbtest::ReadFile(thumbFile));
  ASSERT_EQ(kRExifGetExifMarker(r, &b), 0);
  // The length 6 is given outright, or the literal would end at its first zero and compare as four
  // characters.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), 6), std::string("Exif\0\0", 6));
  std::free(b.data);
}

// The tags are spread over IFD0, the Exif, GPS and Interop IFDs and an XMP packet in a segment of
// its own. Changing one IFD0 value makes the library write the others again, so a sub-IFD with a
// stale offset or a dropped segment shows up here.
TEST(kExifLibTags, EditKeepsEverythingElseExiftoolWrote) {
  fs::path p = MakeJpeg(vmbtest::MakeScratchDir() / "k.jpg");
  RunTool({"exiftool", "-q", "-overwrite_original", "-Make=Maker", "-Artist=Someone", "-FocalLength=50",
       "-GPSAltitude=120", "-InteropIndex=R98", "-XMP-dc:Subject=kept", p.string()});
  const std::string before = vmbtest::ReadFile(p);
  {
    Handle h(p);
    ASSERT_TRUE(h.h);
    ASSERT_EQ(SetAscii(h, KEXIF_TAG_MAKE, "Other"), 0);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
  }
  // ImageData leaves out the APP segments, so this compares what has to stay the same while the
  // Exif segment changes.
  EXPECT_EQ(ImageData(vmbtest::ReadFile(p)), ImageData(before));
  EXPECT_EQ(ExifTool(p, "Make"), "Other");
  EXPECT_EQ(ExifTool(p, "Artist"), "Someone");
  EXPECT_EQ(ExifTool(p, "FocalLength"), "50.0 mm");
  EXPECT_EQ(ExifTool(p, "GPSAltitude"), "120 m");
  EXPECT_EQ(ExifTool(p, "InteropIndex"), "R98 - DCF basic file (sRGB)");
  EXPECT_EQ(ExifTool(p, "Subject"), "kept");
}

TEST(kExifLibTags, DeletingTheOnlyExifTagRemovesTheExifIfd) {
  fs::path p = MakeJpeg(vmbtest::MakeScratchDir() / "d.jpg");
  Handle h(p);
  ASSERT_EQ(SetAscii(h, KEXIF_TAG_MAKE, "Acme"), 0);
  // This is the one tag in the Exif IFD, which comes into being with it; Make stays in IFD0, so
  // the file still has Exif data after the deletion.
  ASSERT_EQ(SetRational(h, KEXIF_TAG_EXPOSURE_TIME, 1, 60), 0);
  uint32_t bogus = 12345;
  EXIFTAGVALUE pointer{KEXIF_TYPE_LONG, 1, &bogus};
  EXPECT_EQ(kExifSetTag(h, KEXIF_TAG_EXIF_IFD, &pointer, 0), -1);  // the Exif IFD pointer is not the caller's
  EXPECT_EQ(kExifDelTag(h, KEXIF_TAG_EXPOSURE_TIME, 0), 0);
  EXIFTAGVALUE v{};
  EXPECT_EQ(kExifGetTag(h, KEXIF_TAG_EXPOSURE_TIME, &v, 0), -1);
  // With its last tag gone the Exif IFD goes too, and so does the entry in IFD0 that points to it.
  EXPECT_EQ(kExifGetTag(h, KEXIF_TAG_EXIF_IFD, &v, 0), -1);
  // Deleting a tag that is no longer there is reported as -1, as is a null handle in the next
  // line.
  EXPECT_EQ(kExifDelTag(h, KEXIF_TAG_EXPOSURE_TIME, 0), -1);
  EXPECT_EQ(kExifDelTag(nullptr, 271, 0), -1);
  ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
  EXPECT_EQ(ExifTool(p, "Make"), "Acme");
  // exiftool prints nothing for a tag it does not find, so the empty string means that the saved
  // file has no ExifVersion.
  EXPECT_EQ(ExifTool(p, "ExifVersion"), "");
}

TEST(kExifLibTags, NewTagsGoInTagOrder) {
  fs::path p = MakeJpeg(vmbtest::MakeScratchDir() / "o.jpg");
  {
    Handle h(p);
    // The tags are set in rising order, then 300 comes last although it belongs between 271 and
    // 305. Simply appending it would break the ascending order that TIFF asks of an IFD.
    for (int tag : {256, 271, 305, 306}) ASSERT_EQ(SetAscii(h, tag, "x"), 0);
    ASSERT_EQ(SetAscii(h, 300, "y"), 0);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
  }
  // exiftool lists IFD0 in file order.
  std::string order = RunTool({"exiftool", "-IFD0:all", "-s", "-u", "-H", p.string()});
  // -H prints the tag numbers in hex: 0x010f is 271, 0x012c is 300 and 0x0131 is 305. Their
  // positions in the text stand for their order in the file.
  size_t a = order.find("0x010f"), b = order.find("0x012c"), c = order.find("0x0131");
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

TEST(kExifLibTags, TiffTagsAndImageDataSurviveASave) {
  fs::path dir = vmbtest::MakeScratchDir();
  // 64 rows per strip give a single strip of 37 * 64 = 2368 bytes; 5 give 13 strips, so a whole
  // array of offsets has to follow the moved data.
  for (uint32_t rows : {64u, 5u}) {
    fs::path p = MakeStripTiff(dir / ("s" + std::to_string(rows) + ".tif"), 37, 64, rows);
    const std::string pixels = TiffPixels(p);
    {
      Handle h(p);
      ASSERT_TRUE(h.h);
      EXPECT_EQ(kExifGetFileFormat(h), 2);
      EXPECT_EQ(SetAscii(h, 315, "Artist Name"), 0);
      EXPECT_EQ(SetAscii(h, KEXIF_TAG_DATE_TIME_ORIGINAL, "2001:02:03 04:05:06"), 0);
      EXPECT_EQ(SetAscii(h, KEXIF_TAG_MAKE, "x", 2), -1);  // no IFD2 in a TIFF: nothing is made
      ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
    }
    EXPECT_EQ(TiffPixels(p), pixels) << rows;
    EXPECT_EQ(ExifTool(p, "Artist"), "Artist Name");
    EXPECT_EQ(ExifTool(p, "DateTimeOriginal"), "2001:02:03 04:05:06");
    ReadHandle r(p);
    EXPECT_EQ(ReadString(r, KEXIF_TAG_DATE_TIME_ORIGINAL), "2001:02:03 04:05:06");
    EXIFITEMLIST* list = nullptr;
    ASSERT_EQ(kRExifGetTIFExifData(r, &list), 0);
    // The list holds the Exif IFD's tags only: 36867, the original date, is in it, while Artist
    // stays out because it belongs to IFD0.
    ASSERT_EQ(list->count, 1);
    EXPECT_EQ(list->items[0]->tag, 36867);
    // The list carries the Exif IFD over into another TIFF.
    fs::path other = MakeStripTiff(dir / "other.tif", 8, 8, 8);
    Handle h2(other);
    ASSERT_EQ(kExifSetTIFExifData(h2, list), 0);
    // The second file is never saved; the tag is read back from the handle the list was put into.
    EXPECT_EQ(GetString(h2, 36867), "2001:02:03 04:05:06");
  }
}

// An 8-bit picture is written in Intel order; one whose samples are wider
// keeps its own order, since its pixel data is copied as it is and reads in
// the file's order.
TEST(kExifLibTags, MotorolaTiffIsWrittenInIntelOrderUnlessItsSamplesNeedItsOwn) {
  // The two depths take different paths on saving. Single bytes have no order, so the file can
  // change to "II"; 16-bit samples would be read with their bytes swapped if only the header
  // changed.
  for (const uint16_t bits : {8, 16}) {
    SCOPED_TRACE(bits);
    fs::path p = vmbtest::MakeScratchDir() / "mm.tif";
    // A 4x2 grey picture in Motorola order with an inline 3-byte description.
    std::string t = std::string("MM\0\x2A\0\0\0\x08", 8);
    // Both helpers append to t, high byte first, so the order of the calls below is the layout of
    // the file.
    auto be16 = [&](uint16_t v) { t += static_cast<char>(v >> 8); t += static_cast<char>(v); };
    auto be32 = [&](uint32_t v) { be16(static_cast<uint16_t>(v >> 16)); be16(static_cast<uint16_t>(v)); };
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value, bool shortValue) {
      be16(tag); be16(type); be32(count);
      // A SHORT sits at the front of the 4-byte value field, with zeros behind it: width 4 becomes
      // 00 04 00 00. Written as a 32-bit number it would be 00 00 00 04, and a reader taking the
      // first two bytes would get 0.
      if (shortValue) { be16(static_cast<uint16_t>(value)); be16(0); } else { be32(value); }
    };
    const int n = 9;
    // The pixels follow the header, the entry count, nine entries of 12 bytes and the next-IFD
    // offset: 8 + 2 + 108 + 4 = 122. n has to match the number of entries written below, or this
    // offset is wrong.
    const uint32_t strip = 8 + 2 + n * 12 + 4;
    const uint32_t stripSize = 8u * bits / 8;
    be16(n);
    entry(256, 3, 1, 4, true);
    entry(257, 3, 1, 2, true);
    entry(258, 3, 1, bits, true);
    entry(259, 3, 1, 1, true);
    entry(262, 3, 1, 1, true);
    // Three bytes with the closing zero fit in the value field, so the text is stored there and
    // not behind an offset; the fourth byte is padding. Text must keep its byte order when the
    // numbers around it are turned.
    be16(270); be16(2); be32(3); t += "ab"; t += '\0'; t += '\0';
    entry(273, 4, 1, strip, false);
    entry(277, 3, 1, 1, true);
    entry(279, 4, 1, stripSize, false);
    be32(0);
    // Neighbouring bytes differ, so swapped samples are noticed: the first 16-bit one is 0x101F
    // and would come out as 0x1F10. The last value, for i = 15, is 0xF1 and still fits in a byte.
    for (uint32_t i = 0; i < stripSize; ++i) t += static_cast<char>(0x10 + i * 0x0F);
    vmbtest::WriteFile(p, t);
    const std::string pixels = TiffPixels(p);
    {
      Handle h(p);
      ASSERT_TRUE(h.h);
      EXPECT_EQ(GetString(h, KEXIF_TAG_IMAGE_DESCRIPTION), "ab");
      // No tag is changed before this; the save alone has to turn the byte order.
      ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
    }
    const std::string out = vmbtest::ReadFile(p);
    EXPECT_EQ(out.substr(0, 2), bits == 8 ? "II" : "MM");
    EXPECT_EQ(ExifTool(p, "ImageDescription"), "ab");
    // libtiff hands out 16-bit samples in the machine's order, so this compares their values under
    // whichever order the header names.
    EXPECT_EQ(TiffPixels(p), pixels);
  }
}

TEST(kExifLibTags, Utf16PathsOpenAndSave) {
  fs::path dir = vmbtest::MakeScratchDir();
  fs::path p = MakeJpeg(dir / "caf\xC3\xA9.jpg");
  std::u16string wide;
  // Each byte becomes one UTF-16 unit, which is right only while the folder's path is plain ASCII.
  // The accented letter is added separately, as U+00E9 here and as its UTF-8 bytes C3 A9 in p.
  for (char c : dir.string()) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  wide += u"/caf\u00e9.jpg";
  // The same char pointer parameter takes both kinds of path, so the library has to tell them
  // apart by the bytes. The pointer stays good only as long as wide is not changed.
  const char* asBytes = reinterpret_cast<const char*>(wide.c_str());
  EXIFHANDLE h = kExifLoadFile(asBytes);
  ASSERT_TRUE(h);
  ASSERT_EQ(SetAscii(h, KEXIF_TAG_MAKE, "Wide"), 0);
  EXPECT_EQ(kExifSaveFile(h, asBytes), 0);
  // The load is called directly with the UTF-16 bytes, so the handle has to be destroyed by hand,
  // as the reader's is further down.
  kExifDestroy(h);
  EXPECT_EQ(ExifTool(p, "Make"), "Wide");
  REXIFHANDLE r = kRExifBeginRead(asBytes);
  ASSERT_TRUE(r);
  EXPECT_EQ(ReadString(r, KEXIF_TAG_MAKE), "Wide");
  kRExifEndRead(r);
}

TEST(kExifLibTags, ProgressiveJpegKeepsItsLaterScansInPlace) {
  fs::path dir = vmbtest::MakeScratchDir();
  fs::path base = MakeJpeg(dir / "base.jpg", 96, 64);
  fs::path p = dir / "prog.jpg";
  RunTool({"vips", "copy", base.string(), p.string() + "[interlace]"});
  // The result of the vips run is not looked at; a missing tool or a failed conversion stops the
  // test here, before the file is read.
  ASSERT_TRUE(fs::exists(p));
  const std::string before = vmbtest::ReadFile(p);
  ASSERT_NE(before.find("\xFF\xC2"), std::string::npos);  // progressive, several scans
  {
    Handle h(p);
    ASSERT_TRUE(h.h);
    ASSERT_EQ(SetAscii(h, KEXIF_TAG_MAKE, "Progressive"), 0);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
  }
  const std::string after = vmbtest::ReadFile(p);
  // Segments stops at the first scan header and takes all that follows as one piece, so the later
  // scans and the tables between them are compared byte for byte.
  EXPECT_EQ(ImageData(after), ImageData(before));
  EXPECT_EQ(ExifTool(p, "Make"), "Progressive");
  EXPECT_EQ(vmbtest::DecodeJpeg(after).pixels, vmbtest::DecodeJpeg(before).pixels);
}

TEST(kExifLibTags, TiffThumbnailGoesIntoItsOwnIfd) {
  fs::path dir = vmbtest::MakeScratchDir();
  // 30 rows at 7 per strip make 5 strips, the last with 2 rows, so the thumbnail is added to a
  // file with several offsets to keep right.
  fs::path p = MakeStripTiff(dir / "thumb.tif", 40, 30, 7);
  const std::string pixels = TiffPixels(p);
  const std::string thumb = vmbtest::Encode(vmbtest::MakeGradient(16, 12), vmbtest::PictureFormat::Jpeg);
  {
    Handle h(p);
    // EXIFBLOCK has a pointer to non-const data, hence the cast; thumb has to outlive the call.
    EXIFBLOCK b{reinterpret_cast<unsigned char*>(const_cast<char*>(thumb.data())), static_cast<uint32_t>(thumb.size())};
    ASSERT_EQ(kExifSetThumbnailData(h, &b), 0);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
  }
  EXPECT_EQ(TiffPixels(p), pixels);
  // RunTool is used directly with -b to get the thumbnail's raw bytes; ExifTool() asks for
  // printable text and strips line ends.
  EXPECT_EQ(RunTool({"exiftool", "-b", "-IFD1:ThumbnailImage", p.string()}), thumb);
  ReadHandle r(p);
  EXIFBLOCK b{};
  ASSERT_EQ(kRExifGetThumbnailData(r, &b), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), b.size), thumb);
}

TEST(kExifLibTags, TiledTiffKeepsItsTiles) {
  fs::path p = vmbtest::MakeScratchDir() / "tiled.tif";
  const uint32_t w = 40, h = 24;
  {
    TIFF* t = TIFFOpen(p.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // Tiles have offset and byte count tags of their own, apart from those for strips. 40 x 24 at
    // 16 x 16 gives 3 x 2 = 6 tiles, those at the right and bottom reaching past the picture.
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    std::string tile(16 * 16, '\0');
    for (uint32_t ty = 0; ty < h; ty += 16)
      for (uint32_t tx = 0; tx < w; tx += 16) {
        // The first bytes of the six tiles are 0, 48, 96, 112, 160 and 208, all different, so
        // exchanged tiles change the picture.
        for (size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<char>(tx * 3 + ty * 7 + i);
        TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
      }
    TIFFClose(t);
  }
  // Scanline reading does not work on tiled files, so TiffPixels is no use here and the picture is
  // decoded to RGBA instead. An empty result means the file did not open.
  auto rgba = [&] {
    std::vector<uint32_t> px(w * h);
    TIFF* t = TIFFOpen(p.c_str(), "r");
    if (!t) return std::vector<uint32_t>();
    TIFFReadRGBAImage(t, w, h, px.data(), 0);
    TIFFClose(t);
    return px;
  };
  const auto before = rgba();
  // Without this, a file unreadable both before and after the save would compare as equal.
  ASSERT_FALSE(before.empty());
  {
    Handle hd(p);
    ASSERT_TRUE(hd.h);
    ASSERT_EQ(SetAscii(hd, 305, "Tiles"), 0);
    ASSERT_EQ(kExifSaveFile(hd, p.c_str()), 0);
  }
  EXPECT_EQ(rgba(), before);
  EXPECT_EQ(ExifTool(p, "Software"), "Tiles");
}

TEST(kExifLibTags, ThumbnailBeforeASecondPageKeepsThePage) {
  fs::path p = vmbtest::MakeScratchDir() / "pages.tif";
  auto writePage = [](TIFF* t, int seed) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
    std::string row(8, '\0');
    for (uint32_t y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) row[x] = static_cast<char>(seed + x + y * 8);
      TIFFWriteScanline(t, row.data(), y, 0);
    }
    // Ends the page and starts a new directory, so the next call on the same TIFF writes another
    // page.
    TIFFWriteDirectory(t);
  };
  TIFF* t = TIFFOpen(p.c_str(), "w");
  writePage(t, 0);
  writePage(t, 100);  // a second page that does not say what it is
  TIFFClose(t);
  const std::string thumb = vmbtest::Encode(vmbtest::MakeGradient(8, 8), vmbtest::PictureFormat::Jpeg);
  {
    Handle h(p);
    EXIFBLOCK b{reinterpret_cast<unsigned char*>(const_cast<char*>(thumb.data())), static_cast<uint32_t>(thumb.size())};
    ASSERT_EQ(kExifSetThumbnailData(h, &b), 0);
    ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
  }
  t = TIFFOpen(p.c_str(), "r");
  ASSERT_TRUE(t);
  // Two pages and the thumbnail's IFD. Two would mean that the second page was taken for a
  // thumbnail and overwritten.
  EXPECT_EQ(TIFFNumberOfDirectories(t), 3);
  // Directories count from 0: the thumbnail goes in at 1 and moves the second page from 1 to 2.
  ASSERT_TRUE(TIFFSetDirectory(t, 2));
  std::string row(8, '\0');
  TIFFReadScanline(t, row.data(), 3, 0);
  // The last pixel of row 3 is 100 + 7 + 3 * 8 = 131, where the first page has 31. The cast is
  // needed because 131 is negative in a signed char.
  EXPECT_EQ(static_cast<unsigned char>(row[7]), 100 + 7 + 24);
  TIFFClose(t);
}

// The orientation is the main picture's (IFD0), not the thumbnail's (IFD1);
// anything but 1 to 8, a missing tag and a TIFF file (whose reader applies
// its own) count as upright.
TEST(kExifLibTags, OrientationOfTheMainPictureReadCheaply) {
  if (!HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (package libimage-exiftool-perl)";
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path thumb = MakeJpeg(dir / "t.jpg", 16, 12, 3);
  struct Case {
    std::vector<std::string> args;
    int expected;
  };
  // "#=" writes the raw number instead of a description. The fourth and fifth cases put 6 in IFD1:
  // a 3 in IFD0 has to win over it, and with none in IFD0 the answer is 1, not 6. The last case,
  // 9, is just past the valid range.
  for (const Case& c : {Case{{}, 1}, Case{{"-IFD0:Orientation#=6"}, 6}, Case{{"-IFD0:Orientation#=8", "-Make=M"}, 8},
                        Case{{"-IFD0:Orientation#=3", "-ThumbnailImage<=" + thumb.string(), "-IFD1:Orientation#=6"}, 3},
                        Case{{"-ThumbnailImage<=" + thumb.string(), "-IFD1:Orientation#=6"}, 1},
                        Case{{"-IFD0:Orientation#=9"}, 1}}) {
    // The picture is made anew for each case, so no tag is left from the one before.
    const fs::path p = MakeJpeg(dir / "o.jpg");
    if (!c.args.empty()) {
      std::vector<std::string> argv = {"exiftool", "-q", "-overwrite_original"};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      argv.push_back(p.string());
      RunTool(argv);
    }
    SCOPED_TRACE(RunTool({"exiftool", "-a", "-G1", "-s", "-Orientation", p.string()}));
    EXPECT_EQ(kExifReadOrientation(p.c_str()), c.expected);
  }
  const fs::path tiff = dir / "o.tif";
  vmbtest::WritePicture(tiff, vmbtest::MakeGradient(8, 6), vmbtest::PictureFormat::Tiff);
  RunTool({"exiftool", "-q", "-overwrite_original", "-IFD0:Orientation#=6", tiff.string()});
  EXPECT_EQ(kExifReadOrientation(tiff.c_str()), 1);
  // A file that cannot be opened also counts as upright, so the caller gets no sign of the
  // failure.
  EXPECT_EQ(kExifReadOrientation((dir / "missing.jpg").c_str()), 1);
}
