/*
 * Keeps the menus of recent folders and recent slideshows and opens their entries. Each list has a
 * range of command ids, and an id's distance from the start of its range is the index into the
 * list. When a menu opens outside viewer mode, the popup that holds ids of a range is rebuilt from
 * the list. Choosing an entry browses to the folder or loads the slideshow into the tray; an entry
 * whose target is gone is reported and removed from its list.
 */
#include "mainframeui/RecentCommands.h"

#include <wx/menu.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "appcommon/AppText.h"
#include "appcore/AppResources.h"
#include "appcore/MessageBoxes.h"
#include "appcore/Preferences.h"
#include "appcore/RecentList.h"
#include "browsertreeui/LeftPane.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PanePlaceholders.h"
#include "platform/ui/ToolkitIds.h"
#include "slideshowui/SlideshowTray.h"
#include "vfs/VfsManager.h"

namespace {

// Borrowed, not owned: it is set through UseRecentSlideshows and may be null, so the code tests it
// before use. Whoever passes a list must keep it alive or pass null before it goes.
appcore::CRecentList* g_recentSlideshows = nullptr;

// Both ends of the range belong to it, hence the 1: ids 100 to 109 would be 10 items.
constexpr int kFolderItems = static_cast<int>(recent_cmd::kLastFolder - recent_cmd::kFirstFolder + 1);
constexpr int kSlideshowItems = static_cast<int>(recent_cmd::kLastSlideshow - recent_cmd::kFirstSlideshow + 1);

// The message numbers a gone folder is told with.
constexpr int kFolderGoneNumber = 16313;

}  // namespace

void CRecentCommands::UseRecentSlideshows(appcore::CRecentList* list) { g_recentSlideshows = list; }

CRecentCommands::CRecentCommands(CCommandHost& frame, CFolderPaneOperations& folders,
                                 slideshowui::ISlideshowTray& tray)
    : CFrameCommands(frame), m_folders(folders), m_tray(tray) {
  OnCommandRange(recent_cmd::kFirstFolder, recent_cmd::kLastFolder,
                 [this](UINT id) { OpenRecentFolder(static_cast<int>(id - recent_cmd::kFirstFolder)); });
  OnCommandRange(recent_cmd::kFirstSlideshow, recent_cmd::kLastSlideshow,
                 [this](UINT id) { OpenRecentSlideshow(static_cast<int>(id - recent_cmd::kFirstSlideshow)); });
  // An item is live while its entry is shown; the placeholder of an empty
  // list stays disabled.
  OnUpdateCommandUIRange(recent_cmd::kFirstFolder, recent_cmd::kLastFolder, [this](CCmdUI* ui) {
    appcore::CRecentList* list = Folders();
    const int index = static_cast<int>(ui->m_nID - recent_cmd::kFirstFolder);
    // The smaller of limit and list length decides. With a limit of 5 and 3 entries, indexes 0 to
    // 2 are enabled and the rest are not.
    ui->Enable(list && index < std::min(FolderLimit(), list->GetCount()) ? TRUE : FALSE);
  });
  OnUpdateCommandUIRange(recent_cmd::kFirstSlideshow, recent_cmd::kLastSlideshow, [this](CCmdUI* ui) {
    const int index = static_cast<int>(ui->m_nID - recent_cmd::kFirstSlideshow);
    ui->Enable(g_recentSlideshows && index < std::min(SlideshowLimit(), g_recentSlideshows->GetCount()) ? TRUE
                                                                                                          : FALSE);
  });
}

// Bound here because the handler is attached to the frame's window, which has to exist first.
void CRecentCommands::OnFrameCreated() { Frame().Window()->Bind(wxEVT_MENU_OPEN, &CRecentCommands::OnMenuOpen, this); }

appcore::CRecentList* CRecentCommands::Folders() const { return m_folders.RecentFolders(); }

// A limit of 0, when folders are not to be remembered, disables each folder item. Otherwise the
// preference is held within the id range, since a larger index would run into ids outside it.
int CRecentCommands::FolderLimit() const {
  const appcore::CPreferences& prefs = Frame().Preferences();
  return prefs.RemRecentFolder ? std::clamp(prefs.RecentFolderCount, 0, kFolderItems) : 0;
}

// Slideshows share the count preference of the folders but do not depend on RemRecentFolder, so
// they stay listed when folders are not remembered.
int CRecentCommands::SlideshowLimit() const {
  return std::clamp(Frame().Preferences().RecentFolderCount, 0, kSlideshowItems);
}

void CRecentCommands::OnMenuOpen(wxMenuEvent& event) {
  // Skipped so that other handlers of the menu event still run.
  event.Skip();
  if (!Frame().IsViewerMode()) FillMenu(event.GetMenu());
}

// The list edits a plain vector and not the menu itself. The popup's items are copied into it,
// UpdateMenu changes the copy, and the popup is emptied and built again from the result.
void CRecentCommands::FillMenu(wxMenu* popup) {
  if (!popup) return;
  struct ListMenu {
    UINT first;
    int count;
    appcore::CRecentList* list;
    int limit;
  };
  const ListMenu menus[] = {
      {recent_cmd::kFirstFolder, kFolderItems, Folders(), FolderLimit()},
      {recent_cmd::kFirstSlideshow, kSlideshowItems, g_recentSlideshows, SlideshowLimit()},
  };
  // The first list whose ids are found in the popup takes it. A popup with no id of either range
  // is left untouched.
  for (const ListMenu& m : menus) {
    if (!m.list) continue;
    // The list's items form the whole submenu; it is ours when it holds one
    // of the list's commands.
    std::vector<appcore::RecentMenuItem> items;
    bool ours = false;
    // The loop does not stop at the first match, because each item has to be in the copy before
    // the popup is emptied. Ids are compared in the program's numbering, and ToolkitId turns them
    // back when the items are appended.
    for (wxMenuItem* item : popup->GetMenuItems()) {
      const UINT id = platform::ui::ProgramId(item->GetId());
      ours = ours || (id >= m.first && id < m.first + static_cast<UINT>(m.count));
      items.push_back({id, item->GetItemLabel().utf8_string(), item->IsEnabled()});
    }
    // Recognition rests on the ids alone, so at least one item of the range must remain in the
    // menu after an update. Otherwise the next opening would pass it by.
    if (!ours) continue;
    appcore::RecentMenuUI ui;
    ui.menu = &items;
    ui.index = 0;
    // The list's entries begin at position 0 with the first id of the range, which matches the
    // index arithmetic of the command handlers.
    ui.id = m.first;
    m.list->UpdateMenu(ui, m.limit);
    while (popup->GetMenuItemCount() > 0) popup->Destroy(popup->FindItemByPosition(0));
    for (const appcore::RecentMenuItem& item : items) {
      wxMenuItem* added = popup->Append(platform::ui::ToolkitId(item.id), wxString::FromUTF8(item.text));
      added->Enable(item.enabled);
    }
    // A popup belongs to one list, so the other row need not be tried.
    return;
  }
}

void CRecentCommands::OpenRecentFolder(int index) {
  appcore::CRecentList* list = Folders();
  if (!list) return;
  const std::string folder = (*list)[index];
  if (folder.empty()) return;
  // Asked of the VFS and not of the file system, so folders that a VFS source provides can be
  // opened too.
  if (CVfsManager::Instance().IsFolder(folder)) {
    Frame().Session().RequestBrowse(folder);
    return;
  }
  appcore::ShowMessageBoxById(Frame().WindowHandle(), recent_cmd::kIdsFolderGone, 0, kFolderGoneNumber, 1, 0);
  // Removed after the message, so the entry is no longer offered when the menu next opens.
  list->Remove(index);
}

void CRecentCommands::OpenRecentSlideshow(int index) {
  if (!g_recentSlideshows) return;
  const std::string path = (*g_recentSlideshows)[index];
  if (path.empty()) return;
  std::error_code ec;
  // With the error code the test does not throw. A missing file, a folder and a path that cannot
  // be examined all count as gone.
  if (!std::filesystem::is_regular_file(path, ec)) {
    const std::string text = appcommon::FormatText(
        appcore::LoadAppStringOr(recent_cmd::kIdsSlideshowGone, "The file \"%s\" does not exist."), {path});
    appcore::ShowMessageBox(Frame().WindowHandle(), text.c_str(), 0, 0, 0, 0);
    g_recentSlideshows->Remove(index);
    return;
  }
  CCommandHost& frame = Frame();
  // The command is run just when the tray is hidden. The tray has to be there and painted before
  // the package loads into it.
  if (!frame.LayoutSettings().ShowSlideShow) frame.RunCommand(frame_cmd::kSlideshowTray);
  m_tray.PaintNow();
  m_tray.LoadPackage(path);
}
