/*
 * Shows a message and a list of strings in a modal dialog. DoModal only stores its arguments;
 * OnInitDialog fills the controls from them once the window exists and then fits the list's
 * virtual width to its widest entry.
 */
#include "appdialogs/StringListDlg.h"

#include <wx/dcclient.h>
#include <wx/listbox.h>

#include "platform/ui/Application.h"
#include "res/Vmb_Res.h"

namespace {
constexpr int kList = res::Vmb_Res::StringListDialog::List;
constexpr int kMessage = res::Vmb_Res::StringListDialog::Message;
}  // namespace

CStringListDlg::CStringListDlg(wxWindow* parent) : CDialog(res::Vmb_Res::dialog::StringListDialog, parent) {}

INT_PTR CStringListDlg::DoModal(const std::vector<std::string>* strings, LPCSTR message,
                                LPCSTR title) {
  // A null argument keeps the member's earlier value. The vector is held by pointer, so it must
  // outlive the modal loop.
  if (strings) m_pStrings = strings;
  if (message) m_strMessage = message;
  if (title) m_strTitle = title;
  return CDialog::DoModal();
}

BOOL CStringListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_strTitle.empty()) m_strTitle = platform::ui::GetApplicationName();
  SetTitle(wxString::FromUTF8(m_strTitle));
  SetDlgItemText(kMessage, m_strMessage.c_str());
  if (auto* list = dynamic_cast<wxListBox*>(GetDlgItem(kList))) {
    list->Clear();
    if (m_pStrings) {
      for (const auto& s : *m_pStrings) list->Append(wxString::FromUTF8(s));
    }
  }
  WidenListBox();
  return FALSE;
}

void CStringListDlg::WidenListBox() {
  auto* list = dynamic_cast<wxListBox*>(GetDlgItem(kList));
  if (!list) return;
  wxClientDC dc(list);
  dc.SetFont(list->GetFont());
  // An empty list leaves this at 0, and the virtual width then is just the margin of 8.
  int widest = 0;
  for (unsigned i = 0; i < list->GetCount(); ++i) {
    widest = std::max(widest, dc.GetTextExtent(list->GetString(i)).GetWidth());
  }
  // The list scrolls sideways by itself (wxLB_HSCROLL); its virtual width
  // follows the widest string.
  list->SetVirtualSize(widest + 8, -1);
}
