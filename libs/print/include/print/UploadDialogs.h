#pragma once
// The small dialogs of the web upload.

#include <string>
#include <vector>

#include "platform/uiframe/Dialog.h"
#include "print/UploadSettings.h"
#include "res/Vmb_Res.h"

// A prepared picture above the largest size: OK leaves it out,
// Cancel stops the upload.
class CUploadTooLargeDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::UploadTooLargeDialog;
  static constexpr int kText = res::Vmb_Res::UploadTooLargeDialog::Label601;
  CUploadTooLargeDlg(wxWindow* parent, std::string text);
  BOOL OnInitDialog() override;

 private:
  std::string m_text;
};

// A prepared picture above the custom limits: OK sends it as it is
// (kDontShow turns the warning off), kOptions (IDNO) opens the options,
// Cancel stops.
class CUploadLimitDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::UploadLimitDialog;
  static constexpr int kText = res::Vmb_Res::UploadLimitDialog::Label601;
  static constexpr int kDontShow = res::Vmb_Res::UploadLimitDialog::DontShow;
  static constexpr int kOptions = res::Vmb_Res::UploadLimitDialog::Options;
  CUploadLimitDlg(wxWindow* parent, std::string text);
  BOOL OnInitDialog() override;
  void OnOK() override;
  int m_dontShow = 0;

 private:
  std::string m_text;
};

// Which album the pictures go to: the service's default, a new one by name
// or an existing one from the list; kDontAsk stops asking. Works on its own
// copy of the settings.
class CAlbumChoiceDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::AlbumChoiceDialog;
  static constexpr int kDefault = res::Vmb_Res::AlbumChoiceDialog::ServersOwnAlbumRadio;
  static constexpr int kNew = res::Vmb_Res::AlbumChoiceDialog::New;
  static constexpr int kExisting = res::Vmb_Res::AlbumChoiceDialog::Existing;
  static constexpr int kNewName = res::Vmb_Res::AlbumChoiceDialog::NewName;
  static constexpr int kAlbums = res::Vmb_Res::AlbumChoiceDialog::Albums;
  static constexpr int kDontAsk = res::Vmb_Res::AlbumChoiceDialog::DontShow;
  CAlbumChoiceDlg(wxWindow* parent, std::vector<std::string> albums);
  BOOL OnInitDialog() override;
  void OnOK() override;
  UPLOADSETTINGS m_settings;

 private:
  void ApplyModeRule();
  std::vector<std::string> m_albums;
};

// The files that did not arrive: OK sends them again.
class CFailedFilesDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::FailedFilesDialog;
  static constexpr int kList = res::Vmb_Res::FailedFilesDialog::List;
  CFailedFilesDlg(wxWindow* parent, std::vector<std::string> names);
  BOOL OnInitDialog() override;

 private:
  std::vector<std::string> m_names;
};
