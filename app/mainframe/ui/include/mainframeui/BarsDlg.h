#pragma once
// The bars dialog: which toolbars and status bars the browser and the
// viewer show, the address bar, and text under the toolbar buttons. Every
// click applies at once to the main window.

#include "platform/uiframe/Dialog.h"

class CCommandHost;

class CBarsDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 241;
  static constexpr int kBrowserToolBar = 521;
  static constexpr int kBrowserStatus = 522;
  static constexpr int kViewerToolBar = 523;
  static constexpr int kViewerStatus = 524;
  static constexpr int kTextButtons = 525;
  static constexpr int kAddressBar = 526;
  static constexpr int kCustomize = 581;

  CBarsDlg(CCommandHost* frame, wxWindow* parent);
  BOOL OnInitDialog() override;

 private:
  void ApplyBarFlags();
  CCommandHost* m_frame;
};
