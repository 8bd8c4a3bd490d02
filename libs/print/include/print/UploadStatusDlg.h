#pragma once
// The modeless dialog (326) that follows an upload: preparing (progress per
// file), connecting, transferring (percent, remaining time, file name),
// ended (OK opens the album's page) or failed (OK opens the settings). The
// upload library drives it with the state message.

#include <cstdint>
#include <string>

#include "platform/uiframe/Dialog.h"

struct UploadLibrary;

class CUploadStatusDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 326;
  static constexpr int kCaption = 601;
  static constexpr int kPercent = 602;
  static constexpr int kRemaining = 603;
  static constexpr int kStatus = 604;
  static constexpr int kFileName = 605;
  static constexpr int kProgress = 752;
  static constexpr int kStop = 581;
  static constexpr int kOpen = 582;
  static constexpr int kClose = 583;

  CUploadStatusDlg(wxWindow* parent, UploadLibrary& lib);

  BOOL OnInitDialog() override;
  void OnOK() override;      // 582, Enter
  void OnCancel() override;  // 581, 583, Escape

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
