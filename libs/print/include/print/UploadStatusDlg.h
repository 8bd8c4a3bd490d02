#pragma once
// The modeless dialog that follows an upload: preparing (progress per
// file), connecting, transferring (percent, remaining time, file name),
// ended (OK opens the album's page) or failed (OK opens the settings). The
// upload library drives it with the state message.

#include <cstdint>
#include <string>

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

struct UploadLibrary;

class CUploadStatusDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::UploadStatusDialog;
  static constexpr int kCaption = res::Vmb_Res::UploadStatusDialog::Caption;
  static constexpr int kPercent = res::Vmb_Res::UploadStatusDialog::Percent;
  static constexpr int kRemaining = res::Vmb_Res::UploadStatusDialog::Remaining;
  static constexpr int kStatus = res::Vmb_Res::UploadStatusDialog::Label604;
  static constexpr int kFileName = res::Vmb_Res::UploadStatusDialog::FileName;
  static constexpr int kProgress = res::Vmb_Res::UploadStatusDialog::Progress;
  static constexpr int kStop = res::Vmb_Res::UploadStatusDialog::Stop;
  static constexpr int kOpen = res::Vmb_Res::UploadStatusDialog::Open;
  static constexpr int kClose = res::Vmb_Res::UploadStatusDialog::Close;

  CUploadStatusDlg(wxWindow* parent, UploadLibrary& lib);

  BOOL OnInitDialog() override;
  void OnOK() override;      // kOpen, Enter
  void OnCancel() override;  // kStop, kClose, Escape

  void SetProgress(int percent, const std::string& path);
  void BeginTransfer();
  bool IsDone() const { return m_done; }
  const std::string& AlbumAddress() const { return m_albumAddress; }
  LRESULT OnUploadState(WPARAM wParam, LPARAM lParam);

 private:
  void Stop();
  void Finish(int result);
  // False when the user stopped before the login (the dialog has ended).
  bool StartWithCurrentAccount();
  void ShowFailedFiles();
  void SetCaption(const std::string& text);

  UploadLibrary& m_lib;
  wxWindow* m_parent;
  std::string m_albumAddress;
  uint64_t m_startTime = 0;
  bool m_done = false;

  DECLARE_MESSAGE_MAP()
};
