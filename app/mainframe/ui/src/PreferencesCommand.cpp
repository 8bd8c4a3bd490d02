/*
 * Runs the preferences dialog and carries its result to the file list, the folder tree, the browse
 * session, the viewer and the preview. ShowPreferences hands the dialog a set of callbacks from
 * Services, which act as soon as they are called, and then passes the returned change flags to
 * ApplyChanges. SyncTreeHidden keeps the tree's static hidden-folder setting in step with the
 * preferences, both when the frame is created and after changes.
 */
#include "mainframeui/PreferencesCommand.h"

#include <wx/display.h>

#include "appcommon/ColorScheme.h"
#include "appcore/Preferences.h"
#include "appcore/RecentList.h"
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

// The hidden-folder setting is static and would outlive this object, so it goes back to off here.
CPreferencesCommand::~CPreferencesCommand() { browsertree::CDiskNamespace::SetShowHidden(false); }

// The list is only pointed to, not owned, so it must stay valid while set; with null the slide
// show callbacks do nothing.
void CPreferencesCommand::UseRecentSlideshows(appcore::CRecentList* list) { g_slideshowsToTrim = list; }

void CPreferencesCommand::OnFrameCreated() {
  // The viewer's own command runs the dialog through this one, except
  // while the browser shows search results that the search source reports
  // read-only.
  m_viewer.SetPreferencesCommand([this] { ShowPreferences(); },
                                 [this] {
                                   if (!Frame().Session().HasModel()) return false;
                                   CVfsManager& vfs = CVfsManager::Instance();
                                   const std::string folder = Frame().Session().ModelFolder();
                                   return vfs.FindSourceIndex(folder) == VFS_SOURCE_SEARCH && vfs.IsReadOnly(folder);
                                 });
  SyncTreeHidden();
}

void CPreferencesCommand::SyncTreeHidden() {
  appcore::CPreferences& prefs = Frame().Preferences();
  // Unread preferences (a frame of a test) keep the tree's default.
  const bool show = *prefs.GetCacheFolder() != '\0' && prefs.BrowseHidden != 0;
  // An unchanged setting returns here, which spares the expanded folders a refresh.
  if (show == browsertree::CDiskNamespace::ShowHidden()) return;
  browsertree::CDiskNamespace::SetShowHidden(show);
  // The hidden folders come or go.
  m_folders.RefreshExpanded();
}

// The callbacks hold references to the session and to this object, so the returned set must not be
// used after either is gone. The recent folders list is fetched at each call and may be null.
prefs::PageServices CPreferencesCommand::Services() {
  CCommandHost& frame = Frame();
  prefs::PageServices s;
  s.mainWindow = frame.WindowHandle();
  const CBrowseSession& session = frame.Session();
  s.enableCache = [&session](BOOL enable) { session.EnableCache(enable != FALSE); };
  s.setCacheFolder = [&session](const std::string& folder, BOOL sameFolder) {
    session.SetCacheFolder(folder, sameFolder != FALSE);
  };
  s.setCacheLimit = [&session](int64_t limitK) { session.SetCacheLimit(limitK); };
  s.clearCache = [&session] { session.ClearCache(); };
  auto recentPaths = [this]() -> appcore::CRecentList* { return m_folders.RecentFolders(); };
  auto empty = [](appcore::CRecentList* list) {
    if (!list) return;
    while (list->GetCount() > 0) list->Remove(0);
  };
  s.clearHistory = [&session, recentPaths, empty] {
    if (!session.HasModel()) return;
    session.ClearHistory([&](const char* key) {
      // A std::string makes the comparisons below go by text, whatever type the constants have.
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

// The busy bracket spans the dialog and the applying of its changes. The active folder tab and the
// viewer or preview are refreshed even when flags is zero or less, since only ApplyChanges depends
// on it.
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
  // wxRect's right and bottom are the last pixels inside, while a RECT's lie one past them: a
  // screen 1920 wide at 0 has GetRight 1919 and needs 1920.
  CColorScheme::Instance().PrepareTiledBack(RECT{screen.x, screen.y, screen.GetRight() + 1, screen.GetBottom() + 1});
  // Read once, before the list takes its preferences, and used for both the listing options and
  // the reload.
  const bool listMade = frame.Session().HasList();
  // The list's labels, information line, cell size and colours.
  m_list.ApplyPreferences(flags, prefs);
  if (listMade) {
    CBrowseSession::ListingPreferences listing;
    listing.browseHidden = prefs.BrowseHidden != 0;
    listing.showFolders = prefs.ShowFolders != 0;
    listing.displayGoUpALevel = prefs.DisplayGoUpALevel != 0;
    listing.useExifThumbnail = prefs.UseExifThumbnail != 0;
    listing.associateSound = prefs.AssosiateSound != 0;
    frame.Session().ApplyListingPreferences(listing);
  }
  SyncTreeHidden();
  // The folder is listed again only when the reload flag is set, a list exists and a folder is
  // open. This comes after the listing options so that the new listing can use them.
  if ((flags & appcore::PREF_CHANGED_RELOAD) && listMade && !frame.Session().Folder().empty())
    m_list.ListFolder(frame.Session().Folder());
  m_list.PaintNow();
}
