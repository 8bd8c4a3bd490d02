// Camera RAW conversion: output names, a run over three DNGs into JPEG
// files, taken names, unreadable files, and which square pictures are
// turned as SuperCCD diamonds.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ExifTestSupport.h"
#include "testing/RawDng.h"
#include "k32File/k32File.h"
#include "k32RawOption/RawFileReader.h"
#include "metadata/RawConvert.h"
#include "platform/MessageBoxCodes.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

namespace fs = std::filesystem;

namespace {

// Runs the RAW conversion without a user. Host gives one fixed answer to questions and logs the
// questions, the messages and the show flags, while the reading itself goes to the real RAW
// reader. A test sets files and options on a command, passes a Host to ConvertRawFile, and then
// checks the returned count, the files in the output folder and the logs. The logs grow from run
// to run, so a test that needs empty ones makes a new Host.
struct Host : metadata::CRawConvertHost {
  int answer = IDYES;
  std::vector<std::pair<UINT, std::vector<std::string>>> asked;
  std::vector<std::pair<UINT, std::string>> told;
  std::vector<bool> shown;
  int Question(UINT id, const std::vector<std::string>& args) override {
    asked.emplace_back(id, args);
    return answer;
  }
  void Message(UINT id, const std::string& a) override { told.emplace_back(id, a); }
  // Gives the id in place of the wording, so a reason appears in the expected messages as, for
  // example, #25138.
  std::string Text(UINT id) override { return "#" + std::to_string(id); }
  HBUF32 ReadRaw(const std::string& path, _RAW_OPTION& o, bool show, int* status) override {
    shown.push_back(show);
    // The show flag is logged but not passed on to the reader.
    return ReadRawFileToBuffer(path.c_str(), &o, FALSE, nullptr, nullptr, status);
  }
};

int Jpeg() { return k32FileGetFormatID("JPG", 0); }

}  // namespace

TEST(RawConvert, OutputNames) {
  using metadata::CRawConvertCmd;
  // Only the last extension is cut, so shot.one.NEF keeps shot.one. The prefix and suffix go
  // around that stem, and the new extension comes from the format.
  EXPECT_EQ(CRawConvertCmd::BuildOutputName("/in/shot.one.NEF", "/out", Jpeg(), "pre_", "_suf"),
            "/out/pre_shot.one_suf.JPG");
  // A name without an extension is kept whole, and a folder that already ends in a slash gets no
  // second one.
  EXPECT_EQ(CRawConvertCmd::BuildOutputName("/in/shot", "/out/", Jpeg(), "", ""), "/out/shot.JPG");
  EXPECT_EQ(CRawConvertCmd::BuildOutputName("", "/out", Jpeg(), "", ""), "");
  // An unknown format id gives an empty name, just as an empty source path does.
  EXPECT_EQ(CRawConvertCmd::BuildOutputName("/in/a.nef", "/out", 9999, "", ""), "");
  // The argument is a set of bits, and the richer colour mode wins when two are set: 0x20 with
  // 0x04 gives 24-bit colour, 0x04 with 0x08 gives the 8-bit palette. With no bit set the result
  // is 24-bit colour.
  EXPECT_EQ(metadata::RawOutputColourMode(0x20 | 0x04), IMGTYPE_RGB24);
  EXPECT_EQ(metadata::RawOutputColourMode(0x04 | 0x08), IMGTYPE_INDEX8);
  EXPECT_EQ(metadata::RawOutputColourMode(0x08), IMGTYPE_GREY8);
  EXPECT_EQ(metadata::RawOutputColourMode(0x01), IMGTYPE_BILEVEL);
  EXPECT_EQ(metadata::RawOutputColourMode(0), IMGTYPE_RGB24);
}

TEST(RawConvert, ConvertsThreeFilesAndAsksForTakenNames) {
  const fs::path in = vmbtest::MakeScratchDir("in"), out = vmbtest::MakeScratchDir("out");
  std::vector<std::string> files;
  for (const char* name : {"a.dng", "b.dng", "c.dng"}) {
    ASSERT_TRUE(rawtest::WriteDng(in / name));
    files.push_back((in / name).string());
  }
  vmbtest::WriteFile(in / "notes.txt", "not a picture");
  files.push_back((in / "notes.txt").string());  // not a RAW file: skipped
  files.push_back((in / "gone.dng").string());   // cannot be read: skipped
  metadata::CRawConvertCmd cmd;
  cmd.SetFiles(files);
  cmd.Options().format = Jpeg();
  cmd.Options().folder = out.string();
  cmd.Options().useDefaultSettings = false;
  Host host;
  // The result counts the files converted, not the five that were given.
  EXPECT_EQ(cmd.ConvertRawFile(host), 3);
  for (const char* name : {"a.JPG", "b.JPG", "c.JPG"}) {
    char format[10] = {};
    // The returned block belongs to the caller and is released below with k32FileFreeFileData.
    HGLOBAL data = kfFileGetFileData((out / name).c_str(), format);
    ASSERT_NE(data, nullptr) << name;
    EXPECT_STREQ(format, "JPG");
    EXPECT_EQ(static_cast<const IMAGEFILEINFO*>(data)->image.nWidth, 64);
    k32FileFreeFileData(data);
  }
  EXPECT_TRUE(host.asked.empty());
  // The two files passed over are told once, at the end, with their reasons.
  EXPECT_EQ(host.told, (std::vector<std::pair<UINT, std::string>>{
                           {metadata::kMsgRawNotConverted, "notes.txt: #25138\ngone.dng: #25138\n"}}));
  // Without "the same settings for all", every file may show the dialog.
  EXPECT_EQ(host.shown, (std::vector<bool>{true, true, true}));

  // Again: each output is taken, the free name is offered and taken.
  Host again;
  // The command keeps its files and options between runs, so this run meets the outputs of the
  // first.
  EXPECT_EQ(cmd.ConvertRawFile(again), 3);
  ASSERT_EQ(again.asked.size(), 3u);
  EXPECT_EQ(again.asked[0].first, metadata::kAskRawNameTaken);
  // The question carries the full path of the taken file, then the free name without its folder.
  EXPECT_EQ(again.asked[0].second, (std::vector<std::string>{(out / "a.JPG").string(), "a~1.JPG"}));
  EXPECT_TRUE(fs::exists(out / "c~1.JPG"));
  // No to the question stops the run.
  Host no;
  no.answer = IDNO;
  EXPECT_EQ(cmd.ConvertRawFile(no), 0);
  // The three plain names are still taken, so a run that went on after No would have asked three
  // times.
  EXPECT_EQ(no.asked.size(), 1u);
  // No format chosen: nothing happens.
  cmd.Options().format = -1;
  EXPECT_EQ(cmd.ConvertRawFile(no), 0);
}

// A converted photo keeps what the camera wrote: its make, model, date,
// exposure and position go into the JPEG and TIFF files made from it.
TEST(RawConvert, TheCamerasTagsGoWithThePicture) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  const fs::path in = vmbtest::MakeScratchDir("in"), out = vmbtest::MakeScratchDir("out");
  const fs::path raw = in / "shot.dng";
  ASSERT_TRUE(rawtest::WriteDng(raw));
  int status = -1;
  exiftest::RunTool({"exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=2024:05:06 07:08:09",
                     "-ExposureTime=1/125", "-FNumber=5.6", "-ISO=200", "-FocalLength=35", "-GPSLatitude=49.5",
                     "-GPSLatitudeRef=N", "-Artist=A. Photographer", raw.string()},
                    &status);
  ASSERT_EQ(status, 0);
  // The expected values are read back from the DNG with the same tool, not copied from the command
  // line, so both sides of the comparison use the same notation.
  const auto shot = exiftest::ExifToolTags(raw);
  for (const int format : {Jpeg(), k32FileGetFormatID("TIF", 0)}) {
    metadata::CRawConvertCmd cmd;
    cmd.SetFiles({raw.string()});
    cmd.Options().format = format;
    cmd.Options().folder = out.string();
    Host host;
    ASSERT_EQ(cmd.ConvertRawFile(host), 1);
    const fs::path made = out / (format == Jpeg() ? "shot.JPG" : "shot.TIF");
    const auto tags = exiftest::ExifToolTags(made);
    SCOPED_TRACE(made.filename().string());
    for (const char* key : {"EXIF:IFD0:Make", "EXIF:IFD0:Model", "EXIF:IFD0:Artist", "EXIF:ExifIFD:DateTimeOriginal",
                            "EXIF:ExifIFD:ExposureTime", "EXIF:ExifIFD:FNumber", "EXIF:ExifIFD:ISO",
                            "EXIF:ExifIFD:FocalLength", "EXIF:GPS:GPSLatitude"}) {
      // Stops here if the DNG itself lacks the tag. Otherwise the lookup in shot below would
      // throw.
      ASSERT_TRUE(shot.count(key)) << key;
      // The count is tested first because at() throws on a missing key. A tag that was lost then
      // fails as a plain expectation that names it.
      EXPECT_TRUE(tags.count(key) && tags.at(key) == shot.at(key)) << key;
    }
  }
}

// A run that makes nothing says why: a camera file that is really a JPEG,
// one that holds no picture, one that cannot be opened.
TEST(RawConvert, FilesPassedOverAreToldWithTheirReasons) {
  const fs::path in = vmbtest::MakeScratchDir("in"), out = vmbtest::MakeScratchDir("out");
  // Valid JPEG data under a camera extension gets a reason of its own, 25139, while the other two
  // files here share 25138.
  vmbtest::WriteFile(in / "jpeg.nef", vmbtest::EncodeJpeg(vmbtest::MakeGradient(48, 32)));
  // One byte repeated 4096 times: the extension promises a camera file, but there is no picture
  // structure inside.
  vmbtest::WriteFile(in / "empty.nef", std::string(4096, '\x5a'));
  ASSERT_TRUE(rawtest::WriteDng(in / "locked.dng"));
  fs::permissions(in / "locked.dng", fs::perms::none);
  // Root can read a file whatever its permission bits say, so the lock is tried out instead of
  // assumed. If it does not hold, the DNG converts, the count is 1 and its line is missing from
  // the message.
  const bool lockHolds = ::access((in / "locked.dng").c_str(), R_OK) != 0;  // not when run as root
  metadata::CRawConvertCmd cmd;
  cmd.SetFiles({(in / "jpeg.nef").string(), (in / "empty.nef").string(), (in / "locked.dng").string()});
  cmd.Options().format = Jpeg();
  cmd.Options().folder = out.string();
  Host host;
  EXPECT_EQ(cmd.ConvertRawFile(host), lockHolds ? 0 : 1);
  EXPECT_TRUE(host.asked.empty());
  ASSERT_EQ(host.told.size(), 1u);
  EXPECT_EQ(host.told[0].first, metadata::kMsgRawNotConverted);
  // One message covers the whole run, with a line for each file in the order they were given.
  EXPECT_EQ(host.told[0].second, std::string("jpeg.nef: #25139\nempty.nef: #25138\n") +
                                     (lockHolds ? "locked.dng: #25138\n" : ""));
  fs::permissions(in / "locked.dng", fs::perms::owner_all);
}

TEST(RawConvert, OnlyDiamondsAreTurned) {
  // Makes a 60 x 60 picture with three 16-bit values per pixel, evenly lit at 30000. With
  // blackCorners, pixels more than 30 steps from the centre, counted across plus down, become 0:
  // the corner (0,0) is 60 steps away and turns black, while (30,0) is exactly 30 away and stays
  // lit. What remains lit is a diamond.
  auto square = [](bool blackCorners) {
    HBUF32 b = nullptr;
    buf32Alloc(&b, 48, 60, 60, 0, nullptr);
    std::vector<WORD> px(60 * 60 * 3, 30000);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x)
        if (blackCorners && std::abs(x - 30) + std::abs(y - 30) > 30)
          for (int c = 0; c < 3; ++c) px[(static_cast<size_t>(y) * 60 + x) * 3 + c] = 0;
    buf32MergeMem(b, 0, 0, reinterpret_cast<const BYTE*>(px.data()), 60, 60);
    return b;
  };
  HBUF32 photo = square(false), diamond = square(true);
  // The calls below take the address of the handle and may put another picture in its place. A
  // changed handle is therefore the sign of a turn, and these copies serve only for that
  // comparison.
  const HBUF32 photoWas = photo, diamondWas = diamond;
  metadata::RotateSuperCcdIfSquare(&photo);
  metadata::RotateSuperCcdIfSquare(&diamond);
  EXPECT_EQ(photo, photoWas);
  EXPECT_NE(diamond, diamondWas);
  // The variables are freed, not the copies, because they hold the handles as the calls left them.
  buf32Free(photo);
  buf32Free(diamond);
}
