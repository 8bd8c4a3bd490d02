/*
 * Provides what the preview panels have in common: the base panel, the information window above
 * the bar, and the bars for pictures, media and other files. Bar buttons send their command
 * straight to the panel's OnCommand. Menu choices are posted to the main window instead, and those
 * handed back reach OnPanelCommand, whose information window either handles the command or passes
 * it to the panel or the main window. The hooks in PreviewPaneServices tie this to the rest of the
 * program; they may be unset, and a missing barShown counts as a visible bar. A panel's Create has
 * to run before it can handle commands.
 */
#include "previewui/PreviewPanel.h"

#include <sys/stat.h>

#include <ctime>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "Inview/Inview.h"
#include "Mailgate/Mailgate.h"
#include "appcore/AppResources.h"
#include "appcore/SizeText.h"
#include "browserui/IconCache.h"
#include "platform/CommandLine.h"
#include "platform/FileTimeEpoch.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "platform/ui/Messages.h"
#include "preview/PanelRules.h"
#include "previewui/PreviewGlyphs.h"
#include "previewui/PreviewPane.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"

using namespace preview;

// One set of hooks for the whole process, built empty on first use. Callers test a hook before
// calling it.
PreviewServices& PreviewPaneServices() {
  static PreviewServices services;
  return services;
}

// Read from the system once, at the first call, so that panels, bars and cached glyphs share
// exactly the same colour.
const wxColour& PreviewButtonFace() {
  static const wxColour c = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  return c;
}

std::string PreviewText(UINT id, const char* fallback) { return appcore::LoadAppStringOr(id, fallback); }

namespace {
constexpr int kBarTop = 61;  // the bar's top above the panel's bottom
constexpr int kInfoLess = 60;
constexpr WPARAM kScrollThumbPosition = 4;
// Packs a command as WM_COMMAND expects it, with the notification code in the high word and the id
// in the low one. WindowProc takes it apart with HIWORD and LOWORD, so ids have to fit in 16 bits.
constexpr WPARAM CommandParam(UINT id, UINT code = 0) { return (static_cast<WPARAM>(code) << 16) | (id & 0xFFFF); }
}  // namespace

// --- Information window -----------------------------------------------------

CPreviewInfoWnd::CPreviewInfoWnd(CPreviewPanel* panel, int kind)
    : wxWindow(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE, "CPreviewInfoWnd"),
      m_panel(panel),
      m_kind(kind) {
  AttachWindow(this);
  // Needed for the buffered paint context below, which expects that the system doesn't erase the
  // background itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(PreviewButtonFace());
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
  });
  Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) { ShowContextMenu(e.GetPosition()); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    if (m_kind == kPanelAudio || m_kind == kPanelOtherFile) Refresh();
    // The video picture is drawn by the player and not by Draw, so the player is asked to renew it
    // after a resize.
    if (m_kind == kPanelVideo && m_player) m_player->Redraw();
    e.Skip();
  });
}

CPreviewInfoWnd::~CPreviewInfoWnd() { DestroyHandle(); }

// Rebuilds all details from nothing, so none of the previous file's text survives a failed lookup.
// A player has to be attached with SetPlayer before this call, or the media details stay empty.
void CPreviewInfoWnd::SetInfo(const char* path) {
  m_path = path ? path : "";
  m_type.clear();
  m_size.clear();
  m_date.clear();
  m_folder = false;
  m_media = MEDIAINFO{};
  if (m_player) m_player->GetInfo(&m_media);
  if (m_kind == kPanelOtherFile && !m_path.empty()) {
    CVfsManager& vfs = CVfsManager::Instance();
    const DWORD attrs = vfs.GetFileAttributes(m_path);
    // A failed lookup returns a value with all bits set, which would pass the directory test, so
    // it is ruled out first.
    m_folder = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
    m_type = m_folder ? PreviewText(res::Vmb_Res::text::FileFolder, "File Folder") : ShellTypeName(m_path);
    WIN32_FIND_DATAA data{};
    if (HANDLE h = vfs.FindFirstFile(m_path, &data); h && h != INVALID_HANDLE_VALUE) {
      // Only the first entry's data is wanted, so the search is closed at once.
      vfs.FindClose(h);
      if (!m_folder)
        m_size = appcore::FormatByteSize((static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
      const uint64_t ticks =
          (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
      // Windows file times count 100-nanosecond ticks from 1601, and time_t counts seconds from
      // 1970: ticks become seconds first, then the distance between the two starting points is
      // taken off.
      const time_t t = static_cast<time_t>(ticks / platform::kFileTimeTicksPerSecond) - platform::kUnixEpochSeconds;
      std::tm tm{};
      localtime_r(&t, &tm);
      char text[128];
      const std::string format = PreviewText(res::Vmb_Res::text::ModifiedDateFormat, "%Y-%m-%d %H:%M");
      // The date stays empty if the file has no time, or if strftime returns 0 because the text is
      // empty or doesn't fit in the buffer.
      if (ticks && std::strftime(text, sizeof text, format.c_str(), &tm)) m_date = text;
    }
  }
  Refresh();
}

std::vector<std::string> CPreviewInfoWnd::Lines() const {
  if (m_path.empty()) return {};
  if (m_kind == kPanelAudio) return {m_media.type, m_media.duration};
  if (m_kind == kPanelOtherFile) return {m_type, m_size, m_date};
  return {};
}

// Only sound and other files get an icon and text; for the remaining kinds this paints just the
// background.
void CPreviewInfoWnd::Draw(wxDC& dc) {
  dc.SetBackground(wxBrush(PreviewButtonFace()));
  dc.Clear();
  if (m_path.empty() || (m_kind != kPanelAudio && m_kind != kPanelOtherFile)) return;
  const wxSize size = GetClientSize();
  const int cx = size.x / 2;
  const int cy = size.y / 2;
  const wxBitmap* icon = m_folder ? CIconCache::Instance().GetKeyIcon("/", true)
                                  : CIconCache::Instance().GetIcon(m_path, true);
  if (icon && icon->IsOk()) dc.DrawBitmap(*icon, cx - icon->GetWidth() / 2, cy - 32, true);
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
  // Rows are 20 apart: with the middle at 100 they start at 108, 128 and 148. An empty line still
  // takes its row, so a folder, which has no size, shows its date in the third row.
  int top = cy + 8;
  for (const std::string& line : Lines()) {
    const wxString text = wxString::FromUTF8(line);
    const wxSize ext = dc.GetTextExtent(text);
    dc.DrawText(text, cx - ext.x / 2, top);
    top += 20;
  }
}

// Loads the menu for the panel's kind, adapts it to what is available and then waits for the
// user's choice. Kinds without a menu, and menus that fail to load, show nothing.
void CPreviewInfoWnd::ShowContextMenu(const wxPoint& at) {
  UINT menuId = 0;
  switch (m_kind) {
    case kPanelImage: menuId = kMenuPicture; break;
    case kPanelAudio:
    case kPanelVideo: menuId = kMenuMedia; break;
    case kPanelOtherFile: menuId = kMenuOtherFile; break;
    case kPanelSlideshow: menuId = kMenuSlideshow; break;
    default: return;
  }
  std::unique_ptr<wxMenu> menu = platform::LoadPopupMenu(AfxGetResourceHandle(), menuId, 0);
  if (!menu) return;
  const PreviewServices& s = PreviewPaneServices();
  if (m_kind == kPanelImage) {
    if (s.editorMenuItems) {
      s.editorMenuItems(menu.get(), 0);
    } else {
      // Without the hook to fill them in, the editor entries are removed, together with a
      // separator that would then be the first item.
      for (int id = 10436; id <= 10438; ++id)
        if (wxMenuItem* item = menu->FindItem(id)) menu->Destroy(item);
      // The separator after them.
      if (menu->GetMenuItemCount() && menu->FindItemByPosition(0)->IsSeparator())
        menu->Destroy(menu->FindItemByPosition(0));
    }
  }
  if (m_kind == kPanelOtherFile) {
    if (wxMenuItem* item = menu->FindItem(static_cast<int>(cmd::kOtherSlideshow))) menu->Destroy(item);
  }
  // The mail command may be absent from a menu, so it is looked up before being enabled or greyed.
  if (menu->FindItem(static_cast<int>(cmd::kSendMail))) menu->Enable(cmd::kSendMail, kfnIsThereMAPI() != FALSE);
  if (menu->FindItem(static_cast<int>(cmd::kToggleBar))) {
    menu->Enable(cmd::kToggleBar, true);
    menu->Check(cmd::kToggleBar, !s.barShown || s.barShown());
  }
  const int id = GetPopupMenuSelectionFromUser(*menu, at);
  // The menu was closed without a choice.
  if (id == wxID_NONE) return;
  // The menu's commands go to the main window, which hands the panel's
  // own back to the pane; without one they are handled here.
  if (s.mainWnd && ::IsWindow(s.mainWnd))
    ::PostMessage(s.mainWnd, WM_COMMAND, CommandParam(static_cast<UINT>(id)), 0);
  else
    OnCommand(static_cast<UINT>(id), 0);
}

// ShowBar(1) always hides; the bar can be brought back with the toggle command.
void ShowBarMenu(wxWindow* bar, CPreviewPanel* panel) {
  std::unique_ptr<wxMenu> menu = platform::LoadPopupMenu(AfxGetResourceHandle(), kMenuBar, 0);
  if (menu && bar->GetPopupMenuSelectionFromUser(*menu) == static_cast<int>(cmd::kHideBar)) panel->ShowBar(1);
}

// Sorts commands by who handles them: the main window, the panel, or this method itself. It serves
// the local menu when there is no main window, and commands handed back through OnPanelCommand.
void CPreviewInfoWnd::OnCommand(UINT id, UINT code) {
  if (!GetParent()) return;
  const PreviewServices& s = PreviewPaneServices();
  auto toMain = [&](UINT cmdId) {
    if (s.mainWnd) ::PostMessage(s.mainWnd, WM_COMMAND, CommandParam(cmdId), 0);
  };
  const bool media = m_kind == kPanelAudio || m_kind == kPanelVideo;
  // The id alone isn't enough; the code has to match too, and it is passed on unchanged.
  if (id == kPlayEndControl && code == kPlayEndNotify) {
    m_panel->SendMessage(WM_COMMAND, CommandParam(kPlayEndControl, kPlayEndNotify), 0);
    return;
  }
  switch (id) {
    case cmd::kSendMail:
    case 10203:
      // Playback is stopped with a direct send, so it has ended before the main window gets the
      // posted command.
      if (media) m_panel->SendMessage(WM_COMMAND, CommandParam(cmd::kStop), 0);
      toMain(id);
      break;
    case cmd::kProperties:
    case cmd::kOpenFile:
    case cmd::kOtherProperties:
    case cmd::kOtherSlideshow: m_panel->PostMessage(WM_COMMAND, CommandParam(id), 0); break;
    case cmd::kFileProperties:
    case 10201:
    case 10601: toMain(id); break;
    case cmd::kToggleBar: m_panel->ShowBar(2); break;
    case 10436:
    case 10437:
    case 10438:
      // The three ids become the editor numbers 0 to 2: 10438 gives 2.
      if (s.runEditor && m_panel->Pane()) s.runEditor(static_cast<int>(id - 10436), m_panel->Pane()->ShownPath());
      break;
    case cmd::kSlidePrevious:
    case cmd::kSlideNext:
    case cmd::kSlideEdit:
    case cmd::kSlidePlay: m_panel->SendMessage(WM_COMMAND, CommandParam(id), 0); break;
    // Differs from the bar's play button, which sends kPlay straight to the panel and plays inside
    // the preview.
    case cmd::kPlay: {
      // From the menu: open the file with the desktop's player.
      const std::string& file = m_panel->RealPath().empty() ? m_path : m_panel->RealPath();
      if (m_kind < kPanelAudio || m_kind > kPanelOtherFile || file.empty()) break;
      // The preview's own playback stops first, so that the file isn't playing in two places.
      m_panel->SendMessage(WM_COMMAND, CommandParam(cmd::kStop), 0);
      const size_t slash = file.find_last_of('/');
      // The file's folder becomes the working directory, for example "/a/" for "/a/b.avi"; a name
      // without a slash passes none.
      ShellExecute(nullptr, "open", file.c_str(), nullptr,
                   slash == std::string::npos ? nullptr : file.substr(0, slash + 1).c_str(), kShowNormal);
      break;
    }
    default:
      // The panel's own zoom and media commands from the menu.
      if (id >= cmd::kRangeFirst && id <= cmd::kSoundNote) m_panel->SendMessage(WM_COMMAND, CommandParam(id), 0);
      break;
  }
}

// Passes image messages on to the panel. The prepared message is posted, so its sender doesn't
// wait, while the decoded message is sent because the panel's answer is returned to the sender.
LRESULT CPreviewInfoWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case INVIEW_MSG_PREPARED: m_panel->PostMessage(msg, wParam, lParam); return 0;
    case INVIEW_MSG_DECODED: return m_panel->SendMessage(msg, wParam, lParam);
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_RBUTTONDOWN: ShowContextMenu(ScreenToClient(wxGetMousePosition())); return 0;
    default: return MessageTarget::WindowProc(msg, wParam, lParam);
  }
}

// --- Bars -------------------------------------------------------------------

namespace {
// The order in these tables is the order of the buttons on the toolbar.
const UINT kImageButtons[] = {cmd::kZoomIn,     cmd::kZoomOut, cmd::kActualSize, cmd::kFitToWindow,
                              cmd::kRotateLeft, cmd::kRotateRight, cmd::kFlip,    cmd::kImageProperties,
                              cmd::kAdjustImage, cmd::kRedEye, cmd::kSoundNote};
const UINT kMediaButtons[] = {cmd::kPlay,    cmd::kStop,  cmd::kPause, cmd::kToStart, cmd::kBack,
                              cmd::kForward, cmd::kToEnd, cmd::kLoop,  cmd::kMediaProperties};
}  // namespace

// Builds a picture or a media bar. barMode picks the buttons, while kind decides how the slider
// reports: picture panels get a scroll message, media panels get the mouse calls made by
// OnSliderMouse.
CPreviewBar::CPreviewBar(CPreviewPanel* panel, int barMode, int kind)
    : wxPanel(panel, kId, wxDefaultPosition, wxSize(200, kHeight), wxBORDER_NONE, "CPreviewBar"),
      m_panel(panel),
      m_mode(barMode),
      m_kind(kind) {
  SetBackgroundColour(PreviewButtonFace());
  Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == this && m_hiddenTool) {
      delete m_hiddenTool;  // a tool taken out of the toolbar is its remover's
      m_hiddenTool = nullptr;
    }
    e.Skip();
  });
  m_toolbar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTB_FLAT | wxTB_HORIZONTAL | wxTB_NODIVIDER | wxBORDER_NONE);
  m_toolbar->SetToolBitmapSize(wxSize(16, 16));
  auto add = [&](UINT id, bool check) {
    // A button's text resource has the same id as its command; at most 79 bytes of it are used.
    const wxString tip = wxString::FromUTF8(PreviewText(id, "").substr(0, 79));
    m_toolbar->AddTool(static_cast<int>(id), tip, PreviewGlyph(id), tip, check ? wxITEM_CHECK : wxITEM_NORMAL);
  };
  if (barMode == CPreviewPanel::kBarImage) {
    for (UINT id : kImageButtons) add(id, id != cmd::kImageProperties && id != cmd::kAdjustImage && id != cmd::kRedEye);
  } else {
    for (UINT id : kMediaButtons) add(id, id != cmd::kMediaProperties);
  }
  m_toolbar->Realize();
  m_toolbar->Bind(wxEVT_TOOL, [this](wxCommandEvent& e) {
    // A check button only shows a state: the panel sets it.
    if (m_toolbar->FindById(e.GetId()) && m_toolbar->FindById(e.GetId())->CanBeToggled())
      m_toolbar->ToggleTool(e.GetId(), !m_toolbar->GetToolState(e.GetId()));
    m_panel->SendMessage(WM_COMMAND, CommandParam(static_cast<UINT>(e.GetId())), 0);
  });
  m_slider = new wxSlider(this, kIdSlider, 0, 0, 1, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL);
  m_text = new wxStaticText(this, kIdText, "", wxDefaultPosition, wxSize(70, -1), wxST_NO_AUTORESIZE);
  m_text->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  auto scrolled = [this](wxScrollEvent& e) {
    if (m_kind == kPanelAudio || m_kind == kPanelVideo) return;  // the media panels follow the mouse
    // Position and code are packed as for WM_HSCROLL; the panel's WindowProc reads the position
    // from the high word, which limits it to 16 bits.
    m_panel->PostMessage(WM_HSCROLL, (static_cast<WPARAM>(e.GetPosition()) << 16) | kScrollThumbPosition, 0);
  };
  m_slider->Bind(wxEVT_SCROLL_THUMBRELEASE, scrolled);
  m_slider->Bind(wxEVT_SCROLL_CHANGED, scrolled);
  if (m_kind == kPanelAudio || m_kind == kPanelVideo) {
    m_slider->Bind(wxEVT_LEFT_DOWN, &CPreviewBar::OnSliderMouse, this);
    m_slider->Bind(wxEVT_LEFT_UP, &CPreviewBar::OnSliderMouse, this);
    m_slider->Bind(wxEVT_MOTION, &CPreviewBar::OnSliderMouse, this);
    // These handlers don't call Skip, so keys are swallowed and can't move a media slider behind
    // the player's back.
    m_slider->Bind(wxEVT_KEY_DOWN, [](wxKeyEvent&) {});
    m_slider->Bind(wxEVT_CHAR, [](wxKeyEvent&) {});
  }
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    PlaceControls();
    e.Skip();
  });
  Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { ShowBarMenu(this, m_panel); });
  PlaceControls();
}

// Works out the slider's right edge, between 60 and 165, and puts the text 15 further on. A bar
// 200 wide gives an edge of 138 and text at 153; at 300 the edge stays at 165, and at 100 it is
// held at 60.
void CPreviewBar::PlaceControls() {
  const wxSize size = GetClientSize();
  const int h = size.y;
  m_toolbar->SetSize(0, 0, size.x, m_toolbar->GetBestSize().y);
  // A narrow pane narrows the slider so that the text stays in view.
  const int sliderRight = std::max(60, std::min(165, size.x - 62));
  m_slider->SetSize(6, h - 34, sliderRight - 6, 30);
  m_text->SetSize(sliderRight + 15, h - 27, 70, 18);
}

// The buttons from kZoomIn to kFlip are unchecked in both cases, also when enabling. The loop
// relies on those ids being consecutive.
void CPreviewBar::EnableImageButtons(bool on) {
  for (UINT id = cmd::kZoomIn; id <= cmd::kFlip; ++id) m_toolbar->ToggleTool(static_cast<int>(id), false);
  for (UINT id : kImageButtons) m_toolbar->EnableTool(static_cast<int>(id), on);
}

// Takes the last button out of the toolbar or puts it back. While it is out, the bar owns it
// through m_hiddenTool and has to delete it if it is never returned. Repeating the same call
// changes nothing, and Realize is needed after each change for the toolbar to show it.
void CPreviewBar::ShowLastTool(bool show) {
  if (show && m_hiddenTool) {
    m_toolbar->AddTool(m_hiddenTool);
    m_hiddenTool = nullptr;
    m_toolbar->Realize();
  } else if (!show && !m_hiddenTool && m_toolbar->GetToolsCount() > 0) {
    const int id = m_toolbar->GetToolByPos(static_cast<int>(m_toolbar->GetToolsCount()) - 1)->GetId();
    m_hiddenTool = m_toolbar->RemoveTool(id);
    m_toolbar->Realize();
  }
}

void CPreviewBar::OnSliderMouse(wxMouseEvent& e) {
  // Lets the slider handle the event as well; without this the thumb wouldn't follow the mouse.
  e.Skip();
  if (!m_player) return;
  auto* panel = m_panel;
  if (e.LeftDown()) {
    m_pressed = true;
    // The press is reported at once, so playback pauses first. Release and drag are deferred,
    // because the slider takes its new value only after this handler returns, and they count only
    // after a press seen here.
    panel->OnSliderPress();
  } else if (e.LeftUp() && m_pressed) {
    m_pressed = false;
    CallAfter([panel] { panel->OnSliderRelease(); });
  } else if (e.Dragging() && m_pressed) {
    CallAfter([panel] { panel->OnSliderDrag(); });
  }
}

CFileBar::CFileBar(CPreviewPanel* panel)
    : wxPanel(panel, kId, wxDefaultPosition, wxSize(200, CPreviewBar::kHeight), wxBORDER_NONE, "CFileBar"),
      m_panel(panel) {
  SetBackgroundColour(PreviewButtonFace());
  auto* open = new wxButton(this, static_cast<int>(cmd::kOpenFile), "&Open",
                            wxPoint(8, 18), wxSize(90, 28));
  auto* props = new wxButton(this, static_cast<int>(cmd::kOtherProperties),
                             wxString::FromUTF8(PreviewText(res::Vmb_Res::text::Properties, "Properties")), wxPoint(106, 18), wxSize(90, 28));
  m_openButton = open;
  for (wxButton* b : {open, props})
    b->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
      m_panel->SendMessage(WM_COMMAND, CommandParam(static_cast<UINT>(e.GetId())), 0);
    });
  Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { ShowBarMenu(this, m_panel); });
}

// Keeps the permission as well as greying the button, because the open command can also arrive
// without a click.
void CFileBar::SetOpenAllowed(bool on) {
  m_open = on;
  m_openButton->Enable(on);
}

// --- Panel ------------------------------------------------------------------

CPreviewPanel::CPreviewPanel(CPreviewPane* pane, int kind, int barMode)
    : wxWindow(static_cast<wxWindow*>(pane), wxID_ANY, wxDefaultPosition,
               pane ? static_cast<wxWindow*>(pane)->GetClientSize() : wxDefaultSize, wxBORDER_NONE,
               "CPreviewPanel"),
      m_pane(pane),
      m_kind(kind),
      m_barMode(barMode) {
  AttachWindow(this);
  // Hidden before the show handler is bound, so this first change doesn't reach OnPanelShown.
  Hide();
  SetBackgroundColour(PreviewButtonFace());
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    // The common layout runs first, so OnPanelSize can adjust the sizes it has just set.
    PanelLayout();
    OnPanelSize();
    e.Skip();
  });
  Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    OnPanelShown(e.IsShown());
    e.Skip();
  });
}

CPreviewPanel::~CPreviewPanel() { DestroyHandle(); }

CPreviewInfoWnd* CPreviewPanel::MakeInfoWnd() { return new CPreviewInfoWnd(this, m_kind); }

// Makes the windows that the bar mode calls for. The result is true only if both a bar and an
// information window exist, so a panel with a bar of its own has to add them itself.
bool CPreviewPanel::Create() {
  if (m_barMode == kBarImage || m_barMode == kBarMedia) {
    m_previewBar = new CPreviewBar(this, m_barMode, m_kind);
    m_currentBar = m_previewBar;
  } else if (m_barMode == kBarFile) {
    m_fileBar = new CFileBar(this);
    m_currentBar = m_fileBar;
  }
  if (m_barMode <= kBarFile) m_info = MakeInfoWnd();
  PanelLayout();
  return m_currentBar && m_info;
}

int CPreviewPanel::OnUpdatePanelCommand(CCmdUI* ui) {
  if (ui->m_nID != cmd::kToggleBar) return 0;
  const PreviewServices& s = PreviewPaneServices();
  ui->SetCheck(!s.barShown || s.barShown() ? 1 : 0);
  return 1;
}

void CPreviewPanel::OnPanelCommand(int id) {
  if (m_info) m_info->SendMessage(WM_COMMAND, CommandParam(static_cast<UINT>(id)), 0);
}

void CPreviewPanel::SetFile(const char* path) { m_path = path ? path : ""; }

// Splits the panel between information window and bar; 0, 0 means the present client size. At a
// height of 300 the bar starts at 239 and the window is 240 high, so they overlap by one row. With
// the bar hidden the window takes the whole panel.
void CPreviewPanel::PanelLayout(int cx, int cy) {
  if (cx == 0 && cy == 0) {
    const wxSize size = GetClientSize();
    cx = size.x;
    cy = size.y;
  }
  if (cx < 0 || cy < 0) return;
  const PreviewServices& s = PreviewPaneServices();
  const bool bar = !s.barShown || s.barShown();
  if (m_currentBar) m_currentBar->Show(bar);
  if (bar && m_currentBar) {
    m_currentBar->SetSize(0, cy - kBarTop, cx + 2, CPreviewBar::kHeight);
    if (m_info) m_info->SetSize(0, 0, cx, std::max(0, cy - kInfoLess));
  } else if (m_info) {
    m_info->SetSize(0, 0, cx, cy);
  }
}

// 0 shows the bar, 1 hides it and other values toggle it. The choice is stored through the hook,
// which PanelLayout then reads back, so the hook has to be called first.
void CPreviewPanel::ShowBar(int how) {
  PreviewServices& s = PreviewPaneServices();
  const bool shown = !s.barShown || s.barShown();
  const bool want = how == 0 ? true : how == 1 ? false : !shown;
  if (s.setBarShown) s.setBarShown(want);
  PanelLayout();
  if (m_pane) m_pane->ReloadPanel();
}

void CPreviewPanel::PostToMain(UINT id) {
  const PreviewServices& s = PreviewPaneServices();
  if (s.mainWnd) ::PostMessage(s.mainWnd, WM_COMMAND, CommandParam(id), 0);
}

LRESULT CPreviewPanel::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      // Commands are dropped until the information window exists, since handlers such as those of
      // the media panels use it.
      if (m_info) OnCommand(LOWORD(wParam) == kPlayEndControl && HIWORD(wParam) == kPlayEndNotify
                                ? kPlayEndControl
                                : LOWORD(wParam));
      return 0;
    case WM_HSCROLL: OnSlider(HIWORD(wParam)); return 0;
    default: return MessageTarget::WindowProc(msg, wParam, lParam);
  }
}
