/*
 * Ties the search and the photo calendar to the frame. OnFrameCreated puts a callback in front of
 * the frame's own on the search source and gives the left pane hooks that build and show the find
 * and calendar pages. Search notices may come from another thread, so they are brought to the UI
 * thread, where the find pane is locked or freed and the list is led to the results.
 * OnFrameClosing takes these connections back in an order that lets a running search end first.
 */
#include "mainframeui/SearchCommands.h"

#include <cstdio>

#include <wx/image.h>
#include <wx/wfstream.h>

#include "browser/BrowserItem.h"
#include "browsertreeui/LeftPane.h"
#include "mainframe/DateNavigator.h"
#include "mainframeui/CommandHost.h"
#include "platform/RegularFile.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"
#include "searchui/CalendarPane.h"
#include "searchui/FindDialog.h"
#include "search/VfsSearchSource.h"
#include "vfs/VfsManager.h"
#include "vfsalbum/VfsAlbumSource.h"
#include "platform/ui/ImageHandlers.h"

namespace {

// The search callback is a static function without an object, so it finds the group here. Null
// means that the group is not connected or already gone, and users of it must test for that.
CSearchCommands* g_searchCommands = nullptr;
VFSNOTIFYPROC g_frameCallback = nullptr;  // the frame's, called first
constexpr int kDayPictureSize = 64;

// Makes folder names comparable: /a/ becomes /a, while the root / stays as it is.
std::string WithoutTrailingSlash(std::string path) {
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Null when the source is not there or is of another type, so callers test the result.
CVfsSearchSource* SearchSource() {
  return dynamic_cast<CVfsSearchSource*>(CVfsManager::Instance().GetSource(VFS_SOURCE_SEARCH));
}

std::string FirstRoot(int type) {
  CVfsSource* source = CVfsManager::Instance().GetSource(type);
  std::vector<std::string> roots;
  if (source) source->GetRoots(roots);
  return roots.empty() ? std::string() : roots.front();
}

// The album source's dates as the calendar pane and the media layout's
// month popup ask for them.
class CAlbumDates : public IAlbumCalendarSource, public IPhotoDateSource {
 public:
  // Looked up anew for each request, so no pointer to the source is kept. Without the source the
  // methods answer with 0, an empty list or false, or do nothing.
  static CVfsAlbumSource* Album() {
    return dynamic_cast<CVfsAlbumSource*>(CVfsManager::Instance().GetSource(VFS_SOURCE_ALBUM));
  }
  int GetDayCounts(int year, int month, int* counts, int size) override {
    CVfsAlbumSource* album = Album();
    return album ? album->GetDayCounts(year, month, counts, size) : 0;
  }
  void GetDayCounts(int year, int month, int (&counts)[31]) override { GetDayCounts(year, month, counts, 31); }
  void SetDateFilter(int year, int month, int firstDay, int lastDay) override {
    // The month form is a range whose two ends lie in the same year and month.
    SetDateFilter(year, month, firstDay, year, month, lastDay);
  }
  void SetDateFilter(int y1, int m1, int d1, int y2, int m2, int d2) override {
    if (CVfsAlbumSource* album = Album()) album->SetDateFilter(y1, m1, d1, y2, m2, d2);
  }
  std::vector<std::string> GetFilesByDateRange(int y1, int m1, int d1, int y2, int m2, int d2) override {
    std::vector<std::string> out;
    if (CVfsAlbumSource* album = Album()) album->GetFilesByDateRange(y1, m1, d1, y2, m2, d2, &out);
    return out;
  }
  bool FindPreviousDate(int year, int month, int day, int& y, int& m, int& d) override {
    CVfsAlbumSource* album = Album();
    return album && album->FindPreviousDate(year, month, day, &y, &m, &d);
  }
  bool FindNextDate(int year, int month, int day, int& y, int& m, int& d) override {
    CVfsAlbumSource* album = Album();
    return album && album->FindNextDate(year, month, day, &y, &m, &d);
  }
  std::string GetRoot() override { return FirstRoot(VFS_SOURCE_ALBUM); }
};

// A day's picture: its first photo, read at a small size.
wxImage DayPicture(const std::string& albumPath) {
  CVfsManager& vfs = CVfsManager::Instance();
  std::string real;
  // An image that is not Ok is the answer for a photo without a real file.
  if (!vfs.GetRealPath(albumPath, real, 1, TRUE) || real.empty()) return {};
  wxImage picture;
  platform::ui::EnsureImageHandlers();
  // These options guide the loader, so they must be set before LoadFile. A format whose loader
  // does not heed them arrives in full size and is scaled below.
  picture.SetOption(wxIMAGE_OPTION_MAX_WIDTH, kDayPictureSize);
  picture.SetOption(wxIMAGE_OPTION_MAX_HEIGHT, kDayPictureSize);
  {
    // Read through a stream opened on the path's bytes: a name that is not
    // UTF-8 does not survive the toolkit's text.
    wxLogNull quiet;
    // Only a regular file is read: a FIFO in the album would hold the open.
    if (FILE* file = platform::OpenRegularFileStream(real.c_str())) {
      wxFFileInputStream stream(file);  // closes the file
      picture.LoadFile(stream, wxBITMAP_TYPE_ANY);
    }
  }
  // The stream's block has ended by now, so the file is closed before its real path is given back.
  vfs.ReleaseRealPath(albumPath, FALSE, TRUE);
  if (picture.IsOk() && (picture.GetWidth() > kDayPictureSize || picture.GetHeight() > kDayPictureSize)) {
    // The smaller ratio keeps the proportions and fits both sides: 256 by 128 gives 0.25 and so 64
    // by 32. For 8192 by 64 the height would come to 0.5 and be cut to 0, hence the minimum of 1.
    const double scale = std::min(static_cast<double>(kDayPictureSize) / picture.GetWidth(),
                                  static_cast<double>(kDayPictureSize) / picture.GetHeight());
    picture.Rescale(std::max(1, static_cast<int>(picture.GetWidth() * scale)),
                    std::max(1, static_cast<int>(picture.GetHeight() * scale)), wxIMAGE_QUALITY_BILINEAR);
  }
  return picture;
}

}  // namespace

CSearchCommands::CSearchCommands(CCommandHost& frame, CFolderPaneOperations& folders)
    : CFrameCommands(frame), m_folders(folders) {}

CSearchCommands::~CSearchCommands() {
  // Cleared just when it still names this object, so a group connected later is not cut off.
  if (g_searchCommands == this) g_searchCommands = nullptr;
}

std::string CSearchCommands::SearchRoot() { return FirstRoot(VFS_SOURCE_SEARCH); }

void CSearchCommands::OnFrameCreated() {
  g_searchCommands = this;
  if (CVfsSearchSource* search = SearchSource()) {
    // Without this test a second call would store our own callback as the frame's, and
    // OnSearchNotify would then call itself without end.
    if (search->GetNotifyCallback() != &CSearchCommands::OnSearchNotify) {
      g_frameCallback = search->GetNotifyCallback();
      search->SetNotifyCallback(&CSearchCommands::OnSearchNotify);
    }
    // A stop waits for the worker, which may wait for this thread.
    search->SetWaitPump([] { platform::ui::PumpMessages(); });
  }
  m_photoDates = std::make_unique<CAlbumDates>();
  // The frame gets a bare pointer to an object this group owns, so OnFrameClosing has to withdraw
  // it.
  Frame().SetDatePopupSource(m_photoDates.get());
  // Without a left pane there are no pages to hook. The search callback and the date popup work
  // all the same.
  if (!Session().HasLeftPane()) return;
  // The calendar tab shows the album in the list (unless the frame says
  // otherwise).
  m_folders.SetAlbumRootIfNone([] { return FirstRoot(VFS_SOURCE_ALBUM); });
  m_folders.SetPageHooks([this](int which, wxWindow* parent) { return MakePage(which, parent); },
                         [this](int which, wxWindow*, bool shown) { PageShown(which, shown); },
                         [this](int which, wxWindow*) {
                           // Other tabs have nothing to reload, and the calendar pane exists only
                           // after its page was first made.
                           if (which != CTabContainer::kCalendar || !m_calendar) return;
                           m_calendar->Calendar()->ReloadSelectedPicture();
                           m_calendar->RefreshPane(true, false);
                         });
}

// The order matters. The search is stopped while the wait pump is still set, because the worker
// may be waiting for this thread; after that the pump and the callback can go.
void CSearchCommands::OnFrameClosing() {
  if (CVfsSearchSource* search = SearchSource()) {
    search->StopSearch();
    search->SetWaitPump({});
    // The frame's callback is put back just if ours is still the one installed, so a callback set
    // later by others survives.
    if (search->GetNotifyCallback() == &CSearchCommands::OnSearchNotify) search->SetNotifyCallback(g_frameCallback);
  }
  // The hooks hold this object, so they must be gone before it is.
  m_folders.SetPageHooks(nullptr, nullptr, nullptr);
  if (g_searchCommands == this) g_searchCommands = nullptr;
  Frame().SetDatePopupSource(nullptr);
  // The panes are windows that belong to their parent, so the pointers are dropped and nothing is
  // deleted.
  m_find = nullptr;
  m_calendar = nullptr;
}

int CSearchCommands::OnSearchNotify(int kind, int code, int value, CVfsSource* source) {
  // The frame's callback runs first, on the calling thread, and its answer is what the source gets
  // back. Without one the answer is 0.
  const int answer = g_frameCallback ? g_frameCallback(kind, code, value, source) : 0;
  if (kind == VFS_SOURCE_SEARCH && code == kSearchNotifyState &&
      (value == kSearchStateStarted || value == kSearchStateEnded)) {
    // Only the value is captured. The group is looked up when the call runs, since it may have
    // gone between posting and running.
    auto handle = [value] {
      if (g_searchCommands) g_searchCommands->OnSearchState(value);
    };
    if (platform::ui::IsUiThread())
      handle();
    else
      platform::ui::PostToUiThread(handle);
  }
  return answer;
}

// Runs on the UI thread. The find pane may not have been made yet, so it is tested both times.
void CSearchCommands::OnSearchState(int value) {
  if (value == kSearchStateStarted) {
    if (m_find) m_find->EnableControls(false);
    // The list shows the results as they come.
    const std::string root = SearchRoot();
    // Browses just when the list is elsewhere, so a search started from the results folder does
    // not open it again.
    if (!root.empty() && WithoutTrailingSlash(Frame().Session().Folder()) != root) {
      m_folders.BrowsePath(root);
    }
    return;
  }
  if (m_find) m_find->EnableControls(true);
  const std::string root = SearchRoot();
  // If the user has moved to another folder during the search, that folder is not refreshed.
  if (!root.empty() && WithoutTrailingSlash(Frame().Session().Folder()) == root)
    Frame().Session().RequestRefresh();
}

// Called through the page hook when a tab needs its window. Null means that this group has no page
// for the tab.
wxWindow* CSearchCommands::MakePage(int tab, wxWindow* parent) {
  if (tab == CTabContainer::kFind) {
    FindPaneHost host;
    host.search = [] { return SearchSource(); };
    // The pane may outlive the group while the frame's windows go.
    host.beginBusy = [] {
      if (g_searchCommands) g_searchCommands->Frame().Session().Busy().Begin();
    };
    host.endBusy = [] {
      if (g_searchCommands) g_searchCommands->Frame().Session().Busy().End();
    };
    host.albumRoot = [] { return FirstRoot(VFS_SOURCE_ALBUM); };
    host.catalogRoot = [] { return FirstRoot(VFS_SOURCE_CATALOG); };
    host.currentFolder = [] {
      // A search never starts inside the search folder.
      if (!g_searchCommands) return std::string();
      const std::string folder = WithoutTrailingSlash(g_searchCommands->Frame().Session().Folder());
      // For the search folder itself the answer is empty, as if no folder were open.
      return folder == SearchRoot() ? std::string() : folder;
    };
    m_find = new CFindDialog(parent, host);
    // A pane made while a search is running has missed the start notice, so it takes its state
    // from the source.
    if (CVfsSearchSource* search = SearchSource()) m_find->EnableControls(!search->IsSearching());
    return m_find;
  }
  if (tab == CTabContainer::kCalendar) {
    // Made before the pane, whose album callback hands out this pointer. It is separate from the
    // object that serves the date popup.
    m_album = std::make_unique<CAlbumDates>();
    CalendarPaneHost host;
    // Asked each time, so the pane gets null while there is no album source.
    host.album = [this]() -> IAlbumCalendarSource* { return CAlbumDates::Album() ? m_album.get() : nullptr; };
    host.beginBusy = [this] { Frame().Session().Busy().Begin(); };
    host.endBusy = [this] { Frame().Session().Busy().End(); };
    host.sendMessage = [this](unsigned msg, unsigned long wParam) {
      Frame().SendToFrame(msg, static_cast<WPARAM>(wParam), 0);
    };
    host.postMessage = [this](unsigned msg, unsigned long wParam) {
      Frame().PostToFrame(msg, static_cast<WPARAM>(wParam), 0);
    };
    host.sendCommand = [this](unsigned id) { Frame().SendToFrame(WM_COMMAND, id, 0); };
    host.postCommand = [this](unsigned id) { Frame().PostCommand(id); };
    host.getSortType = [this] { return Session().SortKey(); };
    // The first selected name if there is one, otherwise the name of the item at index 0.
    host.selectedOrFirstName = [this] {
      const std::vector<std::string> names = Frame().Session().SelectedNames();
      if (!names.empty()) return names.front();
      return Session().Item(0).name;
    };
    host.findItem = [this](const std::string& name) { return static_cast<int>(Session().FindFirstItem(name)); };
    host.selectListItem = [this](int index, bool select, bool focus) {
      Frame().SelectListItem(index, select ? TRUE : FALSE, focus ? TRUE : FALSE);
    };
    m_calendar = new CCalendarPane(parent, host, &DayPicture);
    return m_calendar;
  }
  return nullptr;
}

void CSearchCommands::PageShown(int tab, bool shown) {
  // The find page needs no notice, and the calendar can be told only after MakePage has built it.
  if (tab != CTabContainer::kCalendar || !m_calendar) return;
  if (shown)
    m_calendar->OnShowPane(Frame().IsMediaLayout() != FALSE);
  else
    m_calendar->OnHidePane();
}
