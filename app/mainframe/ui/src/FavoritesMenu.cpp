/*
 * Fills the favourites menu from the shortcuts in the favourites folder each time it opens, and
 * opens, deletes or renames a favourite by its index there. The index leads from the command id to
 * a name in m_names, and the name leads to the shortcut file or to the entry in the store. A fresh
 * store is read from disk for each fill, delete and rename, so an index into m_names must not be
 * used as an index into the store. m_popup remembers the menu last filled, so that a delete or
 * rename can change its item in place.
 */
#include "mainframeui/FavoritesMenu.h"

#include <sys/stat.h>

#include <wx/menu.h>

#include "appcommon/AppText.h"
#include "appcore/KnownPaths.h"
#include "appcore/Shortcut.h"
#include "appdialogs/TextInputDlg.h"
#include "browsertree/FavoriteStore.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PictureCommandSupport.h"
#include "platform/Paths.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"

namespace {
constexpr UINT kTextRenameCaption = res::Vmb_Res::text::RenameCaption;  // "Rename"

browsertree::CFavoriteStore Store(const std::string& folder) {
  browsertree::CFavoriteStore store(folder);
  // Reads the folder now, so that favourites changed elsewhere are seen.
  store.Reload();
  return store;
}
}  // namespace

CFavoritesMenu::CFavoritesMenu(CCommandHost& frame, CFolderPaneOperations& folders)
    : CFrameCommands(frame), m_folders(folders) {
  OnCommandRange(desktopcmd::kFirstFavorite, desktopcmd::kLastFavorite, [this](UINT id) { OpenFavorite(id); });
  OnCommand(desktopcmd::kCmdFavoritesTab, [this] {
    m_folders.ToggleFavoritesTab();
  });
  OnUpdateCommandUI(desktopcmd::kCmdFavoritesTab, [this](CCmdUI* ui) {
    ui->SetRadio(Session().HasLeftPane() && m_folders.CurrentTab() == CTabContainer::kFavorites);
  });
}

void CFavoritesMenu::OnFrameCreated() {
  Frame().Window()->Bind(wxEVT_MENU_OPEN, &CFavoritesMenu::OnMenuOpen, this);
}

std::string CFavoritesMenu::Folder() const {
  // Zeroed, so the result is empty when nothing is written to it.
  char folder[MAX_PATH] = {};
  appcore::GetFavoritesFolder(folder, sizeof folder);
  std::string out = folder;
  // Callers get a path that ends in a slash, or an empty one.
  if (!out.empty() && out.back() != '/') out += '/';
  return out;
}

void CFavoritesMenu::OnMenuOpen(wxMenuEvent& event) {
  event.Skip();
  wxMenuBar* bar = Frame().GetShownMenuBar();
  // In viewer mode the editor commands use the menu at this same position, so it is left alone
  // here.
  if (Frame().IsViewerMode() || !bar || static_cast<int>(bar->GetMenuCount()) <= desktopcmd::kFavoritesPopup) return;
  if (event.GetMenu() == bar->GetMenu(desktopcmd::kFavoritesPopup)) FillFavoritesMenu(event.GetMenu());
}

void CFavoritesMenu::FillFavoritesMenu(wxMenu* popup) {
  if (!popup) return;
  m_popup = popup;
  // Items of the last fill are removed over the whole id range, because the new ones reuse the
  // same ids.
  for (UINT id = desktopcmd::kFirstFavorite; id <= desktopcmd::kLastFavorite; ++id) {
    if (wxMenuItem* item = popup->FindChildItem(static_cast<int>(id))) popup->Destroy(item);
  }
  // Must be empty before the loop below, which uses its size as the next index into names.
  m_names.clear();
  const browsertree::CFavoriteStore store = Store(Folder());
  std::vector<std::string> names;
  for (const browsertree::Favorite& fav : store.Items()) names.push_back(fav.name);
  const desktopcmd::FavoritesMenuPlan plan = desktopcmd::PlanFavoritesMenu(names);
  for (const desktopcmd::MenuEntry& entry : plan.entries) {
    popup->Append(static_cast<int>(entry.id), wxString::FromUTF8(entry.label));
    // Entry n belongs to name n: with two names stored, the third entry takes names[2]. This holds
    // as long as the plan keeps the order of the names it was given.
    m_names.push_back(names[m_names.size()]);
  }
  if (plan.refused > 0) {
    // Told after the menu closed: the items that do not fit are not there.
    const std::string text = appcommon::FormatText(
        piccmd::AppText(desktopcmd::kTextTooManyFavorites,
                        "The favourites menu shows the first 81 favourites; %d more are left out. "
                        "Open them from the Favorites page of the left pane."),
        {std::to_string(plan.refused)});
    // The text is captured by value because the call runs after this method has returned.
    Frame().Window()->CallAfter([this, text] { piccmd::ShowText(Frame(), MB_OK | MB_ICONINFORMATION, text); });
  }
}

void CFavoritesMenu::OpenFavorite(UINT id) {
  const int index = desktopcmd::FavoriteIndexOf(id);
  // The id range is wider than the list, so an id without a favourite ends here.
  if (index < 0 || index >= static_cast<int>(m_names.size())) return;
  CCommandHost& frame = Frame();
  const std::string link = platform::JoinPath(Folder(), m_names[index] + browsertree::kShortcutExtension);
  struct stat st {};
  char target[MAX_PATH] = {};
  // lstat looks at the link itself and not at its target, so a shortcut whose folder is gone can
  // pass this test and get the other message below.
  if (lstat(link.c_str(), &st) != 0 || !appcore::GetShortcutTarget(link.c_str(), target)) {
    piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                     piccmd::AppText(browsertree::kFavNoShortcutText, "The shortcut of this favourite is gone."));
    return;
  }
  if (!CVfsManager::Instance().IsFolder(target)) {
    piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                     piccmd::AppText(browsertree::kFavNotFolderText, "The folder of this favourite cannot be reached now."));
    return;
  }
  frame.Session().RequestBrowse(target);
}

void CFavoritesMenu::RemoveFavoriteItem(int index) {
  if (m_popup) {
    // The id is the first favourite's id plus the index, as long as the menu is the one m_names
    // was filled with.
    if (wxMenuItem* item = m_popup->FindChildItem(static_cast<int>(desktopcmd::kFirstFavorite + index)))
      m_popup->Destroy(item);
  }
}

// Returns 0 when the favourite is gone or the index is invalid, else the text id of the error that
// was shown.
UINT CFavoritesMenu::DeleteFavorite(int index) {
  if (index < 0 || index >= static_cast<int>(m_names.size())) return 0;
  CCommandHost& frame = Frame();
  browsertree::CFavoriteStore store = Store(Folder());
  const int at = store.IndexOf(m_names[index]);
  // A favourite that is no longer in the store counts as deleted, and its menu item is still
  // removed.
  const UINT result = at < 0 ? 0 : store.Remove(at);
  if (result != 0) {
    const std::string link = platform::JoinPath(Folder(), m_names[index] + browsertree::kShortcutExtension);
    piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                     appcommon::FormatText(piccmd::AppText(result, "\"%s\" could not be deleted."), {link}));
    return result;
  }
  // The name stays in m_names so that the later items keep their index. After index 1 of three is
  // deleted, the third item still has index 2 and opens m_names[2].
  RemoveFavoriteItem(index);
  m_folders.RefreshActiveTab();
  return 0;
}

// Returns 0 on success, on an invalid index and when the dialog is cancelled, else the text id of
// the error that was shown.
UINT CFavoritesMenu::RenameFavorite(int index) {
  if (index < 0 || index >= static_cast<int>(m_names.size())) return 0;
  CCommandHost& frame = Frame();
  // A favourite whose folder is gone is renamed like any other: its
  // shortcut is the user's and is never deleted here.
  std::string name = m_names[index];
  CTextInputDlg dlg(res::Vmb_Res::dialog::TextInputDialog, frame.Window());
  dlg.SetCaption(kTextRenameCaption);
  if (dlg.DoModal(&name, TRUE) != IDOK) return 0;
  browsertree::CFavoriteStore store = Store(Folder());
  // The store is searched for the old name, which m_names still holds while the new one is in
  // `name`.
  const int at = store.IndexOf(m_names[index]);
  // Unlike a deletion, renaming a favourite that has left the store is an error.
  const UINT result = at < 0 ? browsertree::kFavRenameFailedText : store.Rename(at, name);
  if (result != 0) {
    piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                     appcommon::FormatText(piccmd::AppText(result, "The favourite could not be renamed to \"%s\"."), {name}));
    return result;
  }
  // OpenFavorite builds the shortcut's path from this name, so it must follow the rename.
  m_names[index] = name;
  if (m_popup) {
    if (wxMenuItem* item = m_popup->FindChildItem(static_cast<int>(desktopcmd::kFirstFavorite + index)))
      item->SetItemLabel(wxString::FromUTF8(desktopcmd::MenuLabelText(name)));
  }
  m_folders.RefreshActiveTab();
  return 0;
}

void CFavoritesMenu::OnFavoriteRButtonUp(int index) {
  if (index < 0 || index >= static_cast<int>(m_names.size())) return;
  wxMenu menu;
  menu.Append(static_cast<int>(desktopcmd::kCmdDeleteFavorite), piccmd::AppText(res::Vmb_Res::text::Delete, "Delete"));
  menu.Append(static_cast<int>(desktopcmd::kCmdRenameFavorite), piccmd::AppText(res::Vmb_Res::text::RenameCaption, "Rename"));
  // Closing the menu without a choice gives an id that matches neither command.
  const int chosen = Frame().Window()->GetPopupMenuSelectionFromUser(menu);
  if (chosen == static_cast<int>(desktopcmd::kCmdDeleteFavorite)) DeleteFavorite(index);
  if (chosen == static_cast<int>(desktopcmd::kCmdRenameFavorite)) RenameFavorite(index);
}
