#pragma once
// The go-to-folder dialog (220): a path typed into edit 541 or chosen with
// the folder browser (582). OK takes it only when it names a folder; the
// path then ends with '/'.

#include <functional>
#include <string>

#include "platform/uiframe/Dialog.h"

class CGoToFolderDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 220;
  static constexpr int kPathEdit = 541;
  static constexpr int kBrowse = 582;

  explicit CGoToFolderDlg(wxWindow* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  // The folder after OK.
  const std::string& GetPath() const { return m_path; }

  // The folder browser's entry, loaded for the one call (the browse button).
  void Browse();

 private:
  std::string m_path;
};

namespace browsecmd {

// The folder browser of the browse library ("k32Brows.dll"), loaded for the
// one call and starting at `start`; false when the user cancelled or the
// library or its entry is missing.
bool BrowseForFolder(HWND owner, const std::string& start, std::string& chosen);
// Tests put a browser of their own in place of the library's (empty: the
// library again).
using FolderBrowser = std::function<bool(HWND owner, const std::string& start, std::string& chosen)>;
void SetFolderBrowser(FolderBrowser browser);

}  // namespace browsecmd
