/*
 * Lets the user switch toolbars, status bars, button texts and the address bar on or off, with
 * each click applied to the frame at once. The boxes are filled from the frame's present state
 * when the dialog opens. There is no apply step, and nothing here undoes a change when the dialog
 * closes.
 */
#include "mainframeui/BarsDlg.h"

#include "mainframeui/CommandHost.h"
#include "mainframe/ToolbarStyle.h"

CBarsDlg::CBarsDlg(CCommandHost* frame, wxWindow* parent) : CDialog(kTemplate, parent), m_frame(frame) {
  // One handler serves all four boxes because it reads them all again and sends the complete set
  // of flags.
  for (int id : {kBrowserToolBar, kBrowserStatus, kViewerToolBar, kViewerStatus})
    OnControl(id, BN_CLICKED, [this] { ApplyBarFlags(); });
  OnControl(kTextButtons, BN_CLICKED, [this] {
    // The style is set before the rebuild, so that the new toolbars can be made with it.
    SetToolbarTextButtons(IsDlgButtonChecked(kTextButtons) == BST_CHECKED);
    m_frame->RebuildToolBars();
  });
  OnControl(kAddressBar, BN_CLICKED,
            [this] { m_frame->ShowAddressBar(IsDlgButtonChecked(kAddressBar) == BST_CHECKED); });
  OnControl(kCustomize, BN_CLICKED, [this] { m_frame->PostCommand(frame_cmd::kCustomizeToolbars); });
}

BOOL CBarsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const int flags = m_frame->GetBarFlags();
  CheckDlgButton(kBrowserToolBar, (flags & kBarBrowserToolBar) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kBrowserStatus, (flags & kBarBrowserStatus) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kViewerToolBar, (flags & kBarViewerToolBar) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kViewerStatus, (flags & kBarViewerStatus) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kTextButtons, GetToolbarTextButtons() ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kAddressBar, m_frame->IsAddressBarShown() ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CBarsDlg::ApplyBarFlags() {
  // The boxes give the four bar bits; the frame's other bits stay.
  int flags = m_frame->GetBarFlags() & ~(kBarBrowserToolBar | kBarBrowserStatus | kBarViewerToolBar | kBarViewerStatus);
  // With the browser toolbar and the viewer status ticked, flags ends up as those two bits plus
  // the frame's other bits kept above.
  if (IsDlgButtonChecked(kBrowserToolBar) == BST_CHECKED) flags |= kBarBrowserToolBar;
  if (IsDlgButtonChecked(kBrowserStatus) == BST_CHECKED) flags |= kBarBrowserStatus;
  if (IsDlgButtonChecked(kViewerToolBar) == BST_CHECKED) flags |= kBarViewerToolBar;
  if (IsDlgButtonChecked(kViewerStatus) == BST_CHECKED) flags |= kBarViewerStatus;
  m_frame->ShowBars(flags);
}
