#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FilesTestHost.h"
#include "files/FileOperation.h"
#include "files/FileUndoHistory.h"
#include "platform/Files.h"
#include "platform/LastError.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsManager.h"

namespace fs = std::filesystem;

namespace {

int Delete(CFileOperationEngine& engine, const std::vector<std::string>& paths, bool toTrash) {
  const std::string list = MakeFileOpList(paths);
  SHFILEOPSTRUCTA op;
  op.wFunc = FO_DELETE;
  op.pFrom = list.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | (toTrash ? FOF_ALLOWUNDO : 0);
  return engine.DoFileOperation(op, FALSE, TRUE);
}

}  // namespace

// The trash lives in the test's own data folder; everything that touches it
// runs in this one test so that it never meets another test's folder.
TEST(FileUndo, DeletionsComeBackFromTheTrashAndGoAgain) {
  const std::string data = getenv("XDG_DATA_HOME");
  CVfsManager vfs;
  ScriptedHost host;
  CFileUndoHistory undo;
  CFileOperationEngine engine(vfs, host, &undo);
  int refreshed = 0;
  undo.SetRefreshProc([&] { ++refreshed; });
  const fs::path dir = vmbtest::MakeScratchDir("undo");

  // Three pictures: deleted, undone, redone.
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    paths.push_back((dir / ("p" + std::to_string(i) + ".png")).string());
    vmbtest::WriteFile(paths.back(), "picture " + std::to_string(i));
  }
  ASSERT_EQ(Delete(engine, paths, true), 0) << GetLastError();
  for (const std::string& p : paths) EXPECT_FALSE(fs::exists(p));
  ASSERT_EQ(undo.GetState(), CFileUndoHistory::kUndo);
  ASSERT_EQ(undo.RecycledItems().size(), 3u);
  for (const std::string& info : undo.RecycledItems()) EXPECT_TRUE(info.starts_with(data)) << info;
  EXPECT_TRUE(undo.Undo());
  EXPECT_EQ(undo.GetState(), CFileUndoHistory::kRedo);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(vmbtest::ReadFile(paths[i]), "picture " + std::to_string(i));
  EXPECT_TRUE(undo.Redo(engine));
  EXPECT_EQ(undo.GetState(), CFileUndoHistory::kUndo);
  EXPECT_EQ(refreshed, 1);
  for (const std::string& p : paths) EXPECT_FALSE(fs::exists(p));
  EXPECT_TRUE(undo.Undo());
  for (const std::string& p : paths) EXPECT_TRUE(fs::exists(p));

  // A folder comes back with everything that was in it.
  const fs::path folder = dir / "album";
  vmbtest::WriteFile(folder / "a.png", "a");
  vmbtest::WriteFile(folder / "deeper/b.png", "b");
  ASSERT_EQ(Delete(engine, {folder.string()}, true), 0);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(undo.Undo());
  EXPECT_EQ(vmbtest::ReadFile(folder / "a.png"), "a");
  EXPECT_EQ(vmbtest::ReadFile(folder / "deeper/b.png"), "b");

  // An item that was in the trash before, from the same place, is never
  // taken back by this undo; a place taken again makes the undo fail and
  // the item stays in the trash.
  const std::string same = (dir / "same.png").string();
  vmbtest::WriteFile(same, "earlier");
  ASSERT_TRUE(platform::MoveToTrash(same.c_str(), nullptr));
  vmbtest::WriteFile(same, "later");
  const std::string other = (dir / "other.png").string();
  vmbtest::WriteFile(other, "other");
  ASSERT_EQ(Delete(engine, {same, other}, true), 0);
  ASSERT_EQ(undo.RecycledItems().size(), 2u);
  vmbtest::WriteFile(other, "new file in the old place");
  EXPECT_FALSE(undo.Undo());
  EXPECT_EQ(undo.GetState(), CFileUndoHistory::kNothing);
  EXPECT_EQ(vmbtest::ReadFile(same), "later");
  EXPECT_EQ(vmbtest::ReadFile(other), "new file in the old place");
  int earlier = 0;
  for (const std::string& info : CFileUndoHistory::ListTrash({same})) {
    platform::TrashEntry entry;
    if (platform::ReadTrashInfo(info.c_str(), &entry) && entry.originalPath == same) ++earlier;
  }
  EXPECT_EQ(earlier, 1);  // the earlier one stays in the trash

  // The trash emptied between delete and undo: nothing comes back, the
  // undo still counts as done.
  const std::string gone = (dir / "gone.png").string();
  vmbtest::WriteFile(gone, "g");
  ASSERT_EQ(Delete(engine, {gone}, true), 0);
  for (const std::string& info : undo.RecycledItems()) {
    platform::TrashEntry entry;
    ASSERT_TRUE(platform::ReadTrashInfo(info.c_str(), &entry));
    fs::remove(entry.trashedFile);
    fs::remove(info);
  }
  EXPECT_TRUE(undo.Undo());
  EXPECT_EQ(undo.GetState(), CFileUndoHistory::kRedo);
  EXPECT_FALSE(fs::exists(gone));

  // A permanent deletion clears the history.
  ASSERT_EQ(Delete(engine, {paths[0]}, true), 0);
  EXPECT_EQ(undo.GetState(), CFileUndoHistory::kUndo);
  ASSERT_EQ(Delete(engine, {paths[1]}, false), 0);
  EXPECT_EQ(undo.GetState(), CFileUndoHistory::kNothing);
  EXPECT_FALSE(fs::exists(paths[1]));
  EXPECT_FALSE(undo.Undo());
}

// A later deletion replaces the record: Edit Undo brings back that one, also
// when its path was given in a roundabout form, and never offers a record
// that the later deletion gave up.
TEST(FileUndo, TheLaterDeletionIsTheOneUndone) {
  CVfsManager vfs;
  ScriptedHost host;
  CFileUndoHistory undo;
  CFileOperationEngine engine(vfs, host, &undo);
  const fs::path dir = vmbtest::MakeScratchDir("later");
  const std::string a = (dir / "a.png").string(), b = (dir / "b.png").string();
  vmbtest::WriteFile(a, "a");
  vmbtest::WriteFile(b, "b");
  ASSERT_EQ(Delete(engine, {a}, true), 0);
  ASSERT_EQ(undo.GetState(), CFileUndoHistory::kUndo);
  ASSERT_EQ(Delete(engine, {(dir / "." / "b.png").string()}, true), 0);
  EXPECT_FALSE(fs::exists(b));
  EXPECT_EQ(undo.GetState(), CFileUndoHistory::kUndo);
  EXPECT_TRUE(undo.Undo());
  EXPECT_EQ(vmbtest::ReadFile(b), "b");
  EXPECT_FALSE(fs::exists(a));
}

