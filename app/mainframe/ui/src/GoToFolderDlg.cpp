/*
 * Asks for a folder path and closes with OK only when that folder can be found. OnOK first asks
 * the VFS about the typed path; if that fails, a network path is translated through the mount
 * table and accepted when the folder tree reaches it. Browsing uses the function set by
 * SetFolderBrowser, or the k32Brows library when none is set, and merely fills the edit field, so
 * a browsed path passes the same checks as a typed one.
 */
#include "mainframeui/GoToFolderDlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <wx/utils.h>

#include "K32BROWS/k32Brows.h"
#include "appcore/MessageBoxes.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/PaneOperations.h"
#include "mainframe/NetworkPaths.h"
#include "platform/Paths.h"
#include "platform/Modules.h"
#include "vfs/VfsManager.h"

namespace browsecmd {

namespace {
FolderBrowser& Browser() {
  static FolderBrowser browser;
  return browser;
}
}  // namespace

bool BrowseForFolder(HWND owner, const std::string& start, std::string& chosen) {
  // A browser that has been set decides alone: when it returns false, the library is not tried as
  // a second choice.
  if (const FolderBrowser& own = Browser()) return own(owner, start, chosen);
  HMODULE lib = LoadLibrary("k32Brows.dll");
  if (!lib) return false;
  bool ok = false;
  if (auto find = reinterpret_cast<KBFINDFILEPROC>(GetProcAddress(lib, "kbFindFile"))) {
    char buffer[MAX_PATH] = {};
    // Copying at most one byte less than the zeroed buffer keeps the terminator; a longer start
    // path is cut.
    std::memcpy(buffer, start.data(), std::min(start.size(), sizeof buffer - 1));
    HGLOBAL block = nullptr;
    if (find(owner, nullptr, owner, buffer, KB_MODE_FOLDER, &block, 0, 1) && block) {
      chosen = static_cast<const char*>(block);
      ok = true;
    }
    std::free(block);
  }
  FreeLibrary(lib);
  return ok;
}

void SetFolderBrowser(FolderBrowser browser) { Browser() = std::move(browser); }

namespace {
MountTableSource& MountTable() {
  static MountTableSource source;
  return source;
}
}  // namespace

void SetMountTableSource(MountTableSource source) { MountTable() = std::move(source); }

// Returns an empty string for every failure. If the mount path is "/mnt/pub" and the tree reaches
// "/mnt/pub", the result is "/mnt/pub/"; if the tree stops at "/mnt", the paths differ and nothing
// is returned.
std::string NetworkFolderInTree(const std::string& typed, CFolderPaneOperations& folders) {
  if (!IsNetworkPathText(typed)) return {};
  const std::string local =
      FindNetworkMountPath(typed, MountTable() ? MountTable()() : platform::ReadMountTable());
  if (local.empty()) return {};
  // The deepest item on the way must be the folder itself.
  const std::string reached = folders.DeepestTreeFolder(local);
  if (reached.empty() ||
      !platform::SamePath(platform::RemoveTrailingSeparator(reached), platform::RemoveTrailingSeparator(local)))
    return {};
  return platform::RemoveTrailingSeparator(local) + "/";
}

}  // namespace browsecmd

CGoToFolderDlg::CGoToFolderDlg(wxWindow* parent, CFolderPaneOperations* folders)
    : CDialog(kTemplate, parent), m_folders(folders) {
  OnControl(kBrowse, BN_CLICKED, [this] { Browse(); });
}

BOOL CGoToFolderDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kPathEdit, m_path.c_str());
  GotoDlgCtrl(kPathEdit);
  // FALSE keeps the dialog from moving the focus just set to its default control.
  return FALSE;
}

void CGoToFolderDlg::Browse() {
  std::string chosen;
  if (browsecmd::BrowseForFolder(GetSafeHwnd(), GetDlgItemText(kPathEdit), chosen)) {
    SetDlgItemText(kPathEdit, chosen.c_str());
    GotoDlgCtrl(IDOK);
  }
}

void CGoToFolderDlg::OnOK() {
  std::string path = browsecmd::TrimBlanks(GetDlgItemText(kPathEdit));
  // Blank input stays empty here; adding the slash would turn it into "/", the root folder.
  if (!path.empty() && path.back() != '/') path += '/';
  bool found = false;
  {
    // The inner block ends the busy cursor before the message box can open.
    wxBusyCursor wait;
    found = !path.empty() && CVfsManager::Instance().IsFolder(path);
    if (!found) {
      const std::string local = m_folders ? browsecmd::NetworkFolderInTree(path, *m_folders) : std::string();
      found = !local.empty();
      if (found) path = local;
    }
  }
  if (!found) {
    appcore::ShowMessageBoxById(GetSafeHwnd(), browsecmd::kIdsFolderNotFound, MB_OK, appcore::kMbNumber1,
                                appcore::kMbNumber2, 0);
    GotoDlgCtrl(kPathEdit);
    return;
  }
  // Written only on success, so a refused path leaves the earlier one in place.
  m_path = path;
  EndDialog(IDOK);
}
