#pragma once
// The transfer library's own progress window (template 1003): the current
// file in 1061, the bar 1072, and Cancel (1001), which only marks the
// transfer as cancelled; the working loop sees it at its next report. The
// parent window stays disabled from Start to Finish.

#include "cardwiz/Progress.h"
#include "platform/uiframe/Dialog.h"

class wxGauge;

class CTransferProgressDlg : public CDialog, public CDSCWProgress {
 public:
  // `captionId` 0 keeps the template's caption. Start's parent, when it
  // names a window, takes the place of this one.
  CTransferProgressDlg(wxWindow* parent, UINT captionId);
  ~CTransferProgressDlg() override;

  bool Start(HWND parent, int total, int first) override;
  void Finish() override;
  bool SetPos(int position) override;
  bool Step(int steps) override;
  bool SetText(const std::string& text) override;
  bool Pump() override;

  BOOL OnInitDialog() override;
  void OnCancel() override { m_cancelled = true; }

  int GetTotal() const { return m_total; }
  bool IsStarted() const { return m_started; }
  bool IsCancelled() const { return m_cancelled; }

 private:
  wxWindow* m_parent;
  UINT m_captionId;
  int m_total = 0;
  bool m_cancelled = false;
  bool m_started = false;
  bool m_made = false;
  wxGauge* m_bar = nullptr;
};
