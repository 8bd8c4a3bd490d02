#pragma once
// The file operation engine with the program's windows: its questions, the
// replace dialog and the shared progress dialog, and a run of one operation
// on a worker thread while the user-interface thread keeps the windows
// alive. Every question of the worker is asked on the user-interface thread
// and the worker waits for the answer.

#include <memory>
#include <string>

#include "files/FileOpHost.h"
#include "vfs/VfsTypes.h"

class CFileOperationEngine;
class CFileUndoHistory;
class CProgressDlg;
class CVfsManager;
class wxWindow;

class CUiFileOpHost : public IFileOpHost {
 public:
  CUiFileOpHost(wxWindow* owner, CVfsManager& vfs, CFileUndoHistory* undo);
  ~CUiFileOpHost() override;

  int AskReplace(const std::string& source, const std::string& target, std::string& name) override;
  int ShowMessage(UINT textId, UINT style, const std::string& argument) override;
  void ShowSystemError(DWORD code) override;
  void ShowSameFileError(const std::string& source, const std::string& target) override;
  bool BeginProgress(UINT captionId, int files, int64_t bytes, const std::string& source) override;
  void ShowProgressItems(const std::string& source, const std::string& target) override;
  void StepProgress(int64_t bytes) override;
  bool IsCancelled() override;
  void EndProgress() override;
  std::string LoadText(UINT id) override;

  CProgressDlg* GetProgressDialog() const { return m_progress.get(); }

 private:
  wxWindow* Parent() const;

  wxWindow* m_owner;
  CVfsManager& m_vfs;
  CFileUndoHistory* m_undo;
  std::unique_ptr<CProgressDlg> m_progress;
};

// Runs DoFileOperation on a worker with the windows' host, pumping the
// user-interface thread until it ends; answers its result.
int RunFileOperation(wxWindow* owner, CVfsManager& vfs, CFileUndoHistory* undo, SHFILEOPSTRUCTA& op, BOOL plain,
                     BOOL recordUndo);
