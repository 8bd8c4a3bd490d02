#pragma once
// How large pictures are sent (209): converted to the standard limits (502),
// unchanged (503), or converted to the user's limits (504): the longest side
// in pixels (522 with 541, 10 to 1024) and the size in kilobytes (523 with
// 542, 1 to 500). OK is 581, Cancel 582.

#include "platform/uiframe/Dialog.h"

class CEmailOptionDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 209;
  static constexpr int kConvertStandard = 502;
  static constexpr int kSendUnchanged = 503;
  static constexpr int kConvertOwn = 504;
  static constexpr int kUseMaxDim = 522;
  static constexpr int kUseMaxSize = 523;
  static constexpr int kMaxDim = 541;
  static constexpr int kMaxSize = 542;
  static constexpr int kNote = 603;
  static constexpr int kOk = 581;
  static constexpr int kCancel = 582;

  explicit CEmailOptionDlg(wxWindow* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  int m_sendSelect = 1;
  int m_useMaxDim = 0;
  int m_useMaxSize = 1;
  int m_maxDim = 500;
  int m_maxSize = 100;

 private:
  // Reads the controls back and enables the limits for choice 2 only.
  void UpdateEnabling(bool readBack);
};
