/*
 * Runs one shell-style file operation on a worker thread while the calling thread pumps a modal
 * loop, so the windows keep painting and answering. The engine does the work and calls back into
 * the host for questions, messages and progress; the host moves each call that touches a window to
 * the user interface thread and waits for its result. The progress window is the shared state:
 * BeginProgress sets it, the item, step and cancel calls use it when it is there, and EndProgress
 * clears it.
 */
#include "filesui/FileOpRunner.h"

#include <wx/window.h>

#include <atomic>
#include <climits>
#include <thread>

#include "appcommon/AppText.h"
#include "appcore/AppResources.h"
#include "appcore/MessageBoxes.h"
#include "appdialogs/ProgressDlg.h"
#include "files/FileOperation.h"
#include "filesui/FileReplaceDlg.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/Messages.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"

namespace {

constexpr UINT kProgressDialog = res::Vmb_Res::dialog::ProcessingDialog;
constexpr int kProgressBar = res::Vmb_Res::ProcessingDialog::ProgressBar;
constexpr int kSourceText = res::Vmb_Res::ProcessingDialog::ProgressSource,
              kTargetText = res::Vmb_Res::ProcessingDialog::TargetText;

// Runs `fn` on the user-interface thread and answers its result.
template <typename Fn>
auto OnUi(Fn&& fn) -> decltype(fn()) {
  // The user interface thread runs fn directly, so it never waits for itself. From another thread
  // the lambda writes into the local result by reference, which holds because the call returns
  // only after fn has run. fn must return a value that can be default-constructed; that is why
  // callers with nothing to report return 0.
  if (platform::ui::IsUiThread()) return fn();
  decltype(fn()) result{};
  platform::ui::CallOnUiThread([&]() -> LRESULT {
    result = fn();
    return 0;
  });
  return result;
}

std::string SystemErrorText(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return "The file cannot be found.";
    case ERROR_PATH_NOT_FOUND: return "The folder cannot be found.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_DISK_FULL: return "There is not enough space on the disk.";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "A file of that name already exists.";
    case ERROR_CANCELLED: return "The operation was cancelled.";
    case ERROR_FILENAME_EXCED_RANGE: return "The file name is too long.";
    // A code without its own sentence still shows its number: 32 gives "The operation failed
    // (error 32)."
    default: return "The operation failed (error " + std::to_string(code) + ").";
  }
}

}  // namespace

CUiFileOpHost::CUiFileOpHost(wxWindow* owner, CVfsManager& vfs, CFileUndoHistory* undo)
    : m_owner(owner), m_vfs(vfs), m_undo(undo) {}

CUiFileOpHost::~CUiFileOpHost() {
  if (m_progress) m_progress->DestroyWindow();
}

wxWindow* CUiFileOpHost::Parent() const {
  return m_progress ? static_cast<wxWindow*>(m_progress.get()) : m_owner;
}

int CUiFileOpHost::AskReplace(const std::string& source, const std::string& target, std::string& name) {
  return OnUi([&] {
    CFileReplaceDlg dlg(Parent(), m_vfs);
    dlg.m_deleteSource = [this](const std::string& path) {
      // A nested engine deletes the one file with this same host and undo history, while the outer
      // operation waits for the dialog's answer. The list must stay alive through the call, since
      // op.pFrom only points into it.
      CFileOperationEngine engine(m_vfs, *this, m_undo);
      const std::string list = MakeFileOpList({path});
      SHFILEOPSTRUCTA op;
      op.wFunc = FO_DELETE;
      op.pFrom = list.c_str();
      op.fFlags = FOF_ALLOWUNDO;
      return engine.DoFileOperation(op, FALSE, TRUE) != -1;
    };
    return dlg.Run(source, target, name);
  });
}

int CUiFileOpHost::ShowMessage(UINT textId, UINT style, const std::string& argument) {
  return OnUi([&] {
    auto* target = dynamic_cast<platform::ui::MessageTarget*>(m_owner);
    return appcommon::ShowAppText(target ? target->GetSafeHwnd() : nullptr, textId, style, {argument});
  });
}

void CUiFileOpHost::ShowSystemError(DWORD code) {
  OnUi([&] {
    return appcore::ShowMessageBoxText(nullptr, MB_OK | MB_ICONINFORMATION, SystemErrorText(code).c_str());
  });
}

void CUiFileOpHost::ShowSameFileError(const std::string& source, const std::string& target) {
  OnUi([&] {
    const std::string text = "\"" + source + "\" and \"" + target + "\" are the same file.";
    return appcore::ShowMessageBoxText(nullptr, MB_OK | MB_ICONEXCLAMATION, text.c_str());
  });
}

bool CUiFileOpHost::BeginProgress(UINT captionId, int files, int64_t bytes, const std::string& source) {
  return OnUi([&] {
    auto dlg = std::make_unique<CProgressDlg>(kProgressDialog, m_owner);
    // On failure the dialog is dropped here and m_progress stays as it was, so the window becomes
    // visible to the other calls only once it is fully set up.
    if (!dlg->Create(kProgressDialog, m_owner, kProgressBar, 0)) return false;
    dlg->SetCaption(captionId);
    dlg->SetRange(files, bytes > 0 ? bytes : 1, source.c_str());
    dlg->Show();
    m_progress = std::move(dlg);
    return true;
  });
}

void CUiFileOpHost::ShowProgressItems(const std::string& source, const std::string& target) {
  OnUi([&] {
    if (m_progress) {
      m_progress->SetItemText(kSourceText, source.c_str());
      m_progress->SetItemText(kTargetText, target.c_str());
    }
    return 0;
  });
}

void CUiFileOpHost::StepProgress(int64_t bytes) {
  OnUi([&] {
    if (m_progress) {
      // Step takes an int, so a larger amount goes in pieces: 5,000,000,000 bytes become two steps
      // of 2,147,483,647 and one of 705,032,706. Zero or less makes no step.
      for (int64_t left = bytes; left > 0; left -= INT_MAX) m_progress->Step(static_cast<int>(std::min<int64_t>(left, INT_MAX)));
    }
    return 0;
  });
}

bool CUiFileOpHost::IsCancelled() {
  return OnUi([&] { return m_progress && m_progress->IsCancelled(); });
}

void CUiFileOpHost::EndProgress() {
  OnUi([&] {
    if (m_progress) {
      m_progress->DestroyWindow();
      m_progress.reset();
    }
    return 0;
  });
}

std::string CUiFileOpHost::LoadText(UINT id) { return appcore::LoadAppString(id); }

int RunFileOperation(wxWindow* owner, CVfsManager& vfs, CFileUndoHistory* undo, SHFILEOPSTRUCTA& op, BOOL plain,
                     BOOL recordUndo) {
  CUiFileOpHost host(owner, vfs, undo);
  CFileOperationEngine engine(vfs, host, undo);
  // The worker writes result before it sets done, and result is read only after join, so the plain
  // int needs no lock.
  std::atomic<bool> done{false};
  int result = -1;
  std::thread worker([&] {
    result = engine.DoFileOperation(op, plain, recordUndo);
    done = true;
  });
  // The loop must keep running here because the worker's host calls wait for this thread; joining
  // straight away would leave both waiting at the first question or progress step.
  platform::ui::RunModalLoop([&] { return done.load(); });
  worker.join();
  return result;
}
