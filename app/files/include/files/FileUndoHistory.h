#pragma once
// The last deletion to the trash, so that Edit Undo can bring it back and
// Redo delete it again. The trash's items are compared before and after
// the deletion; the new ones whose original place is one of the deleted
// paths (compared exactly) are the deletion's. A folder comes back whole,
// with everything that was in it.

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

class CFileOperationEngine;

constexpr UINT kIdsUndoMenu = res::Vmb_Res::text::UndoMenu;   // "&Undo %s"
constexpr UINT kIdsRedoMenu = res::Vmb_Res::text::RedoMenu;   // "&Redo %s"
constexpr UINT kIdsUndoDelete = res::Vmb_Res::text::UndoDelete; // the name of the undoable operation

class CFileUndoHistory {
 public:
  enum State { kNothing = 0, kRedo = 1, kUndo = 2 };
  enum Kind { kNone = 0, kDelete = 1 };

  void Clear();
  // Before a deletion: the folders among the paths (and every folder below
  // them, links not followed) and a snapshot of the trash; the earlier
  // record is dropped (nothing to undo until this one is recorded). TRUE.
  BOOL BeforeDelete(const std::vector<std::string>& sources);
  // After it: the trash's new items that came from the paths. TRUE when
  // something can be restored.
  BOOL AfterDelete(const std::vector<std::string>& sources);
  void RecordDelete(const std::vector<std::string>& sources);

  // Moves the recorded items back from the trash. Items that are no longer
  // in the trash are passed over; an item whose place is taken again, or
  // that cannot be moved back, makes the undo fail (state 0) and stays in
  // the trash. FALSE outside state kUndo.
  BOOL Undo();
  // Deletes the recorded paths again through the engine, recording anew.
  BOOL Redo(CFileOperationEngine& engine);
  // Tells the program to rebuild its folder tree after an undo or redo.
  void RefreshAfterUndo();
  void SetRefreshProc(std::function<void()> proc) { m_refresh = std::move(proc); }

  int GetState() const { return m_state; }
  UINT GetUndoText() const { return kIdsUndoDelete; }
  const std::vector<std::string>& RecycledItems() const { return m_recycled; }
  const std::vector<std::string>& DeletedPaths() const { return m_deleted; }

  // The ".trashinfo" records of every trash that may hold items from the
  // paths: the home trash and the trash at the top of each path's mount.
  static std::vector<std::string> ListTrash(const std::vector<std::string>& paths);

 private:
  void CollectFolders(const std::string& path);

  Kind m_kind = kNone;
  State m_state = kNothing;
  std::vector<std::string> m_deleted;
  std::vector<std::string> m_recycled;  // the records of the deletion's items
  std::vector<std::string> m_folders;
  std::vector<std::string> m_snapshot;
  std::function<void()> m_refresh;
};
