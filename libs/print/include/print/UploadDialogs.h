#pragma once
// The small dialogs of the web upload.

#include <string>
#include <vector>

#include "platform/uiframe/Dialog.h"
#include "print/UploadSettings.h"

// A prepared picture above the largest size (321): OK leaves it out,
// Cancel stops the upload.
class CUploadTooLargeDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 321;
  static constexpr int kText = 601;
  CUploadTooLargeDlg(wxWindow* parent, std::string text);
  BOOL OnInitDialog() override;

 private:
  std::string m_text;
};

// A prepared picture above the custom limits (322): OK sends it as it is
// (521 turns the warning off), 581 (IDNO) opens the options, Cancel stops.
class CUploadLimitDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 322;
  static constexpr int kText = 601;
  static constexpr int kDontShow = 521;
  static constexpr int kOptions = 581;
  CUploadLimitDlg(wxWindow* parent, std::string text);
  BOOL OnInitDialog() override;
  void OnOK() override;
  int m_dontShow = 0;

 private:
  std::string m_text;
};

// Which album the pictures go to (327): the service's default (501), a new
// one by name (502 with 541) or an existing one (503 with 671); 521 stops
// asking. Works on its own copy of the settings.
class CAlbumChoiceDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 327;
  static constexpr int kDefault = 501;
  static constexpr int kNew = 502;
  static constexpr int kExisting = 503;
  static constexpr int kNewName = 541;
  static constexpr int kAlbums = 671;
  static constexpr int kDontAsk = 521;
  CAlbumChoiceDlg(wxWindow* parent, std::vector<std::string> albums);
  BOOL OnInitDialog() override;
  void OnOK() override;
  UPLOADSETTINGS m_settings;

 private:
  void ApplyModeRule();
  std::vector<std::string> m_albums;
};

// The files that did not arrive (329): OK sends them again.
class CFailedFilesDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 329;
  static constexpr int kList = 701;
  CFailedFilesDlg(wxWindow* parent, std::vector<std::string> names);
  BOOL OnInitDialog() override;

 private:
  std::vector<std::string> m_names;
};
