/*
 * Supplies the wizard's owner-drawn lists and its quiet edit. A list is swapped in for a control
 * made from the page template, carries a number with each entry, and measures its entries whenever
 * it opens. The edit reports typing to its page by a posted message, while text set by the program
 * stays silent.
 */
#include "WizardControls.h"

#include <cstdint>

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "WizardModule.h"
#include "platform/ui/Messages.h"
#include "wvcd/WizardExtras.h"
#include "wvcd/WizardSettings.h"

namespace wvcd {

std::string DiscLabel(const std::string& typed) {
  // The UTF-8 text is decoded before the case change, so letters are converted as whole characters
  // and not byte by byte.
  return FirstCharacters(wxString::FromUTF8(typed).Upper().utf8_string(), kMaxVolumeLabel);
}

// Owns `combo` until it has a parent: with no control to replace, it is deleted and false
// returned. Otherwise position, size, tab order and sizer slot are all taken from the old control,
// so Destroy must come after those steps. From Create on, the parent window owns the new list.
bool CAutoWidthComboBox::Replace(CAutoWidthComboBox* combo, wxWindow* page, int id) {
  wxWindow* old = page ? page->FindWindow(id) : nullptr;
  if (!old) {
    delete combo;
    return false;
  }
  wxWindow* owner = old->GetParent();
  combo->Create(owner, id, wxEmptyString, old->GetPosition(), old->GetSize(), 0, nullptr, wxCB_READONLY);
  combo->SetMinSize(old->GetBestSize());
  combo->MoveAfterInTabOrder(old);
  if (wxSizer* sizer = old->GetContainingSizer()) sizer->Replace(old, combo);
  old->Destroy();
  owner->Layout();
  return true;
}

int CAutoWidthComboBox::AddItem(const std::string& text, LONG data) {
  // The number itself is stored in the pointer, so there is nothing to free, and going through
  // intptr_t keeps negative values intact on the way back.
  return Append(wxString::FromUTF8(text), reinterpret_cast<void*>(static_cast<intptr_t>(data)));
}

LONG CAutoWidthComboBox::GetItemData(int index) const {
  // Covers wxNOT_FOUND too, so GetKind returns -1 when nothing is selected.
  if (index < 0 || index >= static_cast<int>(GetCount())) return -1;
  return static_cast<LONG>(reinterpret_cast<intptr_t>(GetClientData(static_cast<unsigned>(index))));
}

int CAutoWidthComboBox::NeededDropWidth() {
  wxClientDC dc(this);
  dc.SetFont(GetFont());
  int widest = 0, total = 0;
  for (unsigned i = 0; i < GetCount(); ++i) {
    const wxSize extent = dc.GetTextExtent(GetString(i));
    widest = std::max(widest, extent.x);
    // Row heights are summed as well as widths compared: ten rows of 22 pixels make a total of
    // 220, which is passed on with the space below the control.
    total += OnMeasureItem(i);
  }
  // The open list is as tall as the screen below the control allows.
  const int below = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y) - ClientToScreen(wxPoint(0, GetSize().y)).y;
  return DropDownWidth(widest, below, total, GetSize().x, wxSystemSettings::GetMetric(wxSYS_EDGE_X, this),
                       wxSystemSettings::GetMetric(wxSYS_EDGE_Y, this),
                       wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
}

void CAutoWidthComboBox::ShowPopup() {
  // Measured at each opening, so entries added since the last one are counted.
  SetPopupMinWidth(NeededDropWidth());
  wxOwnerDrawnComboBox::ShowPopup();
}

void CAutoWidthComboBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
  if (item == wxNOT_FOUND) return;
  // The same method paints the closed control, where the highlight is left out.
  const bool selected = (flags & wxODCB_PAINTING_SELECTED) != 0 && !(flags & wxODCB_PAINTING_CONTROL);
  const wxColour text = dc.GetTextForeground();
  if (selected) {
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
  }
  dc.DrawText(GetString(static_cast<unsigned>(item)), rect.x + 2, rect.y + (rect.height - dc.GetCharHeight()) / 2);
  // The text colour is put back because the same dc may go on to draw other items.
  dc.SetTextForeground(text);
}

// The 6 extra pixels leave 3 above and 3 below the text, as OnDrawItem centres it: a 16 pixel font
// gives a 22 pixel row.
wxCoord CAutoWidthComboBox::OnMeasureItem(size_t) const { return GetCharHeight() + 6; }

void CDiscKindComboBox::FillKinds(int installerMedia) {
  Clear();
  for (int kind : OfferedDiscKinds(installerMedia)) AddItem(Text(kDiscKindText[kind]), kind);
  if (GetCount() > 0) SetSelection(0);
}

int CDiscKindComboBox::GetKind() const { return GetItemData(GetSelection()); }

void CDiscKindComboBox::SelectKind(int kind) {
  // SetSelection sends no selection event, so a page must update dependent controls itself, as
  // CWvcdSetting does with EnableJoliet.
  for (unsigned i = 0; i < GetCount(); ++i) {
    if (GetItemData(static_cast<int>(i)) == kind) {
      SetSelection(static_cast<int>(i));
      return;
    }
  }
  if (GetCount() > 0) SetSelection(0);
}

void CTextEdit::Attach(wxWindow* page, int id, HWND pageWindow) {
  m_edit = page ? dynamic_cast<wxTextCtrl*>(page->FindWindow(id)) : nullptr;
  m_page = pageWindow;
  m_id = id;
  if (!m_edit) return;
  m_edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
    event.Skip();
    if (m_notify && m_page)
      ::PostMessage(m_page, WM_COMMAND, (WPARAM{1} << 16) | static_cast<WORD>(m_id), reinterpret_cast<LPARAM>(m_edit));
  });
}

void CTextEdit::SetTextQuiet(const std::string& text) {
  m_notify = false;
  // ChangeValue sends no wxEVT_TEXT, unlike SetValue. Turning m_notify on afterwards is also what
  // first enables the messages for typing.
  if (m_edit) m_edit->ChangeValue(wxString::FromUTF8(text));
  m_notify = true;
}

std::string CTextEdit::GetText() const { return m_edit ? m_edit->GetValue().utf8_string() : std::string(); }

}  // namespace wvcd
