/*
 * Shows a slideshow as a horizontal strip of thumbnails under a title and toolbar, with the music
 * strip beneath, and turns mouse, keyboard, drag and command input into changes of m_model. The
 * model holds slides, selection and music; m_strip does the geometry and hit tests. After the
 * number of slides changes, UpdateBandTitle must run, since it also lays out the cells, scroll bar
 * and music strip again. The mouse and drag handlers share m_armed, m_insertion, m_markerOn and
 * the pick flags, so the end of a gesture has to reset them, or the next one starts from stale
 * state.
 */
#include "slideshowui/OrderPane.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>
#include <wx/toplevel.h>

#include "VmbComm/FileDialogs.h"
#include "appcommon/ColorScheme.h"
#include "appcommon/DropFiles.h"
#include "appcore/AppResources.h"
#include "appcore/FileKinds.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "platform/ui/DibImage.h"
#include "platform/ui/ThemedButtonImage.h"
#include "platform/ui/WindowSystem.h"
#include "platform/uiframe/FrameWnd.h"
#include "platform/uiframe/ToolBar.h"
#include "print/UploadFiles.h"
#include "slideshowui/MusicListDlg.h"
#include "slideshowui/OrderPaneCommands.h"
#include "slideshowui/ShowPlayback.h"
#include "slideshowui/SlideDrawing.h"

using namespace slideshow;
using namespace slideshowui;

namespace {

// Points to the pane constructed last. The destructor clears it only if it still names the pane
// being destroyed.
COrderPane* g_orderPane = nullptr;

// Set again by every scroll step of the timers, by leaving the strip, by
// entering a gap and by the end of a drag; a drag's scroll zone starts a
// timer only while it is set.
bool s_rearm = true;
// While the pane runs a drag of its own slides.
bool s_draggingSlides = false;

// A COLORREF keeps red in its lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
wxColour PaneColour(COLORREF c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The format is made at the first call rather than during static initialisation, when the toolkit
// is not yet running.
const wxDataFormat& MoveSlidesFormat() {
  static const wxDataFormat format(kMoveSlidesFormat);
  return format;
}

// Returns 0 for a key the strip has no use for; OnKeyDown then lets the event go on.
UINT VirtualKey(int code) {
  switch (code) {
    case WXK_PAGEUP: return keys::kPageUp;
    case WXK_PAGEDOWN: return keys::kPageDown;
    case WXK_END: return keys::kEnd;
    case WXK_HOME: return keys::kHome;
    case WXK_LEFT: return keys::kLeft;
    case WXK_RIGHT: return keys::kRight;
    case WXK_DELETE: return keys::kDelete;
    default: return 0;
  }
}

// The width of all monitors together (0 when unknown).
int DesktopUnionWidth() {
  // Two monitors of 1920 pixels side by side give 3840; two stacked ones give 1920.
  wxRect all;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) all.Union(wxDisplay(i).GetGeometry());
  return all.width;
}

}  // namespace

COrderPane* GetOrderPane() { return g_orderPane; }

// --- The drop target: the pane's own slides or files ---------------------------

class COrderPane::CDropTarget : public wxDropTarget {
 public:
  // The composite owns both data objects and the drop target owns the composite, so the two member
  // pointers stay valid for the target's life and must not be deleted. Slides are the preferred
  // format.
  explicit CDropTarget(COrderPane& pane) : m_pane(pane) {
    auto* data = new wxDataObjectComposite;
    m_slides = new wxCustomDataObject(MoveSlidesFormat());
    m_files = new wxFileDataObject;
    data->Add(m_slides, true);
    data->Add(m_files);
    SetDataObject(data);
  }
  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override {
    // Only the offered format is known on entering; the data itself is fetched in OnData.
    const wxDataFormat format = GetMatchingPair();
    const int kind = format == MoveSlidesFormat() ? kDropSlides : (format == wxDF_FILENAME ? kDropFiles : kDropNothing);
    m_pane.OnDragEnter(kind);
    return m_pane.OnDragOver(x, y, def);
  }
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override { return m_pane.OnDragOver(x, y, def); }
  void OnLeave() override { m_pane.OnDragLeave(); }
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override {
    // The transfer has to happen first: the received format and the file names are filled in by
    // it.
    if (!GetData()) return wxDragNone;
    auto* data = static_cast<wxDataObjectComposite*>(GetDataObject());
    // A null file list tells OnDrop that slides were dragged, not files.
    if (data->GetReceivedFormat() == MoveSlidesFormat()) return m_pane.OnDrop(def, x, y, nullptr) ? def : wxDragNone;
    std::vector<std::string> files;
    for (const wxString& f : m_files->GetFilenames()) files.push_back(f.utf8_string());
    return m_pane.OnDrop(def, x, y, &files) ? def : wxDragNone;
  }

 private:
  COrderPane& m_pane;
  wxCustomDataObject* m_slides;
  wxFileDataObject* m_files;
};

// --- The model's host ----------------------------------------------------------

bool COrderPane::CPaneHost::ChooseSaveName(std::string& path) {
  // A callback that has been set replaces the file dialog altogether.
  if (chooseSaveName) return chooseSaveName(path);
  char file[MAX_PATH] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = "Slideshow (*.kes)\0*.kes\0\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = "kes";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  if (!kGetSaveFileName(&ofn)) return false;
  path = file;
  return true;
}

bool COrderPane::CPaneHost::MakePreview(SLIDEENTRY& slide, int width, int height) {
  return slide.UpdatePreview(width, height, useExifThumbnail) != 0;
}

bool COrderPane::CPaneHost::TakeAudioIcon(SLIDEENTRY& slide) {
  slide.strIcon = "audio-x-generic";
  return true;
}

bool COrderPane::CPaneHost::CtrlDown() { return wxGetKeyState(WXK_CONTROL); }

// --- Creation ----------------------------------------------------------------------

COrderPane::COrderPane(wxWindow* parent, wxWindowID id)
    : m_model(m_host), m_timerLeft(this, kTimerScrollLeft), m_timerRight(this, kTimerScrollRight) {
  // The buffered paint DC in OnPaint requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, id, wxBORDER_NONE | wxHSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE);
  SetName("COrderPane");
  SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));

  // The window takes ownership of the drop target.
  SetDropTarget(new CDropTarget(*this));

  m_title = new wxStaticText(this, wxID_ANY, "", wxPoint(4, 0));
  wxFont bold = GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  m_title->SetFont(bold);
  m_toolbar = new CToolBar;
  m_toolbar->Create(this, kToolbarId);
  m_toolbar->SetToolBitmapSize(wxSize(kToolbarImageWidth, kToolbarImageHeight));
  // The title and the toolbar must exist by now, because this ends in RedrawStrip, which places
  // both of them.
  LoadToolbar();

  m_commands = std::make_unique<slideshowui::COrderPaneCommands>(*this);
  m_playback = std::make_unique<slideshowui::CShowPlayback>(this, GetSafeHwnd());
  // These are the handlers the pane starts with; a later SetCommandHandler call replaces both.
  SetCommandHandler([this](UINT id) { return m_commands->Execute(id); },
                    [this](UINT id, bool* enabled, bool* checked) { return m_commands->Update(id, enabled, checked); });
  m_playEnded = [this](WPARAM wParam, LPARAM lParam) { m_playback->OnPlayEnded(wParam, lParam); };

  m_toolbar->Bind(wxEVT_TOOL, [this](wxCommandEvent& e) { Execute(UINT(e.GetId())); });
  // A press on a drop-down button's arrow opens its menu; a press on the
  // button itself goes on to be the button's own command.
  m_toolbar->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, [this](wxAuiToolBarEvent& e) {
    if (e.IsDropDownClicked()) OnToolbarDropDown(UINT(e.GetId()));
    else e.Skip();
  });
  // The toolbar's buttons and the menus' items follow the pane's rules;
  // their update requests stop here instead of asking the frame, whose
  // active view may be another pane. A menu of the pane keeps the states
  // it was given when it was made.
  Bind(
      wxEVT_UPDATE_UI,
      [this](wxUpdateUIEvent& e) {
        if (!m_inPopup) e.Enable(IsEnabled(UINT(e.GetId())));
      },
      1004, 1099);

  Bind(wxEVT_PAINT, &COrderPane::OnPaint, this);
  Bind(wxEVT_SIZE, &COrderPane::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &COrderPane::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &COrderPane::OnLeftUp, this);
  Bind(wxEVT_LEFT_DCLICK, &COrderPane::OnLeftDClick, this);
  Bind(wxEVT_MOTION, &COrderPane::OnMotion, this);
  // The slide tip goes with the pointer, also onto the toolbar band.
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
    if (GetToolTip()) UnsetToolTip();
    e.Skip();
  });
  Bind(wxEVT_RIGHT_DOWN, &COrderPane::OnRightDown, this);
  Bind(wxEVT_RIGHT_UP, &COrderPane::OnRightUp, this);
  Bind(wxEVT_KEY_DOWN, &COrderPane::OnKeyDown, this);
  Bind(wxEVT_SET_FOCUS, &COrderPane::OnSetFocus, this);
  Bind(wxEVT_KILL_FOCUS, &COrderPane::OnKillFocus, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &COrderPane::OnCaptureLost, this);
  Bind(wxEVT_TIMER, &COrderPane::OnTimer, this);
  Bind(wxEVT_MENU, &COrderPane::OnMenuCommand, this);
  for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
                    wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
                    wxEVT_SCROLLWIN_THUMBRELEASE})
    Bind(type, &COrderPane::OnScrollWin, this);

  // The frame routes the pane's commands here while it is the active view.
  OnCommandRange(1004, 1099, [this](UINT id) { Execute(id); });
  OnCommand(kCmdSelectAll, [this] { SelectAll(); });
  OnUpdateCommandUIRange(1004, 1099, [this](CCmdUI* ui) { ui->Enable(IsEnabled(ui->m_nID)); });

  m_model.Settings().fnGetDefault();
  m_model.Music().SetCellLayout(m_model.ThumbnailWidth(), kMusicCellGap);
  UpdateBandTitle();
  // Published last, when the toolbar, commands and playback that callers reach through the pane
  // are in place.
  g_orderPane = this;
}

COrderPane::~COrderPane() {
  KillTimers();
  m_playback.reset();  // a running play ends with its pane
  if (HasCapture()) ReleaseMouse();
  if (g_orderPane == this) g_orderPane = nullptr;
}

void COrderPane::LoadToolbar(int desktopWidth) {
  // A positive argument stands in for the measured width of the desktop.
  m_config.Load(desktopWidth > 0 ? desktopWidth : DesktopUnionWidth());
  m_toolbar->Clear();
  m_toolbar->LoadBitmap(AfxGetResourceHandle(), kToolbarImageBitmap, SIZE{kToolbarImageWidth, kToolbarImageHeight});
  std::vector<int> images;
  // An id of 0 has no picture. It still gets an entry, -1, so that the images stay in step with
  // the buttons.
  for (UINT id : m_config.m_buttons) images.push_back(id ? CSlideToolbarConfig::IndexOf(id) : -1);
  m_toolbar->SetButtons(m_config.m_buttons, images);
  for (UINT id : m_config.m_buttons) {
    if (!id) continue;
    const std::string text = appcore::LoadAppString(CSlideToolbarConfig::TextOf(id));
    // The text holds the menu wording, a line feed and the tip: "Play\nPlays the show" gives the
    // tip "Plays the show". Without a line feed the whole text serves for both.
    const size_t lf = text.find('\n');
    m_toolbar->SetToolShortHelp(int(id), wxString::FromUTF8(lf == std::string::npos ? text : text.substr(lf + 1)));
    if (m_config.IsDropDown(id)) m_toolbar->SetToolDropDown(int(id), true);
    // The desktop theme's picture of the command, as on the main toolbar.
    const wxBitmap image = platform::ui::ThemedButtonImage(CSlideToolbarConfig::IconOf(id),
                                                           CSlideToolbarConfig::BadgeOf(id), kToolbarImageHeight);
    // Without a theme picture the button keeps its image from the toolbar bitmap loaded above.
    if (!image.IsOk()) continue;
    m_toolbar->SetToolBitmap(int(id), image);
    if (wxAuiToolBarItem* tool = m_toolbar->FindTool(int(id)))
      tool->SetDisabledBitmap(platform::ui::DisabledButtonImage(image));
  }
  m_toolbar->Realize();
  m_bandHeight = m_toolbar->GetBestSize().y + 1;
  RedrawStrip(true);
}

int COrderPane::GetPreferredHeight() const {
  return m_bandHeight + kCellMargin + m_model.ThumbnailHeight() + 12 + kMusicStripHeight + 8 +
         wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
}

bool COrderPane::CanDropChanges() { return m_model.QuerySaveChanges() != 0; }

bool COrderPane::Reset() {
  const bool reset = m_model.Reset() != 0;
  AfterSlidesChanged();
  RedrawStrip(true);
  return reset;
}

void COrderPane::ApplyPreferences(int thumbWidth, int thumbHeight, bool useExifThumbnail) {
  // Set before the size change, because MakePreview reads this flag for any preview made from then
  // on.
  m_host.useExifThumbnail = useExifThumbnail;
  if (thumbWidth > 0 && thumbHeight > 0 &&
      (thumbWidth != m_model.ThumbnailWidth() || thumbHeight != m_model.ThumbnailHeight()))
    m_model.SetThumbnailSize(thumbWidth, thumbHeight);
  RedrawStrip(true);
}

void COrderPane::SetCommandHandler(ExecuteHandler execute, UpdateHandler update) {
  m_execute = std::move(execute);
  m_update = std::move(update);
}

// --- Commands ------------------------------------------------------------------------

bool COrderPane::IsOwnCommand(UINT id) const {
  return (id >= kCmdMusicFlag && id <= kCmdRemoveAllMusic) || id == kCmdSelectAll;
}

// MenuSection is the section the strip remembers for its menu. False means that there was no such
// section or that the strip did not take the command; the show is then not marked as modified.
bool COrderPane::RunMusicCommand(UINT id) {
  CMusicSectionStrip& music = m_model.Music();
  if (id == kCmdMusicList) {
    MUSICSECTION* section = music.GetSection(music.MenuSection());
    if (!section) return false;
    CMusicListDlg dlg(*section, this);
    if (dlg.DoModal() == IDOK) dlg.Edit().StoreInto(music, music.MenuSection());
  } else if (!music.ExecuteMenuCommand(id)) {
    return false;
  }
  m_model.SetModified(true);
  RedrawStrip(false);
  return true;
}

// Tries the music commands, Select All and closing first, then the installed handler, and last the
// pane's own fallbacks. Returns false when nobody took the id, which lets OnMenuCommand pass the
// event on.
bool COrderPane::Execute(UINT id) {
  if (id >= kCmdMusicFlag && id <= kCmdRemoveAllMusic) return RunMusicCommand(id);
  if (id == kCmdSelectAll) {
    SelectAll();
    return true;
  }
  if (id == kCmdClosePane || id == kCmdClosePaneToo) {
    // The save question, a new show, then the main window hides the tray.
    if (!m_model.OnClosePane()) return true;
    AfterSlidesChanged();
    RedrawStrip(true);
    // Posted, not sent, so that the frame handles the tray command after this one has returned.
    if (auto* frame = dynamic_cast<CFrameWnd*>(wxGetTopLevelParent(this)))
      frame->PostMessage(WM_COMMAND, kFrameCmdSlideshowTray, 0);
    return true;
  }
  // A handler that returns true ends the search here; the title and layout are renewed because it
  // may have changed the slides.
  if (m_execute && m_execute(id)) {
    AfterSlidesChanged();
    return true;
  }
  // The window's own ways when no one else took them.
  if (id == kCmdPickMove || id == kCmdPickBlank) {
    EnterPickMode(id);
    return true;
  }
  if (id == kCmdDelete) {
    m_model.DeleteSelected();
    AfterSlidesChanged();
    return true;
  }
  return false;
}

bool COrderPane::IsEnabled(UINT id) {
  if (id >= kCmdMusicFlag && id <= kCmdRemoveAllMusic) return m_model.Music().IsMenuCommandEnabled(id);
  if (id == kCmdSelectAll) return true;
  bool enabled = true, checked = false;
  // The handler's answer counts only if it knows the id; any other command stays enabled.
  if (m_update && m_update(id, &enabled, &checked)) return enabled;
  return true;
}

void COrderPane::OnMenuCommand(wxCommandEvent& event) {
  if (!Execute(UINT(event.GetId()))) event.Skip();
}

void COrderPane::OnToolbarDropDown(UINT id) {
  const std::vector<UINT> group = m_config.GroupOf(id);
  if (group.empty()) return;
  wxMenu menu;
  for (UINT entry : group) {
    if (!entry) {
      menu.AppendSeparator();
      continue;
    }
    const std::string text = appcore::LoadAppString(CSlideToolbarConfig::TextOf(entry));
    const size_t lf = text.find('\n');
    menu.Append(int(entry), wxString::FromUTF8(lf == std::string::npos ? text : text.substr(0, lf)));
    menu.Enable(int(entry), IsEnabled(entry));
  }
  const wxRect button = m_toolbar->GetToolRect(int(id));
  // The button's rectangle is relative to the toolbar, so the toolbar's position is added: a
  // button at 40 in a toolbar at 120 opens its menu at 160.
  PopupOwnMenu(menu, button.GetLeft() + m_toolbar->GetPosition().x, button.GetBottom() + m_toolbar->GetPosition().y);
}

void COrderPane::PopupOwnMenu(wxMenu& menu, int x, int y) {
  // The chosen item comes back as a menu event of this window.
  m_inPopup = true;
  // The call returns once the menu has closed, so the flag covers the whole time in which update
  // requests must leave the menu's items alone.
  PopupMenu(&menu, x, y);
  m_inPopup = false;
}

void COrderPane::SelectAll() {
  m_model.SelectAll();
  RedrawStrip(false);
}

void COrderPane::AfterSlidesChanged() {
  UpdateBandTitle();
}

// The indexes come out in ascending order, which is the order of the slides in the show.
std::vector<int> COrderPane::SelectedIndexes() const {
  std::vector<int> indexes;
  for (int i = 0; i < m_model.GetSlideCount(); ++i)
    if (m_model.Slides()[size_t(i)].bSelected) indexes.push_back(i);
  return indexes;
}

std::vector<std::string> COrderPane::BrowserSelection() {
  return m_browserSelection ? m_browserSelection() : std::vector<std::string>();
}

void COrderPane::LocateInBrowser(const std::string& path) {
  if (m_locate) m_locate(path);
}

bool COrderPane::Play(int first) {
  if (!m_playback->Play(m_model, first)) return false;
  RedrawStrip(false);
  return true;
}

// The playback object is null before the constructor has made it and after the destructor has
// dropped it.
bool COrderPane::IsPlaying() const { return m_playback && m_playback->IsPlaying(); }

void COrderPane::RenderToVideo() { slideshowui::RenderShow(this, m_model); }

void COrderPane::PaintNow() {
  // Refresh only marks the window for painting; the next call has it done before returning.
  Refresh();
  platform::ui::PaintNow(this);
}

void COrderPane::LoadPackage(const std::string& path) {
  m_model.LoadSlideFile(path);
  // Runs whether or not the package could be loaded, so title and strip show what the model holds
  // now.
  RefreshStrip();
}

int COrderPane::RenderSlides(const CSliderArray& slides, CSliderData& settings) {
  return slideshowui::RenderSlides(this, slides, settings);
}

void COrderPane::UploadFiles(const std::vector<std::string>& files) {
  // The leading :: is needed, since the member of the same name hides the global function.
  if (!files.empty()) ::UploadFiles(wxGetTopLevelParent(this), files);
}

bool COrderPane::EditShowSettings() { return vmbShowSilderDB(this, &m_model.Settings()) != 0; }

void COrderPane::TurnPreview(int index, int step) {
  if (index < 0 || index >= m_model.GetSlideCount()) return;
  m_model.Slide(index).RotatePreview(step);
  RedrawStrip(false);
}

LRESULT COrderPane::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The play reports its end as a message to the window handle that was given to CShowPlayback; it
  // goes no further than this handler.
  if (msg == kMsgPlayEnded) {
    if (m_playEnded) m_playEnded(wParam, lParam);
    return 0;
  }
  return CView::WindowProc(msg, wParam, lParam);
}

// --- Layout ----------------------------------------------------------------------------

wxString COrderPane::BandTitle() const { return m_title ? m_title->GetLabel() : wxString(); }

// Puts the slide count in place of the first "%d": "Slides (%d)" with 12 slides becomes "Slides
// (12)". A text without it is shown as it is. The full layout at the end is needed because a title
// of another width moves the toolbar.
void COrderPane::UpdateBandTitle() {
  const std::string format = appcore::LoadAppStringOr(kTextBandTitle, "%d");
  // The text holds one number: the slide count.
  const size_t at = format.find("%d");
  std::string title = at == std::string::npos
                          ? format
                          : format.substr(0, at) + std::to_string(m_model.GetSlideCount()) + format.substr(at + 2);
  if (m_title) m_title->SetLabel(wxString::FromUTF8(title));
  RedrawStrip(true);
}

// Everything below the band in client coordinates, the music strip included. Drops and picks are
// accepted only inside it.
StripRect COrderPane::StripArea() const {
  const wxSize size = GetClientSize();
  return StripRect{0, m_bandHeight, size.x, size.y};
}

void COrderPane::SetScrollRange() {
  const int count = m_model.GetSlideCount();
  const int page = std::max(1, m_strip.ScrollPage());
  // The position is held to the last full page: with 10 slides, a page of 4 and a first slide of
  // 8, the bar is set to 6. With fewer slides than a page it is 0.
  SetScrollbar(wxHORIZONTAL, std::min(m_strip.First(), std::max(count - page, 0)), page, count, true);
}

// With false the window is only repainted, which is enough for a new selection, focus or marker.
// Changes of size, slide count or thumbnail size need true. The order matters then: the band
// height comes first because the cells hang below it, and the strip is laid out before the scroll
// bar and the music strip ask it for its range.
void COrderPane::RedrawStrip(bool relayout) {
  if (relayout) {
    const wxSize size = GetClientSize();
    if (m_title && m_toolbar) {
      const wxSize title = m_title->GetBestSize();
      const int toolbarHeight = m_toolbar->GetBestSize().y;
      m_title->SetSize(4, std::max(0, (toolbarHeight - title.y) / 2), title.x, title.y);
      // The toolbar gets what the title leaves: a title 100 wide in a window of 500 puts it at 112
      // with a width of 388. The width does not fall below 1.
      m_toolbar->SetSize(title.x + 12, 0, std::max(size.x - title.x - 12, 1), toolbarHeight);
      m_bandHeight = toolbarHeight + 1;
    }
    const int count = m_model.GetSlideCount();
    m_strip.Layout(size.x, m_model.ThumbnailWidth(), count);
    // Each cell's rectangle is kept in its slide entry (rcItem), so laying out writes to the
    // model's slides although Slides() hands them out as const.
    m_strip.LayoutCells(const_cast<std::vector<SLIDEENTRY>&>(m_model.Slides()), m_bandHeight,
                        m_model.ThumbnailWidth(), m_model.ThumbnailHeight());
    SetScrollRange();
    CMusicSectionStrip& music = m_model.Music();
    music.SetCellLayout(m_model.ThumbnailWidth(), kMusicCellGap);
    // End is one past the last visible slide, while the music strip takes an inclusive range.
    music.SetVisibleRange(m_strip.First(), m_strip.End() - 1);
    music.SetRect(CSlideStrip::MusicRect(size.x, m_bandHeight, m_model.ThumbnailHeight()));
  }
  Refresh(false);
}

void COrderPane::RefreshStrip() { UpdateBandTitle(); }

void COrderPane::RebuildPreviews() {
  // A size of 0 matches no thumbnail size, so an existing preview cannot pass for a current one.
  for (int i = 0; i < m_model.GetSlideCount(); ++i) {
    m_model.Slide(i).nPreviewWidth = 0;
    m_model.Slide(i).nPreviewHeight = 0;
  }
  m_model.BuildPreviews(kTextResizingPreviews, true);
  RedrawStrip(true);
}

void COrderPane::EnsureVisible(int index) {
  m_strip.EnsureVisible(index, m_model.GetSlideCount());
  // A request without movement: m_strip has already chosen its first slide, and HScroll brings the
  // scroll bar, cells and music strip in line with it.
  HScroll(scroll::kNone, 0);
}

void COrderPane::OnSize(wxSizeEvent& event) {
  event.Skip();
  if (!IsShown()) return;
  RedrawStrip(true);
}

// Once m_strip has moved, the scroll bar, the music strip's range and the cell rectangles must all
// follow, or hit tests would still find the slides at their old places. A running gesture is
// passed along through m_armed and m_insertion.
void COrderPane::HScroll(int request, int position) {
  const int count = m_model.GetSlideCount();
  m_strip.Scroll(request, position, count, m_armed, m_insertion);
  SetScrollRange();
  m_model.Music().SetVisibleRange(m_strip.First(), m_strip.End() - 1);
  m_strip.LayoutCells(const_cast<std::vector<SLIDEENTRY>&>(m_model.Slides()), m_bandHeight, m_model.ThumbnailWidth(),
                      m_model.ThumbnailHeight());
  Refresh(false);
}

void COrderPane::OnScrollWin(wxScrollWinEvent& event) {
  if (event.GetOrientation() != wxHORIZONTAL) return;
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_SCROLLWIN_LINEUP) HScroll(scroll::kLineLeft, 0);
  else if (type == wxEVT_SCROLLWIN_LINEDOWN) HScroll(scroll::kLineRight, 0);
  else if (type == wxEVT_SCROLLWIN_PAGEUP) HScroll(scroll::kPageLeft, 0);
  else if (type == wxEVT_SCROLLWIN_PAGEDOWN) HScroll(scroll::kPageRight, 0);
  else if (type == wxEVT_SCROLLWIN_THUMBRELEASE) HScroll(scroll::kThumbPosition, event.GetPosition());
  else if (type == wxEVT_SCROLLWIN_TOP) HScroll(scroll::kThumbPosition, 0);
  else if (type == wxEVT_SCROLLWIN_BOTTOM) HScroll(scroll::kThumbPosition, m_strip.ScrollMax());
  else HScroll(scroll::kThumbTrack, event.GetPosition());  // the strip follows only the release
}

// --- Painting ------------------------------------------------------------------------------

void COrderPane::OnPaint(wxPaintEvent&) {
  // Made before the early return, because a paint event has to be answered with a paint DC even
  // when nothing is drawn.
  wxAutoBufferedPaintDC dc(this);
  if (m_model.BuildingPreviews() || !IsShown()) return;
  wxRect rect(wxPoint(0, 0), GetClientSize());
  // This call also changes rect: it comes back without the toolbar band, and DrawSlides relies on
  // that.
  DrawBackground(dc, rect);
  DrawSlides(dc, rect);
  PaintMusicStrip(m_model.Music(), dc, m_model.GetSlideCount());
  // A section moved by its note: the note follows the pointer.
  const CMusicSectionStrip& music = m_model.Music();
  if (music.IsMovingSection()) {
    const wxBitmap& note = SlideResourceIcon(kIconMusicNote);
    if (note.IsOk()) dc.DrawBitmap(note, music.PointerX() - 8, music.PointerY() - 8, true);
  }
}

void COrderPane::DrawBackground(wxDC& dc, wxRect& rect) {
  const CColorScheme& scheme = CColorScheme::Instance();
  const BITMAPINFOHEADER* texture = scheme.GetBackTexture();
  if (scheme.GetUseBackColor() || !texture) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(PaneColour(scheme.GetBackColor())));
    dc.DrawRectangle(rect);
  } else {
    // The bitmap's bytes are its header part plus the rows. The height may be negative for a
    // top-down image, hence the absolute value: rows of 192 bytes and a height of -64 make 12288
    // bytes.
    const size_t size = CColorScheme::GetDibHeaderSize(texture) +
                        CColorScheme::GetDibRowSize(texture) * size_t(std::abs(texture->biHeight));
    const wxBitmap tile =
        platform::ui::DibToBitmap(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(texture), size));
    if (tile.IsOk() && tile.GetWidth() > 0 && tile.GetHeight() > 0) {
      // GetBottom and GetRight name the last pixel inside the rectangle, so 1 is added for the
      // exclusive bound.
      for (int y = rect.y; y < rect.GetBottom() + 1; y += tile.GetHeight())
        for (int x = rect.x; x < rect.GetRight() + 1; x += tile.GetWidth()) dc.DrawBitmap(tile, x, y);
    }
  }
  rect.y += m_bandHeight;
  rect.height -= m_bandHeight;
  if (m_model.GetSlideCount() == 0) {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetWeight(wxFONTWEIGHT_MEDIUM);
    font.SetPointSize(14);
    dc.SetFont(font);
    dc.SetTextForeground(PaneColour(scheme.GetTextColor()));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxString text = wxString::FromUTF8(appcore::LoadAppString(kTextNoSlides));
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, rect.x + (rect.width - extent.x) / 2, rect.y + (rect.height - extent.y) / 2);
  }
}

void COrderPane::DrawSlides(wxDC& dc, const wxRect& rect) {
  const int w = m_model.ThumbnailWidth(), h = m_model.ThumbnailHeight();
  std::vector<SLIDEENTRY>& slides = const_cast<std::vector<SLIDEENTRY>&>(m_model.Slides());
  m_strip.LayoutCells(slides, rect.y, w, h);
  // Frames are bright while the pane has the focus and half as bright without it. The focused
  // slide differs by a yellow inner frame instead of a blue one.
  const int c = m_hasFocus ? 255 : 128;
  const wxColour outer(0, 0, c);
  dc.SetFont(GetFont());
  const wxBitmap& separator = SlideResourceBitmap(kBitmapSeparator);
  const wxBitmap& marker = SlideResourceBitmap(kBitmapInsertMarker);
  const int count = m_model.GetSlideCount();
  for (int i = m_strip.First(); i < m_strip.End() && i < count; ++i) {
    const SlideRect& r = slides[size_t(i)].rcItem;
    const wxRect cell(r.left, r.top, r.right - r.left, r.bottom - r.top);
    const wxColour inner = i == m_model.FocusedIndex() ? wxColour(c, c, 0) : outer;
    DrawSlideItem(slides[size_t(i)], dc, cell, w, h, outer, inner);
    // The last slide has no gap after it, so neither a separator nor a marker is drawn there.
    if (i + 1 >= count) continue;
    // Without a separator picture both values stay at the middle of the cell, and the two halves
    // of the marker meet there.
    int sepTop = cell.y + cell.height / 2, sepBottom = sepTop;
    if (separator.IsOk()) {
      sepTop = cell.y + (cell.height - separator.GetHeight()) / 2;
      sepBottom = sepTop + separator.GetHeight();
      dc.DrawBitmap(separator, cell.GetRight() + 1 + (kCellGap - separator.GetWidth()) / 2, sepTop, true);
    }
    // The marker is stretched in two halves around the separator. For a cell from 40 to 140 and a
    // separator 20 high, the upper half fills 40 to 80 and the lower half 100 to 140.
    if (m_markerOn && m_insertion == i + 1 && marker.IsOk()) {
      wxMemoryDC source(const_cast<wxBitmap&>(marker));
      const int half = marker.GetHeight() / 2;
      const int x = cell.GetRight() + 1 + 5;
      dc.StretchBlit(x, cell.y, 8, std::max(sepTop - cell.y, 1), &source, 0, 0, marker.GetWidth(), half, wxCOPY, true);
      dc.StretchBlit(x, sepBottom, 8, std::max(cell.GetBottom() + 1 - sepBottom, 1), &source, 0, half,
                     marker.GetWidth(), marker.GetHeight() - half, wxCOPY, true);
    }
  }
}

// --- Focus -------------------------------------------------------------------------------------

void COrderPane::OnSetFocus(wxFocusEvent& event) {
  event.Skip();
  m_hasFocus = true;
  // The frame routes commands to its active view, so the pane has to become that view when it gets
  // the focus.
  if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() != this) frame->SetActiveView(this);
  RedrawStrip(false);
}

void COrderPane::OnKillFocus(wxFocusEvent& event) {
  event.Skip();
  m_hasFocus = false;
  RedrawStrip(false);
}

// --- Mouse -------------------------------------------------------------------------------------

void COrderPane::UpdateSlideTip(int x, int y) {
  const int hit = m_strip.SlideAt(m_model.Slides(), x, y);
  if (hit < 0) {
    if (GetToolTip()) UnsetToolTip();
    return;
  }
  const wxString tip = wxString::FromUTF8(m_model.Slides()[size_t(hit)].strTip);
  // The tip is set again only when its text changes; otherwise every mouse move within a slide
  // would restart it.
  if (!GetToolTip() || GetToolTip()->GetTip() != tip) SetToolTip(tip);
}

void COrderPane::KillTimers() {
  m_timerLeft.Stop();
  m_timerRight.Stop();
}

void COrderPane::OnLeftDown(wxMouseEvent& event) {
  event.Skip();
  SetFocus();
  const int x = event.GetX(), y = event.GetY();
  UpdateSlideTip(x, y);
  // In a pick mode the pane is armed already. This press then belongs to placing the slides and
  // must not change the selection that is to be moved.
  if (m_armed) return;
  const int hit = m_strip.SlideAt(m_model.Slides(), x, y);
  m_strip.Press(m_model, hit, event.ControlDown(), event.ShiftDown());
  if (hit >= 0) m_armed = true;
  m_model.Music().OnLButtonDown(x, y);
  m_model.SetModified(true);
  RedrawStrip(false);
}

// The music strip sees every move first; the rest applies only to an armed gesture. Without a pick
// mode, leaving the pressed slide starts a real drag. In a pick mode the pointer's place sets the
// insertion point, which OnLeftUp uses.
void COrderPane::OnMotion(wxMouseEvent& event) {
  const int x = event.GetX(), y = event.GetY();
  UpdateSlideTip(x, y);
  if (m_model.Music().OnMouseMove(x, y, event.LeftIsDown())) RedrawStrip(false);
  if (!m_armed) return;
  event.Skip();
  const StripRect strip = StripArea();
  if (strip.Contains(x, y)) {
    if (!m_pickMove && !m_pickBlank) {
      const int anchor = m_model.AnchorIndex();
      const SlideRect r = anchor >= 0 ? m_model.Slides()[size_t(anchor)].rcItem : SlideRect{};
      // While the pointer is still on the anchor slide this is a click in progress, not a drag.
      if (anchor >= 0 && x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
        m_markerOn = false;
        RedrawStrip(false);
      } else {
        // Disarmed before the drag starts, since the drag tracks the mouse itself and ends in
        // OnDrop rather than in OnLeftUp.
        m_armed = false;
        StartSlideDrag();
      }
      return;
    }
    SetCursor(wxCursor(m_pickMove ? wxCURSOR_HAND : wxCURSOR_CROSS));
    int insertion = 0;
    switch (m_strip.HitTestDrop(m_model.Slides(), strip, x, y, insertion)) {
      case kZoneScrollLeft:
        m_markerOn = false;
        // A release in the left scroll zone places the slides at the start of the show, and one in
        // the right zone at its end.
        m_insertion = 0;
        m_timerRight.Stop();
        // Start begins a running timer's 500 ms anew, so in a pick mode the strip scrolls when the
        // pointer rests, not while it moves.
        if (m_strip.First() > 0) m_timerLeft.Start(500);
        break;
      case kZoneScrollRight:
        m_markerOn = false;
        m_insertion = m_model.GetSlideCount();
        m_timerLeft.Stop();
        if (m_strip.End() < m_model.GetSlideCount() - 1) m_timerRight.Start(500);
        break;
      default:
        m_markerOn = true;
        m_insertion = insertion;
        KillTimers();
        break;
    }
  } else {
    KillTimers();
    m_markerOn = false;
    if (m_pickMove || m_pickBlank) SetCursor(wxCursor(wxCURSOR_NO_ENTRY));
  }
  RedrawStrip(false);
}

// Gives back the mouse and the cursor but leaves m_pickMove and m_pickBlank set, because both
// button-up handlers still read them afterwards.
void COrderPane::ExitPickMode() {
  if (m_captured) {
    if (HasCapture()) ReleaseMouse();
    m_captured = false;
  }
  if (m_haveSavedCursor) {
    SetCursor(m_savedCursor);
    m_haveSavedCursor = false;
  }
}

void COrderPane::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  const int x = event.GetX(), y = event.GetY();
  UpdateSlideTip(x, y);
  KillTimers();
  ExitPickMode();
  const StripRect music = m_model.Music().Rect();
  // The middle height of the music strip is passed instead of the pointer's, so a section being
  // moved lands by its horizontal place even if the button is released above or below the strip.
  if (m_model.Music().OnLButtonUp(x, (music.top + music.bottom) / 2)) RedrawStrip(false);
  m_model.SetModified(true);
  if (!m_armed) return;
  m_armed = false;
  m_markerOn = false;
  // A plain click ends here, as does a pick mode whose pointer has not yet reached the strip:
  // there is no place to insert at.
  if (m_insertion == kNoInsertion) {
    m_pickMove = m_pickBlank = false;
    RedrawStrip(false);
    return;
  }
  if (StripArea().Contains(x, y)) {
    if (m_pickMove) {
      const std::vector<int> indexes = SelectedIndexes();
      if (!indexes.empty()) m_model.MoveSelected(indexes, m_insertion);
    } else if (m_pickBlank && m_insertion <= m_model.GetSlideCount()) {
      SLIDEENTRY blank;
      blank.Clear();
      blank.nKind = kSlideBlank;
      blank.bBlank = 1;
      blank.bSelected = 1;
      blank.strPath = blank.strTip = kBlankImagePath;
      // The new slide is the selection: the others let theirs go.
      for (int i = 0; i < m_model.GetSlideCount(); ++i) m_model.Slide(i).bSelected = 0;
      if (m_model.InsertSlides({blank}, m_insertion)) {
        // The music strip is told of the new slide only after the model has taken it, so that the
        // two keep the same count.
        m_model.Music().InsertSlides(true, m_insertion, 1, 1);
        m_model.SyncFocusToSelection();
      }
    }
  }
  m_insertion = kNoInsertion;
  m_pickMove = m_pickBlank = false;
  UpdateBandTitle();
}

void COrderPane::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // The system has already taken the mouse away, so ExitPickMode must not try to release it.
  m_captured = false;
}

void COrderPane::OnLeftDClick(wxMouseEvent& event) {
  event.Skip();
  if (m_model.FocusedIndex() >= 0) Play(m_model.FocusedIndex());
}

void COrderPane::OnRightDown(wxMouseEvent& event) {
  event.Skip();
  SetFocus();
  const int x = event.GetX(), y = event.GetY();
  UpdateSlideTip(x, y);
  m_strip.RightPress(m_model, m_strip.SlideAt(m_model.Slides(), x, y));
  RedrawStrip(false);
}

void COrderPane::OnRightUp(wxMouseEvent& event) {
  const int x = event.GetX(), y = event.GetY();
  ExitPickMode();
  // A right click during a gesture cancels it and opens no menu.
  if (m_armed || m_pickMove || m_pickBlank) {
    m_armed = m_pickMove = m_pickBlank = m_markerOn = false;
    m_insertion = kNoInsertion;
    RedrawStrip(false);
    return;
  }
  KillTimers();
  // The music strip is asked first; the slides' menu opens only when the click was not on it.
  if (m_model.Music().OnRButtonUp(x, y)) ShowMusicMenu(x, y);
  else ShowContextMenu(x, y);
  RedrawStrip(false);
}

void COrderPane::ShowContextMenu(int x, int y) {
  std::unique_ptr<wxMenu> menu = platform::LoadPopupMenu(AfxGetResourceHandle(), kMenuSlides, 0);
  if (!menu) return;
  const std::vector<int> selected = SelectedIndexes();
  bool picture = false;
  // One picture among the selected slides is enough to keep the picture commands enabled.
  for (int i : selected) {
    DWORD flags = 0;
    if (m_host.FileKind(m_model.Slides()[size_t(i)].strPath, &flags) == appcore::FILEKIND_IMAGE) picture = true;
  }
  const int focused = m_model.FocusedIndex();
  // A blank slide or one whose file is unavailable does not count as usable. An index of -1 passes
  // here, but the next line also asks for exactly one selected slide.
  const bool focusedUsable = focused < m_model.GetSlideCount() &&
                             (focused < 0 || (!m_model.Slides()[size_t(focused)].bBlank &&
                                              !m_model.Slides()[size_t(focused)].bUnavailable));
  const bool oneUsable = selected.size() == 1 && focusedUsable;
  // Only switches items off, and skips ids that the menu does not contain.
  auto disable = [&](UINT id, bool off) {
    if (off && menu->FindItem(int(id))) menu->Enable(int(id), false);
  };
  disable(1008, BrowserSelection().empty());
  for (UINT id : {1009u, 1010u, 1015u}) disable(id, selected.empty());
  for (UINT id : {1011u, 1060u}) disable(id, !picture);
  disable(1012, m_model.GetSlideCount() == 0);
  disable(1016, !oneUsable);
  PopupOwnMenu(*menu, x, y);
}

void COrderPane::ShowMusicMenu(int x, int y) {
  std::unique_ptr<wxMenu> menu = platform::LoadPopupMenu(AfxGetResourceHandle(), kMenuMusicStrip, 0);
  if (!menu) return;
  CMusicSectionStrip& music = m_model.Music();
  if (wxMenuItem* item = menu->FindItem(int(kCmdMusicFlag))) {
    // The label names the change that the command will make, not the present state.
    const UINT text = music.GetMusicFlag(music.MenuSlide()) ? kTextMusicOff : kTextMusicOn;
    item->SetItemLabel(wxString::FromUTF8(appcore::LoadAppString(text)));
  }
  for (UINT id = kCmdMusicFlag; id <= kCmdRemoveAllMusic; ++id)
    if (menu->FindItem(int(id))) menu->Enable(int(id), music.IsMenuCommandEnabled(id));
  PopupOwnMenu(*menu, x, y);
}

// --- Keys and timers ---------------------------------------------------------------------------

void COrderPane::OnKeyDown(wxKeyEvent& event) {
  // Ctrl+A selects every slide, as it selects every file in the list; the
  // main window has no accelerator for it that would reach the strip.
  if (event.GetModifiers() == wxMOD_CONTROL && (event.GetKeyCode() == 'A' || event.GetKeyCode() == 'a')) {
    SelectAll();
    return;
  }
  const UINT key = VirtualKey(event.GetKeyCode());
  const CSlideStrip::KeyResult r = key ? m_strip.Key(m_model, key, event.ShiftDown()) : CSlideStrip::KeyResult{};
  if (!r.handled) {
    event.Skip();
    return;
  }
  if (r.deleteSelected) {
    // The Delete key takes the same way as the menu command, so an installed handler gets it
    // first.
    Execute(kCmdDelete);
  } else if (m_strip.NeedsScroll(r, m_model.FocusedIndex())) {
    HScroll(r.request, r.position);
  }
  RedrawStrip(false);
}

void COrderPane::OnTimer(wxTimerEvent& event) {
  HScroll(event.GetId() == int(kTimerScrollLeft) ? scroll::kLineLeft : scroll::kLineRight, 0);
  // Painted at once so that each scroll step shows even while a drag keeps the program busy.
  platform::ui::PaintNow(this);
  s_rearm = true;
}

// --- Pick modes ----------------------------------------------------------------------------------

void COrderPane::EnterPickMode(UINT command) {
  m_savedCursor = GetCursor();
  m_haveSavedCursor = true;
  m_armed = true;
  m_captured = true;
  m_pickMove = command == kCmdPickMove;
  m_pickBlank = !m_pickMove;
  if (!HasCapture()) CaptureMouse();
}

// --- Dragging ------------------------------------------------------------------------------------

void COrderPane::StartSlideDrag() {
  std::vector<std::string> paths;
  for (const SLIDEENTRY& slide : m_model.Slides())
    if (slide.bSelected) paths.push_back(slide.strPath);
  if (paths.empty()) return;
  size_t size = 0;
  HGLOBAL block = BuildDropFiles(paths, true, &size);
  if (!block) {
    m_host.ShowMessage(kMsgOutOfMemory, {});
    return;
  }
  wxCustomDataObject data(MoveSlidesFormat());
  data.SetData(size, block);
  // The data object has made its own copy of the block, so it can be freed before the drag begins.
  FreeDropFiles(block);
  s_draggingSlides = true;
  if (m_dragRunner) {
    m_dragRunner(data);
  } else {
    wxDropSource source(data, this);
    source.DoDragDrop(wxDrag_DefaultMove);
  }
  s_draggingSlides = false;
  s_rearm = true;
}

// Fixes the effect for the whole visit of the drag; OnDragOver only narrows it or turns it into a
// copy.
wxDragResult COrderPane::OnDragEnter(int kind) {
  if (kind == kDropSlides) {
    m_payload.ReadSlides();
    m_dragEnterEffect = wxDragMove;
  } else if (kind == kDropFiles) {
    // The files themselves arrive with the drop; they are sorted then. The
    // slides only point to the files, but the desktop's file drags offer
    // copy and move, not link: the pane takes them as a copy.
    m_payload.Clear();
    m_dragEnterEffect = wxDragCopy;
  } else {
    m_payload.Clear();
    m_dragEnterEffect = wxDragNone;
  }
  return m_dragEnterEffect;
}

wxDragResult COrderPane::OnDragOver(int x, int y, wxDragResult /*def*/) {
  // Worked out afresh at every call. Outside the strip and in the scroll zones no insertion is
  // left, so a drop there changes nothing.
  m_insertion = kNoInsertion;
  m_markerOn = false;
  wxDragResult effect = wxDragNone;
  const StripRect strip = StripArea();
  int insertion = 0;
  if (!strip.Contains(x, y)) {
    KillTimers();
    s_rearm = true;
  } else {
    switch (m_strip.HitTestDrop(m_model.Slides(), strip, x, y, insertion)) {
      case kZoneScrollLeft:
        m_timerRight.Stop();
        // Drag-over calls can follow each other faster than the timer's 500 ms, and each Start
        // would begin the wait anew. The flag lets one start through and is set again once a step
        // has run.
        if (s_rearm) {
          s_rearm = false;
          m_timerLeft.Start(500);
        }
        break;
      case kZoneScrollRight:
        m_timerLeft.Stop();
        if (s_rearm) {
          s_rearm = false;
          m_timerRight.Start(500);
        }
        break;
      default:
        KillTimers();
        s_rearm = true;
        m_insertion = insertion;
        m_markerOn = true;
        effect = m_dragEnterEffect == wxDragNone ? wxDragNone
                                                 : (wxGetKeyState(WXK_CONTROL) ? wxDragCopy : m_dragEnterEffect);
        break;
    }
  }
  RedrawStrip(false);
  return effect;
}

// Ends what the visit had set up, apart from m_insertion, which the next OnDragOver sets anew.
void COrderPane::OnDragLeave() {
  m_payload.Clear();
  m_dragEnterEffect = wxDragNone;
  KillTimers();
  s_rearm = true;
  m_markerOn = false;
  RedrawStrip(false);
}

bool COrderPane::OnDrop(wxDragResult effect, int x, int y, const std::vector<std::string>* files) {
  m_armed = false;
  KillTimers();
  s_rearm = true;
  bool done = false;
  const int insertion = m_insertion;
  if (!files) {
    // Slides move only within the pane that dragged them.
    const std::vector<int> indexes = SelectedIndexes();
    // Four things must hold: a move, not a copy; a drag begun by a pane here; a selection; and a
    // valid place. Otherwise the drop is reported as not done.
    if (effect == wxDragMove && s_draggingSlides && !indexes.empty() && insertion >= 0) {
      m_model.MoveSelected(indexes, insertion);
      done = true;
    }
  } else if (insertion >= 0) {
    m_payload.ReadFiles(m_host, *files);
    if (!m_payload.Paths().empty()) {
      // The music cell under the pointer goes to the model together with the slide position, as
      // one drop can name both kinds of target.
      const int musicCell = m_model.Music().HitTest(x, y, nullptr, kHitAnyCell);
      m_model.DropFiles(m_payload.Paths(), insertion, musicCell);
      done = true;
    }
  }
  // Reset on every path, also after a refused drop, and before UpdateBandTitle repaints the strip,
  // so that no marker remains.
  m_insertion = kNoInsertion;
  m_markerOn = false;
  m_payload.Clear();
  m_dragEnterEffect = wxDragNone;
  UpdateBandTitle();
  return done;
}
