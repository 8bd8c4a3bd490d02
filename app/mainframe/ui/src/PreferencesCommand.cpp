#include "mainframeui/PreferencesCommand.h"

#include <wx/display.h>

#include "appcommon/ColorScheme.h"
#include "appcore/Preferences.h"
#include "appcore/RecentList.h"
#include "browser/FolderModel.h"
#include "browsertreeui/DirTree.h"
#include "browsertree/FolderNamespace.h"
#include "browsertreeui/LeftPane.h"
#include "browserui/BrowserList.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PathBar.h"
#include "mainframeui/PreviewControl.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Colors.h"
#include "platform/ui/WindowSystem.h"
#include "prefsui/PreferencesDialog.h"
#include "vfs/VfsManager.h"
#include "viewerui/BackgroundDlg.h"
#include "viewerui/ViewerControl.h"

namespace {

appcore::CRecentList* g_recentSlideshows = nullptr;

// The expanded items from `item` down are listed again (the hidden
// folders come or go).
void RefreshExpanded(browsertree::CFolderTreeModel& model, browsertree::TreeItem item) {
  const browsertree::TreeNode* node = model.Node(item);
  if (!node || (item != model.Root() && !node->expanded)) return;
  model.RefreshChildren(item, item != model.Root());
  node = model.Node(item);
  if (!node) return;
  const std::vector<browsertree::TreeItem> children = node->children;
  for (browsertree::TreeItem child : children) RefreshExpanded(model, child);
}

}  // namespace

CPreferencesCommand::CPreferencesCommand(CCommandHost& frame, viewer::IViewerControl& viewer,
                                         CPreviewControl& preview)
    : CFrameCommands(frame), m_viewer(viewer), m_preview(preview) {
  OnCommand(prefcmd::kCmdPreferences, [this] { ShowPreferences(); });
  OnUpdateCommandUI(prefcmd::kCmdPreferences, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

CPreferencesCommand::~CPreferencesCommand() { browsertree::CDiskNamespace::SetShowHidden(false); }

void CPreferencesCommand::UseRecentSlideshows(appcore::CRecentList* list) { g_recentSlideshows = list; }

void CPreferencesCommand::OnFrameCreated() {
  // The viewer's own command runs the dialog through this one, except
  // while the browser shows search results that the search source reports
  // read-only.
  m_viewer.SetPreferencesCommand([this] { ShowPreferences(); },
                                 [this] {
                                   CFolderModel* model = Frame().Session().Model();
                                   if (!model) return false;
                                   CVfsManager& vfs = CVfsManager::Instance();
                                   const std::string& folder = model->GetFolderPath();
                                   return vfs.FindSourceIndex(folder) == VFS_SOURCE_SEARCH && vfs.IsReadOnly(folder);
                                 });
  SyncTreeHidden();
}

void CPreferencesCommand::SyncTreeHidden() {
  appcore::CPreferences& prefs = Frame().Preferences();
  // Unread preferences (a frame of a test) keep the tree's default.
  const bool show = *prefs.GetCacheFolder() != '\0' && prefs.BrowseHidden != 0;
  if (show == browsertree::CDiskNamespace::ShowHidden()) return;
  browsertree::CDiskNamespace::SetShowHidden(show);
  CTabContainer* tab = Frame().GetTabContainer();
  if (!tab || !tab->GetTree()) return;
  CDirTree* tree = tab->GetTree();
  tree->Freeze();
  RefreshExpanded(tree->Model(), tree->Model().Root());
  tree->Thaw();
  tree->Refresh();
}

prefs::PageServices CPreferencesCommand::Services() {
  CCommandHost& frame = Frame();
  prefs::PageServices s;
  s.mainWindow = frame.WindowHandle();
  auto model = [&frame]() -> CFolderModel* { return frame.Session().Model(); };
  s.enableCache = [model](BOOL enable) {
    if (CFolderModel* m = model()) m->EnableCache(enable);
  };
  s.setCacheFolder = [model](const std::string& folder, BOOL sameFolder) {
    if (CFolderModel* m = model()) m->SetCacheFolder(folder, sameFolder);
  };
  s.setCacheLimit = [model](int64_t limitK) {
    if (CFolderModel* m = model()) m->SetCacheLimit(limitK);
  };
  s.clearCache = [model] {
    if (CFolderModel* m = model()) m->ClearCache();
  };
  auto recentPaths = [&frame]() -> appcore::CRecentList* {
    CTabContainer* tab = frame.GetTabContainer();
    return tab ? tab->Host().recent : nullptr;
  };
  auto empty = [](appcore::CRecentList* list) {
    if (!list) return;
    while (list->GetCount() > 0) list->Remove(0);
  };
  s.clearHistory = [model, recentPaths, empty] {
    CFolderModel* m = model();
    if (!m) return;
    m->ClearHistory([&](const char* key) {
      const std::string k = key;
      if (k == appcore::kRecentPathSection) empty(recentPaths());
      if (k == "Recent KES") empty(g_recentSlideshows);
      if (k == CPathHistory::kSection) {
        if (CPathBar* bar = CPathBar::GetPathBar()) bar->ClearHistory();
      }
    });
  };
  s.setRecentKesShown = [](int count) {
    if (g_recentSlideshows) g_recentSlideshows->SetShownCount(count);
  };
  s.setRecentPathShown = [recentPaths](int count) {
    if (appcore::CRecentList* list = recentPaths()) list->SetShownCount(count);
  };
  s.clearRecentPaths = [recentPaths, empty] { empty(recentPaths()); };
  s.chooseBackground = [](HWND owner, appcore::CBackgroundSetting& setting) {
    return ChooseViewerBackground(platform::ui::GetHandleWindow(owner), setting);
  };
  return s;
}

int CPreferencesCommand::ShowPreferences() {
  CCommandHost& frame = Frame();
  frame.Session().Busy().Begin();
  const int flags = prefsui::ShowPreferences(frame.Preferences(), Services(), [&frame](int on) {
    CFileView* view = frame.GetFileView();
    if (CBrowserList* list = view ? view->GetList() : nullptr) list->SetGridLines(on != 0);
  });
  if (flags > 0) ApplyChanges(flags);
  if (CTabContainer* tab = frame.GetTabContainer()) tab->RefreshActiveTab();
  if (frame.IsViewerMode()) {
    if (m_viewer.IsOpen()) {
      m_viewer.ForgetBackground();
      m_viewer.Redisplay(true);
    }
  } else {
    m_preview.ReloadPanel();
  }
  frame.Session().Busy().End();
  return flags;
}

void CPreferencesCommand::ApplyChanges(int flags) {
  if (flags <= 0) return;
  CCommandHost& frame = Frame();
  appcore::CPreferences& prefs = frame.Preferences();
  const wxRect screen = wxDisplay(0u).GetGeometry();
  CColorScheme::Instance().PrepareTiledBack(RECT{screen.x, screen.y, screen.GetRight() + 1, screen.GetBottom() + 1});
  CFileView* view = frame.GetFileView();
  CBrowserList* list = view ? view->GetList() : nullptr;
  CFolderModel* model = view ? view->GetModel() : nullptr;
  if (list && (flags & appcore::PREF_CHANGED_DISPNAME)) list->SetShowLabels(prefs.Dispname != 0);
  if (list && (flags & appcore::PREF_CHANGED_DISPINFO)) {
    // The information line changes the room a thumbnail gets.
    list->SetShowInfo(prefs.DispInfo != 0, false);
    if (model) model->DiscardThumbnails();
  }
  if (list && (flags & appcore::PREF_CHANGED_THUMB_SIZE)) list->SetThumbSize({prefs.Width, prefs.Height});
  if (list && (flags & appcore::PREF_CHANGED_COLORS)) {
    const CColorScheme& scheme = CColorScheme::Instance();
    list->SetBkColor(platform::ui::ToWxColour(scheme.GetBackColor()));
    list->SetTextColor(platform::ui::ToWxColour(scheme.GetTextColor()));
    list->SetThumbBkColor(platform::ui::ToWxColour(scheme.GetThumbColor()));
  }
  if (model) {
    FolderModelSettings settings = model->GetSettings();
    settings.browseHidden = prefs.BrowseHidden != 0;
    settings.showFolders = prefs.ShowFolders != 0;
    settings.displayGoUpALevel = prefs.DisplayGoUpALevel != 0;
    settings.useExifThumbnail = prefs.UseExifThumbnail != 0;
    settings.associateSound = prefs.AssosiateSound != 0;
    model->SetSettings(settings);
  }
  SyncTreeHidden();
  if ((flags & appcore::PREF_CHANGED_RELOAD) && view && !frame.Session().Folder().empty())
    view->ListFolder(frame.Session().Folder());
  if (list) {
    list->Refresh();
    platform::ui::PaintNow(list);
  }
}
