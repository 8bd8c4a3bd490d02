/*
 * Offers to open an object file in the photo editor, or launches the editor without showing the
 * dialog once the user has ticked the box and an editor path is known.
 */
#include "mainframeui/KfoEditorDlg.h"

#include <array>

#include "platform/KernelObject.h"
#include "platform/Process.h"
#include "prefs/InstalledPrograms.h"
#include "settings/SettingsStore.h"

namespace {
constexpr char kMsgDlgSection[] = "MsgDlg";
constexpr char kOpenDirectly[] = "OpenKFOinKPI";
}  // namespace

CKfoEditorDlg::CKfoEditorDlg(std::string objectFile, wxWindow* parent)
    : CDialog(kTemplate, parent), m_objectFile(std::move(objectFile)) {
  m_editorPath = prefs::GetPhotoEditorPath();
  m_editorFound = m_editorPath.empty() ? 0 : 1;
  OnControl(kOpenButton, BN_CLICKED, [this] { OnOpen(); });
}

INT_PTR CKfoEditorDlg::DoModal() {
  // A stored 1 counts only while an editor path is known; otherwise the dialog still appears, with
  // its button and box disabled.
  if (CSettingsStore().GetInt(kMsgDlgSection, kOpenDirectly, 0) == 1 && m_editorFound) {
    OpenInEditor();
    return kOpenedDirectly;
  }
  return CDialog::DoModal();
}

BOOL CKfoEditorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_editorFound) {
    EnableDlgItem(kOpenButton, FALSE);
    EnableDlgItem(kDontAskAgainBox, FALSE);
  }
  return TRUE;
}

void CKfoEditorDlg::OnOpen() {
  // Written at each opening, so an unticked box stores 0 and the dialog keeps appearing.
  CSettingsStore().WriteInt(kMsgDlgSection, kOpenDirectly, IsDlgButtonChecked(kDontAskAgainBox) ? 1 : 0);
  EndDialog(IDOK);
  OpenInEditor();
}

int CKfoEditorDlg::OpenInEditor() {
  if (!m_editorFound || m_editorPath.empty()) return 0;
  // The file goes to the editor as one argument, never through a shell.
  const std::array<std::string, 2> argv{m_editorPath, m_objectFile};
  // The handle is closed without waiting, so the editor runs on by itself.
  HANDLE process = platform::SpawnProcess(argv);
  if (!process) return 0;
  ::CloseHandle(process);
  return 1;
}
