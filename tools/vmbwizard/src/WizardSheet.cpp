/*
 * Shows pages of task buttons in a small window over the host and turns a press into a message
 * posted to the host. A button raises wxEVT_BUTTON, which climbs to its page; the page looks the
 * control up in the button table, lets Decide choose an action from the host's answers, and Act
 * switches page, warns or posts. Keys come in through OnKeyNotify, which treats the start page's
 * close button differently from a click. CurrentSheet and Lifecycle hold the process-wide state
 * that HideByUser, Destroy and the destructor must keep in step.
 */
#include "WizardSheet.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "k32Cfg/ProductInfo.h"
#include "k32Comm/MessageBox.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Registry.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WinMessages.h"
#include "res/vmbwizard_RES.h"
#include "vmbwizard/VmbWizard.h"

namespace wizard {

namespace {

// The library is loaded on the first call and its handle kept, so a failed load is not tried again
// and Text then gives empty strings.
HINSTANCE Resources() {
  static HINSTANCE lib = LoadResourceLibrary("vmbwizard_RES");
  return lib;
}

// Writes the tab the Adjust Image tool opens on; false when the key can be
// neither opened nor made.
bool WriteStartTab(int tab) {
  HKEY key = nullptr;
  // Creation is tried only when opening fails, so a profile that has no such key yet gets one.
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kAdjustImageKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS &&
      RegCreateKeyEx(HKEY_CURRENT_USER, kAdjustImageKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                     nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const DWORD value = static_cast<DWORD>(tab);
  const LONG rc = RegSetValueEx(key, kStartTabValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// A picture for each kind of task; the pictures are ours to choose.
wxBitmap TaskPicture(int page) {
  // One picture for each page index from 0 to 9; the modulo below wraps a larger index, so 10
  // would show picture 0.
  static const wxArtID kArt[] = {wxART_HARDDISK, wxART_REMOVABLE, wxART_NORMAL_FILE, wxART_CDROM, wxART_EDIT,
                                 wxART_EXECUTABLE_FILE, wxART_PRINT, wxART_CDROM, wxART_GO_HOME, wxART_FIND};
  return wxArtProvider::GetBitmap(kArt[page % 10], wxART_TOOLBAR, wxSize(32, 32));
}

}  // namespace

std::string Text(UINT id) { return Resources() ? platform::LoadResourceString(Resources(), id) : std::string(); }

// Hands out a reference to the pointer itself, so that a sheet can clear it by assignment. Null
// means there is no wizard.
CWizardSheet*& CurrentSheet() {
  static CWizardSheet* sheet = nullptr;
  return sheet;
}

WizardLifecycle& Lifecycle() {
  static WizardLifecycle life;
  return life;
}

// --- Buttons -----------------------------------------------------------------

CTaskButton::CTaskButton(CWizardPage* page, int id, const wxString& text, bool closeButton)
    : wxControl(page, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_page(page),
      m_close(closeButton) {
  SetLabel(text);
  // wxAutoBufferedPaintDC in OnPaint needs this style; the handler then paints the background
  // itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The desktop's icon-title font, upright.
  wxFont font = wxSystemSettings::GetFont(wxSYS_ICONTITLE_FONT);
  if (font.IsOk()) {
    font.SetStyle(wxFONTSTYLE_NORMAL);
    SetFont(font);
  }
  Bind(wxEVT_PAINT, &CTaskButton::OnPaint, this);
  Bind(wxEVT_ENTER_WINDOW, &CTaskButton::OnEnter, this);
  Bind(wxEVT_LEAVE_WINDOW, &CTaskButton::OnLeave, this);
  Bind(wxEVT_LEFT_DOWN, &CTaskButton::OnDown, this);
  // A double click counts as a second press.
  Bind(wxEVT_LEFT_DCLICK, &CTaskButton::OnDown, this);
  Bind(wxEVT_LEFT_UP, &CTaskButton::OnUp, this);
  // When another window takes the capture in mid-press, the button-up may not arrive here.
  // Dropping the pressed state keeps a later release from counting as a click.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    m_pressed = false;
    Refresh();
  });
  Bind(wxEVT_KEY_DOWN, &CTaskButton::OnKey, this);
  // The focus rectangle is part of the painted face, so a focus change needs a repaint. Skip
  // leaves the toolkit's own focus handling in place.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    Refresh();
    e.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    Refresh();
    e.Skip();
  });
}

void CTaskButton::SetIcon(const wxBitmap& icon) {
  m_icon = icon;
  // Sizers work from a cached best size, which a new icon makes stale.
  InvalidateBestSize();
  Refresh();
}

int CTaskButton::SetAlign(int align) {
  if (align != kIconLeft && align != kIconAbove && align != kIconRight) return 4;
  m_align = align;
  Refresh();
  return 0;
}

// Switching on lights the button at once. Switching off leaves it lit until the mouse next leaves,
// because OnLeave is what clears m_hot.
void CTaskButton::SetKeepHot(bool on) {
  m_keepHot = on;
  if (on) m_hot = true;
  Refresh();
}

// 1 is normal, 2 hot, 3 pressed and 4 disabled. Disabled outranks pressed and pressed outranks
// hot; a close button is at least hot.
int CTaskButton::State() const { return FaceState(!IsEnabled(), m_pressed, m_hot, m_close); }

// Leaves 16 pixels across and 12 down around the content. With the icon beside the text the widths
// add up and the greater height counts: a 32x32 icon and a 100x16 text give 148x44.
wxSize CTaskButton::DoGetBestSize() const {
  wxClientDC dc(const_cast<CTaskButton*>(this));
  dc.SetFont(GetFont());
  const wxSize text = dc.GetMultiLineTextExtent(GetLabel());
  const wxSize icon = m_icon.IsOk() ? m_icon.GetSize() : wxSize();
  if (m_align == kIconAbove) return wxSize(std::max(icon.x, text.x) + 16, icon.y + kIconMargin + text.y + 12);
  return wxSize(icon.x + text.x + 16, std::max(icon.y, text.y) + 12);
}

void CTaskButton::OnPaint(wxPaintEvent&) {
  // Drawn whole into a buffer that starts white, then put on the screen.
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  const wxColour parentBack = GetParent() ? GetParent()->GetBackgroundColour() : *wxWHITE;
  dc.SetBrush(wxBrush(parentBack));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(wxRect(size));

  const int state = State();
  const bool focused = HasFocus();
  wxRendererNative& renderer = wxRendererNative::Get();
  // The face: flat when normal, lit when hovered, sunk when pressed.
  if (state == 2 || state == 3) {
    renderer.DrawPushButton(this, dc, wxRect(size), state == 3 ? wxCONTROL_PRESSED : wxCONTROL_CURRENT);
  }

  const wxString text = GetLabel();
  const wxSize iconSize = m_icon.IsOk() ? m_icon.GetSize() : wxSize();
  const FaceLayout face = LayoutFace(size.x, size.y, iconSize.x, iconSize.y, m_align, !text.empty());
  if (m_icon.IsOk()) {
    const wxBitmap icon = state == 4 ? m_icon.ConvertToDisabled() : m_icon;
    dc.DrawBitmap(icon, face.icon.x, face.icon.y, true);
  }
  if (!text.empty()) {
    dc.SetFont(GetFont());
    // Word-wrapped to the area's width and centred in it.
    wxString lines;
    {
      wxString line;
      // The '\0' turns off wxSplit's escape character, so a backslash in the text survives. In an
      // area 100 pixels wide, a line of 80 that the next word would stretch to 120 is ended and
      // the word starts a new one. A word wider than the area still gets a line, since an empty
      // line takes any word.
      for (const wxString& word : wxSplit(text, ' ', '\0')) {
        const wxString trial = line.empty() ? word : line + " " + word;
        if (!line.empty() && dc.GetTextExtent(trial).x > face.text.width) {
          lines += line + "\n";
          line = word;
        } else {
          line = trial;
        }
      }
      lines += line;
    }
    wxRect area(face.text.x, face.text.y, face.text.width, face.text.height);
    // The text moves a pixel with the sunk face while the icon stays put.
    if (state == 3) area.Offset(1, 1);
    if (state == 4) {
      dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
      // Embossed: a light copy one pixel down and right, the shadow on it.
      dc.DrawLabel(lines, wxRect(area.x + 1, area.y + 1, area.width, area.height), wxALIGN_CENTER);
      dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
    } else {
      dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    }
    dc.DrawLabel(lines, area, wxALIGN_CENTER);
  }
  if (focused) renderer.DrawFocusRect(this, dc, wxRect(size).Deflate(3));
}

void CTaskButton::OnEnter(wxMouseEvent& event) {
  m_hot = true;
  // The close and back buttons are given no label window, so hovering over them leaves the header
  // alone.
  if (m_label) m_label->SetLabel(m_description);
  Refresh();
  event.Skip();
}

void CTaskButton::OnLeave(wxMouseEvent& event) {
  if (!m_keepHot) m_hot = false;
  if (m_label) m_label->SetLabel(m_defaultText);
  Refresh();
  event.Skip();
}

void CTaskButton::OnDown(wxMouseEvent&) {
  if (!IsEnabled()) return;
  SetFocus();
  m_pressed = true;
  // Capture brings the button-up here even when the mouse is released outside the button, so OnUp
  // can end the press.
  if (!HasCapture()) CaptureMouse();
  Refresh();
}

void CTaskButton::OnUp(wxMouseEvent& event) {
  // A click needs both the press and the release on this button; dragging off and letting go
  // cancels it. The capture is given up before Click, whose handler may show a message or destroy
  // the sheet.
  const bool was = m_pressed;
  m_pressed = false;
  if (HasCapture()) ReleaseMouse();
  Refresh();
  if (was && wxRect(GetClientSize()).Contains(event.GetPosition())) Click();
}

void CTaskButton::Click() {
  // Command events travel up through the parents, so the page's one wxEVT_BUTTON binding receives
  // this with the button's id.
  wxCommandEvent click(wxEVT_BUTTON, GetId());
  click.SetEventObject(this);
  GetEventHandler()->ProcessEvent(click);
}

// wxWANTS_CHARS brings Tab and Enter here instead of to the panel's navigation, so Tab has to be
// passed on through Navigate. Enter goes to OnKeyNotify and not to Click, because the start page's
// close button hides on a key and closes on a click.
void CTaskButton::OnKey(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_ESCAPE && !event.ControlDown() && !event.ShiftDown()) {
    if (CurrentSheet()) CurrentSheet()->HideByUser();
  } else if (key == WXK_TAB && !event.ControlDown()) {
    Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
  } else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    m_page->OnKeyNotify(GetId());
  } else if (event.AltDown() && (key == 'B' || key == 'b')) {
    m_page->OnKeyNotify(kIdBack);
  } else {
    event.Skip();
  }
}

// --- Pages -------------------------------------------------------------------

CWizardPage::CWizardPage(CWizardSheet* sheet, wxWindow* parent, const PageSpec& spec)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxString::Format("page%d", spec.index)),
      m_sheet(sheet),
      m_index(spec.index),
      m_header(spec.header) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  // A fixed height without auto-resize keeps the layout still when hovering swaps the header for a
  // button's description.
  m_label = new wxStaticText(this, kIdLabel, Header(), wxDefaultPosition, wxSize(-1, 36), wxST_NO_AUTORESIZE);
  m_label->SetFont(m_label->GetFont().Larger().Bold());
  top->Add(m_label, 0, wxEXPAND | wxALL, 8);
  auto* grid = new wxGridSizer(m_index == kStartPage ? 3 : 2, 4, 4);
  // The table holds the buttons of all pages, so those of other pages are passed over. The order
  // of creation is also the Tab order.
  for (const ButtonSpec& b : Buttons()) {
    if (b.page != m_index) continue;
    const wxString text = wxString::FromUTF8(Text(b.description));
    auto* button = new CTaskButton(this, b.control, text);
    // A button that opens a page wears that page's picture; the others wear the picture of the
    // page they are on.
    button->SetIcon(TaskPicture(b.rule == Rule::Page ? b.toPage : m_index));
    button->SetAlign(kIconAbove);
    button->SetMinSize(wxSize(-1, 64));
    button->SetLabelWindow(m_label);
    button->SetDescription(text);
    button->SetDefaultText(Header());
    grid->Add(button, 0, wxEXPAND);
  }
  top->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  if (m_index == kStartPage) {
    m_showAtStart = new wxCheckBox(this, kIdShowAtStart, wxString::FromUTF8(Text(res::vmbwizard_RES::text::ShowTaskWizardWhenProgram)));
    m_showAtStart->SetValue(Ask(m_sheet->Query(), kQueryShowAtStart));
    m_showAtStart->Bind(wxEVT_CHECKBOX, &CWizardPage::OnShowAtStart, this);
    // Key events do not climb to the parent window, so the check box needs its own Esc handling to
    // match the buttons.
    m_showAtStart->Bind(wxEVT_KEY_DOWN, [](wxKeyEvent& event) {
      if (event.GetKeyCode() == WXK_ESCAPE && !event.ControlDown() && !event.ShiftDown()) {
        if (CurrentSheet()) CurrentSheet()->HideByUser();
      } else {
        event.Skip();
      }
    });
    bottom->Add(m_showAtStart, 1, wxALIGN_CENTER_VERTICAL);
  } else {
    bottom->AddStretchSpacer();
  }
  auto* close = new CTaskButton(this, m_index == kStartPage ? kIdClose : kIdBack,
                                wxString::FromUTF8(Text(m_index == kStartPage ? 302 : 301)), true);
  close->SetMinSize(wxSize(96, 32));
  close->SetKeepHot(true);
  bottom->Add(close, 0);
  top->Add(bottom, 0, wxEXPAND | wxALL, 8);
  SetSizer(top);
  Bind(wxEVT_BUTTON, &CWizardPage::OnButton, this);
}

wxString CWizardPage::Header() const { return wxString::FromUTF8(Text(m_header)); }

void CWizardPage::OnShowAtStart(wxCommandEvent&) {
  if (m_showAtStart->GetValue()) {
    Ask(m_sheet->Query(), kQuerySetShowAtStart);
  } else {
    // The box has already changed when this runs; the warning comes first and the host is told
    // afterwards.
    m_sheet->Warn(kWarnShowAtStartOff, this);
    Ask(m_sheet->Query(), kQueryClearShowAtStart);
  }
}

void CWizardPage::OnKeyNotify(int id) {
  // On the start page any key of the close button hides the wizard rather
  // than closing it.
  if (m_index == kStartPage && id == kIdClose) {
    m_sheet->HideByUser();
    return;
  }
  // Alt+B is sent from the start page's buttons too, where there is no page to go back to.
  if (id == kIdBack && m_index == kStartPage) return;
  Press(id);
}

void CWizardPage::OnButton(wxCommandEvent& event) { Press(event.GetId()); }

// Back and Close are settled before the table is searched, and an id that the table lacks for this
// page is ignored.
void CWizardPage::Press(int id) {
  if (id == kIdBack && m_index != kStartPage) {
    m_sheet->SwitchPage(kStartPage);
    return;
  }
  if (id == kIdClose && m_index == kStartPage) {
    m_sheet->Destroy();
    return;
  }
  const ButtonSpec* b = FindButton(m_index, id);
  if (!b) return;
  wxWindow* host = m_sheet->HostWindow();
  // A host window that is missing or disabled, as during a modal dialog, counts as busy: a task
  // button then does nothing.
  Act(Decide(*b, host && host->IsEnabled(), m_sheet->Query()));
}

void CWizardPage::Act(const Action& a) {
  switch (a.kind) {
    case Action::Nothing: return;
    case Action::SwitchPage: m_sheet->SwitchPage(a.page); return;
    case Action::Warn: m_sheet->Warn(a.warning, this); return;
    case Action::Post:
    case Action::PostToViewer: break;
  }
  // Tab 0 means none. The tab is stored before the command goes out, so it is there when the tool
  // opens, and a failed write drops the command. Control 1018 of page 4, with the viewer up,
  // stores 8 and then posts 11106 to the viewer.
  if (a.startTab && !WriteStartTab(a.startTab)) return;
  if (a.minimise) m_sheet->Iconize(true);
  HWND target = a.kind == Action::PostToViewer ? a.viewer : m_sheet->Host();
  // Some commands are window messages in their own right; the rest travel as the id in a
  // WM_COMMAND, as a menu choice does. Posting returns at once, so the wizard does not wait for
  // the work.
  if (a.message) {
    ::PostMessage(target, a.command, 0, 0);
  } else {
    ::PostMessage(target, WM_COMMAND, a.command, 0);
  }
}

// --- Sheet -------------------------------------------------------------------

CWizardSheet::CWizardSheet(int hostId, HWND host, WizardQueryProc query)
    : wxFrame(platform::ui::GetHandleWindow(host), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR,
              kSheetName),
      m_hostId(hostId),
      m_host(host),
      m_query(query) {
  PRODUCTINFO info{};
  if (klcGetInfo(static_cast<LPARAM>(hostId), KLC_INFO_PRODUCT, &info)) {
    // strnlen bounds the reads in case a text fills its array without a closing zero. If the query
    // fails, the title stays empty.
    m_title = std::string(info.szProductKey, ::strnlen(info.szProductKey, sizeof info.szProductKey)) + " " +
              std::string(info.szVersionKey, ::strnlen(info.szVersionKey, sizeof info.szVersionKey));
  }
  auto* panel = new wxPanel(this);
  m_book = new wxSimplebook(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "TaskWizardPages");
  // The book and m_pages are filled in the same order, so one number picks the same page in both,
  // as SwitchPage needs. The page constructors call Query(), which works because m_query is set in
  // the initialiser list.
  for (const PageSpec& spec : Pages()) {
    auto* page = new CWizardPage(this, m_book, spec);
    m_pages.push_back(page);
    m_book->AddPage(page, page->Header());
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_book, 1, wxEXPAND);
  panel->SetSizer(sizer);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(panel, 1, wxEXPAND);
  SetSizer(outer);
  SetClientSize(wxSize(600, 440));
  Bind(wxEVT_CLOSE_WINDOW, &CWizardSheet::OnClose, this);
  SwitchPage(kStartPage);
}

CWizardSheet::~CWizardSheet() {
  // Covers a sheet deleted without Destroy, for example along with its parent. After Destroy the
  // pointer no longer names this sheet, so Destroyed is not reported twice.
  if (CurrentSheet() == this) {
    CurrentSheet() = nullptr;
    Lifecycle().Destroyed();
  }
}

bool CWizardSheet::Destroy() {
  if (CurrentSheet() == this) {
    // Cleared now because the toolkit deletes the frame later. If a new sheet is made in between,
    // the destructor's test leaves it alone.
    CurrentSheet() = nullptr;
    Lifecycle().Destroyed();
    if (wxWindow* host = HostWindow(); host && !host->IsBeingDeleted()) host->Raise();
  }
  return wxFrame::Destroy();
}

// Looked up afresh on each call; callers must be ready for null.
wxWindow* CWizardSheet::HostWindow() const { return platform::ui::GetHandleWindow(m_host); }

// Answers 0 and changes nothing for a number outside the pages. ChangeSelection, unlike
// SetSelection, sends no page events.
int CWizardSheet::SwitchPage(int n) {
  if (n < 0 || n >= static_cast<int>(m_pages.size())) return 0;
  m_book->ChangeSelection(static_cast<size_t>(n));
  SetTitle(m_pages[static_cast<size_t>(n)]->Header());
  m_current = n;
  return 1;
}

void CWizardSheet::PlaceOverHost() {
  wxWindow* host = HostWindow();
  if (!host) return;
  const wxRect r = host->GetScreenRect();
  const wxSize size = GetSize();
  // For a host from x 100 to 1099 and a sheet 616 wide, x is 1099 - 616 - 24 = 459. A host too
  // narrow for that gets the sheet at its own left edge.
  SetPosition(wxPoint(std::max(r.GetLeft(), r.GetRight() - size.x - 24), r.GetTop() + 64));
}

// The window and CurrentSheet stay, unlike after Destroy. Lifecycle must be told, since its next
// answer is then Reshow and not ShowAsIs.
void CWizardSheet::HideByUser() {
  Hide();
  Lifecycle().Hidden();
}

void CWizardSheet::Warn(int warning, wxWindow* owner) {
  // This string must outlive the c32ShowMb call, because the parameter block holds bare pointers
  // into it and into m_title.
  const std::string text = Text(WarningText(warning));
  SHOWMBPARAM p{};
  p.hwndOwner = nullptr;
  (void)owner;
  p.caption = m_title.c_str();
  p.style = MB_ICONEXCLAMATION | MB_OK;
  p.text = text.c_str();
  p.fixed = 1;
  c32ShowMb(&p);
}

void CWizardSheet::OnClose(wxCloseEvent&) { Destroy(); }

}  // namespace wizard
