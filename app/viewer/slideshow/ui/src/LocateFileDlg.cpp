/*
 * Shows a file path and lets the user pick another media file for it, which OnOK writes back into
 * the caller's string, while Skip ends the dialog with its own id and leaves the string alone.
 */
#include "slideshowui/LocateFileDlg.h"

#include <utility>

#include "VmbComm/FileDialogs.h"
#include "platform/ResourceLibrary.h"

CLocateFileDlg::CLocateFileDlg(std::string& path, std::function<bool(const std::string&)> isMedia, wxWindow* parent)
    : CDialog(IDD, parent), m_path(path), m_isMedia(std::move(isMedia)) {
  OnControl(kSkip, BN_CLICKED, [this] { EndDialog(kSkip); });
}

BOOL CLocateFileDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kPath, m_path.c_str());
  Fit();
  return TRUE;
}

void CLocateFileDlg::OnOK() {
  std::string filter = platform::LoadResourceString(AfxGetResourceHandle(), kFilterText);
  // The file dialog wants null-separated parts with an empty one at the end: "A|*.a" becomes "A",
  // null, "*.a", null, and the string's own terminator closes the list.
  for (char& ch : filter)
    if (ch == '|') ch = '\0';
  filter.push_back('\0');
  char file[MAX_PATH] = {};
  // The buffer is zeroed and one byte is held back, so a longer path is cut but still terminated.
  m_path.copy(file, MAX_PATH - 1);
  // Until the user picks a picture, video or audio file or gives up.
  for (;;) {
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetSafeHwnd();
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST;
    if (!kGetOpenFileName(&ofn)) return;  // back to this dialog
    if (m_isMedia && m_isMedia(file)) break;
  }
  m_path = file;
  EndDialog(IDOK);
}
