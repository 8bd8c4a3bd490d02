// The serial cameras' downloads and clearing over a camera link held in memory.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "cardwiz/CardwizTexts.h"
#include "cardwiz/ClearSource.h"
#include "cardwiz/DownloadEngine.h"
#include "cardwiz/KodakCameras.h"
#include "platform/ByteOrder.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace cardwiz;

namespace {

// One picture in the fake camera. A nonzero announced makes the camera claim a size other than the
// data's, which is how the tests reach a picture over the limit and a buffer that is too small.
struct FakePicture {
  std::string name;
  std::string data;
  uint32_t announced = 0;  // 0: the data's size
};

// Plays both camera families from memory, with 0 returned for success and 1 for failure. The
// counters let a test check that an opened camera was closed again. Deleting adds to a counter and
// leaves the pictures in place, so a second download sees the same ones.
class FakeCamlink : public CCamlink {
 public:
  std::vector<std::vector<FakePicture>> folders{{}};  // DC210 uses folders[0]
  int16_t statusCount = -1;                           // -1: the pictures' count
  int opens = 0, closes = 0, deletes = 0, failDeleteAt = -1, failOpen = 0, lastModel = 0;

  int16_t DC210_OpenCamera(Dc210Open* params, CamlinkCamera* camera) override {
    EXPECT_EQ(params->magic, 517);
    EXPECT_EQ(&params->camera, camera);
    return Open(camera);
  }
  int16_t DC240_OpenCamera(Dc240Open* params, CamlinkCamera* camera, int32_t*, int32_t*) override {
    EXPECT_EQ(params->magic, 256);
    return Open(camera);
  }
  int16_t DC210_CloseCamera(CamlinkCamera* camera) override {
    ++closes;
    camera->open = 0;
    return 0;
  }
  int16_t DC210_GetStatus(CamlinkCamera*, uint8_t* status, int32_t) override {
    // A statusCount other than -1 goes out as it is: -5 is stored as 0xFFFB, which a reader of a
    // signed 16-bit count sees as -5.
    platform::StoreLE16(status + kStatusCountOffset,
                        static_cast<uint16_t>(statusCount >= 0 || statusCount < -1 ? statusCount
                                                                                   : static_cast<int16_t>(folders[0].size())));
    return 0;
  }
  int16_t DC210_GetAllPictureName(CamlinkCamera*, char* table) override {
    // No ending zero is written, so a shorter name ends properly only when the caller hands in a
    // zeroed table.
    for (size_t i = 0; i < folders[0].size(); ++i)
      std::memcpy(table + i * kDc210NameSize, folders[0][i].name.data(),
                  std::min(folders[0][i].name.size(), kDc210NameSize));  // may fill the entry without a zero
    return 0;
  }
  int16_t DC210_GetCameraPictInfo(CamlinkCamera*, int32_t index, int32_t, void*, uint8_t* info, void*) override {
    if (index < 0 || static_cast<size_t>(index) >= folders[0].size()) return 1;
    const FakePicture& p = folders[0][static_cast<size_t>(index)];
    platform::StoreLE32(info + kDc210InfoSizeOffset, p.announced ? p.announced : static_cast<uint32_t>(p.data.size()));
    // The first four bytes carry the index to DC210_GetNativePicture, which finds the picture by
    // this block, so the download must pass it on unchanged.
    platform::StoreLE32(info, static_cast<uint32_t>(index));
    return 0;
  }
  int16_t DC210_GetNativePicture(CamlinkCamera*, const uint8_t* info, CamlinkMemory* memory, int32_t) override {
    const FakePicture& p = folders[0][platform::LoadLE32(info)];
    // A buffer made to an announced size of 2 cannot take the three bytes of "one", which gives
    // the transfer failure.
    if (memory->size < p.data.size()) return 1;
    std::memcpy(memory->buffer, p.data.data(), p.data.size());
    return 0;
  }
  int16_t DC210_DeletePicture(CamlinkCamera*, int32_t index) override {
    if (index == failDeleteAt) return 1;
    ++deletes;
    return 0;
  }
  // One call serves two listings, chosen by mode: the folders of the camera or the pictures of one
  // folder. With a null table it reports just the count, so a caller can ask for the count, make
  // the table and call again.
  int16_t DC240_GetAllPictureName(CamlinkCamera*, const void* folder, int32_t* count, int32_t mode,
                                  uint8_t* table) override {
    if (mode == kDc240ListFolders) {
      EXPECT_STREQ(static_cast<const char*>(folder), "DCIM");
      *count = static_cast<int32_t>(folders.size());
      for (size_t f = 0; table && f < folders.size(); ++f)
        std::snprintf(reinterpret_cast<char*>(table + f * kDc240EntrySize), 256, "%zu", f);
      return 0;
    }
    // Folders are named by their index, "0", "1" and so on, so the name turns back into the index
    // here.
    const auto& pictures = folders[std::stoul(static_cast<const char*>(folder))];
    *count = static_cast<int32_t>(pictures.size());
    for (size_t i = 0; table && i < pictures.size(); ++i) {
      uint8_t* entry = table + i * kDc240EntrySize;
      std::memcpy(entry, pictures[i].name.data(), std::min<size_t>(pictures[i].name.size(), 255));
      platform::StoreLE32(entry + kDc240EntrySizeOffset,
                          pictures[i].announced ? pictures[i].announced : static_cast<uint32_t>(pictures[i].data.size()));
    }
    return 0;
  }
  int16_t DC240_GetFileFromCamera(CamlinkCamera*, const uint8_t* entry, CamlinkMemory* memory,
                                  CamlinkCallback* callback) override {
    EXPECT_EQ(callback->callback(0, 0, nullptr), 1);
    // Looks the picture up by name through all folders, since the entry does not say which folder
    // it came from. Names must therefore differ between folders, or the first that fits the buffer
    // is returned.
    for (const auto& pictures : folders)
      for (const FakePicture& p : pictures)
        if (p.name.compare(0, 255, reinterpret_cast<const char*>(entry)) == 0 && memory->size >= p.data.size()) {
          std::memcpy(memory->buffer, p.data.data(), p.data.size());
          return 0;
        }
    return 1;
  }
  int16_t DC240_DeletePicture(CamlinkCamera*, const uint8_t*) override {
    ++deletes;
    return 0;
  }

 private:
  // A refused open is not counted, so opens equals closes after it as long as the caller does not
  // close a camera that it failed to open.
  int16_t Open(CamlinkCamera* camera) {
    lastModel = camera->model;
    if (failOpen) return 1;
    ++opens;
    camera->open = 1;
    return 0;
  }
};

// Cancels at the text with the given index, counted from zero; -1 cancels nothing. Counting starts
// and finishes apart shows whether a progress display that was started was also finished.
class CancelAt : public CDSCWProgress {
 public:
  explicit CancelAt(int at) : at_(at) {}
  int starts = 0, finishes = 0, texts = 0;
  bool Start(HWND, int, int) override { return ++starts, true; }
  void Finish() override { ++finishes; }
  bool SetPos(int) override { return false; }
  bool Step(int) override { return false; }
  bool SetText(const std::string&) override { return texts++ == at_; }
  bool Pump() override { return false; }

 private:
  int at_;
};

// Lists the names in one folder without going deeper, so a subfolder made by mistake appears as an
// entry. The folder must exist, since directory_iterator throws otherwise.
std::set<std::string> Files(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// The type is matched with its case: "Kodak240" gives 0, the answer for a type that is not known.
TEST(KodakCameras, TypesAndModels) {
  EXPECT_EQ(KodakModelForType("kodak200"), 105);
  EXPECT_EQ(KodakModelForType("kodak210"), 106);
  EXPECT_EQ(KodakModelForType("kodak240"), 107);
  EXPECT_EQ(KodakModelForType("kodak280"), 108);
  EXPECT_EQ(KodakModelForType("Kodak240"), 0);
  EXPECT_TRUE(IsDc240Family(108));
  EXPECT_FALSE(IsDc240Family(106));
}

TEST(KodakCameras, Dc210DownloadNeverOverwritesAndNamesAreSafe) {
  FakeCamlink link;
  link.folders[0] = {{"DCP00001.JPG", "one"}, {"../../evil.JPG", "two"}, {"ABCDEFGHIJKLMNOPQRSTUVWX.JPG", "three"}};
  CCameraSettings options;
  options.previousFolder = vmbtest::MakeScratchDir("dc210").string();
  options.clearAfterTransfer = 1;
  ASSERT_TRUE(DownloadFromKodakDc210(link, nullptr, options, nullptr, 106)) << GetLastErrorText();
  // The fake keeps its pictures, so the second run offers the same three: DCP00001 is taken and
  // becomes DCP00002. A name without a number gets 0001 already in the first run.
  ASSERT_TRUE(DownloadFromKodakDc210(link, nullptr, options, nullptr, 106));
  EXPECT_EQ(link.lastModel, 106);
  // A second run takes the next numbers; separators never leave the folder;
  // a name filling its whole field is cut there (and, having no number of
  // its own, numbered after all of it).
  EXPECT_EQ(Files(options.previousFolder),
            (std::set<std::string>{"DCP00001.JPG", "DCP00002.JPG", ".._.._evil0001.JPG", ".._.._evil0002.JPG",
                                   "ABCDEFGHIJKLMNOPQRST0001", "ABCDEFGHIJKLMNOPQRST0002"}));
  EXPECT_EQ(vmbtest::ReadFile(fs::path(options.previousFolder) / "DCP00002.JPG"), "one");
  // Three pictures in two runs; clearAfterTransfer makes each download delete what it fetched.
  EXPECT_EQ(link.deletes, 6);
  EXPECT_EQ(link.opens, 2);
  EXPECT_EQ(link.closes, 2);
}

TEST(KodakCameras, Dc210FailuresAndOddCounts) {
  const fs::path dir = vmbtest::MakeScratchDir("dc210f");
  CCameraSettings options;
  options.previousFolder = dir.string();
  {
    FakeCamlink link;  // no pictures: nothing is read or written
    ASSERT_TRUE(DownloadFromKodakDc210(link, nullptr, options, nullptr, 105));
    link.statusCount = -5;  // a negative count is none
    ASSERT_TRUE(DownloadFromKodakDc210(link, nullptr, options, nullptr, 105));
    EXPECT_TRUE(Files(dir).empty());
  }
  // Each row fails at a later step than the one before: opening, then the size check against the
  // limit, then the transfer. Every row has its own error text, and in all of them opens and
  // closes must balance and no file may be written.
  const struct {
    const char* what;
    uint32_t announced;
    bool failOpen;
    unsigned text;
  } failures[] = {
      {"open", 0, true, kTextCameraOpenFailed},
      {"oversized", kMaxKodakPictureBytes + 1, false, kTextPictureInfoFailed},
      {"short buffer", 2, false, kTextTransferFailed},
  };
  for (const auto& f : failures) {
    FakeCamlink link;
    link.folders[0] = {{"DCP00001.JPG", "one", f.announced}};
    link.failOpen = f.failOpen;
    CancelAt progress(-1);
    DiscardLastError();
    EXPECT_FALSE(DownloadFromKodakDc210(link, nullptr, options, &progress, 106)) << f.what;
    EXPECT_EQ(GetLastErrorText(), LoadText(f.text)) << f.what;
    EXPECT_EQ(link.opens, link.closes) << f.what;
    EXPECT_EQ(progress.starts, progress.finishes) << f.what;
    EXPECT_TRUE(Files(dir).empty()) << f.what;
  }
  // A cancel keeps what arrived and succeeds.
  FakeCamlink link;
  link.folders[0] = {{"A0001.JPG", "a"}, {"A0002.JPG", "b"}, {"A0003.JPG", "c"}};
  CancelAt progress(1);
  // A cancel counts as success here, unlike TransferFilesToCard and DownloadByProfile, which
  // return false with the cancel text.
  EXPECT_TRUE(DownloadFromKodakDc210(link, nullptr, options, &progress, 106));
  EXPECT_EQ(Files(dir), (std::set<std::string>{"A0001.JPG"}));
  EXPECT_EQ(progress.finishes, 1);
}

TEST(KodakCameras, Dc240FoldersCancelOnlyTheirOwnRest) {
  FakeCamlink link;
  link.folders = {{{"P0001.JPG", "1"}, {"P0002.JPG", "2"}}, {{"Q0001.JPG", "3"}, {"Q0002.JPG", "4"}}};
  CCameraSettings options;
  options.previousFolder = vmbtest::MakeScratchDir("dc240").string();
  // The text count runs on across folders: 0 is P0001, 1 is P0002, where the cancel comes, and 2
  // and 3 are the pictures of the second folder, which is still downloaded.
  CancelAt progress(1);  // the second picture of the first folder
  ASSERT_TRUE(DownloadFromKodakDc240(link, nullptr, options, &progress, 107)) << GetLastErrorText();
  EXPECT_EQ(Files(options.previousFolder), (std::set<std::string>{"P0001.JPG", "Q0001.JPG", "Q0002.JPG"}));
  EXPECT_EQ(progress.starts, 2);
  EXPECT_EQ(progress.finishes, 2);
  EXPECT_EQ(link.closes, 1);

  EXPECT_TRUE(ClearKodakDc240(link, nullptr, nullptr, 108));
  // Clearing goes by what is on the camera, so P0002, which was not copied, is deleted too.
  EXPECT_EQ(link.deletes, 4);
  FakeCamlink dc210;
  dc210.folders[0] = {{"A", "a"}, {"B", "b"}};
  // The first picture is deleted and the second refused; the call fails, yet the camera has to be
  // closed.
  dc210.failDeleteAt = 1;
  DiscardLastError();
  EXPECT_FALSE(ClearKodakDc210(dc210, nullptr, nullptr, 106));
  EXPECT_EQ(GetLastErrorText(), LoadText(kTextPictureInfoFailed));
  EXPECT_EQ(dc210.closes, 1);
}

TEST(KodakCameras, ASerialCameraSourceIsDownloadedAndClearedByItsType) {
  const fs::path dir = vmbtest::MakeScratchDir("serialsource");
  // The two kodak types stand for the two camera families; "card" is no serial type, so the
  // download succeeds with nothing copied and the camera is not opened.
  for (const char* type : {"kodak240", "kodak210", "card"}) {
    SCOPED_TRACE(type);
    const bool kodak = std::string(type) != "card";
    FakeCamlink link;
    link.folders = {{{"P0001.JPG", "1"}, {"P0002.JPG", "2"}}};
    TransferContext ctx;
    ctx.kodakLink = &link;
    ctx.options.sourceFolderSelection = 2;
    ctx.options.cameraType = type;
    ctx.options.destinationRule = 3;
    ctx.options.specifiedFolder = (dir / type).string();
    fs::create_directories(dir / type);
    ASSERT_TRUE(DownloadToDestination(ctx, {}, std::tm{})) << GetLastErrorText();
    const std::set<std::string> want = kodak ? std::set<std::string>{"P0001.JPG", "P0002.JPG"} : std::set<std::string>{};
    EXPECT_EQ(Files(dir / type), want);
    EXPECT_EQ(link.opens, kodak ? 1 : 0);
    // Another type with this choice is done without touching the camera.
    ASSERT_TRUE(ClearSource(ctx, {}, nullptr)) << GetLastErrorText();
    // The two deletes come from ClearSource alone; a download that cleared as well would make
    // four.
    EXPECT_EQ(link.deletes, kodak ? 2 : 0);
    EXPECT_EQ(link.opens, link.closes);
  }
  // Without a link the real one is tried, which finds no serial port here.
  TransferContext ctx;
  ctx.options.sourceFolderSelection = 2;
  ctx.options.cameraType = "kodak280";
  DiscardLastError();
  EXPECT_FALSE(ClearSource(ctx, {}, nullptr));
  EXPECT_EQ(GetLastErrorText(), LoadText(kTextCameraOpenFailed));
}

TEST(KodakCameras, TheRealLinkFailsCleanlyWithoutACamera) {
  // The test world has no serial ports: the camera cannot be opened.
  CCameraSettings options;
  options.previousFolder = vmbtest::MakeScratchDir("none").string();
  // One model from each family, since the two have separate download functions.
  for (int model : {106, 107}) {
    auto link = MakeGphotoCamlink();
    DiscardLastError();
    const bool ok = IsDc240Family(model) ? DownloadFromKodakDc240(*link, nullptr, options, nullptr, model)
                                         : DownloadFromKodakDc210(*link, nullptr, options, nullptr, model);
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetLastErrorText(), LoadText(kTextCameraOpenFailed));
  }
}

}  // namespace
