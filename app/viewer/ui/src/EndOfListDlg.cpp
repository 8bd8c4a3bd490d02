/*
 * Asks what to do when paging runs past either end of the list, and turns the answer into an
 * action. OnChoice stores the answer in the preferences, and RunEndOfListAction reads the action
 * back from there, so an answer given now and one kept from earlier take the same path.
 */
#include "viewerui/EndOfListDlg.h"

#include "appcommon/AppText.h"
#include "platform/ui/MessageBox.h"

namespace {
constexpr COLORREF kTransparent = 0xC0C0C0;
}  // namespace

CEndOfListDlg::CEndOfListDlg(bool atEnd, appcore::CPreferences& prefs, wxWindow* parent)
    : CDialog(atEnd ? viewer::kEndOfListDialog : viewer::kStartOfListDialog, parent), m_bAtEnd(atEnd), m_prefs(prefs) {
  // The button ids follow the choice numbers; i is captured by value because the handlers run long
  // after the loop.
  for (int i = 0; i < viewer::kChoiceCount; ++i)
    OnControl(viewer::kFirstChoiceButton + i, BN_CLICKED, [this, i] { OnChoice(i); });
  // The question has no Cancel button for the toolkit to press on Escape:
  // Escape closes it as its close box does.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
      OnCancel();
      return;
    }
    event.Skip();
  });
}

void CEndOfListDlg::DoDataExchange(CDataExchange* pDX) { DDX_Check(pDX, viewer::kDontAskAgainBox, m_nDontAsk); }

BOOL CEndOfListDlg::OnInitDialog() {
  for (int i = 0; i < viewer::kChoiceCount; ++i) {
    auto* button = new CThemedButton;  // owned by the dialog once made
    if (!button->SubclassDlgItem(viewer::kFirstChoiceButton + i, this)) {
      delete button;
      continue;
    }
    button->SetTheme(&m_theme);
    button->SetBitmaps(viewer::ChoiceBitmap(m_bAtEnd, i), kTransparent);
    button->SetFlat(TRUE);
    button->SetFlatFocus(TRUE);
    m_buttons[static_cast<size_t>(i)] = button;
  }
  const int preselected = viewer::PreselectedChoice(viewer::StoredChoice(m_prefs, m_bAtEnd));
  // The entry is null when its button could not be attached; the focus and the default item are
  // then left alone.
  if (CThemedButton* b = m_buttons[static_cast<size_t>(preselected)]) {
    b->SetFocus();
    SetDefaultItem(b);
  }
  // The base class's OnInitDialog is not called here, so the check box is filled from m_nDontAsk
  // by hand.
  UpdateData(FALSE);
  Fit();
  return FALSE;  // the focus was set
}

void CEndOfListDlg::OnChoice(int choice) {
  m_nChoice = choice;
  // Brings the check box into m_nDontAsk, which StoreAnswer needs just below.
  UpdateData(TRUE);
  if (viewer::StoreAnswer(m_prefs, m_bAtEnd, choice, m_nDontAsk != 0)) {
    const std::string text = appcommon::LoadAppText(viewer::kDontAskAgainText);
    if (!text.empty()) ::MessageBox(GetSafeHwnd(), text.c_str(), nullptr, MB_OK);
  }
  EndDialog(IDOK);
}

viewer::EndAction RunEndOfListAction(bool atEnd, appcore::CPreferences& prefs) {
  CEndOfListDlg dlg(atEnd, prefs);
  // The dialog's result is not looked at: closed without an answer, it leaves the stored choice to
  // decide.
  if (viewer::AskAtEnd(prefs)) dlg.DoModal();
  return viewer::ActionOfChoice(viewer::StoredChoice(prefs, atEnd));
}
