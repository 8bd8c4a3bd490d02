/*
 * Asks which automatic fix action to take, with one picture button per action and a box to stop
 * being asked. A click on an action button stores both answers in the preferences and closes the
 * dialog with IDOK, so the caller reads the action from there.
 */
#include "mainframeui/AutoFixActionDlg.h"

#include "appcommon/AppText.h"
#include "platform/ui/MessageBox.h"

namespace {
constexpr COLORREF kTransparent = 0xC0C0C0;
}  // namespace

CAutoFixActionDlg::CAutoFixActionDlg(appcore::CPreferences& prefs, wxWindow* parent)
    : CDialog(kTemplate, parent), m_prefs(prefs) {
  for (int i = 0; i < kActionCount; ++i) OnControl(kFirstButton + i, BN_CLICKED, [this, i] { OnAction(i); });
}

void CAutoFixActionDlg::DoDataExchange(CDataExchange* pDX) { DDX_Check(pDX, kDontAskAgainBox, m_nDontAsk); }

BOOL CAutoFixActionDlg::OnInitDialog() {
  for (int i = 0; i < kActionCount; ++i) {
    auto* button = new CThemedButton;  // owned by the dialog once made
    if (!button->SubclassDlgItem(kFirstButton + i, this)) {
      delete button;
      // The dialog goes on without this button; the focus code below tests for a missing one.
      continue;
    }
    button->SetTheme(&m_theme);
    button->SetBitmaps(kFirstBitmap + static_cast<UINT>(i), kTransparent);
    button->SetFlat(TRUE);
    button->SetFlatFocus(TRUE);
    m_buttons[static_cast<size_t>(i)] = button;
  }
  const int stored = m_prefs.AutoFixAction;
  // A stored action outside 0 to kActionCount - 1 becomes 0, which keeps the index into m_buttons
  // in range.
  m_nAction = stored >= 0 && stored < kActionCount ? stored : 0;
  if (CThemedButton* b = m_buttons[static_cast<size_t>(m_nAction)]) {
    b->SetFocus();
    SetDefaultItem(b);
  }
  m_nDontAsk = 0;
  UpdateData(FALSE);
  Fit();
  return FALSE;  // the focus was set
}

void CAutoFixActionDlg::OnAction(int action) {
  m_nAction = action;
  // Brings the box's state into m_nDontAsk, which the next lines rely on.
  UpdateData(TRUE);
  m_prefs.ShowAutoFixWarning = m_nDontAsk ? 0 : 1;
  if (m_nDontAsk) {
    const std::string text = appcommon::LoadAppText(kIdsDontAskAgain);
    if (!text.empty()) ::MessageBox(GetSafeHwnd(), text.c_str(), nullptr, MB_OK);
  }
  m_prefs.AutoFixAction = action;
  EndDialog(IDOK);
}
