/*
 * Shows one picture of a list at a time in an embedded viewer, and turns commands, mouse input and
 * timers into paging, zooming and a slide show. A move changes m_list and goes through Redisplay
 * to ShowImage, which clears m_bReady and hands the file over. INVIEW_MSG_DECODED comes back when
 * the picture has been read: it sets m_bReady, updates the status, restarts the slide show's timer
 * and starts the read-ahead. Mouse input is mostly posted as WM_COMMAND, so it ends in the same
 * handlers as the menus. Open or OpenFile must have run before the window is laid out, and Close
 * undoes them.
 */
#include "viewerui/ViewerView.h"

#include <cstring>

#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "Inview/Inview.h"
#include "metadataui/DescriptionBar.h"
#include "platform/PathAlias.h"
#include "platform/Paths.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "platform/ScreenSaverInhibitor.h"
#include "platform/uiframe/FrameWnd.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolkitIds.h"
#include "platform/ui/WindowSystem.h"
#include "preview/MediaPlayer.h"
#include "preview/PanelRules.h"
#include "previewui/WxMediaPlayback.h"
#include "res/Vmb_Res.h"
#include "viewer/ExifAudio.h"
#include "platform/ui/WinMessages.h"
#include "vfs/VfsManager.h"
#include "viewerui/BackgroundDlg.h"
#include "viewerui/EndOfListDlg.h"

namespace viewer {

namespace {
constexpr UINT_PTR kAdvanceTimer = 151;
constexpr UINT_PTR kClickTimer = 154;
// Added to the system's double-click time, so that the click timer does not run out just before a
// second click that still counts.
constexpr UINT kClickSlackMs = 10;
constexpr COLORREF kWhite = 0xFFFFFF;
// Key state bits of the mouse messages.
constexpr WORD kMkShift = 0x0004;
constexpr WORD kMkControl = 0x0008;
// The description bar's dialog button: the descriptions of the listed files.
constexpr UINT kCmdDescriptionDialog = res::Vmb_Res::DescriptionBarPage::Button15705;

POINT CursorPosition() {
  const wxPoint p = wxGetMousePosition();
  return POINT{p.x, p.y};
}

// The casts keep the sign: a low word of 0xFFF6 is -10, left of the window, and not 65526.
POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
}

// The mouse messages carry Shift and Control but not this key, so its state is asked for when
// needed.
bool ZKeyDown() { return platform::ui::KeyHeld('Z'); }
}  // namespace

CViewerView::CViewerView(wxWindow* parent, appcore::CPreferences& prefs, Host host)
    : m_prefs(prefs),
      m_host(std::move(host)),
      m_parking(CursorPosition, [this, shown = wxCursor()](POINT p) mutable {
        // Wayland lets no program move the pointer: there the cursor is
        // hidden where it stands instead (over the picture's own windows
        // too, whatever cursor they set), and the one it had comes back.
        if (platform::ui::OnWayland()) {
          // The same callback serves hiding and restoring: the parking point means hide, and
          // another point means that the cursor comes back. The captured cursor lives on between
          // the two calls.
          if (p.x == CCursorParking::kParkAt.x && p.y == CCursorParking::kParkAt.y) {
            shown = GetCursor();
            platform::ui::HidePointer(this);
          } else {
            platform::ui::ShowPointer(this, shown);
          }
          return;
        }
        // The parking works in screen coordinates, WarpPointer in those of this window.
        const wxPoint client = ScreenToClient(wxPoint(p.x, p.y));
        WarpPointer(client.x, client.y);
      }) {
  // wxWANTS_CHARS brings keys such as Tab and the arrows to this window, which the toolkit would
  // otherwise use to move the focus.
  Create(parent, wxID_ANY, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE);
  if (parent) SetSize(parent->GetClientSize());
  SetWindowClassName("VMB_VIEWER");
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  RegisterCommands();
  // A voice note left from an earlier run goes.
  m_audioPath = ExifAudioTempPath();
  if (!m_audioPath.empty()) CVfsManager::Instance().DeleteFile(m_audioPath, FALSE);
  m_sound = std::make_unique<preview::CMediaPlayer>(WxPlaybackFactory(this, true));
  // Kept as a member because ShowImage hands its address to the embedded viewer.
  m_dropHandler = [this](const std::vector<std::string>& files, POINT) { return DropFiles(files); };
  platform::ui::DragAcceptFiles(this, m_dropHandler);
  if (m_host.prefetchDone) m_prefetch.SetIndicator(m_host.prefetchDone);
  m_descBar = new CDescriptionBar(this);
  m_descBar->m_onSaved = [this](const std::string& path, const std::string& text) {
    if (m_host.descriptionSaved) m_host.descriptionSaved(path, text);
  };
  m_descBar->m_onDialog = [this] {
    // Looked up at the time of the click; under a top window of another class the cast gives null
    // and the command is dropped.
    if (auto* frame = dynamic_cast<CFrameWnd*>(wxGetTopLevelParent(this))) frame->RouteCommand(kCmdDescriptionDialog);
  };
  m_descBar->Hide();
  // While the description is edited, the keys are the text's: the frame's
  // key table (where Delete deletes the picture and the arrows page) rests
  // and comes back, as it then stands, when the edit loses the focus.
  if (wxTextCtrl* edit = m_descBar->GetEditWnd()) {
    edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
      e.Skip();
      if (auto* frame = dynamic_cast<CFrameWnd*>(wxGetTopLevelParent(this))) frame->SetAcceleratorTable(wxNullAcceleratorTable);
    });
    edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      e.Skip();
      if (auto* frame = dynamic_cast<CFrameWnd*>(wxGetTopLevelParent(this))) frame->SetAccelerators(frame->GetAccelerators());
    });
  }
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    LayoutPicture();
    e.Skip();
  });
  // Draws nothing, but a wxPaintDC has to be made in a paint handler: without it the area stays
  // invalid and Windows keeps sending paint events.
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { wxPaintDC dc(this); });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    OnLeftDown();
    e.Skip();
  });
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) { OnLeftDouble(e.ShiftDown()); });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    // Zero stands for a key combination without a command, and nothing is posted.
    if (const UINT cmd = LeftButtonUpCommand(MouseKeys{e.ShiftDown(), e.ControlDown(), ZKeyDown()}))
      PostMessage(WM_COMMAND, cmd, 0);
    e.Skip();
  });
  Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
    OnRightDown(MouseKeys{e.ShiftDown(), e.ControlDown(), ZKeyDown()}, e.GetPosition());
  });
  Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) {
    if (const UINT cmd = RightButtonUpCommand(MouseKeys{e.ShiftDown(), e.ControlDown(), ZKeyDown()}))
      PostMessage(WM_COMMAND, cmd, 0);
  });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    OnMouseMove();
    e.Skip();
  });
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
    OnWheel(MouseKeys{e.ShiftDown(), e.ControlDown(), ZKeyDown()}, e.GetWheelRotation() > 0);
  });
}

CViewerView::~CViewerView() {
  // Gone while full screen: the cursor comes back and the screen saver is
  // given back (the inhibitor's own destructor).
  m_parking.Restore();
  m_awake.reset();
  StopSound();
  m_prefetch.Stop(true);
  // The embedded view is found by this window's handle, so it is taken down while the handle still
  // exists.
  DestroyEmbededView(GetSafeHwnd());
}

// Replaces the list. With no files it returns false, and the old list is gone by then. A start
// index outside the list falls back to the first file: 7 in a list of 5 gives 0, and so does -1.
bool CViewerView::Open(std::vector<std::string> paths, int current) {
  m_list.Clear();
  m_list.SetWrap(m_prefs.RepeatContinuously != 0);
  for (auto& p : paths) m_list.Append(std::move(p));
  if (!m_list.HasFiles()) return false;
  m_list.SetCurrentIndex(current >= 0 && current < m_list.Count() ? current : 0);
  if (m_descBar) m_descBar->ShowFile(std::string());
  // On a first opening m_bOpened is still false, so SetFullScreenMode does not show the picture
  // itself. Redisplay then does it once, already with the full-screen background.
  if (m_prefs.FullScreen) SetFullScreenMode(true);
  Redisplay(false);
  m_bOpened = true;
  // Comes after m_bOpened is set, since the bar stays hidden while nothing is open.
  ShowDescriptionBar(m_bDescBarShown);
  return true;
}

// Adds the file to the list in place and shows it, unlike Open, which starts a new list. The slide
// show's timer rests meanwhile and then counts from the start.
int CViewerView::OpenFile(const std::string& path) {
  StopAutoAdvance();
  m_list.InsertAtCurrent(path);
  const int shown = Redisplay(false);
  if (!m_bOpened) {
    m_bOpened = true;
    ShowDescriptionBar(m_bDescBarShown);
  }
  StartAutoAdvance();
  return shown;
}

void CViewerView::Close() {
  m_prefetch.Stop(true);
  if (!m_bReady) {
    // Must come before the list is cleared, because the path is taken from it.
    if (const std::string* path = m_list.Current()) CVfsManager::Instance().ReleaseRealPath(*path, FALSE, TRUE);
  }
  KillTimer(kClickTimer);
  KillTimer(kAdvanceTimer);
  StopSound();
  SetFullScreenMode(false);
  m_bAutoAdvance = false;
  m_bOpened = false;
  m_bFullScreen = false;
  // Both flags are off by now, so this gives up the screen saver's inhibitor.
  UpdateScreenSaver();
  // Copied before Clear, which empties the list that the pointer leads into.
  m_lastPath = m_list.Current() ? *m_list.Current() : std::string();
  m_list.Clear();
  if (m_descBar) m_descBar->ShowFile(std::string());
  TerminateEmbededView();
  DestroyEmbededView(GetSafeHwnd());
  // Told last, when the list, the sound and the embedded view are already shut down.
  if (m_host.close) m_host.close();
}

// Gives 0 while a picture is being read, for one that is not still, and when either query fails;
// *current is then 0 too. The current page is passed out only once both queries have succeeded.
int CViewerView::PageCount(int* current) const {
  int page = 0;
  if (current) *current = 0;
  INVIEWSTATE st{};
  if (!m_bReady || !StateOf(&st) || !st.bStill) return 0;
  int count = 0;
  if (!InviewCommand(GetSafeHwnd(), INVIEW_CMD_PAGECOUNT, reinterpret_cast<INT_PTR>(&count), 0) ||
      !InviewCommand(GetSafeHwnd(), INVIEW_CMD_CURPAGE, reinterpret_cast<INT_PTR>(&page), 0)) {
    return 0;
  }
  if (current) *current = page;
  return count;
}

// Page 3 of 5 gives 3, while a picture with a single page gives 0.
int CViewerView::PrintPage() const {
  int current = 0;
  return PageCount(&current) > 1 ? current : 0;
}

bool CViewerView::GetCurrentPath(std::string* path) const {
  const std::string* current = m_list.Current();
  *path = current ? *current : std::string();
  return current != nullptr;
}

// The full-screen setting needs full screen, the preference for a separate background and a
// setting that exists; otherwise the ordinary one is used. The pointer leads into the preferences
// and may be null.
const appcore::CBackgroundSetting* CViewerView::BackgroundInForce() const {
  if (m_bFullScreen && m_prefs.KesDifBkWhenFullScr && m_prefs.BackTexture_FullScr) return m_prefs.BackTexture_FullScr.get();
  return m_prefs.BackTexture.get();
}

// Returns 1 on each path, also for an index outside the list or a file that cannot be reached, so
// the result does not tell whether a picture appeared.
int CViewerView::ShowImage(int index) {
  if (index < 0 || index >= m_list.Count()) return 1;
  // The background picture is made again when another setting is in force.
  const appcore::CBackgroundSetting* back = BackgroundInForce();
  // Compares addresses, not contents. A setting edited in place keeps its address, which is why
  // RunPreferences calls ForgetBackground before it shows the picture again.
  if (back != m_backgroundMadeFrom) {
    m_backgroundMadeFrom = back;
    m_background.clear();
    if (back) m_background = MakeBackgroundPicture(*back, ViewerTextureFolder());
  }
  StopSound();
  const std::string path = m_list.At(index);
  // Stays false until the viewer reports the picture as decoded. Meanwhile the page and zoom
  // commands are greyed and the slide show does not move on.
  m_bReady = false;
  m_prefetch.Stop(false);
  CVfsManager& vfs = CVfsManager::Instance();
  std::string real;
  if (!vfs.GetRealPath(path, real)) {
    // Nothing is shown: the bar must not keep offering the file before.
    if (m_descBar) m_descBar->ShowFile(std::string());
    if (wxWindow* top = wxGetTopLevelParent(this)) top->SetLabel(wxTheApp->GetAppDisplayName() + " - " + path);
    return 1;
  }
  // The title names the file as the user knows it (inside its archive, say),
  // not the temporary copy that the viewer reads.
  if (wxWindow* top = wxGetTopLevelParent(this)) top->SetLabel(wxTheApp->GetAppDisplayName() + " - " + path);
  // The bar reads and saves the description through the file system
  // manager itself, so it is given the list path.
  if (m_descBar) {
    m_descBar->ShowFile(path);
    m_descBar->SetEditable(vfs.IsReadOnly(path) ? FALSE : TRUE);
  }

  INVIEWPARAM param{};
  param.hwndHost = GetSafeHwnd();
  // A path longer than the record's buffer (a 255-byte name) is read
  // through a short link to it rather than cut off.
  platform::CopyPathToBuffer(platform::ReadablePathAlias(real), param.szPath);
  // White is what remains when there is neither a plain colour nor a background picture. The
  // picture is passed as a pointer into m_background.
  param.crBack = kWhite;
  if (back && back->m_mode == kBackColour)
    param.crBack = back->m_colour;
  else if (!m_background.empty())
    param.pBackDib = m_background.data();
  param.bFitLarge = m_prefs.Resize;
  param.bFitSmall = m_prefs.Enlarge;
  param.nZoom = ViewerZoomRatio(m_prefs.ZoomRatio);
  param.bGrayRepaint = 1;
  param.pDropWnd = this;
  param.pDropTarget = &m_dropHandler;
  // The picture gets what the bar leaves: 600 pixels of height with a bar of 40 give a bottom edge
  // of 560. Without a bar the rectangle stays zero.
  if (const int height = DescriptionBarHeight(); height > 0) {
    const wxSize client = GetClientSize();
    param.rcView = RECT{0, 0, client.x, std::max(0, client.y - height)};
  }
  // The view shares the read-ahead's picture (nobody writes into it) and
  // fits it off this thread; the entry it holds keeps the picture alive
  // until the view lets it go, even if the worker evicts it.
  const auto cached = m_prefetch.Lookup(path);
  param.hPicture = cached ? cached->Picture() : nullptr;
  m_bLastFromCache = cached != nullptr;
  // Needs the real path, so it runs before ReleaseRealPath below. The length is kept in a member
  // because StartAutoAdvance uses it for the interval.
  m_nAudioSeconds = ExtractExifAudio(path, real);
  using Held = std::shared_ptr<const CVCache>;
  // The shared pointer travels as a plain void pointer: a copy on the heap holds one reference,
  // and the callback deletes that copy to give the reference back. A picture that was not read
  // ahead has nothing to hold and passes null.
  EmbeddedViewShared(&param, [](void* held) { delete static_cast<Held*>(held); },
                     cached ? new Held(cached) : nullptr);
  if (m_bFullScreen) m_parking.Park();
  // Zero seconds means that no sound was found or opened.
  if (m_nAudioSeconds) m_sound->Play();
  // The read-ahead waits for the decoded message, so that it does not compete with the picture the
  // user is waiting for.
  m_bPrefetchPending = true;
  vfs.ReleaseRealPath(path, FALSE, FALSE);
  return 1;
}

// With dropCached the entry read ahead is thrown away first, so the file itself is read again. An
// empty list gives 0 in that case; otherwise the result is that of ShowImage.
int CViewerView::Redisplay(bool dropCached) {
  const std::string* current = m_list.Current();
  if (dropCached) {
    if (!current) return 0;
    m_prefetch.Drop(*current);
  }
  return ShowImage(m_list.CurrentIndex());
}

bool CViewerView::RemoveCurrent() {
  const std::string* current = m_list.Current();
  if (!current) return false;
  // Done while current is still valid: the pointer leads into the list that the next line changes.
  m_prefetch.Drop(*current);
  m_list.RemoveCurrent();
  // False also after the last file was removed; nothing new is shown then.
  if (!m_list.HasFiles()) return false;
  Redisplay(false);
  return true;
}

// The picture on screen stays, as its content is the same. The bar, the title and the list take
// the new name, and the entry read ahead under the old one is dropped.
bool CViewerView::RenameCurrent(const std::string& path) {
  const std::string* current = m_list.Current();
  if (!current || path.empty()) return false;
  m_prefetch.Drop(*current);
  m_list.ReplaceCurrent(path);
  if (m_descBar) m_descBar->ShowFile(path);
  if (wxWindow* top = wxGetTopLevelParent(this)) top->SetLabel(wxTheApp->GetAppDisplayName() + " - " + path);
  return true;
}

void CViewerView::StartPrefetch() {
  // The last direction is passed along, so that what is read ahead can follow the way the user is
  // paging.
  const std::vector<std::string> wanted = PrefetchWanted(m_list, m_nDirection);
  if (m_list.Count() <= 1) return;
  m_prefetch.SetWanted(wanted, nullptr, true);
}

// The neighbour folder follows the end that was reached: past the last file comes the next folder,
// before the first the previous one. An answer without a case here gives 0.
int CViewerView::OnEndOfList(bool atEnd) {
  switch (RunEndOfListAction(atEnd, m_prefs)) {
    case EndAction::kWrapAround: return atEnd ? GoFirst(true) : GoLast(true);
    case EndAction::kClose: Close(); return 1;
    case EndAction::kNeighbourFolder: return GoNeighbourFolder(atEnd);
    case EndAction::kStay: return 1;
    default: return 0;
  }
}

int CViewerView::GoNext(bool forceWrap) {
  const std::string* before = m_list.Current();
  // Copied, because after the step the list's current entry is another one and the old path is
  // still to be released.
  const std::string left = before ? *before : std::string();
  const int index = m_list.CurrentIndex();
  // An unchanged index means that there was nowhere to go: on the last of 5 files without
  // wrapping, 4 stays 4 and the end-of-list action runs. A single file gets here even with
  // wrapping on.
  if (m_list.StepForward(forceWrap) == index) return OnEndOfList(true);
  CVfsManager::Instance().ReleaseRealPath(left, FALSE, TRUE);
  Redisplay(false);
  m_nDirection = kForward;
  return 1;
}

int CViewerView::GoPrevious(bool forceWrap) {
  const std::string* before = m_list.Current();
  const std::string left = before ? *before : std::string();
  const int index = m_list.CurrentIndex();
  if (m_list.StepBack(forceWrap) == index) return OnEndOfList(false);
  CVfsManager::Instance().ReleaseRealPath(left, FALSE, TRUE);
  Redisplay(false);
  m_nDirection = kBackward;
  return 1;
}

// With sameOk, being on the first file already counts as done and nothing is loaded again; without
// it the same file is shown anew.
int CViewerView::GoFirst(bool sameOk) {
  const int index = m_list.CurrentIndex();
  const std::string left = m_list.Current() ? *m_list.Current() : std::string();
  m_list.SetFirst();
  if (m_list.CurrentIndex() == index && sameOk) return 1;
  CVfsManager::Instance().ReleaseRealPath(left, FALSE, TRUE);
  Redisplay(false);
  m_nDirection = kBackward;
  return 1;
}

int CViewerView::GoLast(bool sameOk) {
  const int index = m_list.CurrentIndex();
  const std::string left = m_list.Current() ? *m_list.Current() : std::string();
  m_list.SetLast();
  if (m_list.CurrentIndex() == index && sameOk) return 1;
  CVfsManager::Instance().ReleaseRealPath(left, FALSE, TRUE);
  Redisplay(false);
  m_nDirection = kForward;
  return 1;
}

int CViewerView::GoNextFolder() { return GoNeighbourFolder(true); }

int CViewerView::GoPreviousFolder() { return GoNeighbourFolder(false); }

int CViewerView::GoNeighbourFolder(bool next) {
  if (!m_host.neighbourFolder) return 0;
  std::vector<std::string> paths = m_host.neighbourFolder(next);
  // The old list is given up only after the host has delivered files, so a missing neighbour
  // folder leaves the view as it was.
  if (paths.empty()) return 0;
  const std::string left = m_list.Current() ? *m_list.Current() : std::string();
  if (!left.empty()) CVfsManager::Instance().ReleaseRealPath(left, FALSE, TRUE);
  m_list.Clear();
  for (auto& p : paths) m_list.Append(std::move(p));
  // The new folder is entered from the near side: going on starts at its first file, going back at
  // its last.
  if (next) {
    m_list.SetFirst();
  } else {
    m_list.SetLast();
  }
  Redisplay(false);
  m_nDirection = next ? kBackward : kForward;
  return 1;
}

int CViewerView::InsertFiles(const std::vector<std::string>& paths) {
  const int index = m_list.InsertListAtCurrent(paths);
  // Posted rather than shown here, so that a drop can finish before the picture loads. A negative
  // index means that nothing was inserted.
  if (index >= 0) PostMessage(kMsgShowIndex, static_cast<WPARAM>(index), 0);
  return index;
}

bool CViewerView::DropFiles(const std::vector<std::string>& files) {
  const std::vector<std::string> images = ImageFilesOf(files);
  // False tells the drop's source that nothing was taken; other files among the pictures are
  // passed over.
  if (images.empty()) return false;
  InsertFiles(images);
  return true;
}

void CViewerView::SetAutoAdvance(bool on) {
  m_bAutoAdvance = on;
  if (on) {
    // OnTimer ignores its ticks while this is false, as it stays after a file that could not be
    // reached. Setting it lets the show move on from there.
    m_bReady = true;
    StartAutoAdvance();
  } else {
    KillTimer(kAdvanceTimer);
  }
  UpdateScreenSaver();
}

// Full screen and the slide show share one inhibitor, which goes when both are off. It keeps the
// reason it was made with: a slide show that later turns full screen still gives the slide show's.
void CViewerView::UpdateScreenSaver() {
  if (!m_bFullScreen && !m_bAutoAdvance) {
    m_awake.reset();
  } else if (!m_awake) {
    const std::string reason = m_bFullScreen ? "Showing a picture full screen" : "Showing a slide show";
    m_awake = std::make_unique<platform::ScreenSaverInhibitor>(wxTheApp ? wxTheApp->GetAppDisplayName().utf8_string() : "VMB",
                                                               reason);
  }
}

// Stops the timer but leaves m_bAutoAdvance set, which is how StartAutoAdvance knows that a show
// is to go on.
void CViewerView::StopAutoAdvance() {
  if (m_bAutoAdvance) KillTimer(kAdvanceTimer);
}

void CViewerView::StartAutoAdvance() {
  if (!m_bAutoAdvance) return;
  // Killed first so that the wait begins anew, for the full interval. A negative delay in the
  // preferences counts as 0.
  KillTimer(kAdvanceTimer);
  SetTimer(kAdvanceTimer, AdvanceIntervalMs(m_nAudioSeconds, static_cast<UINT>(std::max(m_prefs.AutoAdvDelay, 0))));
}

// Wraps a command so that no tick falls into it. If fn ends the show, as Close does at the end of
// the list, m_bAutoAdvance is off and the restart does nothing.
std::function<void()> CViewerView::HoldingAutoAdvance(std::function<void()> fn) {
  return [this, fn = std::move(fn)] {
    StopAutoAdvance();
    fn();
    StartAutoAdvance();
  };
}

void CViewerView::RegisterCommands() {
  RegisterMoveCommands();
  RegisterZoomCommands();
  RegisterPageCommands();
}

void CViewerView::RegisterMoveCommands() {
  auto held = [this](std::function<void()> fn) { return HoldingAutoAdvance(std::move(fn)); };
  // Closing, the slide show switch and the preferences see to the timer themselves and are
  // therefore not wrapped.
  OnCommand(kCmdClose, [this] { Close(); });
  OnCommand(kCmdAutoAdvance, [this] { SetAutoAdvance(!m_bAutoAdvance); });
  OnCommand(kCmdNext, held([this] { GoNext(false); }));
  OnCommand(kCmdPrevious, held([this] { GoPrevious(false); }));
  OnCommand(kCmdNextWrap, held([this] { GoNext(true); }));
  OnCommand(kCmdPreviousWrap, held([this] { GoPrevious(true); }));
  OnCommand(kCmdFirst, held([this] { GoFirst(true); }));
  OnCommand(kCmdLast, held([this] { GoLast(true); }));
  OnCommand(kCmdFullScreen, held([this] { SetFullScreenMode(!m_bFullScreen); }));
  OnCommand(kCmdPreferences, [this] { RunPreferences(); });
  OnCommand(kCmdNextFolder, held([this] { GoNextFolder(); }));
  OnCommand(kCmdPreviousFolder, held([this] { GoPreviousFolder(); }));
  for (UINT id : {kCmdNextFolder, kCmdPreviousFolder}) {
    OnUpdateCommandUI(id, [this](CCmdUI* ui) {
      ui->Enable(m_host.canStepFolders && m_host.canStepFolders() ? TRUE : FALSE);
    });
  }
  OnUpdateCommandUI(kCmdPreferences, [this](CCmdUI* ui) {
    ui->Enable(m_runPreferences && !(m_preferencesBlocked && m_preferencesBlocked()) ? TRUE : FALSE);
  });

  OnUpdateCommandUI(kCmdClose, [](CCmdUI* ui) { ui->Enable(TRUE); });
  // The slide show starts on a list of pictures, and a running one can
  // always be stopped. The button says so itself: it may have been greyed
  // while the viewer was not the frame's view.
  OnUpdateCommandUI(kCmdAutoAdvance, [this](CCmdUI* ui) {
    ui->Enable(m_bAutoAdvance || m_list.HasFiles() ? TRUE : FALSE);
    ui->SetCheck(m_bAutoAdvance ? 1 : 0);
  });
  // These stay enabled at the ends of the list too, where a step leads to wrapping or to the
  // end-of-list action.
  for (UINT id : {kCmdNext, kCmdPrevious}) {
    OnUpdateCommandUI(id, [this](CCmdUI* ui) { ui->Enable(m_list.HasFiles() ? TRUE : FALSE); });
  }
  OnUpdateCommandUI(kCmdFirst, [this](CCmdUI* ui) { ui->Enable(m_list.HasPrevious() ? TRUE : FALSE); });
  OnUpdateCommandUI(kCmdLast, [this](CCmdUI* ui) { ui->Enable(m_list.HasNext() ? TRUE : FALSE); });
  OnUpdateCommandUI(kCmdFullScreen, [this](CCmdUI* ui) { ui->SetCheck(m_bFullScreen ? 1 : 0); });
}

void CViewerView::RegisterZoomCommands() {
  auto held = [this](std::function<void()> fn) { return HoldingAutoAdvance(std::move(fn)); };
  OnCommand(kCmdZoomIn, held([this] { ZoomCommand(INVIEW_CMD_ZOOMIN); }));
  OnCommand(kCmdZoomOut, held([this] { ZoomCommand(INVIEW_CMD_ZOOMOUT); }));
  OnCommand(kCmdActualSize, held([this] { ZoomCommand(INVIEW_CMD_ACTUAL); }));
  OnCommand(kCmdFitToggle, held([this] { ZoomCommand(INVIEW_CMD_FIT); }));
  // Zooming needs a still picture that is shown; the zoom stays within 16 steps.
  auto zoomState = [this](CCmdUI* ui, int check) {
    INVIEWSTATE st{};
    const bool ok = m_bReady && StateOf(&st) && st.bStill;
    const int step = ok ? ZoomStep(st) : 0;
    ui->Enable(ok && (check == 0 || (check > 0 ? step < kMaxZoomStep : step > -kMaxZoomStep)) ? TRUE : FALSE);
    return st;
  };
  OnUpdateCommandUI(kCmdZoomIn, [zoomState](CCmdUI* ui) { zoomState(ui, 1); });
  OnUpdateCommandUI(kCmdZoomOut, [zoomState](CCmdUI* ui) { zoomState(ui, -1); });
  OnUpdateCommandUI(kCmdActualSize, [zoomState](CCmdUI* ui) { zoomState(ui, 0); });
  OnUpdateCommandUI(kCmdFitToggle, [this, zoomState](CCmdUI* ui) {
    const INVIEWSTATE st = zoomState(ui, 0);
    ui->SetCheck(m_bReady && st.bFit && st.bStill ? 1 : 0);
  });
  // The zoom presets, the previous zoom and the current zoom kept as the
  // default for the next pictures.
  for (UINT id = kCmdZoomPresetFirst; id <= kCmdZoomPresetLast; ++id) {
    // The ids run in step with kZoomPresets, so the table needs an entry for each id from first to
    // last. A negative factor is a reduction.
    const int factor = kZoomPresets[id - kCmdZoomPresetFirst];
    OnCommand(id, held([this, factor] {
      InviewCommand(GetSafeHwnd(), INVIEW_CMD_SETZOOM, factor, 0);
      UpdateStatus();
    }));
    OnUpdateCommandUI(id, [zoomState, factor](CCmdUI* ui) {
      const INVIEWSTATE st = zoomState(ui, 0);
      const bool reduced = st.nZoomMode == 2, enlarged = st.nZoomMode == 1;
      // The viewer keeps the direction in the mode and a positive factor, the preset has both in
      // its sign: preset -4 matches mode 2 with factor 4, preset 4 matches mode 1 with factor 4.
      const bool match = factor == 1 ? st.nZoomFactor == 1
                                     : (factor < 0 ? reduced && st.nZoomFactor == -factor : enlarged && st.nZoomFactor == factor);
      // A fitted picture gets no mark even if its zoom happens to equal a preset.
      ui->SetRadio(!st.bFit && st.bStill && match ? TRUE : FALSE);
    });
  }
  OnCommand(kCmdPreviousZoom, held([this] {
    InviewCommand(GetSafeHwnd(), INVIEW_CMD_PREVZOOM, 0, 0);
    UpdateStatus();
  }));
  OnUpdateCommandUI(kCmdPreviousZoom, [](CCmdUI* ui) { ui->Enable(TRUE); });
  OnCommand(kCmdDefaultZoom, [this] {
    INVIEWSTATE st{};
    if (!m_bReady || !StateOf(&st)) return;
    if (st.nZoomMode == 0) {
      m_prefs.ZoomRatio = 1;
    } else {
      // Both fit settings go off, as a fixed ratio is what the next pictures are to use. The ratio
      // is stored with the presets' sign: mode 2 with factor 3 becomes -3.
      m_prefs.Resize = 0;
      m_prefs.Enlarge = 0;
      m_prefs.ZoomRatio = st.nZoomMode == 2 ? -st.nZoomFactor : st.nZoomFactor;
    }
  });
  OnUpdateCommandUI(kCmdDefaultZoom, [this](CCmdUI* ui) {
    INVIEWSTATE st{};
    ui->Enable(m_bReady && StateOf(&st) && !st.bFit && st.bStill ? TRUE : FALSE);
  });
}

void CViewerView::RegisterPageCommands() {
  // PageCount gives 0 while a picture is read, which greys both commands. On page 1 of 5 the
  // previous page is greyed and the next one is not.
  auto pages = [this](int* current) { return PageCount(current); };
  OnCommand(kCmdPreviousPage, HoldingAutoAdvance([this] {
    InviewCommand(GetSafeHwnd(), INVIEW_CMD_PREVPAGE, 0, 0);
    UpdateStatus();
  }));
  OnCommand(kCmdNextPage, HoldingAutoAdvance([this] {
    InviewCommand(GetSafeHwnd(), INVIEW_CMD_NEXTPAGE, 0, 0);
    UpdateStatus();
  }));
  OnUpdateCommandUI(kCmdPreviousPage, [pages](CCmdUI* ui) {
    int current = 0;
    const int count = pages(&current);
    ui->Enable(count >= 2 && current > 1 ? TRUE : FALSE);
  });
  OnUpdateCommandUI(kCmdNextPage, [pages](CCmdUI* ui) {
    int current = 0;
    const int count = pages(&current);
    ui->Enable(count >= 2 && current < count ? TRUE : FALSE);
  });
}

void CViewerView::RunPreferences() {
  if (!m_runPreferences) return;
  // No tick may change the picture behind the open preferences; StartAutoAdvance at the end takes
  // up a running show again.
  KillTimer(kAdvanceTimer);
  const int fullScreen = m_prefs.FullScreen;
  const int resize = m_prefs.Resize;
  const int enlarge = m_prefs.Enlarge;
  // The pages edit both settings in place: copies to compare with.
  const appcore::CBackgroundSetting* inForce = BackgroundInForce();
  const appcore::CBackgroundSetting before = inForce ? *inForce : appcore::CBackgroundSetting();
  m_runPreferences();
  m_list.SetWrap(m_prefs.RepeatContinuously != 0);
  // Comes before the background is looked up again, because full screen decides which of the two
  // settings is in force.
  if ((fullScreen != 0) != (m_prefs.FullScreen != 0)) SetFullScreenMode(m_prefs.FullScreen != 0);
  const appcore::CBackgroundSetting* now = BackgroundInForce();
  // A setting that appeared or went counts as a change; otherwise the contents are compared with
  // the copy. The old pointer is used just for its null test, since the pages may have replaced
  // what it led to.
  const bool background = (now == nullptr) != (inForce == nullptr) || (now && !IsEqualBackground(*now, before));
  if (resize != m_prefs.Resize || enlarge != m_prefs.Enlarge || background) {
    ForgetBackground();
    if (m_bOpened) Redisplay(false);
  }
  StartAutoAdvance();
}

// False when the embedded viewer does not answer; the callers then treat the picture as having no
// state.
bool CViewerView::StateOf(INVIEWSTATE* state) const {
  return InviewCommand(GetSafeHwnd(), INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(state), 0) != 0;
}

void CViewerView::ZoomCommand(int code) {
  if (code == INVIEW_CMD_ZOOMIN || code == INVIEW_CMD_ZOOMOUT) {
    INVIEWSTATE st{};
    if (!StateOf(&st)) return;
    const int step = ZoomStep(st);
    // The limit is checked here as well as in the menu state, for a command that comes without the
    // menu having been updated. The actual size and fit commands skip it.
    if (code == INVIEW_CMD_ZOOMIN ? step >= kMaxZoomStep : step <= -kMaxZoomStep) return;
  }
  InviewCommand(GetSafeHwnd(), code, 0, 0);
  UpdateStatus();
}

void CViewerView::UpdateStatus() {
  INVIEWSTATE st{};
  if (!m_host.status) return;
  // A picture that could not be read (an empty file) has no size or zoom:
  // the bar says so rather than keep the picture's before.
  const bool state = StateOf(&st);
  ViewerStatus s;
  // The list counts from 0, the status from 1: the first of 5 files is shown as 1 of 5.
  s.index = m_list.CurrentIndex() + 1;
  s.count = m_list.Count();
  s.hasInfo = state && st.bHasInfo != 0;
  if (s.hasInfo) {
    s.width = st.nWidth;
    s.height = st.nHeight;
    s.bitCount = st.nBitCount;
    // The length is bounded by the array, in case a format name fills it without a closing zero.
    s.format.assign(st.szFormat, strnlen(st.szFormat, sizeof st.szFormat));
    s.fileSize = st.nFileSize;
    s.zoomPercent = ZoomPercent(st);
  }
  if (const std::string* current = m_list.Current()) s.path = *current;
  m_host.status(s);
}

void CViewerView::ForwardClick(int flag) {
  const wxPoint mouse = wxGetMousePosition();
  // Screen coordinates, passed by address; the point lives until the command returns.
  POINT at{mouse.x, mouse.y};
  InviewCommand(GetSafeHwnd(), INVIEW_CMD_NAVIGATOR, reinterpret_cast<INT_PTR>(&at), flag);
}

void CViewerView::SetFullScreenMode(bool on) {
  if (on == m_bFullScreen) return;
  // Set before the host is told and before the picture is shown again, since BackgroundInForce and
  // UpdateScreenSaver read it.
  m_bFullScreen = on;
  if (m_host.fullScreen) m_host.fullScreen(on);
  if (on) {
    m_parking.Park();
  } else {
    m_parking.Restore();
  }
  UpdateScreenSaver();
  // The picture is loaded again just where full screen may have a background of its own; otherwise
  // the present one serves in both modes.
  if (m_bOpened && m_prefs.KesDifBkWhenFullScr) Redisplay(false);
}

// A double-click time of 500 ms gives a timer of 510 ms.
void CViewerView::StartClickTimer() {
  KillTimer(kClickTimer);
  SetTimer(kClickTimer, static_cast<UINT>(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC)) + kClickSlackMs);
}

void CViewerView::OnLeftDown() {
  // Some clicks act at once and others wait for a possible second click; m_clicks decides which,
  // and the timer started below delivers the waiting ones.
  for (UINT cmd : m_clicks.ButtonDown(m_bFullScreen)) PostMessage(WM_COMMAND, cmd, 0);
  StartClickTimer();
}

void CViewerView::OnLeftDouble(bool shift) {
  bool asDown = false;
  const UINT cmd = m_clicks.DoubleClick(shift, &asDown);
  // This double click is to count as one more press, so it runs the ordinary path and starts the
  // timer again.
  if (asDown) {
    OnLeftDown();
    return;
  }
  // Without this the first click of the pair would still be carried out when the time runs out.
  KillTimer(kClickTimer);
  PostMessage(WM_COMMAND, cmd, 0);
}

void CViewerView::OnWheel(const MouseKeys& keys, bool away) {
  if (const UINT cmd = WheelCommand(keys, away)) PostMessage(WM_COMMAND, cmd, 0);
}

void CViewerView::OnTimer(UINT_PTR id) {
  if (id == kAdvanceTimer) {
    // The tick is skipped but the timer runs on, so the move is tried again at the next one. A
    // mouse capture, such as a drag in progress, holds the show in this way.
    if (wxWindow::GetCapture() || !m_bAutoAdvance || !m_bReady) return;
    if (m_list.HasFiles()) {
      // Cleared before the step because GoNext may open the end-of-list question, and ticks keep
      // coming while it is open; they are turned away by the test above.
      m_bReady = false;
      GoNext(false);
    } else {
      KillTimer(kAdvanceTimer);
      m_bAutoAdvance = false;
      UpdateScreenSaver();
    }
    return;
  }
  if (id != kClickTimer) return;
  // The timer repeats by itself, and a click needs it once.
  KillTimer(kClickTimer);
  if (const UINT cmd = m_clicks.TimerElapsed()) PostMessage(WM_COMMAND, cmd, 0);
}

// Opens the sound that belongs to the picture and gives its length in seconds. The result is 0
// when sound is switched off, when there is no note, and when it cannot be reached or opened.
UINT CViewerView::ExtractExifAudio(const std::string& listPath, const std::string& real) {
  if (!m_prefs.PlaySound) return 0;
  CVfsManager& vfs = CVfsManager::Instance();
  // Asks through the file system manager, so that a note is also looked for in places that manager
  // handles.
  auto exists = [&vfs](const std::string& p) { return vfs.GetFileAttributes(p) != INVALID_FILE_ATTRIBUTES; };
  const std::string note = preview::FindSoundNote(listPath, real, m_audioPath, false, exists);
  if (note.empty()) return 0;
  std::string notePath;
  if (!vfs.GetRealPath(note, notePath)) return 0;
  const bool open = m_sound->Open(notePath, GetSafeHwnd()) == 1;
  vfs.ReleaseRealPath(note, FALSE, FALSE);
  if (!open) return 0;
  const KVIDEOFILEINFO& info = m_sound->Info();
  return viewer::AudioSeconds(info.nAudioSamples, info.nSampleRate);
}

void CViewerView::StopSound() {
  if (m_sound && m_sound->IsOpen()) m_sound->Close();
}

bool CViewerView::AudioPlaying() const { return m_sound && m_sound->IsPlaying(); }

// The wish is remembered even while nothing is open; Open and OpenFile pass it in again once there
// is a file.
void CViewerView::ShowDescriptionBar(bool show) {
  m_bDescBarShown = show;
  if (!m_descBar) return;
  m_descBar->Show(show && m_bOpened);
  LayoutPicture();
}

void CViewerView::ReloadDescription() {
  if (!m_descBar) return;
  const std::string path = m_descBar->GetPath();
  // Emptied first, so that the same path is not taken for the file already shown and its text is
  // read again. The path was copied before, as this call clears it.
  m_descBar->ShowFile(std::string());
  m_descBar->ShowFile(path);
}

int CViewerView::DescriptionBarHeight() const {
  return m_descBar && m_bDescBarShown ? std::max(m_descBar->GetMinSize().y, 0) : 0;
}

void CViewerView::LayoutPicture() {
  if (!m_bOpened) return;
  wxSize size = GetClientSize();
  // The bar cannot be higher than the window. With 600 pixels and a bar of 40 the bar sits at 560
  // and the picture gets 560; with 30 pixels the bar takes all 30 and the picture none.
  if (const int height = std::min(DescriptionBarHeight(), size.y); height > 0) {
    size.y -= height;
    m_descBar->SetSize(0, size.y, size.x, height);
  }
  InviewCommand(GetSafeHwnd(), INVIEW_CMD_RESIZE, size.x, size.y);
}

std::unique_ptr<wxMenu> CViewerView::MakeContextMenu() const {
  return platform::LoadPopupMenu(AfxGetResourceHandle(), m_bFullScreen ? kMenuFullScreenContext : kMenuViewerContext, 0);
}

void CViewerView::OnRightDown(const MouseKeys& keys, wxPoint at) {
  // With Shift or the Z key the right button stands for a command sent when it is released, so no
  // menu opens.
  if (keys.shift || keys.zoomKey) return;
  if (m_host.mediaLayout && m_host.mediaLayout()) return;
  std::unique_ptr<wxMenu> menu = MakeContextMenu();
  if (!menu) return;
  if (!m_bFullScreen && m_host.editorItems) {
    const wxMenuItemList& items = menu->GetMenuItems();
    // Counts the entries before the Open With command, so the editors are put in front of it. If
    // that command is missing, the count ends at the number of items, which is the menu's end.
    int position = 0;
    for (const wxMenuItem* item : items) {
      if (static_cast<UINT>(platform::ui::ProgramId(item->GetId())) == kCmdOpenWith) break;
      ++position;
    }
    m_host.editorItems(menu.get(), position);
  }
  // The hook gets the menu in place of the popup. It is still owned here and goes when this method
  // returns.
  if (m_popupHook) {
    m_popupHook(*menu, at);
    return;
  }
  // Shown over the frame: the chosen command takes the frame's route, which
  // starts at this view.
  wxWindow* frame = wxGetTopLevelParent(this);
  if (!frame) return;
  // The point is relative to this view and is turned into the frame's coordinates by way of the
  // screen.
  frame->PopupMenu(menu.get(), frame->ScreenToClient(ClientToScreen(at)));
}

void CViewerView::OnMouseMove() { m_parking.OnMouseMove(m_bReady); }

LRESULT CViewerView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case INVIEW_MSG_DECODED:
      // The embedded viewer takes no new size while it reads: a window
      // resized meanwhile (the frame maximised at start) is laid out now,
      // before the status bar tells the zoom.
      LayoutPicture();
      UpdateStatus();
      m_bReady = true;
      // Started now and not when the file was requested, so the delay counts from the moment the
      // picture can be seen.
      StartAutoAdvance();
      // Set by ShowImage, so a further decoded message for the same picture does not start the
      // read-ahead again.
      if (m_bPrefetchPending) {
        m_bPrefetchPending = false;
        StartPrefetch();
      }
      return 0;
    case kMsgShowIndex:
      StopAutoAdvance();
      // A negative index keeps the current file and merely shows it again.
      if (static_cast<int>(wParam) >= 0) m_list.SetCurrentIndex(static_cast<int>(wParam));
      Redisplay(false);
      StartAutoAdvance();
      return 0;
    case INVIEW_MSG_ZOOMED:
      UpdateStatus();
      return 0;
    // A fitted picture took a new size with its view: the zoom shown follows.
    case INVIEW_MSG_PREPARED:
      if (m_bReady) UpdateStatus();
      return 0;
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wParam));
      return 0;
    // The embedded viewer hands on the mouse over the picture.
    case WM_LBUTTONDOWN:
      OnLeftDown();
      return 0;
    case WM_LBUTTONDBLCLK:
      OnLeftDouble((LOWORD(wParam) & kMkShift) != 0);
      return 0;
    case WM_LBUTTONUP:
      if (const UINT cmd = LeftButtonUpCommand(MouseKeys{(LOWORD(wParam) & kMkShift) != 0,
                                                         (LOWORD(wParam) & kMkControl) != 0, ZKeyDown()}))
        PostMessage(WM_COMMAND, cmd, 0);
      return 0;
    case WM_RBUTTONDOWN: {
      const POINT at = PointOf(lParam);
      OnRightDown(MouseKeys{(LOWORD(wParam) & kMkShift) != 0, (LOWORD(wParam) & kMkControl) != 0, ZKeyDown()},
                  wxPoint(at.x, at.y));
      return 0;
    }
    case WM_RBUTTONUP:
      if (const UINT cmd = RightButtonUpCommand(MouseKeys{(LOWORD(wParam) & kMkShift) != 0,
                                                          (LOWORD(wParam) & kMkControl) != 0, ZKeyDown()}))
        PostMessage(WM_COMMAND, cmd, 0);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove();
      return 0;
    case WM_MOUSEWHEEL:
      OnWheel(MouseKeys{(LOWORD(wParam) & kMkShift) != 0, (LOWORD(wParam) & kMkControl) != 0,
                        ZKeyDown()},
              static_cast<int16_t>(HIWORD(wParam)) > 0);
      return 0;
    case WM_KEYDOWN:
      // Keys that reach this window go to the embedded viewer and not on to the base class.
      InviewCommand(GetSafeHwnd(), INVIEW_CMD_KEYDOWN, static_cast<INT_PTR>(wParam), 0);
      return 0;
    case WM_KEYUP:
      InviewCommand(GetSafeHwnd(), INVIEW_CMD_KEYUP, static_cast<INT_PTR>(wParam), 0);
      return 0;
    default: return CView::WindowProc(msg, wParam, lParam);
  }
}

}  // namespace viewer
