#include "mainframeui/PreferencesCommand.h"

#include <wx/display.h>

#include "appcommon/ColorScheme.h"
#include "appcore/Preferences.h"
#include "appcore/RecentList.h"
#include "browser/FolderModel.h"
#include "browsertree/FolderNamespace.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PathBar.h"
#include "mainframeui/PreviewControl.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"
#include "prefsui/PreferencesDialog.h"
#include "vfs/VfsManager.h"
#include "viewerui/BackgroundDlg.h"
#include "viewerui/ViewerControl.h"

namespace {

// The recent slide shows, which a smaller count in the preferences trims
// (a name of its own: the recent menus' source keeps the same list).
appcore::CRecentList* g_slideshowsToTrim = nullptr;

}  // namespace

CPreferencesCommand::CPreferencesCommand(CCommandHost& frame, const PaneOperations& panes,
                                         viewer::IViewerControl& viewer, CPreviewControl& preview)
    : CFrameCommands(frame), m_list(panes.list), m_folders(panes.folders), m_viewer(viewer), m_preview(preview) {
  OnCommand(prefcmd::kCmdPreferences, [this] { ShowPreferences(); });
  OnUpdateCommandUI(prefcmd::kCmdPreferences, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

CPreferencesCommand::~CPreferencesCommand() { browsertree::CDiskNamespace::SetShowHidden(false); }

void CPreferencesCommand::UseRecentSlideshows(appcore::CRecentList* list) { g_slideshowsToTrim = list; }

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
  // The hidden folders come or go.
  m_folders.RefreshExpanded();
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
  auto recentPaths = [this]() -> appcore::CRecentList* { return m_folders.RecentFolders(); };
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
      if (k == "Recent KES") empty(g_slideshowsToTrim);
      if (k == CPathHistory::kSection) {
        if (CPathBar* bar = CPathBar::GetPathBar()) bar->ClearHistory();
      }
    });
  };
  s.setRecentKesShown = [](int count) {
    if (g_slideshowsToTrim) g_slideshowsToTrim->SetShownCount(count);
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
  const int flags =
      prefsui::ShowPreferences(frame.Preferences(), Services(), [this](int on) { m_list.SetGridLines(on != 0); });
  if (flags > 0) ApplyChanges(flags);
  m_folders.RefreshActiveTab();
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
  const bool listMade = frame.Session().HasList();
  CFolderModel* model = listMade ? frame.Session().Model() : nullptr;
  // The list's labels, information line, cell size and colours.
  m_list.ApplyPreferences(flags, prefs);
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
  if ((flags & appcore::PREF_CHANGED_RELOAD) && listMade && !frame.Session().Folder().empty())
    m_list.ListFolder(frame.Session().Folder());
  m_list.PaintNow();
}
