#pragma once
// The go-to-folder dialog: a path typed into its edit or chosen with the
// folder browser. OK takes it only when it names a folder, or a
// network place ("//server/share/folder") whose folder the folder tree
// reaches through the mount that serves it, opening it level by level; the
// path (for a network place its local folder) then ends with '/'.

#include <functional>
#include <string>
#include <vector>

#include "platform/MountTable.h"
#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

class CFolderPaneOperations;

class CGoToFolderDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::GoToFolderDialog;
  static constexpr int kPathEdit = res::Vmb_Res::GoToFolderDialog::PathEdit;
  static constexpr int kBrowse = res::Vmb_Res::GoToFolderDialog::Browse;

  // `folders`: the left pane whose tree network places are looked up in
  // (none: a network place is not taken).
  explicit CGoToFolderDlg(wxWindow* parent = nullptr, CFolderPaneOperations* folders = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  // The folder after OK.
  const std::string& GetPath() const { return m_path; }

  // The folder browser's entry, loaded for the one call (the browse button).
  void Browse();

 private:
  std::string m_path;
  CFolderPaneOperations* m_folders = nullptr;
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

// The mount table that network paths are looked up in (tests put their
// own; empty: the system's).
using MountTableSource = std::function<std::vector<platform::MountEntry>()>;
void SetMountTableSource(MountTableSource source);
// The local folder of a typed network path when the folder tree of
// `folders` finds its item (expanding the items on the way); "" otherwise.
std::string NetworkFolderInTree(const std::string& typed, CFolderPaneOperations& folders);

}  // namespace browsecmd
