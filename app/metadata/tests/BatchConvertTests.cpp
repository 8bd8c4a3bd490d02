// Batch resize and convert: the aspect cut, sizes, custom aspect texts,
// colour modes and output names as tables, and whole runs on a camera JPEG
// whose outputs are decoded again.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "CarryTestSupport.h"
#include "ExifTestSupport.h"
#include "VmbExif/VmbExif.h"
#include "files/PathUtils.h"
#include "k32Base/k32Base.h"
#include "k32File/k32File.h"
#include "kExifLib/kExifLib.h"
#include "metadata/BatchOptions.h"
#include "metadata/BatchOutputName.h"
#include "exifcarry/ExifCarry.h"
#include "metadata/FitAspectRect.h"
#include "metadata/ImageBatchEngine.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Profile.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsManager.h"
#include "vmbBuf/vmbBuf.h"

namespace fs = std::filesystem;
using namespace metadata;

namespace {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A host that answers in place of the user and records what it was asked.
struct TestHost : CBatchHost {
  CVfsManager vfs;
  std::map<UINT, int> answers;  // by question or message id; IDYES when not set
  std::vector<std::pair<UINT, std::vector<std::string>>> asked;
  std::vector<UINT> shown;
  int escapeAfterLooks = -1;  // Escape is pending from this look on
  int looks = 0;
  std::vector<int> progress;

  int Question(UINT id, const std::vector<std::string>& args) override {
    asked.emplace_back(id, args);
    return answers.count(id) ? answers[id] : IDYES;
  }
  int Message(UINT id, const std::string&, UINT style) override {
    shown.push_back(id);
    if (answers.count(id)) return answers[id];
    return (style & 0xF) == MB_RETRYCANCEL ? IDCANCEL : IDYES;
  }
  void ReportLibraryError(UINT id, const std::string&) override { shown.push_back(id); }
  bool EscapePending() override { return escapeAfterLooks >= 0 && looks++ >= escapeAfterLooks; }
  void ShowProgress(int percent) override { progress.push_back(percent); }
  CVfsManager& Vfs() override { return vfs; }
};

const fs::path kPhoto = fs::path(VMB_CAMERA_EXIF_DIR) / "CanonEOS450D.jpg";  // 64 x 48 with EXIF

struct Decoded {
  int width = 0, height = 0, format = 0;
  bool alpha = false;
};
// The file as the file-format library reads it, its pixels decoded.
Decoded Decode(const fs::path& p) {
  Decoded d;
  HGLOBAL data = kfFileGetFileData(p.c_str(), nullptr);
  if (!data) return d;
  const auto* info = static_cast<const IMAGEFILEINFO*>(data);
  d.format = static_cast<int>(info->dwFormatId);
  d.alpha = info->nExtraChannels > 0;
  DWORD type = 0;
  if (HBUF32 b = gfnReadFileToBuffer(data, nullptr, &type, nullptr, nullptr, 0)) {
    buf32GetWHU(b, &d.width, &d.height, nullptr);
    buf32Free(b);
  }
  k32FileFreeFileData(data);
  return d;
}

BATCHOPTIONS OptionsFor(const fs::path& folder, std::initializer_list<const char*> names) {
  BATCHOPTIONS o;
  o.folderPath = folder.string();
  for (const char* n : names) o.items.push_back({n, kBatchKindImage, false, {}});
  return o;
}

fs::path CopyPhoto(const fs::path& dir, const char* name) {
  fs::copy_file(kPhoto, dir / name, fs::copy_options::overwrite_existing);
  return dir / name;
}

}  // namespace

TEST(BatchRules, AspectCutAtEachAnchor) {
  struct Case {
    int w, h, anchor;
    float ratio;
    RECT expected;
  };
  const Case cases[] = {
      {1000, 500, 2, 1.0f, {500, 0, 1000, 500}},   // top right of a wide picture
      {1000, 500, 4, 1.0f, {250, 0, 750, 500}},    // centre
      {1000, 500, 99, 1.0f, {250, 0, 750, 500}},   // an unknown anchor is the centre
      {1000, 500, 0, 1.0f, {0, 0, 500, 500}},
      {400, 1000, 6, 1.5f, {0, 734, 400, 1000}},   // tall picture cut at the bottom: 400 / 1.5 = 266
      {400, 1000, 4, 1.5f, {0, 367, 400, 633}},
      {300, 200, 8, 1.5f, {0, 0, 300, 200}},       // already 3:2
      {101, 37, 5, 4.0f / 3.0f, {52, 0, 101, 37}},  // 37 x 1.333 = 49, dx = 52
  };
  for (const Case& c : cases) {
    RECT r{};
    ASSERT_TRUE(FitAspectRect(c.w, c.h, c.anchor, c.ratio, &r)) << c.w << "x" << c.h;
    EXPECT_TRUE(SameRect(r, c.expected)) << c.w << "x" << c.h << " anchor " << c.anchor << ": " << r.left << ","
                                         << r.top << "," << r.right << "," << r.bottom;
  }
  RECT r{};
  for (float bad : {-1.0f, 0.0f, NAN, INFINITY}) EXPECT_FALSE(FitAspectRect(100, 100, 4, bad, &r)) << bad;
  EXPECT_FALSE(FitAspectRect(0, 100, 4, 1.0f, &r));
  // A very thin ratio still leaves a row.
  ASSERT_TRUE(FitAspectRect(100, 100, 4, 1e6f, &r));
  EXPECT_GE(r.bottom - r.top, 1);
}

TEST(BatchRules, LongSideAndResolution) {
  BATCHOPTIONS o;
  EXPECT_EQ(TargetLongSide(101, o), 101);  // no resize
  o.resize = TRUE;
  o.sizeValue = 50;
  EXPECT_EQ(TargetLongSide(101, o), 50);
  EXPECT_EQ(files::ScaleToLongSide(101, 37, 50), (files::SizeWH{50, 18}));
  o.sizeValue = 1;
  EXPECT_EQ(TargetLongSide(60, o), 1);  // never below 1
  o.sizeValue = 100;
  EXPECT_EQ(TargetLongSide(2'000'000'000, o), 2'000'000'000);  // no overflow on the way
  o.sizeIsPercent = FALSE;
  o.sizeValue = 1024;
  EXPECT_EQ(TargetLongSide(64, o), 1024);

  struct Res {
    int value, unit;
    LONG expected;
  };
  for (const Res& c : {Res{96, 0, 960000}, Res{300, 1, 7620000}, Res{32000, 1, 812800000}, Res{0, 0, 0}}) {
    o.resolution = c.value;
    o.resolutionUnit = c.unit;
    EXPECT_EQ(OutputResolution(o), c.expected) << c.value << " " << c.unit;
  }
}

TEST(BatchRules, CustomAspectTexts) {
  struct Good {
    const char* typed;
    const char* text;
    float ratio;
  };
  for (const Good& c : {Good{"4:3", "4:3", 1.3333334f}, Good{"4/3", "4/3", 1.3333334f}, Good{"4x3", "4x3", 0.75f},
                        Good{"1.5", "1.50000", 1.5f}, Good{"7", "7", 7.0f}, Good{"16:9", "16:9", 1.7777778f}}) {
    const auto a = ParseCustomAspect(c.typed);
    ASSERT_TRUE(a) << c.typed;
    EXPECT_EQ(a->text, c.text);
    EXPECT_FLOAT_EQ(a->ratio, c.ratio) << c.typed;
  }
  for (const char* bad : {"0:3", "4::3", "4:3.5", "abc", "", "4/3x", "-4:3", "4:0", "99999999999:1", "1..5", "0.0"})
    EXPECT_FALSE(ParseCustomAspect(bad)) << bad;
}

TEST(BatchRules, ColourModesOfAFormat) {
  struct Case {
    unsigned caps;
    std::vector<int> modes;
    int preferred;
    int first;
  };
  const Case cases[] = {
      {0x20 | 0x08, {32, 2}, 2, 2},                       // JPEG: grey and colour
      {0x01 | 0x02 | 0x04 | 0x08, {64, 8, 4, 32}, 4, 32},  // GIF: grey last, the one before it
      {0x7F, {64, 8, 4, 32, 16, 2}, 2, 2},                 // four channels are never listed
      {0x08, {32}, 32, 32},
      {0x40, {}, kKeepEntry, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColourModesOf(c.caps), c.modes) << c.caps;
    EXPECT_EQ(PreferredColourMode(c.modes), c.preferred) << c.caps;
    EXPECT_EQ(FirstWritableMode(c.caps), c.first) << c.caps;
  }
  EXPECT_EQ(FirstWritableMode(0), 0);
}

TEST(BatchRules, OutputNames) {
  const std::set<std::string> existing{"/p/a.jpg", "/p/a~1.jpg", "/out/a.PNG"};
  const auto exists = [&](const std::string& p) { return existing.count(p) != 0; };
  struct Case {
    const char* name;
    int mode;
    const char* dest;
    const char* prefix;
    const char* suffix;
    BOOL overwrite;
    int format;  // 1 JPEG (the source's), 3 PNG
    const char* path;
    const char* freePath;  // when the name is taken
    bool outside;
  };
  const Case cases[] = {
      {"beside, same format", 0, "", "", "", FALSE, 1, "/p/a.jpg", nullptr, false},
      {"beside, new format", 0, "", "s_", "", FALSE, 3, "/p/a.PNG", nullptr, false},
      {"folder, prefix and suffix", 1, "/q/", "s_", "_x", FALSE, 3, "/q/s_a_x.PNG", nullptr, false},
      {"own folder asks for a~2", 1, "/p/", "", "", FALSE, 1, "/p/a.jpg", "/p/a~2.jpg", false},
      {"own folder, replacing", 1, "/p/", "", "", TRUE, 1, "/p/a.jpg", nullptr, false},
      {"taken in the destination", 1, "/out/", "", "", FALSE, 3, "/out/a.PNG", "/out/a~1.PNG", false},
      {"prefix climbs out", 1, "/q/", "../", "", FALSE, 1, "/q/../a.jpg", nullptr, true},
      {"suffix makes a folder", 1, "/q/", "", "/x", FALSE, 1, "/q/a/x.jpg", nullptr, true},
  };
  for (const Case& c : cases) {
    BATCHOPTIONS o;
    o.destMode = c.mode;
    o.prefix = c.prefix;
    o.suffix = c.suffix;
    o.overwrite = c.overwrite;
    const BatchOutputName n = MakeBatchOutputName("/p/a.jpg", c.dest, o, c.format, KF_FORMAT_JPG, TRUE, exists);
    EXPECT_EQ(n.path, c.path) << c.name;
    EXPECT_EQ(n.outsideFolder, c.outside) << c.name;
    EXPECT_EQ(n.taken, c.freePath != nullptr) << c.name;
    if (c.freePath) {
      EXPECT_EQ(n.freePath, c.freePath) << c.name;
    }
  }
}

TEST(BatchEngine, ConvertsAndResizesARealPhoto) {
  const fs::path dir = vmbtest::MakeScratchDir("batch");
  CopyPhoto(dir, "a.jpg");
  const fs::path out = dir / "out";
  fs::create_directories(out);
  struct Case {
    const char* name;
    int format;
    bool resize;
    int aspect;  // -1 none, else preset id
    int width, height;
    const char* file;
  };
  const Case cases[] = {
      {"to PNG at half size", KF_FORMAT_PNG, true, -1, 32, 24, "a.PNG"},
      {"to TIFF cut square", KF_FORMAT_TIF, false, 1, 48, 48, "a.TIF"},
      {"JPEG at half size, cut 16:9", KF_FORMAT_JPG, true, 5, 32, 17, "a.jpg"},
  };
  for (const Case& c : cases) {
    TestHost host;
    BATCHOPTIONS o = OptionsFor(dir, {"a.jpg"});
    o.destFolder = out.string();
    o.format = c.format;
    o.resize = c.resize ? TRUE : FALSE;
    o.sizeValue = 50;
    if (c.aspect >= 0) {
      o.aspectChoice = c.aspect;
      o.aspectRatio = kAspectPresets[static_cast<size_t>(c.aspect)].ratio;
    }
    o.resolution = 300;
    ASSERT_EQ(ImageBatchEngine(host, o, FALSE), kBatchDone) << c.name;
    const Decoded d = Decode(out / c.file);
    EXPECT_EQ(d.format, c.format) << c.name;
    EXPECT_EQ(d.width, c.width) << c.name;
    EXPECT_EQ(d.height, c.height) << c.name;
    EXPECT_TRUE(host.asked.empty()) << c.name;
  }
  // The source stays as it was.
  EXPECT_EQ(vmbtest::ReadFile(dir / "a.jpg"), vmbtest::ReadFile(kPhoto));
  // The JPEG kept the photo's EXIF data, with the new size in it.
  CVmbExifObj exif;
  EXPECT_TRUE(exif.fnIsExifExist((out / "a.jpg").c_str(), 0));
  std::string model;
  EXPECT_TRUE(exif.fnGetInfo_InputEquipmentModelName(model));
  EXPECT_NE(model.find("450D"), std::string::npos) << model;
}

// A JPEG made smaller keeps the photo's own quality while the user has set
// none; the quality the user set in the JPEG options wins.
TEST(BatchEngine, AJpegKeepsThePhotosQualityUnlessTheUserSetOne) {
  const fs::path dir = vmbtest::MakeScratchDir("quality");
  CopyPhoto(dir, "a.jpg");
  ASSERT_EQ(kfFileGetJpegQuality(kPhoto.c_str()), 85);
  for (const char* set : {"", "60"}) {
    if (*set) WritePrivateProfileString("KF_IJPG", "Quality", set, "kavlo32.ini");
    const fs::path out = dir / (std::string("out") + set);
    fs::create_directories(out);
    TestHost host;
    BATCHOPTIONS o = OptionsFor(dir, {"a.jpg"});
    o.destFolder = out.string();
    o.format = KF_FORMAT_JPG;
    o.resize = TRUE;
    o.sizeValue = 50;
    ASSERT_EQ(ImageBatchEngine(host, o, FALSE), kBatchDone) << set;
    EXPECT_EQ(kfFileGetJpegQuality((out / "a.jpg").c_str()), *set ? 60 : 85) << set;
  }
  WritePrivateProfileString("KF_IJPG", "Quality", nullptr, "kavlo32.ini");
}

// Batch Resize and Convert of photos an organiser worked on: the JPEG and
// TIFF files keep the IPTC caption, by-line, credit, source and keywords,
// the XMP and the ICC profile; the JPEG file every other tag but the size.
TEST(BatchEngine, ResizedPhotosKeepTheirIptcXmpAndIcc) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  for (const char* name : {"FujiFilmFinePixS1Pro-1.jpg", "OlympusFE230-X790.jpg"}) {
    SCOPED_TRACE(name);
    const fs::path dir = vmbtest::MakeScratchDir("organised");
    fs::copy_file(carrytest::SegmentsFile(name), dir / "a.jpg");
    const carrytest::Tags before = exiftest::ExifToolTags(dir / "a.jpg");
    for (const int format : {KF_FORMAT_JPG, KF_FORMAT_TIF}) {
      const fs::path out = dir / (format == KF_FORMAT_JPG ? "jpeg" : "tiff");
      fs::create_directories(out);
      TestHost host;
      BATCHOPTIONS o = OptionsFor(dir, {"a.jpg"});
      o.destFolder = out.string();
      o.format = format;
      o.resize = TRUE;
      o.sizeValue = 50;
      ASSERT_EQ(ImageBatchEngine(host, o, FALSE), kBatchDone);
      const fs::path made = out / (format == KF_FORMAT_JPG ? "a.jpg" : "a.TIF");
      const carrytest::Tags after = exiftest::ExifToolTags(made);
      for (const auto& [key, value] : before)
        if (key.rfind("IPTC:", 0) == 0 || key.rfind("ICC_Profile:", 0) == 0 ||
            (key.rfind("XMP:", 0) == 0 && !carrytest::SaveMayChange(key, false)))
          EXPECT_EQ(carrytest::At(after, key), value) << key;
      if (format == KF_FORMAT_JPG) carrytest::ExpectSameTags(before, after, false);
      carrytest::ExpectSizeTrue(before, after, "32", "24");
    }
  }
}

TEST(BatchEngine, StrippingExifAndResolution) {
  const fs::path dir = vmbtest::MakeScratchDir("strip");
  CopyPhoto(dir, "a.jpg");
  TestHost host;
  BATCHOPTIONS o = OptionsFor(dir, {"a.jpg"});
  o.destFolder = (dir / "out").string();
  fs::create_directories(o.destFolder);
  o.stripExif = TRUE;
  o.resolution = 200;
  ASSERT_EQ(ImageBatchEngine(host, o, FALSE), kBatchDone);
  CVmbExifObj exif;
  EXPECT_FALSE(exif.fnIsExifExist((dir / "out" / "a.jpg").c_str(), 0));
  HGLOBAL data = kfFileGetFileData((dir / "out" / "a.jpg").c_str(), nullptr);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(static_cast<const IMAGEFILEINFO*>(data)->image.nXResolution, 2000000);
  k32FileFreeFileData(data);
}

TEST(BatchEngine, TakenNameAsksForTheFreeName) {
  const fs::path dir = vmbtest::MakeScratchDir("taken");
  CopyPhoto(dir, "a.jpg");
  for (int answer : {IDNO, IDYES}) {
    TestHost host;
    host.answers[kAskNameTaken] = answer;
    BATCHOPTIONS o = OptionsFor(dir, {"a.jpg"});
    o.destFolder = dir.string();  // its own folder, replacing off
    o.resize = TRUE;
    ASSERT_EQ(ImageBatchEngine(host, o, FALSE), answer == IDYES ? kBatchDone : kBatchStopped);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].first, kAskNameTaken);
    EXPECT_EQ(host.asked[0].second, (std::vector<std::string>{(dir / "a.jpg").string(), "a~1.jpg"}));
    EXPECT_EQ(fs::exists(dir / "a~1.jpg"), answer == IDYES);
    EXPECT_EQ(vmbtest::ReadFile(dir / "a.jpg"), vmbtest::ReadFile(kPhoto));
  }
}

TEST(BatchEngine, NothingToChangeAsksOnlyWhenTheAspectMatches) {
  const fs::path dir = vmbtest::MakeScratchDir("same");
  const fs::path a = CopyPhoto(dir, "a.jpg");
  const std::string before = vmbtest::ReadFile(a);
  // The resolution as the engine sees it (a missing one is the screen's).
  HGLOBAL data = nullptr;
  int format = 0;
  ASSERT_TRUE(files::OpenImageFileData(a.string(), &format, &data, 0));
  const LONG xres = static_cast<const IMAGEFILEINFO*>(data)->image.nXResolution;
  k32FileFreeFileData(data);
  ASSERT_EQ(xres % 10000, 0) << xres;
  TestHost host;
  BATCHOPTIONS o = OptionsFor(dir, {"a.jpg"});
  o.destMode = kDestBesideSource;
  o.resolution = static_cast<int>(xres / 10000);
  o.aspectRatio = 64.0f / 48.0f;
  ASSERT_EQ(ImageBatchEngine(host, o, FALSE), kBatchDone);
  ASSERT_EQ(host.asked.size(), 1u);
  EXPECT_EQ(host.asked[0].first, kAskNothingChanges);
  EXPECT_EQ(vmbtest::ReadFile(a), before);
  // Another stored aspect: the picture is written again, in place, whole.
  TestHost again;
  o.aspectRatio = 1.5f;
  ASSERT_EQ(ImageBatchEngine(again, o, FALSE), kBatchDone);
  EXPECT_TRUE(again.asked.empty());
  EXPECT_EQ(Decode(a).width, 64);
}

TEST(BatchEngine, EscapeStopsAndKeepsWhatWasWritten) {
  const fs::path dir = vmbtest::MakeScratchDir("escape");
  CopyPhoto(dir, "a.jpg");
  CopyPhoto(dir, "b.jpg");
  const fs::path out = dir / "out";
  fs::create_directories(out);
  TestHost host;
  BATCHOPTIONS o = OptionsFor(dir, {"a.jpg", "b.jpg"});
  o.destFolder = out.string();
  o.format = KF_FORMAT_PNG;
  // Escape is pressed after the first picture (small pictures are written
  // without a look in between).
  host.escapeAfterLooks = 1;
  EXPECT_EQ(ImageBatchEngine(host, o, FALSE), kBatchCancelled);
  EXPECT_EQ(Decode(out / "a.PNG").width, 64);
  EXPECT_FALSE(fs::exists(out / "b.PNG"));
}

TEST(BatchEngine, OriginalsGoToTheTrashOnlyAfterTheirOutput) {
  const fs::path dir = vmbtest::MakeScratchDir("trash");
  CopyPhoto(dir, "a.jpg");
  CopyPhoto(dir, "b.jpg");
  const fs::path out = dir / "out";
  fs::create_directories(out);
  TestHost host;
  host.answers[kMsgConvertFailedGoOn] = IDYES;
  BATCHOPTIONS o = OptionsFor(dir, {"a.jpg", "b.jpg"});
  o.destFolder = out.string();
  o.format = KF_FORMAT_PNG;
  o.colourMode = 8;  // 16 colours: PNG writes it
  o.deleteOriginals = TRUE;
  // b's output cannot be made: a folder stands in its place.
  fs::create_directories(out / "b.PNG");
  o.overwrite = TRUE;
  const int result = ImageBatchEngine(host, o, FALSE);
  EXPECT_NE(result, kBatchDone);
  EXPECT_EQ(Decode(out / "a.PNG").width, 64);
  EXPECT_FALSE(fs::exists(dir / "a.jpg"));  // in the trash
  EXPECT_TRUE(fs::exists(dir / "b.jpg"));   // kept: its output failed
  ASSERT_FALSE(host.asked.empty());
  EXPECT_EQ(host.asked[0].first, kAskMoveToTrash);

  // Writing over the source itself never trashes it.
  TestHost same;
  BATCHOPTIONS o2 = OptionsFor(dir, {"b.jpg"});
  o2.destFolder = dir.string();
  o2.overwrite = TRUE;
  o2.deleteOriginals = TRUE;
  o2.resize = TRUE;
  o2.sizeValue = 50;
  EXPECT_EQ(ImageBatchEngine(same, o2, FALSE), kBatchDone);
  EXPECT_EQ(Decode(dir / "b.jpg").width, 32);
  EXPECT_TRUE(same.asked.empty());
}

TEST(BatchEngine, RefusalsAndQuestions) {
  const fs::path dir = vmbtest::MakeScratchDir("refuse");
  CopyPhoto(dir, "a.jpg");
  vmbtest::WriteFile(dir / "bad.jpg", "not a picture");
  struct Case {
    const char* name;
    BatchItem item;
    UINT question;
  };
  const Case cases[] = {
      {"not an image", {"a.jpg", 8, false, {}}, kAskNotAnImage},
      {"cannot be opened", {"bad.jpg", kBatchKindImage, false, {}}, kAskCannotOpen},
  };
  for (const Case& c : cases)
    for (int answer : {IDYES, IDNO}) {
      TestHost host;
      host.answers[c.question] = answer;
      BATCHOPTIONS o = OptionsFor(dir, {});
      o.items = {c.item, {"a.jpg", kBatchKindImage, false, {}}};
      o.destFolder = (dir / "out").string();
      o.format = KF_FORMAT_PNG;
      fs::create_directories(o.destFolder);
      fs::remove(dir / "out" / "a.PNG");
      EXPECT_EQ(ImageBatchEngine(host, o, FALSE), answer == IDYES ? kBatchDone : kBatchStopped) << c.name;
      ASSERT_FALSE(host.asked.empty()) << c.name;
      EXPECT_EQ(host.asked[0].first, c.question) << c.name;
      EXPECT_EQ(fs::exists(dir / "out" / "a.PNG"), answer == IDYES) << c.name;
    }
  // A format that cannot take the colour mode: the failure rule of the last item.
  TestHost host;
  BATCHOPTIONS o = OptionsFor(dir, {"a.jpg"});
  o.destFolder = (dir / "out").string();
  o.format = KF_FORMAT_JPG;
  o.colourMode = 4;  // JPEG writes no 8-bit palette
  EXPECT_EQ(ImageBatchEngine(host, o, FALSE), kBatchStopped);
  EXPECT_EQ(host.shown, (std::vector<UINT>{kMsgConvertFailed}));
  // A prefix that leaves the destination writes nothing.
  TestHost climb;
  BATCHOPTIONS up = OptionsFor(dir, {"a.jpg"});
  up.destFolder = (dir / "out").string();
  up.prefix = "../../";
  up.format = KF_FORMAT_PNG;
  EXPECT_EQ(ImageBatchEngine(climb, up, FALSE), kBatchStopped);
  EXPECT_EQ(climb.shown, (std::vector<UINT>{kMsgNameOutsideFolder}));
  EXPECT_FALSE(fs::exists(dir.parent_path() / "a.PNG"));
}

TEST(BatchEngine, ReadOnlyOutputAndAlpha) {
  const fs::path dir = vmbtest::MakeScratchDir("alpha");
  // A PNG with transparency keeps it when converted to TIFF.
  std::vector<uint8_t> rgba(8 * 6 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? i : 200);
  HBUF32 b = nullptr;
  ASSERT_TRUE(buf32Alloc(&b, 32, 8, 6, 0, nullptr));
  for (int y = 0; y < 6; ++y) buf32Line(b, y, 2, &rgba[static_cast<size_t>(y) * 32]);
  ASSERT_EQ(gfnWriteBufferToFile((dir / "t.png").c_str(), KF_FORMAT_PNG, b, nullptr, IMGTYPE_RGBA32, 0, 0, nullptr,
                                 nullptr, nullptr), 1);
  buf32Free(b);
  TestHost host;
  BATCHOPTIONS o = OptionsFor(dir, {"t.png"});
  o.destFolder = (dir / "out").string();
  fs::create_directories(o.destFolder);
  o.format = KF_FORMAT_TIF;
  o.colourMode = 2;
  ASSERT_EQ(ImageBatchEngine(host, o, FALSE), kBatchDone);
  EXPECT_TRUE(Decode(dir / "out" / "t.TIF").alpha);

  // A read-only output is left alone after No, replaced after Yes.
  const fs::path tif = dir / "out" / "t.TIF";
  fs::permissions(tif, fs::perms::owner_read);
  const std::string before = vmbtest::ReadFile(tif);
  o.overwrite = TRUE;
  o.resize = TRUE;
  o.sizeValue = 50;
  TestHost no;
  no.answers[kMsgOutputReadOnly] = IDNO;
  ASSERT_EQ(ImageBatchEngine(no, o, FALSE), kBatchDone);
  EXPECT_EQ(no.shown, (std::vector<UINT>{kMsgOutputReadOnly}));
  EXPECT_EQ(vmbtest::ReadFile(tif), before);
  TestHost yes;
  ASSERT_EQ(ImageBatchEngine(yes, o, FALSE), kBatchDone);
  EXPECT_EQ(Decode(tif).width, 4);
}

TEST(BatchEngine, ExifSegmentOfBrokenOrForeignFiles) {
  const fs::path dir = vmbtest::MakeScratchDir("segments");
  const std::string photo = vmbtest::ReadFile(kPhoto);
  const std::string segment = ReadExifSegment(kPhoto.string());
  ASSERT_GT(segment.size(), 10u);
  EXPECT_EQ(segment.substr(4, 4), "Exif");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"not a JPEG", "GIF89a........"},
      {"cut inside a segment", photo.substr(0, 30)},
      {"length past the end", std::string("\xFF\xD8\xFF\xE1\x7F\xFF", 6) + "Exif"},
      {"only the start marker", std::string("\xFF\xD8", 2)},
  };
  for (const Case& c : cases) {
    const fs::path p = dir / "broken.jpg";
    vmbtest::WriteFile(p, c.bytes);
    EXPECT_TRUE(ReadExifSegment(p.string()).empty()) << c.name;
    EXPECT_FALSE(CarryMetadata(p.string(), segment)) << c.name;
    EXPECT_EQ(vmbtest::ReadFile(p), c.bytes) << c.name;
  }
}

// A picture written turned upright carries its photo's segment with an
// orientation tag that says so; one written as stored keeps the tag.
TEST(BatchEngine, ExifSegmentCarriedUprightSaysUpright) {
  const fs::path dir = vmbtest::MakeScratchDir("upright");
  const fs::path turned = dir / "turned.jpg";
  fs::copy_file(kPhoto, turned);
  {
    EXIFHANDLE h = kExifLoadFile(turned.c_str());
    ASSERT_TRUE(h);
    uint16_t six = 6;
    EXIFTAGVALUE v{KEXIF_TYPE_SHORT, 1, &six};
    ASSERT_EQ(kExifSetTag(h, KEXIF_TAG_ORIENTATION, &v, 0), 0);
    ASSERT_EQ(kExifSaveFile(h, turned.c_str()), 0);
    kExifDestroy(h);
  }
  ASSERT_EQ(kExifReadOrientation(turned.c_str()), 6);
  const std::string segment = ReadExifSegment(turned.string());
  for (const bool upright : {false, true}) {
    const fs::path target = dir / (upright ? "upright.jpg" : "stored.jpg");
    fs::copy_file(kPhoto, target);
    ASSERT_TRUE(CarryMetadata(target.string(), segment, upright));
    EXPECT_EQ(kExifReadOrientation(target.c_str()), upright ? 1 : 6);
    EXIFHANDLE h = kExifLoadFile(target.c_str());
    ASSERT_TRUE(h);
    EXIFTAGVALUE make{};
    EXPECT_EQ(kExifGetTag(h, KEXIF_TAG_MAKE, &make, 0), 0) << "the rest of the segment comes along";
    std::free(make.data);
    kExifDestroy(h);
  }
}

TEST(BatchEngine, JfifSwitch) {
  const int start = SetJfifOption(0);
  EXPECT_EQ(start, 1);  // not set yet
  EXPECT_EQ(SetJfifOption(1), 0);
  EXPECT_EQ(SetJfifOption(1), 1);
}

// A photo whose EXIF data cannot be read: converted to TIFF, which would
// not carry it, the run asks first and a No writes nothing; resized as a
// JPEG, which takes the segment as it stands, nothing is asked.
TEST(BatchEngine, AskedBeforeATiffWouldLoseTheExif) {
  const fs::path dir = vmbtest::MakeScratchDir("lostexif");
  ASSERT_FALSE(exiftest::CopyWithUnreadableExif("CanonEOS450D.jpg", dir / "broken.jpg").empty());
  const std::string exif = ReadExifSegment((dir / "broken.jpg").string());
  BATCHOPTIONS o = OptionsFor(dir, {"broken.jpg"});
  o.destFolder = (dir / "out").string();
  fs::create_directories(o.destFolder);
  o.format = KF_FORMAT_TIF;
  TestHost no;
  no.answers[kAskExifNotCarried] = IDNO;
  ASSERT_EQ(ImageBatchEngine(no, o, FALSE), kBatchDone);
  EXPECT_EQ(no.shown, (std::vector<UINT>{kAskExifNotCarried}));
  EXPECT_FALSE(fs::exists(dir / "out" / "broken.TIF"));
  TestHost yes;
  ASSERT_EQ(ImageBatchEngine(yes, o, FALSE), kBatchDone);
  EXPECT_EQ(yes.shown, (std::vector<UINT>{kAskExifNotCarried}));
  EXPECT_EQ(Decode(dir / "out" / "broken.TIF").width, 64);

  o.format = KF_FORMAT_JPG;
  o.resize = TRUE;
  o.sizeValue = 50;
  TestHost jpeg;
  ASSERT_EQ(ImageBatchEngine(jpeg, o, FALSE), kBatchDone);
  EXPECT_TRUE(jpeg.shown.empty());
  EXPECT_EQ(Decode(dir / "out" / "broken.jpg").width, 32);
  EXPECT_EQ(ReadExifSegment((dir / "out" / "broken.jpg").string()), exif);
}

// A photo whose maker note's values lie before it in its EXIF data, where
// nothing can move them into a TIFF file: converting it to TIFF asks first;
// No writes nothing, Yes writes it without the note.
TEST(BatchEngine, AskedBeforeATiffWouldLoseTheMakerNotes) {
  const fs::path dir = vmbtest::MakeScratchDir("lostnote");
  const fs::path photo = exiftest::MakeJpeg(dir / "a.jpg");
  // Exif IFD pointer in IFD0, the maker note in the Exif IFD: an IFD of one
  // 40-byte value at offset 16, before the note at 44.
  const unsigned char tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0,
                                1, 0, 0x69, 0x87, 4, 0, 1, 0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0,
                                1, 0, 0x7C, 0x92, 7, 0, 26, 0, 0, 0, 44, 0, 0, 0, 0, 0, 0, 0,
                                1, 0, 1, 0, 2, 0, 40, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0,
                                'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  std::string segment = std::string("\xFF\xE1") + char(0) + char(2 + 6 + sizeof tiff) + std::string("Exif\0\0", 6) +
                        std::string(reinterpret_cast<const char*>(tiff), sizeof tiff);
  std::string bytes = vmbtest::ReadFile(photo);
  bytes.insert(2, segment);
  vmbtest::WriteFile(photo, bytes);
  ASSERT_TRUE(CanCarryExif(ReadMetadataSegments(photo.string())));
  BATCHOPTIONS o = OptionsFor(dir, {"a.jpg"});
  o.destFolder = (dir / "out").string();
  fs::create_directories(o.destFolder);
  o.format = KF_FORMAT_TIF;
  TestHost no;
  no.answers[kAskMakerNoteNotCarried] = IDNO;
  ASSERT_EQ(ImageBatchEngine(no, o, FALSE), kBatchDone);
  EXPECT_EQ(no.shown, (std::vector<UINT>{kAskMakerNoteNotCarried}));
  EXPECT_FALSE(fs::exists(dir / "out" / "a.TIF"));
  TestHost yes;
  ASSERT_EQ(ImageBatchEngine(yes, o, FALSE), kBatchDone);
  EXPECT_EQ(yes.shown, (std::vector<UINT>{kAskMakerNoteNotCarried}));
  EXPECT_EQ(Decode(dir / "out" / "a.TIF").width, 64);
}

// A CMYK JPEG (its profile over several segments) is resized as the RGB
// picture its own profile makes of it, not refused; the CMYK profile,
// which does not describe the RGB picture, is not carried.
TEST(BatchEngine, ACmykJpegIsResizedAsRgb) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  const fs::path dir = vmbtest::MakeScratchDir("cmyk");
  fs::copy_file(exiftest::WholeCameraFile("CmykMultipleIcc.jpg"), dir / "a.jpg");
  ASSERT_EQ(exiftest::ExifTool(dir / "a.jpg", "ColorComponents"), "4");
  const fs::path out = dir / "out";
  fs::create_directories(out);
  TestHost host;
  BATCHOPTIONS o = OptionsFor(dir, {"a.jpg"});
  o.destFolder = out.string();
  o.format = KF_FORMAT_JPG;
  o.resize = TRUE;
  o.sizeValue = 50;
  ASSERT_EQ(ImageBatchEngine(host, o, FALSE), kBatchDone);
  EXPECT_TRUE(host.asked.empty());
  const Decoded d = Decode(out / "a.jpg");
  EXPECT_EQ(d.width, 70);
  EXPECT_EQ(d.height, 70);
  EXPECT_EQ(exiftest::ExifTool(out / "a.jpg", "ColorComponents"), "3");
  EXPECT_EQ(exiftest::ExifTool(out / "a.jpg", "ICC_Profile:ColorSpaceData"), "");
}
