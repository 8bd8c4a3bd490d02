/*
 * Checks the acquisition manager, the slicing settings and complete scans, with real files in
 * scratch folders. Fixture joins a manager to FakeHost, which records messages, busy calls and the
 * final selection for the tests to look at. Stored settings and the slicing state live outside the
 * fixture: values meant for the manager have to be written before it is built, and SlicingOn
 * switches slicing off again at its end. The scan tests pass a page with three photos to
 * OnScanImage and examine what was saved.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "SlicingTestPages.h"
#include "k32File/k32File.h"
#include "scan/AcquireManager.h"
#include "scan/AutoSlicing.h"
#include "settings/SettingsStore.h"
#include "testing/TestEnvironment.h"
#include "vmbBuf/vmbBuf.h"

namespace {

namespace fs = std::filesystem;
using scan::CAcquireManager;

// busy goes up and down with the two calls, so 0 after a scan means they were balanced. The
// default prefix is the only string with text, and the source of "Scan" in the expected names.
class FakeHost : public scan::IAcquireHost {
 public:
  std::string folder;
  int busy = 0;
  std::vector<UINT> messages;
  std::vector<std::string> selected;
  std::string GetFolderPath() const override { return folder; }
  void BeginBusy() override { ++busy; }
  void EndBusy() override { --busy; }
  void ShowMessage(UINT id) override { messages.push_back(id); }
  std::string LoadString(UINT id) const override { return id == scan::kIdsDefaultPrefix ? "Scan" : ""; }
  void SelectFiles(const std::vector<std::string>& names, const std::string&) override { selected = names; }
};

// The host is declared first, so it outlives the manager that is given its address. It is set
// before LoadSettings because a first run takes its prefix from the host.
struct Fixture {
  FakeHost host;
  CAcquireManager manager;
  Fixture() {
    host.folder = vmbtest::MakeScratchDir("pages").string();
    manager.SetHost(&host);
    manager.LoadSettings();
  }
};

void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

TEST(AcquireManager, FirstRunNamesJpegPagesWithTheDefaultPrefix) {
  Fixture f;
  EXPECT_EQ(f.manager.FileExt, "JPG");
  EXPECT_EQ(f.manager.Prefix, "Scan");
  EXPECT_EQ(f.manager.ImageType, 2);
  EXPECT_EQ(f.manager.FileFormat, k32FileGetFormatID("JPG", 0));
  std::string path;
  ASSERT_TRUE(f.manager.MakeNextFileName(&path));
  EXPECT_EQ(path, f.host.folder + "/Scan0000.JPG");
  // A folder given with its separator gets no second one.
  f.host.folder += "/";
  Touch(path);
  ASSERT_TRUE(f.manager.MakeNextFileName(&path));
  EXPECT_EQ(path, f.host.folder + "Scan0001.JPG");
}

TEST(AcquireManager, NumberingSkipsTakenNamesAndRefusesBadNames) {
  Fixture f;
  Touch(f.host.folder + "/Scan0000.JPG");
  Touch(f.host.folder + "/Scan0001.JPG");
  std::string path;
  ASSERT_TRUE(f.manager.MakeNextFileName(&path));
  EXPECT_EQ(fs::path(path).filename(), "Scan0002.JPG");
  EXPECT_EQ(f.manager.FileCount, 3);
  EXPECT_EQ(f.manager.MakeNumberedFileName("P", "JPG", 12000, 1, &path), 0);  // a start above 9999 restarts
  EXPECT_EQ(f.manager.MakeNumberedFileName("P", "JPG", 10000 - 1, 1, &path), 9999);
  // Only the start is held to 9999: once P9999.JPG exists, the search goes on to 10000 and the
  // number grows to five digits.
  Touch(path);
  EXPECT_EQ(f.manager.MakeNumberedFileName("P", "JPG", 9999, 1, &path), 10000);
  EXPECT_EQ(fs::path(path).filename(), "P10000.JPG");
  // "x..y" climbs nowhere but is refused as well.
  for (const char* bad : {"../up", "a/b", "..", ".", "x..y"}) EXPECT_EQ(f.manager.MakeNumberedFileName(bad, "JPG", 0, 1, &path), -1) << bad;
  EXPECT_FALSE(f.manager.SetPrefix("../evil"));
  EXPECT_EQ(f.manager.MakeNumberedFileName(std::string(300, 'p'), "JPG", 0, 1, &path), -1);
  f.host.folder.clear();
  EXPECT_EQ(f.manager.MakeNumberedFileName("P", "JPG", 0, 1, &path), -1);
}

TEST(AcquireManager, LoadRulesAndSaveDataTypes) {
  CSettingsStore store;
  // Written before the Fixture, whose constructor loads them. The count of 12000 restarts at 0,
  // ToWeb 7 ends as 2, and a DeviceType of 0 costs the device its name.
  store.WriteInt(scan::kAcquireSection, "FileCount", 12000);
  store.WriteInt(scan::kAcquireSection, "ToWeb", 7);
  store.WriteString(scan::kAcquireSection, "DeviceName", "scanner");
  store.WriteInt(scan::kAcquireSection, "DeviceType", 0);
  store.WriteString(scan::kAcquireSection, "Prefix", "../x");
  store.WriteInt(scan::kAcquireSection, "FileFormat", k32FileGetFormatID("PNG", 0));
  store.WriteInt(scan::kAcquireSection, "ImageType", 2);
  store.WriteString(scan::kAcquireSection, "FileExt", "PNG");
  Fixture f;
  EXPECT_EQ(f.manager.FileCount, 0);
  EXPECT_EQ(f.manager.ToWeb, 2);
  EXPECT_EQ(f.manager.DeviceName, "");
  EXPECT_EQ(f.manager.Prefix, "");  // a stored prefix that climbs out of the folder is dropped
  EXPECT_EQ(f.manager.FileExt, "PNG");
  // The mask is 0x28. A type that cannot be saved turns into 2, which both ImageType and
  // GetPreferredDataType(0x28) give here. 16-bit grey depends on the second mask: 2 while that is
  // 0, itself once bit 0x01 is set. 2048 comes back unchanged.
  f.manager.FileSaveCapability = 0x20 | 0x08;
  f.manager.ImageType = 2;
  f.manager.FileSaveCapabilityEx = 0;
  EXPECT_EQ(f.manager.GetSaveDataType(IMGTYPE_GREY8), IMGTYPE_GREY8);
  EXPECT_EQ(f.manager.GetSaveDataType(IMGTYPE_GREY16), 2u);
  f.manager.FileSaveCapabilityEx = 0x01;
  EXPECT_EQ(f.manager.GetSaveDataType(IMGTYPE_GREY16), IMGTYPE_GREY16);
  EXPECT_EQ(f.manager.GetSaveDataType(IMGTYPE_BILEVEL), 2u);
  EXPECT_EQ(f.manager.GetSaveDataType(2048), 2048u);
}

TEST(AcquireManager, SaveFormatChoice) {
  // 0x28 and 0x0C share bit 0x08 yet give 2 and 4, so the other bits take part in the choice. An
  // empty mask gives 0.
  EXPECT_EQ(CAcquireManager::GetPreferredDataType(0x28), 2u);
  EXPECT_EQ(CAcquireManager::GetPreferredDataType(0x0C), 4u);
  EXPECT_EQ(CAcquireManager::GetPreferredDataType(0x40), 1u);
  EXPECT_EQ(CAcquireManager::GetPreferredDataType(0), 0u);
  Fixture f;
  // A count other than 0 makes a restart visible: PNG in place of JPG leaves 7, "scan" in place of
  // "Scan" gives 0.
  f.manager.FileCount = 7;
  const int png = k32FileGetFormatID("PNG", 0);
  ASSERT_TRUE(f.manager.TakeSaveFormat(png, 0x2D, 0x03, "PNG", "Scan", 1));
  EXPECT_EQ(f.manager.FileCount, 7);  // only the format changed
  EXPECT_EQ(f.manager.ImageType, 2);
  EXPECT_EQ(f.manager.ToWeb, 1);
  ASSERT_TRUE(f.manager.TakeSaveFormat(png, 0x2D, 0x03, "PNG", "  scan \t", 1));
  EXPECT_EQ(f.manager.Prefix, "scan");  // letter case counts as a change
  EXPECT_EQ(f.manager.FileCount, 0);
  // Blanks alone are trimmed to an empty prefix, which is accepted; the refused one after it
  // leaves that in place.
  ASSERT_TRUE(f.manager.TakeSaveFormat(png, 0x2D, 0x03, "PNG", "   ", 1));
  EXPECT_EQ(f.manager.Prefix, "");
  EXPECT_FALSE(f.manager.TakeSaveFormat(png, 0x2D, 0x03, "PNG", "../x", 1));
  EXPECT_EQ(f.manager.Prefix, "");
}

TEST(AutoSlicingSettings, ValidatorTable) {
  struct Case {
    const char* text;
    int min, max;
    bool ok;
    int value;
  };
  // Outer blanks are dropped, inner ones refused. Text without digits, "" or "+", counts as valid
  // and yields c.min, so 1 for the range 1 to 48. Values out of range are refused, not clamped.
  const Case cases[] = {
      {"07", 1, 48, true, 7},  {"- 5", 1, 48, false, 0}, {"5x", 1, 48, false, 0}, {"48", 1, 48, true, 48},
      {"49", 1, 48, false, 0}, {"0", 0, 10, true, 0},    {"00", 0, 10, true, 0},   {"0x", 0, 10, false, 0},
      {"", 1, 48, true, 1},    {"  3\t", 1, 48, true, 3}, {"-5", -10, 10, true, -5}, {"+", 1, 48, true, 1},
      {"-1", 0, 10, false, 0},
  };
  for (const Case& c : cases) {
    // -99 lies in none of the ranges, so an output left unwritten shows.
    int v = -99;
    EXPECT_EQ(scan::ValidateNumericText(c.text, &v, c.min, c.max, FALSE, c.min, FALSE) != 0, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(scan::ParseHundredths("1.5"), 150);
  EXPECT_EQ(scan::ParseHundredths("-0.25"), -25);
  EXPECT_EQ(scan::ParseHundredths("3"), 300);
  EXPECT_EQ(scan::ParseHundredths("2a"), 0);
}

TEST(AutoSlicingSettings, LoadBringsStoredValuesIntoRange) {
  CSettingsStore store;
  store.WriteInt(scan::kAutoSlicingSection, "ImgNumber", 0);
  store.WriteInt(scan::kAutoSlicingSection, "Tolerance", 15);
  store.WriteInt(scan::kAutoSlicingSection, "BackColor", 9);
  scan::AutoSlicingSettings s;
  s.Load();
  // ImgNumber goes to the nearer limit, 0 to 1 and 99 to 48, while a BackColor of 9 falls back to
  // 0.
  EXPECT_EQ(s.ImgNumber, 1);
  EXPECT_EQ(s.Tolerance, 3);
  EXPECT_EQ(s.BackColor, 0);
  store.WriteInt(scan::kAutoSlicingSection, "ImgNumber", 99);
  s.Load();
  EXPECT_EQ(s.ImgNumber, 48);
}

// ---- whole scans through the manager ----

HBUF32 ThreePhotoPage(int* w, int* h) {
  *w = 1500, *h = 1900;
  // The photos' areas are 294400, 235200 and 350000, so the list is not in size order and a
  // largest-first result has to come from the slicing.
  const std::vector<scantest::TestPhoto> photos = {
      {450, 420, 640, 460, 4}, {1150, 500, 560, 420, -6}, {780, 1400, 700, 500, 8}};
  return scantest::PageBuffer(scantest::MakePage(*w, *h, 232, 6, photos), *w, *h);
}

// The state is shared by the whole program; without the destructor, later scans would be sliced
// too.
struct SlicingOn {
  explicit SlicingOn(int include) {
    auto& st = scan::ProgramSlicingState();
    st.active = true;
    st.settings = scan::AutoSlicingSettings{};
    st.settings.Include = include;
  }
  ~SlicingOn() { scan::ProgramSlicingState().active = false; }
};

TEST(AcquireManager, SlicedPageWritesItsPhotosLargestFirstThenThePage) {
  Fixture f;
  SlicingOn on(1);
  f.manager.BeginAcquisition(TRUE);
  int w, h;
  HBUF32 page = ThreePhotoPage(&w, &h);
  EXPECT_EQ(f.manager.OnScanImage(page, nullptr, 300, IMGTYPE_RGB24), 1);
  EXPECT_TRUE(f.host.messages.empty());
  EXPECT_EQ(f.host.busy, 0);
  ASSERT_EQ(f.manager.SavedFiles().size(), 4u);
  std::vector<int> widths;
  for (const std::string& p : f.manager.SavedFiles()) {
    HGLOBAL data = kfFileGetFileData(p.c_str(), nullptr);
    ASSERT_NE(data, nullptr) << p;
    HBUF32 b = gfnReadFileToBuffer(data, nullptr, nullptr, nullptr, nullptr, 0);
    k32FileFreeFileData(data);
    ASSERT_NE(b, nullptr);
    int bw = 0, bh = 0;
    buf32GetWHU(b, &bw, &bh, nullptr);
    // These are areas, not widths; the last has to be 1500 * 1900 = 2850000.
    widths.push_back(bw * bh);
    buf32Free(b);
  }
  EXPECT_EQ(fs::path(f.manager.SavedFiles()[0]).filename(), "Scan0000.JPG");
  EXPECT_GT(widths[0], widths[1]);
  EXPECT_GT(widths[1], widths[2]);
  EXPECT_EQ(widths[3], w * h);  // the whole page last
  f.manager.OnScanDone();
  EXPECT_EQ(f.host.selected.size(), 4u);
}

TEST(AcquireManager, FailedWritesAreShownOnceAndTheOtherPhotosGoOn) {
  Fixture f;
  SlicingOn on(0);
  f.manager.BeginAcquisition(TRUE);
  // The name of the second photo is taken by a folder: its write fails.
  fs::create_directory(f.host.folder + "/Scan0001.JPG");
  int w, h;
  HBUF32 page = ThreePhotoPage(&w, &h);
  EXPECT_EQ(f.manager.OnScanImage(page, nullptr, 300, IMGTYPE_RGB24), 0);
  EXPECT_EQ(f.host.messages, std::vector<UINT>{scan::kIdsAcquireFailed});
  // Three photos less the blocked one. The plain page below makes it 3, as the list runs on from
  // page to page.
  EXPECT_EQ(f.manager.SavedFiles().size(), 2u);
  // A plain scan afterwards saves whole pages.
  scan::ProgramSlicingState().active = false;
  page = ThreePhotoPage(&w, &h);
  EXPECT_EQ(f.manager.OnScanImage(page, nullptr, 300, IMGTYPE_RGB24), 1);
  EXPECT_EQ(f.manager.SavedFiles().size(), 3u);
}

}  // namespace
