// Format ids and extension answers, file-data records, every format written
// and read back, reduced JPEG reading, TIFF pages, CMYK and damaged BMPs.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <link.h>
#include <png.h>
#include <sys/resource.h>
#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "TestBuffers.h"
#include "k32Base/k32Palette.h"
#include "platform/ByteOrder.h"
#include "k32File/k32File.h"
#include "platform/Modules.h"
#include "platform/Profile.h"
#include "testing/HugePictures.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;
using k32test::BufferBytes;
using k32test::MaxDifference;
using k32test::OwnedBuffer;
using k32test::ShapeOf;

namespace {

// Extension lists are compared in lower case, so the tests do not depend on the case in which the
// library spells them. Only ASCII letters change.
std::string Lower(const std::string& s) { return platform::AsciiLower(s); }

// The file-data record, freed at the end of the scope.
struct FileData {
  // `name`, where given, receives the format's short name, such as "PNG"; the callers here pass 10
  // bytes. A file that cannot be identified leaves `h` null, so a test checks `h` before it uses
  // `->` or `At`, which do not.
  explicit FileData(const fs::path& p, char* name = nullptr)
      : h(kfFileGetFileData(p.c_str(), name)) {}
  ~FileData() { if (h) k32FileFreeFileData(h); }
  // Two copies would hold the same handle and free it twice.
  FileData(const FileData&) = delete;
  FileData& operator=(const FileData&) = delete;
  // The handle itself is used as the address of the record, with no locking step in between.
  const IMAGEFILEINFO* operator->() const { return static_cast<const IMAGEFILEINFO*>(h); }
  // A 32-bit field by byte offset, as callers read the record.
  int32_t At(size_t offset) const {
    // Copying the bytes lets any offset be read without an aligned or typed pointer into the
    // record.
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(h) + offset, 4);
    return v;
  }
  HGLOBAL h;
};

// What one read gives back. The buffer frees itself, while the palette is a separate handle inside
// `result` and is deleted by the destructor. Take a fresh Read for each call: a second palette
// stored in the same `result` would overwrite the only handle to the first.
struct Read {
  int rc = 0;
  OwnedBuffer buffer;
  KFREADRESULT result{};
  ~Read() { if (result.hPalette) pal32Delete(result.hPalette); }
};

// Sends one request through kfFileReadBuffer and stores its code in `r.rc` without judging it, so
// failing reads can be tested too. Width and height 0 ask for the whole picture, and frames count
// from 0. Look at `rc` before the buffer, which is null after a failed read.
void ReadFile(const FileData& fd, Read& r, LONG frame = 0, LONG w = 0, LONG h = 0,
              DWORD flags = 0, KFCONTINUEPROC cb = nullptr) {
  KFREADREQUEST req{sizeof(KFREADREQUEST), frame, w, h, flags, cb, nullptr};
  r.rc = kfFileReadBuffer(fd.h, &req, r.buffer.out(), &r.result);
}

}  // namespace

// ---------------------------------------------------------------------------
// Format ids, extensions and the filter object, as the program's file kinds
// use them.

TEST(K32FileFormats, IdsByNameAndExtension) {
  // The lookup ignores case, accepts one leading dot and knows longer spellings such as "tiff". It
  // matches whole names: "JP" begins a known name and still gives 0, as do the empty text and a
  // lone dot.
  const struct {
    const char* name;
    int id;
  } cases[] = {{"JPG", KF_FORMAT_JPG}, {"jpg", KF_FORMAT_JPG},  {".jpg", KF_FORMAT_JPG},
               {"JPEG", KF_FORMAT_JPG}, {"TIF", KF_FORMAT_TIF}, {"tiff", KF_FORMAT_TIF},
               {"PNG", KF_FORMAT_PNG}, {"BMP", KF_FORMAT_BMP},  {"GIF", KF_FORMAT_GIF},
               {"RAW", KF_FORMAT_RAW}, {"nef", KF_FORMAT_RAW},  {"KFO", 0},
               {"", 0},                {".", 0},                {"JP", 0}};
  for (const auto& c : cases) EXPECT_EQ(k32FileGetFormatID(c.name, 0), c.id) << c.name;
  EXPECT_EQ(k32FileGetFormatID(nullptr, 0), 0);
  // Six is the number of different formats named in the table above: JPG, TIF, PNG, BMP, GIF and
  // RAW.
  EXPECT_EQ(kfFileGetFileFmtNum(), 6);
}

TEST(K32FileFormats, ExtensionTextsMakeTheRawList) {
  char buf[MAX_PATH];
  // The last argument selects the text: 0 gives the one main extension, 1 the format's extensions
  // joined by ";".
  ASSERT_TRUE(kfFileGetFormatExt(KF_FORMAT_JPG, buf, 0));
  EXPECT_STREQ(buf, "JPG");
  ASSERT_TRUE(kfFileGetFormatExt(k32FileGetFormatID("RAW", 0), buf, 1));
  // The program's RAW list: ";" added unless present, "RAW" appended, each
  // ";" becomes ";*.", lower case, "*." in front.
  std::string text = buf;
  // Has to come before `back()`, which is undefined on an empty string.
  ASSERT_FALSE(text.empty());
  if (text.back() != ';') text += ';';
  text += "RAW";
  std::string list = "*.";
  // If the library gave "NEF;CR2", `text` would now be "NEF;CR2;RAW" and the loop would make
  // "*.NEF;*.CR2;*.RAW", which the next line turns to lower case.
  for (char c : text) list += c == ';' ? std::string(";*.") : std::string(1, c);
  list = Lower(list);
  // The ";" in the searched text marks the end of an extension, so a longer one that merely begins
  // with "nef" would not count.
  EXPECT_NE(list.find("*.nef;"), std::string::npos);
  EXPECT_NE(list.find("*.cr2;"), std::string::npos);
  EXPECT_NE(list.find("*.dng;"), std::string::npos);
  // The appended "RAW" is last and has no ";" after it, so it is checked on the six characters of
  // the tail.
  EXPECT_EQ(list.substr(list.size() - 6), ";*.raw");
  EXPECT_EQ(list.find("*.jpg"), std::string::npos);
  // Neither 0 nor 99 is a format id, and the call reports that by returning false.
  EXPECT_FALSE(kfFileGetFormatExt(0, buf, 1));
  EXPECT_FALSE(kfFileGetFormatExt(99, buf, 1));
}

TEST(K32FileFormats, FilterObjectGivesEveryReadableExtension) {
  // One entry point serves the whole life of the filter: create, prepare, ask for the patterns,
  // free. The results come back as an integer that is a handle, a text pointer or a success flag
  // depending on the action, and 0 means failure in each case tested here.
  const INT_PTR filter = FilterAction(nullptr, FILTER_CREATE, FILTER_ALL_READABLE);
  ASSERT_NE(filter, 0);
  HANDLE h = reinterpret_cast<HANDLE>(filter);
  EXPECT_EQ(FilterAction(h, FILTER_PATTERNS, 0), 0) << "no text before it is prepared";
  ASSERT_NE(FilterAction(h, FILTER_PREPARE, 0), 0);
  const char* text = reinterpret_cast<const char*>(FilterAction(h, FILTER_PATTERNS, 0));
  ASSERT_NE(text, nullptr);
  // The image list as the program builds it.
  const std::string list = Lower(std::string(text) + ";*.THM;");
  // The ";" after each extension makes the search match it whole. ".thm;" is met by the text
  // appended just above, not by the filter's own patterns.
  for (const char* ext : {".jpg;", ".jpeg;", ".png;", ".tif;", ".tiff;", ".bmp;", ".gif;", ".nef;",
                          ".thm;"})
    EXPECT_NE(list.find(ext), std::string::npos) << ext;
  // A cut-off extension or a catch-all pattern in the list would let files through that the
  // library cannot read.
  EXPECT_EQ(list.find(".jp;"), std::string::npos);
  EXPECT_EQ(list.find("*.*"), std::string::npos);
  // Freed last: the filter's text has been copied into `list` by now, and `text` is not used after
  // this.
  EXPECT_NE(FilterAction(h, FILTER_FREE, 0), 0);
  // Apart from creating, an action needs a handle; a null one is answered with 0.
  EXPECT_EQ(FilterAction(nullptr, FILTER_PREPARE, 0), 0);
}

// ---------------------------------------------------------------------------
// File-data records

TEST(K32FileData, RecordFieldsAtTheirOffsets) {
  // The numeric offsets are a contract with callers that read the record by position. Moving or
  // resizing a field ahead of them breaks those callers even where the code that uses the struct's
  // names still compiles, so this test goes by number on purpose.
  const fs::path dir = vmbtest::MakeScratchDir();
  const auto pic = vmbtest::MakeGradient(37, 21);
  const fs::path path = vmbtest::WritePicture(dir / "a.png", pic, vmbtest::PictureFormat::Png);
  // Filled up with letters, so the comparison with "PNG" passes only if the library writes the
  // terminating zero as well.
  char name[10] = "xxxxxxxxx";
  FileData fd(path, name);
  ASSERT_NE(fd.h, nullptr);
  // Offset 0 holds the format id, 568 the file's size in bytes, 588 the bits per pixel, 592 and
  // 596 width and height, and 608 the image type. The sides 37 and 21 differ, so a swap of the two
  // would show.
  EXPECT_EQ(fd.At(0), KF_FORMAT_PNG);
  EXPECT_STREQ(name, "PNG");
  EXPECT_STREQ(fd->szPath, path.c_str());
  EXPECT_EQ(fd.At(568), static_cast<int32_t>(fs::file_size(path)));
  EXPECT_EQ(fd.At(572), 1);
  EXPECT_EQ(fd.At(588), 24);
  EXPECT_EQ(fd.At(592), 37);
  EXPECT_EQ(fd.At(596), 21);
  EXPECT_EQ(fd.At(608), static_cast<int32_t>(IMGTYPE_RGB24));
  // The alpha field: 0 for this RGB picture, and 1 for the RGBA picture in the CmykAndAlpha test.
  EXPECT_EQ(fd.At(712), 0);
  EXPECT_EQ(fd->nFrames, 1);
}

TEST(K32FileData, FormatsAreToldByContentNotName) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const auto pic = vmbtest::MakeGradient(8, 8);
  // A JPEG named .png is a JPEG.
  FileData fd(vmbtest::WritePicture(dir / "wrong.png", pic, vmbtest::PictureFormat::Jpeg));
  ASSERT_NE(fd.h, nullptr);
  EXPECT_EQ(fd->dwFormatId, static_cast<DWORD>(KF_FORMAT_JPG));
}

TEST(K32FileData, FilesThatCannotBeIdentified) {
  const fs::path dir = vmbtest::MakeScratchDir();
  vmbtest::WriteFile(dir / "text.jpg", "not a picture at all");
  vmbtest::WriteFile(dir / "empty.png", "");
  vmbtest::WriteFile(dir / "fake.nef", "II*\0garbage garbage garbage");
  // Four different reasons for having no record: content that is no picture, an empty file, a file
  // that is not there, and a folder.
  for (const fs::path& p : {dir / "text.jpg", dir / "empty.png", dir / "missing.jpg", dir})
    EXPECT_EQ(FileData(p).h, nullptr) << p;
  EXPECT_EQ(FileData(std::string(300, 'a')).h, nullptr);
  // A blank record for writing.
  HGLOBAL blank = kfFileGetFileData(nullptr, nullptr);
  // A null path is a request and not an error: it yields a record with format id 0. It is released
  // with the same function as any other record, by hand here because FileData always passes a
  // path.
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(static_cast<IMAGEFILEINFO*>(blank)->dwFormatId, 0u);
  k32FileFreeFileData(blank);
}

TEST(K32FileData, FileExists) {
  const fs::path dir = vmbtest::MakeScratchDir();
  vmbtest::WriteFile(dir / "f.txt", "x");
  EXPECT_TRUE(kfIsFileExist((dir / "f.txt").c_str()));
  EXPECT_FALSE(kfIsFileExist((dir / "g.txt").c_str()));
  // A folder is present on disk but does not count as a file; empty and null names give false as
  // well.
  EXPECT_FALSE(kfIsFileExist(dir.c_str()));
  EXPECT_FALSE(kfIsFileExist(""));
  EXPECT_FALSE(kfIsFileExist(nullptr));
}

// ---------------------------------------------------------------------------
// Written and read back through each format

namespace {

// One picture to write and read back. `tolerance` is the largest difference allowed in any byte: 0
// demands the very same bytes. A value above 0 also makes the test use a smooth source picture
// instead of Pattern.
struct RoundTrip {
  int format;
  int bits;
  DWORD type;
  int tolerance;  // lossy formats
};

// Makes tightly packed rows, with no bytes between them, whose content changes along the row and
// from row to row. Swapped rows, shifted bytes or exchanged sample bytes therefore show up in the
// comparison.
std::vector<uint8_t> Pattern(int bits, int w, int h) {
  // One-bit rows are rounded up to whole bytes: 45 pixels take (45 + 7) / 8 = 6 bytes. At 24 bits
  // they take 45 * 24 / 8 = 135, at 48 bits 270.
  const size_t stride = bits == 1 ? (static_cast<size_t>(w) + 7) / 8 : static_cast<size_t>(w) * bits / 8;
  std::vector<uint8_t> bytes(stride * h);
  for (int y = 0; y < h; ++y)
    for (size_t i = 0; i < stride; ++i) {
      uint8_t v;
      // One-bit rows alternate between two bit patterns. Eight-bit values stay below 200, so an
      // indexed picture uses palette entries 0 to 199, the ones the round trip compares. Deeper
      // pictures run through the whole byte range.
      if (bits == 1) v = static_cast<uint8_t>((y & 1) ? 0xA5 : 0x3C);
      else if (bits == 8) v = static_cast<uint8_t>((i * 7 + y * 3) % 200);  // indices/grey
      else v = static_cast<uint8_t>((i * 5 + y * 11) & 0xFF);
      bytes[y * stride + i] = v;
    }
  if (bits == 1 && w % 8) {
    // Pad bits past the last pixel are not pixels; keep them zero.
    const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - w % 8));
    // With 45 pixels, 45 % 8 is 5 and the mask is 0xF8: the last byte of a row keeps its five high
    // bits, which are the real pixels.
    for (int y = 0; y < h; ++y) bytes[y * stride + stride - 1] &= mask;
  }
  return bytes;
}

// A smooth gradient for the lossy cases. JPEG loses little on it, while the sharp steps of Pattern
// would produce much larger differences.
std::vector<uint8_t> Smooth24(int w, int h) {
  return vmbtest::MakeGradient(w, h, 3).pixels;
}

}  // namespace

// Each case is written, identified, read and compared, then written once more through the
// rebuildable path and read again. The two palettes and the folder are shared by all cases, and
// the file count at the end covers both kinds of write.
TEST(K32FileRoundTrip, EveryFormatAndDepth) {
  const RoundTrip cases[] = {
      {KF_FORMAT_JPG, 24, IMGTYPE_RGB24, 24}, {KF_FORMAT_JPG, 8, IMGTYPE_GREY8, 6},
      {KF_FORMAT_PNG, 24, IMGTYPE_RGB24, 0},  {KF_FORMAT_PNG, 8, IMGTYPE_GREY8, 0},
      {KF_FORMAT_PNG, 8, IMGTYPE_INDEX8, 0},  {KF_FORMAT_PNG, 48, IMGTYPE_RGB48, 0},
      {KF_FORMAT_PNG, 16, IMGTYPE_GREY16, 0}, {KF_FORMAT_TIF, 24, IMGTYPE_RGB24, 0},
      {KF_FORMAT_TIF, 8, IMGTYPE_GREY8, 0},   {KF_FORMAT_TIF, 8, IMGTYPE_INDEX8, 0},
      {KF_FORMAT_TIF, 1, IMGTYPE_BILEVEL, 0}, {KF_FORMAT_TIF, 48, IMGTYPE_RGB48, 0},
      {KF_FORMAT_TIF, 16, IMGTYPE_GREY16, 0}, {KF_FORMAT_BMP, 24, IMGTYPE_RGB24, 0},
      {KF_FORMAT_BMP, 8, IMGTYPE_INDEX8, 0},  {KF_FORMAT_BMP, 1, IMGTYPE_BILEVEL, 0},
      {KF_FORMAT_GIF, 8, IMGTYPE_INDEX8, 0},  {KF_FORMAT_GIF, 1, IMGTYPE_BILEVEL, 0},
  };
  const fs::path dir = vmbtest::MakeScratchDir();
  std::vector<COLORREF> colours;
  // Red rises as green falls and blue wraps around, so no two entries are alike: entry 100 is
  // (100, 155, 44), since 300 - 256 = 44. A palette read back in another order cannot pass.
  for (int i = 0; i < 256; ++i) colours.push_back(RGB(static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3)));
  HPALETTE palette = pal32Create(colours.data(), 256);
  // For one-bit pictures a 0 bit is black and a 1 bit is white.
  const COLORREF bw[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
  HPALETTE twoColours = pal32Create(bw, 2);
  // Numbers the files and, after the loop, says how many the folder must hold.
  int n = 0;
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " bits " << c.bits << " type " << c.type);
    const int w = 45, h = 29;
    // The tolerance decides the source: lossy cases get a gradient of three channels or one, exact
    // cases get Pattern.
    const auto bytes = c.bits == 24 && c.tolerance ? Smooth24(w, h)
                       : c.tolerance               ? vmbtest::MakeGradient(w, h, 1).pixels
                                                   : Pattern(c.bits, w, h);
    OwnedBuffer src(k32test::BufferFromBytes(c.bits, w, h, bytes));
    ASSERT_NE(src.get(), nullptr);
    // The name has no extension, so the reader must tell the format from the content alone.
    const fs::path path = dir / ("pic" + std::to_string(n++));
    // Grey and true-colour pictures are written without a palette, although an 8-bit grey picture
    // has the same buffer depth as an indexed one. The image type is what tells them apart.
    HPALETTE pal = c.type == IMGTYPE_INDEX8 ? palette : (c.bits == 1 ? twoColours : nullptr);
    ASSERT_EQ(kfFileWriteBuffer(path.c_str(), c.format, src.get(), pal, c.type, 720000, 1500000, nullptr, nullptr), KF_OK);
    FileData fd(path);
    ASSERT_NE(fd.h, nullptr);
    EXPECT_EQ(fd->dwFormatId, static_cast<DWORD>(c.format));
    EXPECT_EQ(fd->image.nWidth, w);
    EXPECT_EQ(fd->image.nHeight, h);
    if (c.format != KF_FORMAT_GIF) {
      // The margin allows for rounding in the file. 72 dots per inch are 2834.6 per metre; stored
      // as the whole number 2835 they read back as 72.009, or about 720090 here. The two
      // directions differ so that a swap shows. GIF is left out because it has no field for dots
      // per inch.
      EXPECT_NEAR(fd->image.nXResolution, 720000, 3000);
      EXPECT_NEAR(fd->image.nYResolution, 1500000, 3000);
    }
    Read r;
    ReadFile(fd, r);
    ASSERT_EQ(r.rc, KF_OK);
    // The shape includes the bit depth, so a reader that widens or narrows the pixels fails even
    // if the colours look right.
    EXPECT_EQ(ShapeOf(r.buffer.get()), (k32test::Shape{w, h, c.bits}));
    EXPECT_LE(MaxDifference(BufferBytes(r.buffer.get()), bytes), c.tolerance);
    if (c.format == KF_FORMAT_TIF && c.bits == 48) {
      // Asked for 24 bits, the reader keeps the high byte of each sample.
      Read narrow;
      ReadFile(fd, narrow, 0, 0, 0, KFREAD_RGB24);
      ASSERT_EQ(narrow.rc, KF_OK);
      EXPECT_EQ(narrow.result.dwImageType, IMGTYPE_RGB24);
      EXPECT_EQ(ShapeOf(narrow.buffer.get()), (k32test::Shape{w, h, 24}));
      std::vector<uint8_t> high;
      // Samples are two bytes in the machine's order. On a little-endian machine Pattern's first
      // two bytes, 0 and 5, are the sample 0x0500, and its high byte 5 is what the 24-bit read
      // must deliver.
      for (size_t i = 0; i < bytes.size(); i += 2) {
        uint16_t v;
        std::memcpy(&v, &bytes[i], 2);
        high.push_back(static_cast<uint8_t>(v >> 8));
      }
      EXPECT_EQ(BufferBytes(narrow.buffer.get()), high);
    }
    if (c.type == IMGTYPE_INDEX8) {
      ASSERT_NE(r.result.hPalette, nullptr);
      COLORREF got[256] = {};
      // The file may come back with more entries than the picture uses, but not fewer than 200,
      // because the pixel values go up to 199.
      ASSERT_GE(pal32GetEntries(r.result.hPalette, 0, 256, got), 200);
      for (int i = 0; i < 200; ++i) EXPECT_EQ(got[i], colours[static_cast<size_t>(i)]) << i;
    }
    // Written again as a file that can be made again (not forced to disk),
    // over the first: the same picture, whole.
    ASSERT_EQ(kfFileWriteBufferRebuildable(path.c_str(), c.format, src.get(), pal, c.type, nullptr), KF_OK);
    // A new record is needed because the file behind the first one has just been replaced.
    FileData again(path);
    ASSERT_NE(again.h, nullptr);
    Read r2;
    ReadFile(again, r2);
    ASSERT_EQ(r2.rc, KF_OK);
    // Compared with the first read and not with the source. The same pixels went through the same
    // encoder, so even JPEG has to repeat itself exactly.
    EXPECT_EQ(BufferBytes(r2.buffer.get()), BufferBytes(r.buffer.get()));
  }
  // Every write took its file's place whole: nothing left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), n);
  // The palettes stay the test's property: the writer only borrows them, and each serves several
  // cases, so they are deleted once, after the loop.
  pal32Delete(palette);
  pal32Delete(twoColours);
}

TEST(K32FileRoundTrip, WriteFailuresKeepTheOldFile) {
  const fs::path dir = vmbtest::MakeScratchDir();
  OwnedBuffer src(k32test::BufferFromPicture(vmbtest::MakeGradient(300, 200)));
  // The old file is plain text that no writer here could produce, so any byte written into it
  // would be noticed.
  const fs::path target = dir / "keep.jpg";
  vmbtest::WriteFile(target, "old content");
  // A depth the format cannot hold.
  OwnedBuffer deep(k32test::BufferFromBytes(48, 4, 4, std::vector<uint8_t>(96)));
  EXPECT_EQ(kfFileWriteBuffer(target.c_str(), KF_FORMAT_JPG, deep.get(), nullptr, IMGTYPE_RGB48, 0, 0, nullptr, nullptr), KF_FAILED);
  // RAW is read only; an unknown format; a folder that does not exist.
  EXPECT_EQ(kfFileWriteBuffer(target.c_str(), KF_FORMAT_RAW, src.get(), nullptr, IMGTYPE_RGB24, 0, 0, nullptr, nullptr), KF_FAILED);
  EXPECT_EQ(kfFileWriteBuffer(target.c_str(), 77, src.get(), nullptr, IMGTYPE_RGB24, 0, 0, nullptr, nullptr), KF_FAILED);
  // The code differs from the failures above: the format could hold the picture, but the file
  // could not be made, which is KF_WRITE_FAILED and not KF_FAILED.
  EXPECT_EQ(kfFileWriteBuffer((dir / "no" / "x.png").c_str(), KF_FORMAT_PNG, src.get(), nullptr, IMGTYPE_RGB24, 0, 0, nullptr, nullptr), KF_WRITE_FAILED);
  // Stopped by the callback half way, in every writer.
  const auto stopHalfWay = [](int percent, void*) { return percent < 50 ? 1 : 0; };
  // The callback returns 1 to go on and 0 to stop, and it stops from 50 percent on. By then a
  // writer has put out part of its data, which is what makes a leftover or a damaged target
  // possible.
  for (int format : {KF_FORMAT_JPG, KF_FORMAT_PNG, KF_FORMAT_TIF, KF_FORMAT_BMP})
    EXPECT_EQ(kfFileWriteBuffer(target.c_str(), format, src.get(), nullptr, IMGTYPE_RGB24, 0, 0, stopHalfWay, nullptr), KF_ABORTED) << format;
  // All the failed writes aimed at this path, so the old content survives only if a writer leaves
  // the target alone until its own data is complete.
  EXPECT_EQ(vmbtest::ReadFile(target), "old content");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary files left";
}

TEST(K32FileJpeg, WriterTakesItsOptionsFromTheSharedIni) {
  const fs::path dir = vmbtest::MakeScratchDir();
  OwnedBuffer src(k32test::BufferFromPicture(vmbtest::MakeGradient(128, 96, 3, 5)));
  // Passes no options of its own, so the file reflects whatever the shared ini holds at the moment
  // of the call. Returns the bytes of the file.
  const auto write = [&](const char* name) {
    const fs::path p = dir / name;
    EXPECT_EQ(kfFileWriteBuffer(p.c_str(), KF_FORMAT_JPG, src.get(), nullptr, IMGTYPE_RGB24, 960000, 960000, nullptr, nullptr), KF_OK);
    return vmbtest::ReadFile(p);
  };
  // Reads only the header and returns the luminance sampling as two digits, horizontal then
  // vertical: 22 is 2x2, 21 is 2x1 and 11 is no chroma reduction.
  const auto sampling = [](const std::string& bytes) {
    jpeg_decompress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&c, TRUE);
    const int s = c.comp_info[0].h_samp_factor * 10 + c.comp_info[0].v_samp_factor;
    jpeg_destroy_decompress(&c);
    return s;
  };
  // Written before the test sets any key, so this file shows the writer's defaults: 2x2 sampling
  // and a JFIF marker.
  const std::string defaults = write("default.jpg");
  EXPECT_EQ(sampling(defaults), 22);
  EXPECT_NE(defaults.find("JFIF"), std::string::npos);
  WritePrivateProfileString("KF_IJPG", "Quality", "20", "kavlo32.ini");
  WritePrivateProfileString("KF_IJPG", "Sample", "0", "kavlo32.ini");
  WritePrivateProfileString("KF_IJPG", "JFIF", "0", "kavlo32.ini");
  const std::string low = write("low.jpg");
  EXPECT_LT(low.size(), defaults.size());
  EXPECT_EQ(sampling(low), 11);
  // The marker's name is searched for in the raw bytes; with the key at 0 it must not appear at
  // all.
  EXPECT_EQ(low.find("JFIF"), std::string::npos);
  // Together with the lines above this shows the mapping: 0 gives 1x1 sampling and 1 gives 2x1.
  WritePrivateProfileString("KF_IJPG", "Sample", "1", "kavlo32.ini");
  EXPECT_EQ(sampling(write("h.jpg")), 21);

  // Options given for one write win over the shared file, which stays as it
  // was; out-of-range values are brought into range.
  KFJPEGOPTIONS shared{};
  kfFileGetJpegOptions(&shared);
  EXPECT_EQ(shared.nQuality, 20);
  EXPECT_EQ(shared.nSample, 1);
  EXPECT_EQ(shared.bJfif, 0);
  // Quality, sampling, JFIF. The sampling value 7 is out of range and is brought down to the one
  // that means 2x2, hence the 22 expected below.
  const KFJPEGOPTIONS own{90, 7, 1};
  const fs::path p = dir / "own.jpg";
  ASSERT_EQ(kfFileWriteBufferJpeg(p.c_str(), KF_FORMAT_JPG, src.get(), nullptr, IMGTYPE_RGB24, 0, 0, &own,
                                  nullptr, nullptr), KF_OK);
  const std::string bytes = vmbtest::ReadFile(p);
  EXPECT_NE(bytes.find("JFIF"), std::string::npos);
  EXPECT_EQ(sampling(bytes), 22);
  // The same picture at quality 90 must take more bytes than at the shared file's 20, which shows
  // that the given quality was the one used.
  EXPECT_GT(bytes.size(), low.size());
  KFJPEGOPTIONS after{};
  // Fetched again because a write with its own options must not store them: JFIF is still 0
  // although the write above asked for 1.
  kfFileGetJpegOptions(&after);
  EXPECT_EQ(after.bJfif, 0);
  EXPECT_EQ(after.nQuality, 20);
}

TEST(K32FileJpeg, ReducedReadScalesInTheDecoder) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path path = vmbtest::WritePicture(dir / "big.jpg", vmbtest::MakeGradient(1600, 1200), vmbtest::PictureFormat::Jpeg);
  FileData fd(path);
  ASSERT_NE(fd.h, nullptr);
  // The decoder takes the smallest number of eighths whose longer side reaches the box. For 1600 x
  // 1200 a box of 200 is met by 1/8, while 201 needs 2/8, or 400 x 300. A box of 700 needs 4/8,
  // since 3/8 gives only 600. A box larger than the picture yields the full size and no
  // enlargement.
  const struct {
    LONG box;
    int width, height;
  } cases[] = {{160, 200, 150}, {200, 200, 150}, {201, 400, 300}, {700, 800, 600}, {1600, 1600, 1200}, {5000, 1600, 1200}};
  for (const auto& c : cases) {
    Read r;
    ReadFile(fd, r, 0, c.box, c.box);
    ASSERT_EQ(r.rc, KF_OK) << c.box;
    EXPECT_EQ(ShapeOf(r.buffer.get()), (k32test::Shape{c.width, c.height, 24})) << c.box;
  }
}

// A file of a few kilobytes claiming 30000 x 30000 pixels (2.6 GB at 24
// bits) is refused with ERROR_NOT_ENOUGH_MEMORY before a buffer of that size
// is taken; a reduced read of a baseline JPEG picture is decoded at an
// eighth, which fits. The process's memory peak shows what each read took.
TEST(K32FileBounds, PicturesPastTheBoundAreRefusedOrReduced) {
  const fs::path dir = vmbtest::MakeScratchDir();
  constexpr int kSide = 30000;
  // The same claimed size in three encodings. The baseline JPEG can be decoded straight to 30000 /
  // 8 = 3750 pixels a side, so a box rescues it. A box does not rescue the progressive JPEG or the
  // PNG.
  const struct {
    const char* name;
    std::string bytes;
    LONG box;       // 0: the whole picture
    int reducedTo;  // the side a reduced read gives; 0: refused
  } cases[] = {
      {"huge.jpg", vmbtest::ClaimedJpeg(kSide, kSide), 0, 0},
      {"huge.jpg", vmbtest::ClaimedJpeg(kSide, kSide), 160, kSide / 8},
      {"progressive.jpg", vmbtest::ClaimedJpeg(kSide, kSide, true), 0, 0},
      // Its coefficients are kept for the whole picture even at an eighth.
      {"progressive.jpg", vmbtest::ClaimedJpeg(kSide, kSide, true), 160, 0},
      {"huge.png", vmbtest::ClaimedPng(kSide, kSide), 0, 0},
      {"huge.png", vmbtest::ClaimedPng(kSide, kSide), 160, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " box " + std::to_string(c.box));
    // Keeps the file itself out of the measurement: any large amount of memory must come from the
    // claimed size.
    EXPECT_LT(c.bytes.size(), 8000u);
    vmbtest::WriteFile(dir / c.name, c.bytes);
    FileData fd(dir / c.name);
    // Describing the picture works even for the cases that are refused later. Only the read has to
    // judge the size.
    ASSERT_NE(fd.h, nullptr);
    EXPECT_EQ(fd->image.nWidth, kSide);
    // The peak only grows by itself, so without a reset an earlier test's larger peak would hide
    // what this read takes.
    vmbtest::ResetMemoryPeak();
    const long before = vmbtest::MemoryPeakKilobytes();
    Read r;
    ReadFile(fd, r, 0, c.box, c.box);
    const long taken = vmbtest::MemoryPeakKilobytes() - before;
    if (c.reducedTo) {
      ASSERT_EQ(r.rc, KF_OK);
      EXPECT_EQ(ShapeOf(r.buffer.get()), (k32test::Shape{c.reducedTo, c.reducedTo, 24}));
      // The eighth's buffer (41 MiB) and the decoder's rows.
      EXPECT_LT(taken, 64 * 1024);
    } else {
      EXPECT_EQ(r.rc, KF_FAILED);
      EXPECT_EQ(r.buffer.get(), nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
      // In kilobytes, so 16 MiB. That is less than even the eighth-size buffer would need, so the
      // refusal must come before any picture buffer is taken.
      EXPECT_LT(taken, 16 * 1024);
    }
  }
}

// A watcher of the rows hears, when the read stops, that the buffer goes
// (rows -1) while it is still there; a read that ends well never says so.
TEST(K32FileJpeg, CallbackStopsTheRead) {
  const fs::path dir = vmbtest::MakeScratchDir();
  FileData fd(vmbtest::WritePicture(dir / "a.jpg", vmbtest::MakeGradient(300, 300), vmbtest::PictureFormat::Jpeg));
  // Collects what the watcher is told. `rows` keeps the reports in order, and `thereWhenLetGo`
  // records whether the buffer was still valid during the -1 report.
  struct Watch {
    std::vector<int> rows;
    bool thereWhenLetGo = false;
  };
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stopped" : "whole");
    Watch watch;
    // The watcher is registered apart from the read request, and the reads that follow report to
    // it until it is replaced. The lambda captures nothing; its state arrives through the data
    // pointer.
    kfFileWatchRows(
        [](HBUF32 buffer, int rows, void* data) {
          auto* w = static_cast<Watch*>(data);
          w->rows.push_back(rows);
          // Validity has to be checked inside the callback, because after a stopped read the
          // buffer no longer exists.
          if (rows < 0) w->thereWhenLetGo = buf32CheckValid(buffer) != 0;
        },
        &watch);
    Read r;
    // The continue callback is separate from the watcher: returning 0 at its first call stops the
    // read.
    if (stop) ReadFile(fd, r, 0, 0, 0, 0, [](int, void*) { return 0; });
    else ReadFile(fd, r, 0, 0, 0, 0, [](int, void*) { return 1; });
    // Must be cleared before `watch` goes out of scope at the end of this round, or a later read
    // would write through a pointer to a dead object.
    kfFileWatchRows(nullptr, nullptr);
    // Also guards `back()` below, which is undefined on an empty vector.
    ASSERT_FALSE(watch.rows.empty());
    if (stop) {
      EXPECT_EQ(r.rc, KF_ABORTED);
      EXPECT_EQ(r.buffer.get(), nullptr);
      EXPECT_EQ(watch.rows.back(), -1);
      EXPECT_TRUE(watch.thereWhenLetGo);
    } else {
      EXPECT_EQ(r.rc, KF_OK);
      EXPECT_EQ(std::count(watch.rows.begin(), watch.rows.end(), -1), 0);
    }
  }
}

// ---------------------------------------------------------------------------
// TIFF pages and CMYK files


TEST(K32FileTiff, PagesAreFramesOfTheFile) {
  const fs::path path = vmbtest::MakeScratchDir() / "pages.tif";
  // The two pages differ in size and in channel count, so a reader that reused the first page's
  // layout for the second would fail.
  const auto first = vmbtest::MakeGradient(20, 10);
  const auto second = vmbtest::MakeGradient(7, 9, 1);
  ASSERT_TRUE(k32test::WriteTiffPages(path, {{20, 10, 3, 8, PHOTOMETRIC_RGB, first.pixels.data()},
                                             {7, 9, 1, 8, PHOTOMETRIC_MINISBLACK, second.pixels.data()}}));
  FileData fd(path);
  ASSERT_NE(fd.h, nullptr);
  EXPECT_EQ(fd->nFrames, 2);
  Read page0, page1, page2;
  ReadFile(fd, page0, 0);
  ReadFile(fd, page1, 1);
  // Frames count from 0, so frame 2 of a file with two pages is past the end and must fail instead
  // of repeating the last page.
  ReadFile(fd, page2, 2);
  ASSERT_EQ(page0.rc, KF_OK);
  ASSERT_EQ(page1.rc, KF_OK);
  EXPECT_EQ(BufferBytes(page0.buffer.get()), first.pixels);
  EXPECT_EQ(BufferBytes(page1.buffer.get()), second.pixels);
  EXPECT_EQ(page1.result.dwImageType, IMGTYPE_GREY8);
  EXPECT_EQ(page2.rc, KF_FAILED);
}

TEST(K32FileTiff, CmykAndAlpha) {
  const fs::path dir = vmbtest::MakeScratchDir();
  // Pure cyan, magenta, yellow, black and no ink.
  const uint8_t cmyk[] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0};
  // Five pixels in one row, four inks each, with 255 as full ink.
  ASSERT_TRUE(k32test::WriteTiffPages(dir / "cmyk.tif", {{5, 1, 4, 8, PHOTOMETRIC_SEPARATED, cmyk}}));
  FileData fd(dir / "cmyk.tif");
  ASSERT_NE(fd.h, nullptr);
  EXPECT_EQ(fd->nColourSpace, KF_COLOUR_CMYK);
  Read rgb, kept;
  ReadFile(fd, rgb);
  ReadFile(fd, kept, 0, 0, 0, KFREAD_KEEP_CMYK);
  ASSERT_EQ(rgb.rc, KF_OK);
  // Without black, each colour is 255 minus its ink: full cyan (255, 0, 0, 0) becomes (0, 255,
  // 255). Full black alone gives (0, 0, 0), and no ink gives white.
  EXPECT_EQ(BufferBytes(rgb.buffer.get()),
            (std::vector<uint8_t>{0, 255, 255, 255, 0, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255}));
  ASSERT_EQ(kept.rc, KF_OK);
  EXPECT_EQ(kept.result.nColourSpace, KF_COLOUR_CMYK);
  // With KFREAD_KEEP_CMYK the inks arrive just as stored, four bytes a pixel, and the result names
  // their colour space so that a caller does not take them for colours.
  EXPECT_EQ(BufferBytes(kept.buffer.get()), std::vector<uint8_t>(std::begin(cmyk), std::end(cmyk)));

  // RGBA: the colour read, and the alpha channel on its own.
  const auto rgba = vmbtest::MakeGradient(6, 4, 4);
  vmbtest::WritePicture(dir / "alpha.png", rgba, vmbtest::PictureFormat::Png);
  FileData png(dir / "alpha.png");
  ASSERT_NE(png.h, nullptr);
  EXPECT_EQ(png.At(712), 1);
  Read colour, alpha;
  ReadFile(png, colour);
  ReadFile(png, alpha, 0, 0, 0, KFREAD_ALPHA);
  ASSERT_EQ(colour.rc, KF_OK);
  ASSERT_EQ(alpha.rc, KF_OK);
  std::vector<uint8_t> wantRgb, wantA;
  // Takes the RGBA source apart into three colour bytes and one alpha byte a pixel. The comparison
  // below is exact, so the colour read must not blend or multiply the colours with alpha.
  for (size_t i = 0; i < rgba.pixels.size(); i += 4) {
    wantRgb.insert(wantRgb.end(), rgba.pixels.begin() + static_cast<long>(i), rgba.pixels.begin() + static_cast<long>(i) + 3);
    wantA.push_back(rgba.pixels[i + 3]);
  }
  EXPECT_EQ(BufferBytes(colour.buffer.get()), wantRgb);
  EXPECT_EQ(BufferBytes(alpha.buffer.get()), wantA);
}

TEST(K32FileJpeg, CmykJpegReadsAsRgb) {
  // Uniform 50% cyan. Pictures with an Adobe marker hold their inks
  // inverted (255 = no ink), as the common writers make them; without the
  // marker 0 is no ink.
  for (const bool adobe : {true, false}) {
    SCOPED_TRACE(adobe ? "Adobe marker" : "no marker");
    const fs::path path = vmbtest::MakeScratchDir() / "cmyk.jpg";
    // Every ink starts at the value that means "no ink" in the chosen convention; the next line
    // then changes only the cyan byte.
    std::vector<uint8_t> row(16 * 4, adobe ? 255 : 0);
    // Both values stand for the same ink: inverted, 127 means 255 - 127 = 128. The two files must
    // therefore read alike, with red near 255 - 128 = 127 and the other two colours at 255.
    for (size_t i = 0; i < row.size(); i += 4) row[i] = adobe ? 127 : 128;
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = 16;
    c.image_height = 16;
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    // Full quality keeps the coding loss within the margin of 3 used below.
    jpeg_set_quality(&c, 100, TRUE);
    // Has to come after jpeg_set_defaults, which itself switches the marker on for CMYK and would
    // undo the choice.
    c.write_Adobe_marker = adobe;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < 16) {
      JSAMPROW r = row.data();
      jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    vmbtest::WriteFile(path, std::string(reinterpret_cast<char*>(mem), size));
    jpeg_destroy_compress(&c);
    // jpeg_mem_dest allocated this memory, and destroying the compressor does not release it. The
    // bytes were copied to the file before this point.
    free(mem);

    FileData fd(path);
    ASSERT_NE(fd.h, nullptr);
    EXPECT_EQ(fd->nColourSpace, KF_COLOUR_CMYK);
    Read r;
    ReadFile(fd, r);
    ASSERT_EQ(r.rc, KF_OK);
    const auto px = BufferBytes(r.buffer.get());
    EXPECT_NEAR(px[0], 127, 3);
    EXPECT_NEAR(px[1], 255, 3);
    EXPECT_NEAR(px[2], 255, 3);
  }
}

// ---------------------------------------------------------------------------
// PNG chunks whose declared length the file does not hold.

namespace {

using vmbtest::PngChunk;
constexpr auto Be32 = vmbtest::BigEndian32;

// The most memory the process has held so far.
long PeakKilobytes() {
  // Linux reports this figure in kilobytes and it does not fall. The difference between two calls
  // shows only growth beyond the highest point reached before.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A 16 by 16 RGB PNG with `text` as an uncompressed iTXt chunk, written by
// libpng.
std::string PngWithText(const std::string& text) {
  std::string out;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  // libpng hands over its output in pieces, and each is appended to `out`, reached through the io
  // pointer. No file is involved.
  png_set_write_fn(
      p, &out,
      [](png_structp w, png_bytep data, png_size_t size) {
        static_cast<std::string*>(png_get_io_ptr(w))->append(reinterpret_cast<char*>(data), size);
      },
      nullptr);
  png_set_IHDR(p, info, 16, 16, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_text t{};
  t.compression = PNG_ITXT_COMPRESSION_NONE;
  t.key = const_cast<char*>("XML:com.adobe.xmp");
  t.text = const_cast<char*>(text.c_str());
  // The iTXt length has its own field; the plain text length is left at 0 by the initialiser.
  t.itxt_length = text.size();
  // Set before png_write_info, which writes the text chunks it knows of ahead of the image data. A
  // text set later would land behind the pixels.
  png_set_text(p, info, &t, 1);
  png_write_info(p, info);
  std::vector<uint8_t> row(16 * 3, 0x5A);
  for (int y = 0; y < 16; ++y) png_write_row(p, row.data());
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  return out;
}

}  // namespace

TEST(K32FilePng, ChunkLongerThanTheFileFailsAtOnce) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string signature = "\x89PNG\r\n\x1a\n";
  // The picture header: width, height, 8 bits, colour type 2 for RGB, then three zero bytes. The
  // explicit length 5 is needed because a C string would end at the first zero.
  std::string ihdr = Be32(16) + Be32(16) + std::string("\x08\x02\x00\x00\x00", 5);
  const std::string head = signature + PngChunk("IHDR", ihdr);
  // A text chunk declaring 0x3C000000 bytes, cut off: the file is 124 bytes.
  const std::string hugeText = Be32(0x3C000000) + "tEXtComment" + std::string(1, '\0');
  std::string early = head + hugeText;
  // The signature takes 8 bytes, the header chunk 4 + 4 + 13 + 4 = 25 and the start of the text
  // chunk 16, so 49 bytes are real and 75 are filler.
  early.resize(124, 'x');
  // The same after good image data, where only the full read meets it.
  const std::string good = PngWithText("");
  // The end chunk has no data: length, type and checksum of 4 bytes each make 12. Cutting it off
  // lets the oversized chunk follow directly on complete image data.
  const size_t iend = good.size() - 12;
  std::string late = good.substr(0, iend) + hugeText;
  late.resize(late.size() + 83, 'x');
  // `bytes` are references, so `early` and `late` must outlive this table. `describes` tells
  // whether the description succeeds: in the first file the bad chunk comes before any image data,
  // in the second only a full read gets to it.
  const struct {
    const char* name;
    const std::string& bytes;
    bool describes;
  } cases[] = {{"early.png", early, false}, {"late.png", late, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vmbtest::WriteFile(dir / c.name, c.bytes);
    const long peakBefore = PeakKilobytes();
    FileData fd(dir / c.name);
    if (!c.describes) {
      EXPECT_EQ(fd.h, nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    } else {
      ASSERT_NE(fd.h, nullptr);
      EXPECT_EQ(fd->image.nWidth, 16);
      Read r;
      ReadFile(fd, r);
      EXPECT_EQ(r.rc, KF_FAILED);
      EXPECT_EQ(r.buffer.get(), nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    // The limit is 64 MiB, while the chunk declares 0x3C000000 bytes, which is 960 MiB. An attempt
    // to fill a buffer of the declared size would go far past it.
    EXPECT_LT(PeakKilobytes() - peakBefore, 64 * 1024) << "no buffer of the declared size";
  }
  EXPECT_EQ(early.size(), 124u);

  // A large text chunk that the file does hold still reads, and so does a
  // file cut inside its image data as far as its description.
  const std::string big = PngWithText(std::string(1 << 20, 'a'));
  // One mebibyte of text is large but really present, so the check must compare the declared
  // length with the file and not with a fixed small limit.
  vmbtest::WriteFile(dir / "text.png", big);
  FileData text(dir / "text.png");
  ASSERT_NE(text.h, nullptr);
  Read r;
  ReadFile(text, r);
  ASSERT_EQ(r.rc, KF_OK);
  EXPECT_EQ(BufferBytes(r.buffer.get()), std::vector<uint8_t>(16 * 16 * 3, 0x5A));
  // Keeps the four letters of the chunk type and two bytes of its data. The header before it is
  // complete, which is all the description needs.
  vmbtest::WriteFile(dir / "cut.png", good.substr(0, good.find("IDAT") + 6));
  FileData cut(dir / "cut.png");
  ASSERT_NE(cut.h, nullptr);
  EXPECT_EQ(cut->image.nHeight, 16);
}

// ---------------------------------------------------------------------------
// Our own BMP reader: layouts other writers make, and damaged files.

namespace {

// Builds a BMP file byte by byte. `extra` goes between header and pixels and holds the palette or
// the bit masks; `pixels` must already be padded to four bytes a row. `headerSize` and
// `offsetAdjust` change only the values written in the fields: the real header stays 40 bytes
// long, which is how damaged files are made.
std::string Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t colours,
                const std::vector<uint8_t>& extra, const std::vector<uint8_t>& pixels,
                uint32_t headerSize = 40, int64_t offsetAdjust = 0) {
  std::string b = "BM";
  // BMP numbers are stored low byte first, so they are written one byte at a time whatever the
  // order of the machine.
  const auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i)); };
  const auto put16 = [&](uint16_t v) { b += static_cast<char>(v); b += static_cast<char>(v >> 8); };
  // Where the pixels really start: a file header of 14 bytes, a picture header of 40 and the extra
  // bytes. With four palette colours that is 14 + 40 + 16 = 70.
  const uint32_t offset = 14 + 40 + static_cast<uint32_t>(extra.size());
  put32(offset + static_cast<uint32_t>(pixels.size()));
  put32(0);
  put32(static_cast<uint32_t>(offset + offsetAdjust));
  put32(headerSize);
  put32(static_cast<uint32_t>(w));
  // A negative height is stored as it is and marks the rows as running from the top down.
  put32(static_cast<uint32_t>(h));
  put16(1);
  put16(bits);
  put32(compression);
  put32(static_cast<uint32_t>(pixels.size()));
  // 2835 pixels per metre, or 2835 * 0.0254 = 72.009 per inch, in both directions.
  put32(2835);
  put32(2835);
  put32(colours);
  put32(0);
  b.append(extra.begin(), extra.end());
  b.append(pixels.begin(), pixels.end());
  return b;
}

}  // namespace

TEST(K32FileBmp, LayoutsOfOtherWriters) {
  const fs::path dir = vmbtest::MakeScratchDir();
  // Top-down 4-bit, two colours used.
  const std::vector<uint8_t> pal4 = {0, 0, 255, 0, 0, 255, 0, 0};  // red, green (BGR0)
  vmbtest::WriteFile(dir / "four.bmp", Bmp(3, -2, 4, 0, 2, pal4, {0x01, 0x00, 0, 0, 0x10, 0x10, 0, 0}));
  // 16-bit 5-6-5 bit fields: white, pure red.
  const std::vector<uint8_t> masks = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  vmbtest::WriteFile(dir / "565.bmp", Bmp(2, 1, 16, 3, 0, masks, {0xFF, 0xFF, 0x00, 0xF8}));
  {
    FileData fd(dir / "four.bmp");
    ASSERT_NE(fd.h, nullptr);
    Read r;
    ReadFile(fd, r);
    ASSERT_EQ(r.rc, KF_OK);
    EXPECT_EQ(r.result.dwImageType, IMGTYPE_INDEX4);
    // Two pixels share a byte, the high half first. The first row 0x01 0x00 is 0, 1, 0 and the
    // second, 0x10 0x10, is 1, 0, 1; the fourth half-byte is padding. The negative height keeps
    // the rows in file order.
    EXPECT_EQ(BufferBytes(r.buffer.get()), (std::vector<uint8_t>{0, 1, 0, 1, 0, 1}));
    COLORREF c[2];
    ASSERT_EQ(pal32GetEntries(r.result.hPalette, 0, 2, c), 2);
    EXPECT_EQ(c[0], RGB(255, 0, 0));
    EXPECT_EQ(c[1], RGB(0, 255, 0));
  }
  {
    FileData fd(dir / "565.bmp");
    ASSERT_NE(fd.h, nullptr);
    // The 2835 pixels per metre in the header come to about 720090 in the record's unit.
    EXPECT_NEAR(fd->image.nXResolution, 720000, 2000);
    Read r;
    ReadFile(fd, r);
    ASSERT_EQ(r.rc, KF_OK);
    // 0xFFFF has all bits set, and 0xF800 only the five red ones. The full five-bit value 31 has
    // to widen to 255 and not to 31 * 8 = 248.
    EXPECT_EQ(BufferBytes(r.buffer.get()), (std::vector<uint8_t>{255, 255, 255, 255, 0, 0}));
  }
}

TEST(K32FileBmp, DamagedFilesAreRefused) {
  const fs::path dir = vmbtest::MakeScratchDir();
  // Four pixels of three bytes make 12, a multiple of four, so this row needs no padding.
  const std::vector<uint8_t> row(12, 0x80);
  std::string whole = Bmp(4, 1, 24, 0, 0, {}, row);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated header", whole.substr(0, 30)},
      {"truncated pixels", whole.substr(0, whole.size() - 1)},
      {"zero width", Bmp(0, 1, 24, 0, 0, {}, row)},
      {"huge width", Bmp(0x7FFFFFFF, 1, 24, 0, 0, {}, row)},
      {"most negative height", Bmp(4, INT32_MIN, 24, 0, 0, {}, row)},
      {"odd bits", Bmp(4, 1, 7, 0, 0, {}, row)},
      {"run-length data cut short", Bmp(4, 2, 8, 1, 0, std::vector<uint8_t>(1024), {0, 5, 1, 2})},
      {"run-length of the wrong depth", Bmp(4, 1, 4, 1, 0, std::vector<uint8_t>(64), {4, 1, 0, 1})},
      {"header size past the file", Bmp(4, 1, 24, 0, 0, {}, row, 4000)},
      {"header size too small", Bmp(4, 1, 24, 0, 0, {}, row, 20)},
      {"pixels before the header end", Bmp(4, 1, 24, 0, 0, {}, row, 40, -30)},
      {"pixels past the end", Bmp(4, 1, 24, 0, 0, {}, row, 40, 1000)},
      {"indexed without colours", Bmp(4, 1, 8, 0, 0, {}, std::vector<uint8_t>(4))},
      {"bit fields without masks", Bmp(4, 1, 32, 3, 0, {}, std::vector<uint8_t>(16), 40, 0).substr(0, 54)},
  };
  for (const auto& c : cases) {
    const fs::path p = dir / "bad.bmp";
    vmbtest::WriteFile(p, c.bytes);
    FileData fd(p);
    // A damaged file may be refused at either step: some get no record at all, others are
    // described and then fail when their pixels are read. Both count as refused.
    if (fd.h) {
      Read r;
      ReadFile(fd, r);
      EXPECT_EQ(r.rc, KF_FAILED) << c.name;
    }
  }
  // A table with more colours than the file holds is read as far as it goes.
  vmbtest::WriteFile(dir / "short.bmp", Bmp(4, 1, 8, 0, 256, {1, 2, 3, 0}, {0, 0, 0, 0}));
  // The header announces 256 colours and the file holds one. The pixels start right behind it, at
  // 14 + 40 + 4 = 58, and all four use index 0, the colour that is there.
  FileData fd(dir / "short.bmp");
  ASSERT_NE(fd.h, nullptr);
  Read r;
  ReadFile(fd, r);
  EXPECT_EQ(r.rc, KF_OK);
}

TEST(K32FileBmp, RunLengthFilesRead) {
  const fs::path dir = vmbtest::MakeScratchDir();
  // Red, green, blue, white (BGR0).
  const std::vector<uint8_t> pal = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
  // 8 bits, 3 x 2, bottom row first: a run of two reds and a blue, end of
  // line; an absolute run green, white, red, end of picture.
  vmbtest::WriteFile(dir / "rle8.bmp", Bmp(3, 2, 8, 1, 4, pal, {2, 0, 1, 2, 0, 0, 0, 3, 1, 3, 0, 0, 0, 1}));
  // 4 bits, 5 x 1: alternating green and blue, the last pixel skipped.
  vmbtest::WriteFile(dir / "rle4.bmp", Bmp(5, 1, 4, 2, 4, pal, {4, 0x12, 0, 1}));
  // The rows come out top first although the file stores the bottom one first. In the 8-bit file
  // the runs give 0, 0, 2 for the bottom row and the absolute run gives 1, 3, 0 for the top. In
  // the 4-bit file, 4 and 0x12 mean four pixels alternating 1 and 2; the fifth is not written and
  // reads as 0.
  const struct {
    const char* name;
    DWORD type;
    std::vector<uint8_t> pixels;
  } cases[] = {{"rle8.bmp", IMGTYPE_INDEX8, {1, 3, 0, 0, 0, 2}},
               {"rle4.bmp", IMGTYPE_INDEX4, {1, 2, 1, 2, 0}}};
  for (const auto& c : cases) {
    FileData fd(dir / c.name);
    ASSERT_NE(fd.h, nullptr) << c.name;
    EXPECT_EQ(fd->dwFormatId, static_cast<DWORD>(KF_FORMAT_BMP));
    Read r;
    ReadFile(fd, r);
    ASSERT_EQ(r.rc, KF_OK) << c.name;
    EXPECT_EQ(r.result.dwImageType, c.type) << c.name;
    EXPECT_EQ(BufferBytes(r.buffer.get()), c.pixels) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Camera RAW: a small DNG made here (a 64 x 48 colour filter array with a
// 32 x 24 RGB preview in the main directory).

namespace {

// `stretch` above 1 makes the sensor's pixels that many times as wide as
// high (the DNG default scale): developing widens the picture.
fs::path WriteDng(const fs::path& path, int orientation = ORIENTATION_TOPLEFT, float stretch = 1) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return {};
  TIFFSetField(t, TIFFTAG_ORIENTATION, orientation);
  // The first directory holds the small preview and is marked as a reduced image. The sensor data
  // follows in a directory of its own.
  TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 32);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 24);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_MAKE, "Test");
  TIFFSetField(t, TIFFTAG_MODEL, "Cam");
  const uint8_t version[4] = {1, 4, 0, 0};
  TIFFSetField(t, TIFFTAG_DNGVERSION, version);
  TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Test Cam");
  // Reserves one sub-directory link with an empty offset. libtiff then stores the next directory
  // written as that sub-directory and fills the offset in, so this field must be set before the
  // first TIFFWriteDirectory.
  uint64_t sub = 0;
  TIFFSetField(t, TIFFTAG_SUBIFD, 1, &sub);
  std::vector<uint8_t> preview(32 * 24 * 3, 200);
  // Only the first byte differs, giving 255, 200, 200. The tests use this pixel to recognise the
  // preview and to follow it when the picture is turned.
  preview[0] = 255;  // the top left pixel is pink
  TIFFWriteEncodedStrip(t, 0, preview.data(), static_cast<tmsize_t>(preview.size()));
  // Closes the preview's directory; fields set from here on belong to the sensor picture.
  TIFFWriteDirectory(t);
  TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 64);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 48);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 32803);  // colour filter array
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  const uint16_t dim[2] = {2, 2};
  TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, dim);
  // The 2 x 2 filter pattern in reading order: red, green, green, blue.
  const uint8_t pattern[4] = {0, 1, 1, 2};
  TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
  if (stretch != 1) {
    // Horizontal factor first. With 2 the sensor's 64 columns are delivered as 128, while the 48
    // rows stay.
    const float scale[2] = {stretch, 1};
    TIFFSetField(t, TIFFTAG_DEFAULTSCALE, scale);
  }
  std::vector<uint16_t> raw(64 * 48);
  // A repeating ramp of 14-bit values, 0 to 16383, in 16-bit samples. The tests check the size of
  // the developed picture, not its colours.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint16_t>((i * 37) & 0x3FFF);
  TIFFWriteEncodedStrip(t, 0, raw.data(), static_cast<tmsize_t>(raw.size() * 2));
  TIFFWriteDirectory(t);
  TIFFClose(t);
  return path;
}

}  // namespace

TEST(K32FileRaw, PreviewAndFullPicture) {
  const fs::path path = WriteDng(vmbtest::MakeScratchDir() / "shot.dng");
  char name[10] = {};
  FileData fd(path, name);
  ASSERT_NE(fd.h, nullptr);
  EXPECT_EQ(fd->dwFormatId, static_cast<DWORD>(k32FileGetFormatID("RAW", 0)));
  EXPECT_STREQ(name, "RAW");
  EXPECT_EQ(fd.At(592), 64);
  EXPECT_EQ(fd.At(596), 48);
  // The sensor's size is recorded apart from the picture's. They agree here because the picture is
  // neither turned nor stretched.
  EXPECT_EQ(fd->raw.nWidth, 64);
  EXPECT_EQ(fd->raw.nHeight, 48);
  EXPECT_EQ(fd.At(616), 1);
  EXPECT_EQ(fd->thumbnail.nWidth, 32);

  // A small box takes the embedded preview; a box it does not cover, and a
  // whole read, develop the raw picture.
  Read preview, developed, whole, half;
  // The 32 x 24 preview covers a box of 16 but not one of 40. KFREAD_PREVIEW therefore only
  // permits the preview; the size of the box still decides.
  ReadFile(fd, preview, 0, 16, 16, KFREAD_PREVIEW);
  ReadFile(fd, half, 0, 16, 16);
  ReadFile(fd, developed, 0, 40, 40, KFREAD_PREVIEW);
  ReadFile(fd, whole);
  ASSERT_EQ(preview.rc, KF_OK);
  EXPECT_EQ(ShapeOf(preview.buffer.get()), (k32test::Shape{32, 24, 24}));
  // The half-size development below has the same 32 x 24 shape, so only the pixel values prove
  // that this read took the preview: 255 in the marked pixel, 200 in the next.
  EXPECT_EQ(BufferBytes(preview.buffer.get())[0], 255);
  EXPECT_EQ(BufferBytes(preview.buffer.get())[3], 200);
  ASSERT_EQ(developed.rc, KF_OK);
  EXPECT_EQ(ShapeOf(developed.buffer.get()), (k32test::Shape{64, 48, 24}));
  ASSERT_EQ(whole.rc, KF_OK);
  EXPECT_EQ(ShapeOf(whole.buffer.get()), (k32test::Shape{64, 48, 24}));
  // Without the preview a small box develops at half size.
  ASSERT_EQ(half.rc, KF_OK);
  EXPECT_EQ(ShapeOf(half.buffer.get()), (k32test::Shape{32, 24, 24}));

  // Shot with the camera turned to the right: preview and developed picture
  // both come upright.
  const fs::path turnedPath = WriteDng(path.parent_path() / "turned.dng", ORIENTATION_RIGHTTOP);
  FileData turned(turnedPath);
  ASSERT_NE(turned.h, nullptr);
  // The description already gives the upright size, with the sides exchanged, so a caller does not
  // have to turn anything.
  EXPECT_EQ(turned->image.nWidth, 48);
  EXPECT_EQ(turned->image.nHeight, 64);
  Read turnedPreview, turnedWhole;
  ReadFile(turned, turnedPreview, 0, 16, 16, KFREAD_PREVIEW);
  ReadFile(turned, turnedWhole);
  ASSERT_EQ(turnedPreview.rc, KF_OK);
  EXPECT_EQ(ShapeOf(turnedPreview.buffer.get()), (k32test::Shape{24, 32, 24}));
  // The turned preview is 24 pixels wide, so the last pixel of its first row starts at byte 23 * 3
  // = 69. The marked pixel moves there from the top left.
  EXPECT_EQ(BufferBytes(turnedPreview.buffer.get())[23 * 3], 255) << "top left went to the top right";
  ASSERT_EQ(turnedWhole.rc, KF_OK);
  EXPECT_EQ(ShapeOf(turnedWhole.buffer.get()), (k32test::Shape{48, 64, 24}));

  // The same bytes under a name that is no RAW extension are a TIFF file.
  fs::copy_file(path, path.parent_path() / "shot.tif");
  // A DNG file is also a valid TIFF, so here the content alone cannot decide and the extension
  // does.
  FileData asTiff(path.parent_path() / "shot.tif");
  ASSERT_NE(asTiff.h, nullptr);
  EXPECT_EQ(asTiff->dwFormatId, static_cast<DWORD>(KF_FORMAT_TIF));
}

TEST(K32FileRaw, NonSquarePixelsAreDescribedAsDelivered) {
  const fs::path dir = vmbtest::MakeScratchDir();
  // With a stretch of 2 the 64 x 48 sensor gives 128 x 48, and 48 x 128 when turned. The stretch
  // runs along the sensor's own rows, so it has to be applied before the turn.
  const struct {
    int orientation;
    int width, height;
  } cases[] = {{ORIENTATION_TOPLEFT, 128, 48}, {ORIENTATION_RIGHTTOP, 48, 128}};
  for (const auto& c : cases) {
    const fs::path path = WriteDng(dir / ("wide" + std::to_string(c.orientation) + ".dng"), c.orientation, 2);
    FileData fd(path);
    ASSERT_NE(fd.h, nullptr);
    Read whole;
    ReadFile(fd, whole);
    ASSERT_EQ(whole.rc, KF_OK);
    EXPECT_EQ(ShapeOf(whole.buffer.get()), (k32test::Shape{c.width, c.height, 24})) << c.orientation;
    // The record must announce what the read delivers. A caller that sized its layout from the
    // record would otherwise get a picture of another shape.
    EXPECT_EQ(fd->image.nWidth, c.width) << c.orientation;
    EXPECT_EQ(fd->image.nHeight, c.height) << c.orientation;
  }
}

// ---------------------------------------------------------------------------
// What the open dialog offers and hands back

#include "OpenResult.h"

TEST(K32FileOpenDialog, WildcardAndResultBuffer) {
  const std::string wildcard = k32file::OpenDialogWildcard();
  // Both "*.jpg" and "*.JPG" are expected in the filter text.
  for (const char* p : {"*.jpg;", "*.JPG;", "*.tiff;", "*.nef;", "*.gif;"})
    EXPECT_NE(wildcard.find(p), std::string::npos) << p;
  // The tail "|All files|*" is 1 + 9 + 1 + 1 = 12 characters long.
  EXPECT_EQ(wildcard.substr(wildcard.size() - 12), "|All files|*");

  char buf[64];
  // One file is returned as its full path followed by two zeros: 11 + 2 = 13 bytes. Comparing by
  // length is needed because the zeros are part of the format.
  ASSERT_TRUE(k32file::PackOpenResult({"/pics/a.jpg"}, buf, sizeof buf));
  EXPECT_EQ(std::string(buf, 13), std::string("/pics/a.jpg\0\0", 13));
  // Several files are returned as their common folder and then the bare names, each ended by a
  // zero, so a name may contain spaces.
  ASSERT_TRUE(k32file::PackOpenResult({"/pics/a.jpg", "/pics/b c.png"}, buf, sizeof buf));
  EXPECT_EQ(std::string(buf, 20), std::string("/pics\0a.jpg\0b c.png\0\0", 20));
  // For files in the root the folder keeps its slash; cutting it off would leave an empty first
  // entry, which reads as the end of the list.
  ASSERT_TRUE(k32file::PackOpenResult({"/a.jpg", "/b.jpg"}, buf, sizeof buf));
  EXPECT_EQ(std::string(buf, 15), std::string("/\0a.jpg\0b.jpg\0\0", 15));
  // Exactly full fits; one byte less does not, and leaves an empty list.
  EXPECT_TRUE(k32file::PackOpenResult({"/pics/a.jpg"}, buf, 13));
  // Twelve bytes would hold the path and one zero, but not the second zero that ends the list.
  EXPECT_FALSE(k32file::PackOpenResult({"/pics/a.jpg"}, buf, 12));
  EXPECT_EQ(buf[0], '\0');
  EXPECT_FALSE(k32file::PackOpenResult({}, buf, sizeof buf));
}

// ---------------------------------------------------------------------------
// The codecs load no toolkit: the dialogs are a module of their own, loaded
// only when a dialog is shown.

namespace {

// The libraries a loaded module names itself (its DT_NEEDED entries).
std::vector<std::string> NeededBy(const fs::path& module) {
  std::vector<std::string> names;
  // RTLD_NOLOAD returns a handle only for a module that is already in the process and loads
  // nothing. A module that is not there gives an empty list.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return names;
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map) {
    const char* strings = nullptr;
    // A first pass finds the string table, because the needed entries hold only offsets into it
    // and may come before it. On glibc the table's address is already the one in memory and is
    // used as it stands.
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d)
      if (d->d_tag == DT_STRTAB) strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
    for (const ElfW(Dyn)* d = map->l_ld; strings && d->d_tag != DT_NULL; ++d)
      if (d->d_tag == DT_NEEDED) names.emplace_back(strings + d->d_un.d_val);
  }
  // Even with RTLD_NOLOAD a successful dlopen counts as a use of the module, and this gives it
  // back. The names are copies, so they stay valid.
  dlclose(handle);
  return names;
}

}  // namespace

TEST(K32FileLayering, CodecsLoadNoToolkit) {
  // Finds the library's file through the address of one of its own functions, so the test examines
  // the copy that is actually loaded.
  const fs::path self = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&kfFileGetFileData));
  ASSERT_FALSE(self.empty());
  const auto needed = NeededBy(self);
  // An empty list would let the loop below pass without having checked anything.
  ASSERT_FALSE(needed.empty());
  for (const std::string& name : needed)
    for (const char* toolkit : {"wx_", "gtk", "gdk", "platform_ui", "k32FileUi"})
      EXPECT_EQ(name.find(toolkit), std::string::npos) << name;
  // Reading a picture leaves the dialog module unloaded; it sits beside the
  // library for the first dialog.
  const fs::path dir = vmbtest::MakeScratchDir();
  // One pixel of three bytes and one byte of padding.
  vmbtest::WriteFile(dir / "one.bmp", Bmp(1, 1, 24, 0, 0, {}, {1, 2, 3, 0}));
  FileData fd(dir / "one.bmp");
  Read r;
  ReadFile(fd, r);
  EXPECT_EQ(r.rc, KF_OK);
  const fs::path ui = self.parent_path() / "libk32FileUi.so";
  EXPECT_TRUE(fs::exists(ui));
  // A null result means the dialog module is not in the process. This holds only while nothing
  // earlier in the same process has shown a dialog.
  EXPECT_EQ(dlopen(ui.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(K32FileJpeg, ThumbnailIsEmbeddedInTheExifSegmentAndShrunkUntilItFits) {
  // Only JPEG stores a thumbnail; the other formats and the id 0, which names none, answer no.
  EXPECT_TRUE(kfFileFormatStoresThumbnail(KF_FORMAT_JPG));
  for (int format : {KF_FORMAT_PNG, KF_FORMAT_TIF, KF_FORMAT_BMP, KF_FORMAT_GIF, KF_FORMAT_RAW, 0})
    EXPECT_FALSE(kfFileFormatStoresThumbnail(format)) << format;

  const fs::path dir = vmbtest::MakeScratchDir();
  OwnedBuffer src(k32test::BufferFromPicture(vmbtest::MakeGradient(600, 400)));
  // Noise compresses badly: at quality 90 it would overflow one segment.
  std::vector<uint8_t> noise(size_t{255} * 255 * 3);
  uint32_t seed = 1;
  // A fixed seed gives the same noise on every run. The top eight bits are used because the low
  // bits of such a generator repeat after few steps.
  for (auto& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  // 255 * 255 * 3 is 195075 bytes of pixels, while a JPEG segment's 16-bit length field ends at
  // 65535.
  OwnedBuffer thumb(k32test::BufferFromBytes(24, 255, 255, noise));
  OwnedBuffer deep(k32test::BufferFromBytes(48, 4, 4, std::vector<uint8_t>(96)));
  struct Case {
    const char* what;
    HBUF32 thumbnail;
    bool embedded;
  };
  // A thumbnail of an unsuitable depth is left out and the write still succeeds, just as with no
  // thumbnail at all.
  for (const Case c : {Case{"noise", thumb.get(), true}, Case{"48-bit", deep.get(), false},
                       Case{"none", nullptr, false}}) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir / "t.jpg";
    ASSERT_EQ(kfFileWriteBufferEx(path.c_str(), KF_FORMAT_JPG, src.get(), nullptr, IMGTYPE_RGB24,
                                  0, 0, c.thumbnail, nullptr, nullptr),
              KF_OK);
    const std::string bytes = vmbtest::ReadFile(path);
    // Six bytes of identifier and then "II", which marks the numbers that follow as low byte
    // first. The length 8 keeps the two zeros in the searched text.
    const size_t exif = bytes.find(std::string("Exif\0\0II", 8));
    EXPECT_EQ(exif != std::string::npos, c.embedded);
    if (exif == std::string::npos) continue;
    // IFD1 names where the thumbnail's bytes start and how many there are.
    const auto* tiff = reinterpret_cast<const uint8_t*>(bytes.data() + exif + 6);
    // The TIFF header takes 8 bytes. The first directory has a 2-byte count and three entries of
    // 12, so the offset of the next directory stands at 8 + 2 + 36 = 46. A change in the number of
    // entries the writer puts there moves it.
    const uint32_t ifd1 = platform::LoadLE32(tiff + 8 + 2 + 3 * 12);
    ASSERT_EQ(platform::LoadLE16(tiff + ifd1), 6);
    // An entry's value lies 8 bytes into its 12. The fifth of the six entries holds the start, 2 +
    // 48 + 8 = 58 bytes into the directory, and the sixth the length, at 70. Both offsets count
    // from the TIFF header, not from the start of the file.
    const uint32_t offset = platform::LoadLE32(tiff + ifd1 + 2 + 4 * 12 + 8);
    const uint32_t length = platform::LoadLE32(tiff + ifd1 + 2 + 5 * 12 + 8);
    const vmbtest::Picture p =
        vmbtest::DecodeJpeg(std::string(reinterpret_cast<const char*>(tiff + offset), length));
    // The sides stay at 255, so the thumbnail was made to fit by spending fewer bytes on it and
    // not by giving it fewer pixels.
    EXPECT_EQ(p.width, 255);
    EXPECT_EQ(p.height, 255);
    // The picture still reads whole.
    FileData fd(path);
    ASSERT_NE(fd.h, nullptr);
    // 600 is the main picture's width; a reader that took the embedded thumbnail for the picture
    // would report 255.
    EXPECT_EQ(fd->image.nWidth, 600);
  }
}
