/*
 * Connects the save-format dialog's controls to a CSaveFormatChoice owned by the caller. DoModal
 * has the choice build its format list before any window appears, OnInitDialog shows that list,
 * and OnFormatChanged passes each new selection on and refreshes what depends on it. OnOK hands
 * over the prefix and the ToWeb radio, and closes only if the choice accepts them.
 * InstallSaveFormatDialog registers the whole as the acquisition manager's window.
 */
#include "res/Vmb_Res.h"
#include "scanui/SaveFormatDlg.h"

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/utils.h>

#include "k32File/FormatInfo.h"
#include "platform/MessageBoxCodes.h"
#include "platform/ui/Messages.h"
#include "platform/uiframe/DialogControls.h"
#include "scan/AcquireManager.h"

namespace {

constexpr int kFormatList = res::Vmb_Res::SaveFormatDialog::FormatList;
constexpr int kOptionsButton = res::Vmb_Res::SaveFormatDialog::OptionsButton;
constexpr int kExtensionLabel = res::Vmb_Res::SaveFormatDialog::ExtensionLabel;
constexpr int kPrefixEdit = res::Vmb_Res::SaveFormatDialog::PrefixEdit;
constexpr int kToWebFirst = res::Vmb_Res::SaveFormatDialog::ToWebFirst;
constexpr int kToWebLast = res::Vmb_Res::SaveFormatDialog::ToWebLast;
constexpr int kSaveOptionsValue = 1000;

}  // namespace

CSaveFormatDlg::CSaveFormatDlg(scan::CSaveFormatChoice& choice, wxWindow* parent)
    : CDialog(kTemplate, parent), m_choice(choice) {
  OnControl(kFormatList, CBN_SELCHANGE, [this] { OnFormatChanged(); });
  OnControl(kOptionsButton, BN_CLICKED, [this] { OnSaveOptions(); });
}

INT_PTR CSaveFormatDlg::DoModal() {
  if (!m_choice.FillFormatList()) return -1;
  return CDialog::DoModal();
}

BOOL CSaveFormatDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The ToWeb value is the radio's distance from kToWebFirst, and OnOK subtracts it again, so the
  // control numbers must stay consecutive.
  CheckRadioButton(kToWebFirst, kToWebLast, kToWebFirst + m_choice.ToWeb());
  if (auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kFormatList))) {
    list->Clear();
    // Entries are added in the order of Entries(), because the list position is what Select
    // receives as its index.
    for (const scan::SaveFormatEntry& e : m_choice.Entries()) list->Append(wxString::FromUTF8(e.text));
    const int first = m_choice.InitialSelection();
    list->SetSelection(first);
    m_choice.Select(first);
  }
  // Setting a wxChoice selection from code sends no event, so the label and the options button are
  // brought up to date by a direct call.
  OnFormatChanged();
  platform::LimitEditText(GetDlgItem(kPrefixEdit), scan::kMaxPrefixChars);
  SetDlgItemText(kPrefixEdit, m_choice.Prefix().c_str());
  return TRUE;
}

void CSaveFormatDlg::OnFormatChanged() {
  if (auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kFormatList))) m_choice.Select(list->GetSelection());
  EnableDlgItem(kOptionsButton, m_choice.OptionsEnabled());
  SetDlgItemText(kExtensionLabel, m_choice.ExtensionLabel().c_str());
}

void CSaveFormatDlg::OnSaveOptions() {
  const scan::SaveFormatEntry* e = m_choice.Selected();
  if (!e || !e->optionsFlag) return;
  // The library's own dialog stores what it sets; nothing of it is kept here.
  HGLOBAL fileData = kfFileGetFileData(nullptr, nullptr);
  if (!fileData) return;
  // The file data tells the library which format's options to show, so the id must be set before
  // the dialog opens. The handle is freed here afterwards.
  static_cast<IMAGEFILEINFO*>(fileData)->dwFormatId = static_cast<DWORD>(e->id);
  kfFileShowDlgSaveOption(nullptr, nullptr, fileData, kSaveOptionsValue);
  k32FileFreeFileData(fileData);
}

void CSaveFormatDlg::OnOK() {
  const int checked = GetCheckedRadioButton(kToWebFirst, kToWebLast);
  // With no radio checked, checked is 0 and the present ToWeb value is kept.
  if (!m_choice.TakeOk(GetDlgItemText(kPrefixEdit), checked ? checked - kToWebFirst : m_choice.ToWeb())) {
    // A prefix is the start of a file name in the browsed folder, never a path.
    wxBell();
    GotoDlgCtrl(kPrefixEdit);
    return;
  }
  EndDialog(IDOK);
}

namespace scanui {

// Without a window for parent the application's top window becomes the owner. The result is
// DoModal's, including -1 when there is no format to offer.
int ShowSaveFormatDialog(HWND parent, scan::CSaveFormatChoice& choice) {
  wxWindow* owner = parent ? platform::ui::GetHandleWindow(parent) : nullptr;
  if (!owner && wxTheApp) owner = wxTheApp->GetTopWindow();
  CSaveFormatDlg dlg(choice, owner);
  return static_cast<int>(dlg.DoModal());
}

void InstallSaveFormatDialog() { scan::SetSaveFormatDialog(ShowSaveFormatDialog); }

}  // namespace scanui
