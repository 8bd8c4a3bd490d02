// The disc catalog's commands routed through the main window: the catalog's
// root is among the folder tree's virtual roots, adding a disc from a drive
// walks it into the catalog and shows it in the tree, the same disc again
// is refused with the name it has, and the commands that need the tree's
// disc or drive are off without one.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "FrameGuiFixture.h"
#include "appcore/FileKinds.h"
#include "browsertreeui/DirTree.h"
#include "browsertreeui/LeftPane.h"
#include "mainframeui/CatalogCommands.h"
#include "mainframeui/MainFrame.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/DocTemplate.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsManager.h"
#include "vfscatalog/DiscDrives.h"
#include "vfscatalog/VfsCatalogSource.h"
#include "vfscatalogui/CatalogTexts.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace catalog_commands_test {

// One drive that holds a folder standing in for a disc.
class OneDrive : public CDiscDrives {
 public:
  std::string root;
  DWORD serial = 0;
  std::vector<std::string> ListDrives() override { return {root}; }
  std::string DisplayName(const std::string& r) override { return "Disc drive " + r; }
  bool ReadVolume(const std::string& r, VOLUMEINFO* out) override {
    if (r != root || serial == 0) return false;
    *out = VOLUMEINFO{};
    std::strcpy(out->VolumeName, "TRIP_2026");
    std::strcpy(out->FileSystemName, "CDFS");
    out->SerialNumber = serial;
    return true;
  }
};

class CatalogCommandsTest : public mainframetest::FrameGuiTest {
 protected:
  CatalogCommandsTest() { mediaLists_ = false; }
  void SetUp() override {
    FrameGuiTest::SetUp();
    CDiscDrives::SetCurrent(&drive_);
  }
  void RestoreHooks() override { CDiscDrives::SetCurrent(nullptr); }
  bool Enabled(CMainFrame* f, UINT id) {
    CCmdUI ui;
    ui.m_nID = id;
    f->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui);
    return ui.m_bEnabled;
  }
  OneDrive drive_;
};

}  // namespace catalog_commands_test

using catalog_commands_test::CatalogCommandsTest;

TEST_F(CatalogCommandsTest, AddingADiscPutsItIntoTheCatalogOnce) {
  const fs::path disc = vmbtest::MakeScratchDir("trip");
  vmbtest::WriteFile(disc / "DCIM/day1/beach.jpg", "b");
  vmbtest::WriteFile(disc / "DCIM/day2/hills.jpg", "h");
  drive_.root = disc.string();
  drive_.serial = 0x20262026;

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  const std::string rootName = CatalogText(IDS_CATALOG_ROOT);
  CDirTree* tree = f->GetTabContainer()->GetTree();
  std::vector<std::string> tops;
  const auto& model = tree->Model();
  for (browsertree::TreeItem item : model.Node(model.Root())->children) tops.push_back(model.Node(item)->text);
  EXPECT_NE(std::find(tops.begin(), tops.end(), rootName), tops.end());
  EXPECT_TRUE(Enabled(f, catalog_cmd::kAddDisc));
  tree->ClearContextItem();
  EXPECT_TRUE(Enabled(f, catalog_cmd::kAddDisc));

  vmbuitest::DialogScript script;
  script.Set(541, "Trip 2026").Press(IDOK);
  script.Run([&] {
    f->RouteCommand(catalog_cmd::kAddDisc);
    return INT_PTR{IDOK};
  });
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  auto* catalog = dynamic_cast<CVfsCatalogSource*>(CVfsManager::Instance().GetSource(VFS_SOURCE_CATALOG));
  ASSERT_NE(catalog, nullptr);
  std::string name;
  EXPECT_TRUE(catalog->FindDiscBySerial(0x20262026, &name));
  EXPECT_EQ(name, "Trip 2026");
  EXPECT_EQ(CVfsManager::Instance().GetFileAttributes(rootName + "/Trip 2026/DCIM/day2/hills.jpg"),
            kCatalogFileAttributes);
  // The disc chosen in the tree (right-clicked): its properties come up.
  const browsertree::TreeItem discItem = tree->Model().FindItem(rootName + "/Trip 2026", true);
  ASSERT_NE(discItem, 0);
  tree->SetContextItem(discItem);
  EXPECT_TRUE(Enabled(f, catalog_cmd::kDiscProperties));
  std::string shownName;
  vmbuitest::DialogScript props;
  props.Read(601, &shownName).Press(IDOK);
  props.Run([&] {
    f->RouteCommand(catalog_cmd::kDiscProperties);
    return INT_PTR{IDOK};
  });
  EXPECT_EQ(shownName, "Trip 2026");
  // The same from the tree's context menu of the disc, which the main
  // window runs.
  std::string fromMenu;
  tree->SetContextItem(discItem);
  vmbuitest::DialogScript menuProps;
  menuProps.Read(601, &fromMenu).Press(IDCANCEL);
  menuProps.Run([&] {
    wxCommandEvent pick(wxEVT_MENU, catalog_cmd::kDiscProperties);
    tree->ProcessWindowEvent(pick);
    return INT_PTR{IDCANCEL};
  });
  EXPECT_EQ(fromMenu, "Trip 2026");

  // The same disc again: refused with the name it has, nothing changes.
  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript again;
  again.Set(541, "Another name").Press(IDOK);
  again.Run([&] {
    f->RouteCommand(catalog_cmd::kAddDisc);
    return INT_PTR{IDOK};
  });
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("Trip 2026"), std::string::npos);
  EXPECT_NE(boxes.Boxes()[0].text.find("2026-2026"), std::string::npos);
  EXPECT_FALSE(catalog->HasDisc("Another name"));
  f->Close(true);
}
