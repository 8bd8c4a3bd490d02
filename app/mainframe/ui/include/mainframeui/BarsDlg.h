#pragma once
// The bars dialog: which toolbars and status bars the browser and the
// viewer show, the address bar, and text under the toolbar buttons. Every
// click applies at once to the main window.

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

class CCommandHost;

class CBarsDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::BarsDialog;
  static constexpr int kBrowserToolBar = res::Vmb_Res::BarsDialog::BrowserToolBar;
  static constexpr int kBrowserStatus = res::Vmb_Res::BarsDialog::BrowserStatus;
  static constexpr int kViewerToolBar = res::Vmb_Res::BarsDialog::ViewerToolBar;
  static constexpr int kViewerStatus = res::Vmb_Res::BarsDialog::ViewerStatus;
  static constexpr int kTextButtons = res::Vmb_Res::BarsDialog::TextUnderPicturesCheck;
  static constexpr int kAddressBar = res::Vmb_Res::BarsDialog::AddressBar;
  static constexpr int kCustomize = res::Vmb_Res::BarsDialog::Customize;

  CBarsDlg(CCommandHost* frame, wxWindow* parent);
  BOOL OnInitDialog() override;

 private:
  void ApplyBarFlags();
  CCommandHost* m_frame;
};
