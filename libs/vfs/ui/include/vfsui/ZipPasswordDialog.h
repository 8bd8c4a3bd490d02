#pragma once
// The password question for an encrypted entry of a zip archive (dialog 493:
// the entry's name in control 601, the password in control 541), and the
// main window's handling of the zip source's questions and reports.

#include <string>

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"

class CVfsZipSource;

class CZipPasswordDialog : public CDialog {
 public:
  enum { IDD = res::Vmb_Res::dialog::ZipPasswordDialog };
  explicit CZipPasswordDialog(wxWindow* parent = nullptr, HINSTANCE lib = nullptr);

  void DoDataExchange(CDataExchange* pDX) override;

  std::string m_entry;     // at most 256 bytes are shown
  std::string m_password;
};

// Answers a password question of the zip source (a notification of kind 5,
// value 1): runs the dialog with the source's entry; on OK the password goes
// into the source's answer buffer, and a password too long for it is asked
// again. 1 for OK, 2 for Cancel.
int AskZipPassword(CVfsZipSource& source, wxWindow* parent = nullptr, HINSTANCE lib = nullptr);

// Shows the message that belongs to the zip source's last error code (a
// notification of kind 5, value 3), owned by `owner`.
void ShowZipError(CVfsZipSource& source, HWND owner = nullptr, HINSTANCE lib = nullptr);

// The file system's questions as message boxes owned by `owner`, their texts
// from the resource library (`lib` null: the default one), "%s" standing for
// the question's path.
CVfsManager::MessageBoxProc MakeVfsMessageBoxProc(HWND owner = nullptr, HINSTANCE lib = nullptr);
