#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/FileSelection.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsRootInfo.h"
#include "vfs/VfsSource.h"

namespace fs = std::filesystem;

namespace {

// A source whose files are handed out as copies in a scratch folder, noting
// how each copy comes back.
class CopyingSource : public CVfsSource {
 public:
  // The type set here is the one the test later passes to GetSource to find this object again.
  explicit CopyingSource(fs::path scratch) : scratch_(std::move(scratch)) { m_type = VFS_SOURCE_CAMERA; }
  std::map<std::string, BOOL> released;  // path -> modified
  DWORD GetFileAttributes(const std::string& path) override {
    if (path == "Cam" || path == "Cam/") return FILE_ATTRIBUTE_DIRECTORY;
    return path.rfind("Cam/", 0) == 0 ? FILE_ATTRIBUTE_NORMAL : INVALID_FILE_ATTRIBUTES;
  }
  // Every call writes the seven bytes afresh, so asking twice for one path would overwrite an edit
  // made in between.
  BOOL GetRealPath(const std::string& path, int, std::string& out, int, BOOL, BOOL) override {
    out = (scratch_ / fs::path(path).filename()).string();
    vmbtest::WriteFile(out, "picture");
    return TRUE;
  }
  BOOL ReleaseRealPath(const std::string& path, int, BOOL modified, BOOL) override {
    released[path] = modified;
    return TRUE;
  }

 private:
  fs::path scratch_;
};

BROWSERITEM Item(const char* name, int kind, DWORD flags = 0) {
  BROWSERITEM item;
  InitBrowserItem(&item);
  std::snprintf(item.szName, sizeof(item.szName), "%s", name);
  item.nKind = kind;
  item.dwFlags = flags;
  return item;
}

class FileSelectionTest : public ::testing::Test {
 protected:
  // The order of the table gives the model indexes the tests use, from 0 for ".." to 5 for
  // "link.lnk". Only ranked records get a description; rank 0 leaves nDescIndex as InitBrowserItem
  // set it.
  void SetUp() override {
    model_.SetFolderPath("Cam/");
    const struct {
      const char* name;
      int kind;
      DWORD flags;
      int rank;
    } items[] = {
        {"..", BI_KIND_FOLDER, 0, 0},        {"r0.jpg", BI_KIND_IMAGE, 0, 0},
        {"r1.jpg", BI_KIND_IMAGE, 0, 1},     {"r2.avi", BI_KIND_VIDEO, 0, 2},
        {"r3.jpg", BI_KIND_IMAGE, 0, 3},     {"link.lnk", BI_KIND_IMAGE, BI_FLAG_SHORTCUT, 1},
    };
    for (const auto& i : items) {
      BROWSERITEM item = Item(i.name, i.kind, i.flags);
      if (i.rank) {
        item.nDescIndex = model_.Descriptions().fnAdd(i.name, "", "Cam/", static_cast<emDescRank>(i.rank));
      }
      model_.AddItem(std::move(item));
    }
  }
  std::vector<std::string> Taken(CFileSelection& s) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < s.GetCount(); ++i) names.push_back(s.GetName(i));
    return names;
  }
  CFolderModel model_;
};

}  // namespace

TEST_F(FileSelectionTest, ModesTakeKindsRanksAndShortcutsAsAsked) {
  // Runs backwards so that the two orders can be told apart: SELECT_ALL_OF_KINDS answers in model
  // order, the other modes in the order of this list.
  const std::vector<int32_t> selected = {5, 4, 3, 2, 1, 0};  // list order
  struct Case {
    int mode;
    DWORD mask;
    BOOL shortcuts;
    std::vector<std::string> names;
  };
  // The rank modes find r2.avi even with a mask of 0, so the mask does not limit them. For
  // SELECT_RANK_1_2 the list is walked 5 to 0: the shortcut is left out, r3.jpg has rank 3, then
  // r2.avi and r1.jpg are taken.
  const std::vector<Case> cases = {
      {SELECT_ALL_OF_KINDS, BI_KIND_IMAGE, FALSE, {"r0.jpg", "r1.jpg", "r3.jpg"}},
      {SELECT_ALL_OF_KINDS, 0xFFFFFFFF, FALSE, {"..", "r0.jpg", "r1.jpg", "r2.avi", "r3.jpg", "link.lnk"}},
      {SELECT_SELECTED, BI_KIND_IMAGE | BI_KIND_VIDEO, TRUE, {"link.lnk", "r3.jpg", "r2.avi", "r1.jpg", "r0.jpg"}},
      {SELECT_RANK_1, BI_KIND_IMAGE, TRUE, {"link.lnk", "r1.jpg"}},
      {SELECT_RANK_2, 0, FALSE, {"r2.avi"}},
      {SELECT_RANK_3, 0, FALSE, {"r3.jpg"}},
      {SELECT_RANK_1_2, 0, FALSE, {"r2.avi", "r1.jpg"}},
      {SELECT_RANK_1_2_3, 0, FALSE, {"r3.jpg", "r2.avi", "r1.jpg"}},
      {SELECT_UNRANKED, 0, FALSE, {"r0.jpg", ".."}},
      {8, 0xFFFFFFFF, TRUE, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    CFileSelection selection(model_, selected, c.mode, c.mask, c.shortcuts);
    EXPECT_EQ(Taken(selection), c.names);
    EXPECT_EQ(selection.ContainsParentEntry(),
              std::find(c.names.begin(), c.names.end(), "..") != c.names.end() ? TRUE : FALSE);
  }
  // Indexes past 65,535 are kept whole.
  CFolderModel big;
  big.SetFolderPath("Cam/");
  // One more than the index used, making 70000 the last valid one; cut to 16 bits it would be
  // 4464, an unnamed record.
  ASSERT_TRUE(big.Records().SetSize(70001));
  std::snprintf(big.GetItem(70000)->szName, 260, "last.jpg");
  big.GetItem(70000)->nKind = BI_KIND_IMAGE;
  CFileSelection far(big, {70000}, SELECT_SELECTED, BI_KIND_IMAGE, FALSE);
  ASSERT_EQ(far.GetCount(), 1);
  EXPECT_EQ(far.GetModelIndex(0), 70000);
  EXPECT_EQ(far.GetPath(0), "Cam/last.jpg");
}

TEST_F(FileSelectionTest, ChangedCopiesGoBackAsModified) {
  auto& vfs = CVfsManager::Instance();
  auto previous = vfs.InstallSource(std::make_unique<CopyingSource>(vmbtest::MakeScratchDir("copies")));
  // The manager owns the source now; this borrowed pointer is good only until the previous source
  // is put back.
  auto* source = static_cast<CopyingSource*>(vfs.GetSource(VFS_SOURCE_CAMERA));
  {
    CFileSelection selection(model_, {1, 2, 4}, SELECT_SELECTED, BI_KIND_IMAGE, FALSE);
    ASSERT_EQ(selection.GetCount(), 3);
    const std::string read = selection.GetRealPath(0);
    const std::string edited = selection.GetRealPath(1);
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(selection.GetRealPath(1), edited);  // materialised once
    // An edit within the same second, of the same size, still counts.
    std::ofstream(edited, std::ios::binary | std::ios::in) << "PICTURE";
    // The stream above was a temporary, already closed, so its write cannot disturb the time set
    // here, one microsecond later than before.
    fs::last_write_time(edited, fs::last_write_time(edited) + std::chrono::nanoseconds(1000));
  }
  // r3.jpg was selected but its real path never asked for, so only two copies return. The count is
  // checked first because operator[] below would add a missing path as FALSE.
  EXPECT_EQ(source->released.size(), 2u);
  EXPECT_EQ(source->released["Cam/r0.jpg"], FALSE);
  EXPECT_EQ(source->released["Cam/r1.jpg"], TRUE);
  vfs.InstallSource(std::move(previous));
}
