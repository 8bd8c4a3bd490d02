#pragma once
// The modeless progress dialog of long operations: a bar, an optional
// percentage text, item texts and Cancel. The operation runs on the
// user-interface thread and calls the dialog between its steps; every call
// pumps the waiting messages, so the dialog repaints, Cancel works and
// private messages keep flowing, while mouse and keyboard input meant for
// the program's other windows is dropped so that no second operation starts
// (a modal question the operation asks meanwhile still takes its answer).
//
//   namespace ids = res::Vmb_Res;
//   CProgressDlg dlg(ids::dialog::ProcessingDialog, frame);
//   dlg.Create(ids::dialog::ProcessingDialog, frame, ids::ProcessingDialog::ProgressBar,
//              ids::ProcessingDialog::ProgressOutput);
//   dlg.SetRange(0, 0, "/photos/*.*");      // counts the bytes on a worker
//   for (...) { if (dlg.IsCancelled()) break; ...; dlg.Step(length); }

#include <cstdint>
#include <string>

#include <wx/event.h>

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

class wxGauge;

class CProgressDlg : public CDialog {
 public:
  explicit CProgressDlg(UINT nIDTemplate = res::Vmb_Res::dialog::ProcessingDialog, wxWindow* parent = nullptr);
  ~CProgressDlg() override;

  // Drains the queue: paints, private messages and everything for the
  // dialog and its controls are handled; other input is dropped.
  virtual void PumpMessages();
  // Makes and shows the modeless dialog; non-zero on success.
  virtual BOOL Create(UINT nIDTemplate, wxWindow* parent, int progressId, int percentId);

  // Position 0; with an upper bound of 0 and a pattern the bound becomes
  // the bytes of every file under it, counted on a worker thread while the
  // dialog stays responsive (Cancel stops the count). A bound beyond the
  // bar's 31 bits is shown on a scaled bar.
  void SetRange(int tag, int64_t upper, LPCSTR pattern);
  void Step(int amount);
  void SetItemText(int id, LPCSTR text);
  void SetCaption(UINT textId);
  BOOL IsCancelled();
  // Ends the dialog: without Cancel the bar jumps to its end and the text
  // shows 100; then the window goes.
  void DestroyWindow();

  void OnCancel() override { m_bCancelled = TRUE; }
  BOOL OnInitDialog() override;

  int64_t GetUpper() const { return m_nUpper; }
  int64_t GetPos() const { return m_nPos; }
  int GetTag() const { return m_nTag; }

 private:
  void ShowPercent(int percent);
  int BarValue(int64_t pos) const;
  class InputFilter;

  int m_nTag = 0;
  int64_t m_nPos = 0;  // 64-bit: byte positions of very large copies
  int64_t m_nUpper = 0;
  BOOL m_bCancelled = FALSE;
  int m_nProgressId = 0;
  int m_nPercentId = 0;
  wxGauge* m_pProgress = nullptr;
  std::string m_strPercentFormat;
  bool m_bCreated = false;
  bool m_bDestroyed = false;
};
