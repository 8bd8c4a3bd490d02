/*
 * Edits a copy of one music section: the buttons change m_edit and the list box is filled again
 * from it, so the strip's section stays as it was until the caller stores the copy.
 */
#include "slideshowui/MusicListDlg.h"

#include "platform/uiframe/Controls.h"
#include "platform/uiframe/DialogControls.h"

CMusicListDlg::CMusicListDlg(const slideshow::MUSICSECTION& section, wxWindow* parent)
    : CDialog(IDD, parent), m_edit(section) {
  OnControl(kList, LBN_SELCHANGE, [this] { OnSelChange(); });
  OnControl(kUp, BN_CLICKED, [this] { OnUp(); });
  OnControl(kDown, BN_CLICKED, [this] { OnDown(); });
  OnControl(kRemove, BN_CLICKED, [this] { OnRemove(); });
}

BOOL CMusicListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  Refill();
  return TRUE;
}

// Emptying the list box also drops its selection, so the selection is set again from m_edit before
// the buttons are judged by it.
void CMusicListDlg::Refill() {
  CListBox list(this, kList);
  list.ResetContent();
  for (const std::string& file : m_edit.music) list.AddString(file.c_str());
  list.SetCurSel(m_edit.selected);
  UpdateButtons();
}

void CMusicListDlg::UpdateButtons() {
  EnableDlgItem(kUp, m_edit.CanMoveUp());
  EnableDlgItem(kDown, m_edit.CanMoveDown());
  EnableDlgItem(kRemove, m_edit.CanRemove());
}

// Here the list box leads and m_edit follows; the list needs no refill.
void CMusicListDlg::OnSelChange() {
  m_edit.Select(CListBox(this, kList).GetCurSel());
  UpdateButtons();
}

void CMusicListDlg::OnUp() {
  if (m_edit.MoveUp()) Refill();
}

void CMusicListDlg::OnDown() {
  if (m_edit.MoveDown()) Refill();
}

void CMusicListDlg::OnRemove() {
  if (m_edit.Remove()) Refill();
}
