// The disc catalog's dialogs on a display: the add-disc dialog reads the
// chosen drive's volume, refuses bad and taken names and fills the disc
// record; the properties dialog counts a catalogued disc's files while it is
// open and stops counting when it closes; the walk's progress window; the
// arrival question. Each saves a screenshot.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <wx/choice.h>
#include <wx/textctrl.h>

#include "CatalogTestKit.h"
#include "appdialogs/ProgressDlg.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WinMessages.h"
#include "vfscatalog/DiscCounter.h"
#include "vfscatalogui/CatalogDialogs.h"
#include "vfscatalogui/CatalogTexts.h"
#include "vfscatalogui/CatalogWalkProgress.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

using namespace catalogtest;
using namespace std::chrono_literals;

namespace {

class CatalogDialogsTest : public CatalogFixture {
 protected:
  void SetUp() override {
    CatalogFixture::SetUp();
    platform::ui::StartMessageLayer();
    resources_ = std::make_unique<vmbuitest::ProgramResources>();
    ASSERT_TRUE(resources_->Loaded());
  }
  void TearDown() override {
    for (wxWindow* w : wxTopLevelWindows) w->Destroy();
    platform::ui::PumpMessages();
    if (wxTheApp) wxTheApp->ProcessIdle();
    resources_.reset();
    CatalogFixture::TearDown();
  }
  std::unique_ptr<vmbuitest::ProgramResources> resources_;
};

bool OkEnabled(wxDialog* dialog) {
  wxWindow* ok = vmbuitest::FindChildById(dialog, IDOK);
  return ok && ok->IsEnabled();
}

}  // namespace

TEST_F(CatalogDialogsTest, AddDiscValidatesTheNameAndFillsTheDiscRecord) {
  fs::path kept = MakeDisc("kept", {{"a.jpg", "a"}});
  ASSERT_EQ(Add(kept, "Holiday", 0x11110000), AddDiscResult::Added);
  fs::path first = MakeDisc("first", {{"x.jpg", "x"}});
  fs::path second = MakeDisc("second", {{"y.jpg", "y"}});
  drives.Put(first.string(), 0xCAFE0001, "FIRST_DISC");
  drives.Put(second.string(), 0xBEEF0002, "SECOND");

  vmbuitest::MessageBoxRecorder boxes;
  CAddDiscDlg dlg(nullptr, 0, second.string(), source);
  std::string serial, label, emptyOk, afterChange;
  bool okWhenEmpty = true, okWhenNamed = false;
  vmbuitest::DialogScript script;
  script.Read(601, &serial)
      .Read(602, &label)
      .Do([&](wxDialog* d) { vmbuitest::SaveScreenshot(d, "catalog_add_disc"); })
      .Set(541, "")
      .Do([&](wxDialog* d) { okWhenEmpty = OkEnabled(d); })
      .Set(541, "Photos: 2026")
      .Press(IDOK)  // refused: a colon
      .Set(541, "..")
      .Press(IDOK)  // refused: dots
      .Set(541, "HOLIDAY")
      .Press(IDOK)  // refused: the name of another disc
      .Select(671, 0)  // the other drive: its label becomes the name
      .Read(601, &afterChange)
      .Set(541, "Summer Trip")
      .Do([&](wxDialog* d) { okWhenNamed = OkEnabled(d); })
      .Press(IDOK);
  // The drive list is in the order of the drives: first, then second.
  ASSERT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(serial, "BEEF-0002");
  EXPECT_EQ(label, "SECOND");
  EXPECT_FALSE(okWhenEmpty);
  EXPECT_TRUE(okWhenNamed);
  EXPECT_EQ(afterChange, "CAFE-0001");
  ASSERT_EQ(boxes.Count(), 3u);
  EXPECT_EQ(boxes.Boxes()[0].text, CatalogText(IDS_CATALOG_BAD_NAME));
  EXPECT_EQ(boxes.Boxes()[1].text, CatalogText(IDS_CATALOG_BAD_NAME));
  EXPECT_NE(boxes.Boxes()[2].text.find("HOLIDAY"), std::string::npos);
  EXPECT_STREQ(dlg.m_volume.CatalogName, "Summer Trip");
  EXPECT_EQ(dlg.m_volume.SerialNumber, 0xCAFE0001u);
  EXPECT_EQ(dlg.m_drive, first.string());
  EXPECT_GT(dlg.m_volume.CatalogTime, 133000000000000000ull);  // now, in UTC
}

TEST_F(CatalogDialogsTest, AddDiscWithoutADiscOrAGivenDrive) {
  // An empty drive: nothing to read, OK stays off.
  drives.Put("/no-disc-here", 0);
  CAddDiscDlg empty(nullptr, 0, "", source);
  bool ok = true;
  std::string serial = "x";
  vmbuitest::DialogScript script;
  script.Read(601, &serial).Set(541, "Anything").Do([&](wxDialog* d) { ok = OkEnabled(d); }).Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return empty.DoModal(); }), IDCANCEL);
  EXPECT_FALSE(ok);
  EXPECT_EQ(serial, "");

  // Mode 1: the drive is given, its list is off and OK says Add.
  fs::path disc = MakeDisc("given", {{"x.jpg", "x"}});
  drives.Put(disc.string(), 0x00420042, "GIVEN");
  CAddDiscDlg given(nullptr, 1, disc.string() + "/", source);
  bool listEnabled = true;
  std::string okText;
  vmbuitest::DialogScript second;
  second.Read(IDOK, &okText)
      .Do([&](wxDialog* d) {
        listEnabled = vmbuitest::FindChildById(d, 671)->IsEnabled();
        vmbuitest::SaveScreenshot(d, "catalog_add_this_disc");
      })
      // The disc in the drive changes while the dialog is open.
      .Do([&](wxDialog* d) {
        drives.Put(disc.string(), 0x00770077, "CHANGED");
        dynamic_cast<CDialog*>(d)->SendMessage(WM_DEVICECHANGE, 0x8000, 0);
      })
      .Press(IDOK);
  EXPECT_EQ(second.Run([&] { return given.DoModal(); }), IDOK);
  EXPECT_FALSE(listEnabled);
  EXPECT_EQ(okText, CatalogText(IDS_CATALOG_ADD_BUTTON));
  EXPECT_STREQ(given.m_volume.CatalogName, "CHANGED");
  EXPECT_EQ(given.m_volume.SerialNumber, 0x00770077u);
}

TEST_F(CatalogDialogsTest, PropertiesCountTheDiscAndStopCountingWhenClosed) {
  std::map<std::string, std::string> files{{"DCIM/a.jpg", std::string(1000, 'a')},
                                           {"DCIM/b.png", std::string(500, 'b')},
                                           {"notes.txt", std::string(24, 'n')}};
  for (int i = 0; i < 40; ++i) files["many/f" + std::to_string(i) + "/pic.jpg"] = "p";
  fs::path disc = MakeDisc("props", files);
  ASSERT_EQ(Add(disc, "Counted", 0x0000F00D), AddDiscResult::Added);
  const std::vector<uint8_t> dib = MakeDib(1);
  ASSERT_TRUE(source->StoreThumbnail("Catalog/Counted/DCIM/a.jpg", const_cast<uint8_t*>(dib.data()),
                                     static_cast<DWORD>(dib.size())));

  std::string name, serial, files605, pictures607, bytes606;
  CCatalogDiscPropDlg* shown = nullptr;
  vmbuitest::DialogScript script;
  // The last snapshot (all 43 files) is the whole count: files come last in
  // each folder, after its thumbnails.
  script.Do([&](wxDialog*) {
          EXPECT_TRUE(vmbuitest::PumpUntil([&] { return shown && shown->m_shown.files == 43; },
                                           "the whole disc counted", 60000ms));
        })
      .Read(601, &name)
      .Read(603, &serial)
      .Read(605, &files605)
      .Read(606, &bytes606)
      .Read(607, &pictures607)
      .Do([&](wxDialog* d) { vmbuitest::SaveScreenshot(d, "catalog_disc_properties"); })
      .Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] {
    CCatalogDiscPropDlg dlg(nullptr, vfs, source);
    shown = &dlg;
    if (!source->GetVolumeInfo("Counted", &dlg.m_volume)) return INT_PTR{-2};
    const INT_PTR result = dlg.DoModal("Catalog/Counted");
    EXPECT_TRUE(dlg.m_countStopped);
    EXPECT_EQ(dlg.m_shown.files, 43);
    EXPECT_EQ(dlg.m_shown.pictures, 42);
    EXPECT_EQ(dlg.m_shown.pictureBytes, 1540);
    EXPECT_GT(dlg.m_shown.thumbnailBytes, 0);
    return result;
  }),
            IDCANCEL);
  (void)shown;
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(name, "Counted");
  EXPECT_EQ(serial, "0000F00D");
  EXPECT_EQ(files605, "43");
  EXPECT_EQ(pictures607, "42");

  // Escape while a large disc is still being counted: the dialog waits for
  // the count to stop before it goes. The count is held after its first
  // folder until the stop arrives, so the escape always comes mid-count,
  // however fast the machine.
  for (int i = 0; i < 3000; ++i) files["big/d" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".jpg"] = "j";
  fs::path big = MakeDisc("big", files);
  ASSERT_EQ(Add(big, "Big", 0x0000BEEF), AddDiscResult::Added);
  std::atomic<bool> held{false};
  CDiscCounter::SetFolderHookForTests([&](const DiscCounts&, const std::function<bool()>& stopAsked) {
    if (held.exchange(true)) return;
    const auto end = std::chrono::steady_clock::now() + vmbuitest::kBusyMachineLimit;
    while (!stopAsked() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
  });
  struct HookReset {
    ~HookReset() { CDiscCounter::SetFolderHookForTests(nullptr); }
  } hookReset;
  vmbuitest::DialogScript quick;
  quick.Do([&](wxDialog*) { EXPECT_TRUE(vmbuitest::PumpUntil([&] { return held.load(); }, "the count held")); })
      .Press(IDCANCEL);
  bool stopped = false;
  int counted = -1;
  EXPECT_EQ(quick.Run([&] {
    CCatalogDiscPropDlg dlg(nullptr, vfs, source);
    source->GetVolumeInfo("Big", &dlg.m_volume);
    const INT_PTR result = dlg.DoModal("Catalog/Big");
    stopped = dlg.m_countStopped;
    counted = dlg.m_shown.files;
    return result;
  }),
            IDCANCEL);
  EXPECT_TRUE(held);
  EXPECT_TRUE(stopped);
  EXPECT_LT(counted, 3043);

  // A folder inside a disc has no disc record: no dialog.
  EXPECT_EQ(ShowDiscProperties(nullptr, vfs, *source, "Catalog/Counted/DCIM"), -1);
}

TEST_F(CatalogDialogsTest, TheWalkShowsItsProgressAndTheArrivalQuestionAnswers) {
  std::map<std::string, std::string> files;
  for (int i = 0; i < 6; ++i) files["folder" + std::to_string(i) + "/p.jpg"] = "p";
  fs::path disc = MakeDisc("walked", files);
  drives.Put(disc.string(), 0x0000ABBA, "WALKED");
  VOLUMEINFO volume{};
  ASSERT_TRUE(drives.ReadVolume(disc.string(), &volume));
  std::strcpy(volume.CatalogName, "Walked");
  CCatalogWalkProgress progress(nullptr);
  struct Watching : ICatalogWalkProgress {
    CCatalogWalkProgress& inner;
    int steps = 0;
    explicit Watching(CCatalogWalkProgress& p) : inner(p) {}
    bool Begin(int total) override { return inner.Begin(total); }
    void ShowFolder(const std::string& path) override { inner.ShowFolder(path); }
    void Step() override {
      inner.Step();
      if (++steps == 4) vmbuitest::SaveScreenshot(inner.Dialog(), "catalog_walk_progress");
    }
    bool IsCancelled() override { return inner.IsCancelled(); }
    void End() override { inner.End(); }
  } watching(progress);
  EXPECT_EQ(AddDiscToCatalog(*source, volume, disc.string(), watching), AddDiscResult::Added);
  EXPECT_EQ(watching.steps, 7);
  EXPECT_EQ(progress.Dialog(), nullptr);
  EXPECT_EQ(List("Catalog/Walked/*.*").size(), 6u);

  CAddDiscPromptDlg prompt;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) { vmbuitest::SaveScreenshot(d, "catalog_new_disc_question"); }).Check(521, BST_CHECKED).Press(IDOK);
  EXPECT_EQ(script.Run([&] { return prompt.DoModal(); }), IDOK);
  EXPECT_EQ(prompt.m_doNotAskAgain, 1);
  CAddDiscPromptDlg nothing;
  vmbuitest::DialogScript no;
  no.Set(502, "1").Press(IDOK);
  EXPECT_EQ(no.Run([&] { return nothing.DoModal(); }), IDCANCEL);
}

TEST_F(CatalogDialogsTest, ADamagedCatalogIsReportedAndLeftAsItIs) {
  const fs::path folder = vmbtest::MakeScratchDir("damaged");
  const std::string junk(600, 'x');
  vmbtest::WriteFile(folder / kCatalogDataFile, junk);
  CVfsManager other;
  vmbuitest::MessageBoxRecorder boxes;
  EXPECT_EQ(AddDiscCatalogRoot(other, folder.string()), "");
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find((folder / kCatalogDataFile).string()), std::string::npos);
  EXPECT_EQ(vmbtest::ReadFile(folder / kCatalogDataFile), junk);
  // A sound one opens without a word.
  const fs::path fresh = vmbtest::MakeScratchDir("fresh");
  CVfsManager third;
  EXPECT_EQ(AddDiscCatalogRoot(third, fresh.string()), fresh.string());
  // Asked again, as a second window asks: still open, without a word.
  EXPECT_EQ(AddDiscCatalogRoot(third, fresh.string()), fresh.string());
  std::vector<std::string> roots;
  third.GetSource(VFS_SOURCE_CATALOG)->GetRoots(roots);
  EXPECT_EQ(roots.size(), 1u);
  // Another folder: the catalog moves there.
  const fs::path moved = vmbtest::MakeScratchDir("moved");
  EXPECT_EQ(AddDiscCatalogRoot(third, moved.string()), moved.string());
  auto* catalog = dynamic_cast<CVfsCatalogSource*>(third.GetSource(VFS_SOURCE_CATALOG));
  ASSERT_NE(catalog, nullptr);
  EXPECT_EQ(catalog->GetDataFile(), (moved / kCatalogDataFile).string());
  EXPECT_EQ(boxes.Count(), 1u);
}
