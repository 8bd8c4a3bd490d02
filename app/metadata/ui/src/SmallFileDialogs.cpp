#include "metadataui/SmallFileDialogs.h"

#include "appcore/CompactPath.h"
#include "platform/ui/Application.h"

namespace {
constexpr int kQuestion = 541;
constexpr int kPathText = 601;
constexpr int kOtherName = 582;
constexpr int kDestFirst = 501, kDestSecond = 502;
constexpr size_t kShownPath = 30;
}  // namespace

CApplyToAllDlg::CApplyToAllDlg(wxWindow* parent) : CDialog(301, parent) {
  OnControl(581, BN_CLICKED, [this] { EndDialog(kApplyThis); });
  OnControl(582, BN_CLICKED, [this] { EndDialog(kApplyAll); });
  OnControl(583, BN_CLICKED, [this] { EndDialog(kApplySkip); });
}

int CApplyToAllDlg::Ask(const char* text, const char* title) {
  if (m_nLastAnswer == kApplyAll) return kApplyThis;
  m_text = text ? text : "";
  m_title = title ? title : "";
  m_nLastAnswer = static_cast<int>(DoModal());
  return m_nLastAnswer == kApplyAll ? kApplyThis : m_nLastAnswer;
}

BOOL CApplyToAllDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kQuestion, m_text.c_str());
  if (!m_title.empty()) SetTitle(wxString::FromUTF8(m_title));
  return TRUE;
}

CPathMessageDlg::CPathMessageDlg(wxWindow* parent) : CDialog(289, parent) {
  OnControl(kOtherName, BN_CLICKED, [this] { EndDialog(IDNO); });
}

INT_PTR CPathMessageDlg::DoModal(const std::string& path) {
  m_path = path;
  return CDialog::DoModal();
}

BOOL CPathMessageDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  std::string shown = m_path;
  appcore::CompactPath(shown, kShownPath);
  // A label takes "&" as a mnemonic mark; doubled, it shows as itself.
  std::string text;
  for (char ch : shown) {
    if (ch == '&') text += '&';
    text += ch;
  }
  SetDlgItemText(kPathText, text.c_str());
  SetTitle(wxString::FromUTF8(platform::ui::GetApplicationName()));
  return TRUE;
}

CDestinationDlg::CDestinationDlg(wxWindow* parent) : CDialog(284, parent) {}

BOOL CDestinationDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_nChoice == 0 || m_nChoice == 1) CheckRadioButton(kDestFirst, kDestSecond, kDestFirst + m_nChoice);
  else CheckRadioButton(kDestFirst, kDestSecond, 0);
  return TRUE;
}

void CDestinationDlg::OnOK() {
  const int checked = GetCheckedRadioButton(kDestFirst, kDestSecond);
  if (checked == kDestFirst || checked == kDestSecond) m_nChoice = checked - kDestFirst;
  EndDialog(IDOK);
}
