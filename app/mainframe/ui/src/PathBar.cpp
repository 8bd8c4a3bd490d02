/*
 * Lets the user type or pick a folder path and passes the resulting folder to a browse callback.
 * Typed text goes through EnterTypedPath, which normalises it, finds a folder for it and records
 * it in the history; SetPath only changes the text shown. The history is loaded in the constructor
 * and saved in the destructor. One global pointer gives other code the bar constructed last.
 */
#include "mainframeui/PathBar.h"

#include <filesystem>

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "appcore/AppResources.h"
#include "appcore/MessageBoxes.h"
#include "browserui/FileViewHost.h"
#include "mainframe/NetworkPaths.h"
#include "platform/MessageBoxCodes.h"

namespace {
CPathBar* g_pathBar = nullptr;
}

CPathBar* CPathBar::GetPathBar() { return g_pathBar; }

CPathBar::CPathBar(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "CPathBar") {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_combo = new wxComboBox(this, kIdPathCombo, "", wxDefaultPosition, wxDefaultSize, 0, nullptr,
                           wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
  m_combo->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  m_label = appcore::LoadAppString(kTextPathBarLabel);
  wxClientDC dc(this);
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  // Four extra characters leave room around the label. A label of 5 bytes with 6-pixel characters
  // gets 54 pixels, and the spacer below 57, as OnPaint starts the label at x = 3.
  m_labelWidth = static_cast<int>((m_label.size() + 4) * dc.GetCharWidth());
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->AddSpacer(m_labelWidth + 3);
  sizer->Add(m_combo, 1, wxALL | wxALIGN_CENTER_VERTICAL, 3);
  SetSizer(sizer);
  g_pathBar = this;
  m_history.Load();
  FillHistoryList();

  Bind(wxEVT_PAINT, &CPathBar::OnPaint, this);
  m_combo->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
    EnterTypedPath(m_combo->GetValue().utf8_string());
  });
  m_combo->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    // Escape is not skipped, so the combo box does not handle it as well.
    if (e.GetKeyCode() == WXK_ESCAPE) {
      Revert();
      return;
    }
    e.Skip();
  });
  auto menu = [this](wxContextMenuEvent& e) {
    if (!m_contextMenu) return;
    // A context menu opened from the keyboard has no position, so the mouse position stands in for
    // it.
    const wxPoint p = e.GetPosition() == wxDefaultPosition ? wxGetMousePosition() : e.GetPosition();
    m_contextMenu(this, p.x, p.y);
  };
  Bind(wxEVT_CONTEXT_MENU, menu);
}

CPathBar::~CPathBar() {
  m_history.Save();
  // A newer bar may have taken over the pointer, which must then stay.
  if (g_pathBar == this) g_pathBar = nullptr;
}

void CPathBar::FillHistoryList() {
  // Clear also empties the edit field, so the text is saved and put back. ChangeValue does this
  // without sending a text event.
  const wxString text = m_combo->GetValue();
  m_combo->Clear();
  for (const std::string& e : m_history.Entries()) m_combo->Append(wxString::FromUTF8(e));
  m_combo->ChangeValue(text);
}

void CPathBar::ClearHistory() {
  m_history.SetEntries({});
  FillHistoryList();
}

void CPathBar::SetPath(const std::string& path) { m_combo->ChangeValue(wxString::FromUTF8(path)); }

bool CPathBar::EnterTypedPath(const std::string& typed) {
  wxBusyCursor wait;
  const std::string path = CPathHistory::NormaliseTyped(typed);
  if (path.empty()) return false;
  std::error_code ec;
  std::string folder = path;
  // A folder of any source: a zip archive and the virtual roots too.
  if (!CFileViewHost::IsFolder(folder)) {
    // A network place is reached through the mount that serves it.
    folder = IsNetworkPathText(path) ? FindNetworkMountPath(path, platform::ReadMountTable()) : std::string();
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
      appcore::ShowMessageBoxById(nullptr, kTextNoSuchFolder, MB_OK | MB_ICONEXCLAMATION, 0, 0, 0);
      m_combo->SetFocus();
      return false;
    }
  }
  // The history and the box keep the path as typed, after normalising, while the callback gets the
  // folder it resolved to, which for a network place is the mount.
  m_history.Add(path);
  FillHistoryList();
  m_combo->ChangeValue(wxString::FromUTF8(path));
  // The whole path goes on, however long.
  if (m_browse) m_browse(folder);
  return true;
}

// Goes back to the first history entry and browses there. With an empty history, the text now in
// the box is browsed instead.
void CPathBar::Revert() {
  if (!m_history.Entries().empty()) m_combo->ChangeValue(wxString::FromUTF8(m_history.Entries()[0]));
  const std::string text = m_combo->GetValue().utf8_string();
  if (m_browse && !text.empty()) m_browse(text);
}

void CPathBar::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
  const wxRect labelRect(3, 3, m_labelWidth, size.y - 6);
  dc.DrawLabel(wxString::FromUTF8(m_label), labelRect, wxALIGN_CENTER);
  // Light lines at the top and left and dark ones at the bottom and right give a raised edge. The
  // last visible row and column are at size - 1.
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
  dc.DrawLine(0, 0, size.x, 0);
  dc.DrawLine(0, 0, 0, size.y);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
  dc.DrawLine(size.x - 1, 0, size.x - 1, size.y);
}
