/*
 * Adds discs to the catalog and shows a catalogued disc's properties, from the menu, from the
 * folder tree, or through the addDiscToCatalog service that the constructor installs. Tree
 * commands work on the session's context path, which is used up when a command runs.
 * AddDiscToCatalog holds folder watching off and the busy state on for its whole run, and
 * refreshes the catalog's tree branch only after a disc was added.
 */
#include "mainframeui/CatalogCommands.h"

#include "mainframeui/PanePlaceholders.h"
#include "browsertreeui/DirTree.h"
#include "browsertreeui/LeftPane.h"
#include "mainframeui/CommandHost.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsPath.h"
#include "vfscatalog/CatalogSetup.h"
#include "vfscatalog/CatalogWalk.h"
#include "vfscatalog/DiscDrives.h"
#include "vfscatalog/VfsCatalogSource.h"
#include "vfscatalogui/CatalogDialogs.h"
#include "vfscatalogui/CatalogTexts.h"
#include "vfscatalogui/CatalogWalkProgress.h"

using namespace catalog_cmd;

namespace {

// Null when no catalog source is registered or the registered one is of another type.
CVfsCatalogSource* Catalog() {
  return dynamic_cast<CVfsCatalogSource*>(CVfsManager::Instance().GetSource(VFS_SOURCE_CATALOG));
}

// A null catalog counts as having no root, so passing this test also proves the pointer is set.
bool HasCatalogRoot(CVfsCatalogSource* catalog) {
  std::vector<std::string> roots;
  if (catalog) catalog->GetRoots(roots);
  return !roots.empty();
}

// The optical drive whose root is `path` or holds it, empty for none.
std::string DiscDriveOf(const std::string& path) {
  if (path.empty() || !IsNativeVfsPath(path)) return {};
  std::string best;
  // The longest matching root wins: with "/media" and "/media/cd", the path "/media/cd/a" gives
  // "/media/cd". The added slash stops "/media/cd2" from matching "/media/cd".
  for (const std::string& root : CDiscDrives::Current().ListDrives()) {
    const std::string withSlash = root.back() == '/' ? root : root + "/";
    if ((path == root || path.rfind(withSlash, 0) == 0) && root.size() > best.size()) best = root;
  }
  return best;
}

}  // namespace

CCatalogCommands::CCatalogCommands(CCommandHost& frame, CFolderPaneOperations& folders)
    : CFrameCommands(frame), m_folders(folders) {
  // The callback holds this, so the object must live as long as the service can be called.
  frame.Services().addDiscToCatalog = [this](int mode, const std::string& drive) { AddDiscToCatalog(mode, drive); };
  OnCommand(kAddDisc, [this] { AddDiscToCatalog(0, {}); });
  OnCommand(kAddDriveDisc, [this] {
    const std::string path = TreeContextPath();
    if (path.empty()) return;
    const std::string drive = DiscDriveOf(path);
    // A path outside the known drives is handed on as it is.
    AddDiscToCatalog(1, drive.empty() ? path : drive);
  });
  OnCommand(kDiscProperties, [this] { ShowProperties(); });
  for (UINT id : {kAddDisc, kAddDriveDisc, kDiscProperties})
    OnUpdateCommandUI(id, [this](CCmdUI* ui) { UpdateCommand(ui); });
}

// Reads the path once and forgets it, so a later command can't act on an old right-click.
std::string CCatalogCommands::TreeContextPath() {
  std::string path = Session().TreeContextPath();
  Session().ForgetTreeContext();
  return path;
}

void CCatalogCommands::UpdateCommand(CCmdUI* ui) {
  // Adding a disc is always offered; the commands on the tree's folder need
  // a context path that can be reached now.
  if (ui->m_nID == kAddDisc) {
    ui->Enable(TRUE);
    return;
  }
  // Asks the session directly, because this class's own TreeContextPath would use up the path
  // before the command runs.
  const std::string path = Session().TreeContextPath();
  const bool enable = !path.empty() && CVfsManager::Instance().IsOnline(path);
  ui->Enable(enable ? TRUE : FALSE);
}

// Has no early return: Busy().End() and EnableWatch(true) must be reached whatever happens in
// between.
void CCatalogCommands::AddDiscToCatalog(int mode, const std::string& drive) {
  Session().EnableWatch(false);
  Frame().Session().Busy().Begin();
  bool refresh = false;
  CVfsCatalogSource* catalog = Catalog();
  CAddDiscDlg dlg(nullptr, mode, drive, catalog);
  if (!HasCatalogRoot(catalog)) {
    ShowCatalogUnreadable(Frame().WindowHandle(), LocateCatalogFolder({}));
  } else if (dlg.DoModal() == IDOK) {
    CCatalogWalkProgress progress(Frame().Window());
    std::string known;
    // The leading :: picks the free function; without it the name would mean this method. known
    // receives the text that the two refusal messages show.
    switch (::AddDiscToCatalog(*catalog, dlg.m_volume, dlg.m_drive, progress, &known)) {
      case AddDiscResult::Added:
        refresh = true;
        break;
      case AddDiscResult::KnownSerial:
        ShowCatalogText(Frame().WindowHandle(), IDS_CATALOG_KNOWN_DISC, MB_OK,
                        {SerialText(dlg.m_volume.SerialNumber), known});
        break;
      case AddDiscResult::NameRefused:
        ShowCatalogText(Frame().WindowHandle(), IDS_CATALOG_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION, {known});
        break;
      case AddDiscResult::Failed:
        break;
    }
  }
  Frame().Session().Busy().End();
  Session().EnableWatch(true);
  // Waits until watching is on again and the busy state is over.
  if (refresh) m_folders.RefreshTreePath(CatalogText(IDS_CATALOG_ROOT));
}

void CCatalogCommands::ShowProperties() {
  Frame().Session().Busy().Begin();
  CVfsCatalogSource* catalog = Catalog();
  // The context path is used up even when there is no catalog to show.
  const std::string path = TreeContextPath();
  if (catalog && !path.empty()) ShowDiscProperties(Frame().Window(), CVfsManager::Instance(), *catalog, path);
  Frame().Session().Busy().End();
}
