#pragma once
// The upload's options: accounts and servers (323), transfer sizes (324)
// and messages (325), on the sheet's own copy of the settings.

#include <string>

#include "platform/uiframe/PropertySheet.h"
#include "print/UploadSettings.h"

class CUploadOptionsSheet;

class CAccountPage : public CPropertyPage {
 public:
  static constexpr UINT kTemplate = 323;
  static constexpr int kSpeed = 501;
  static constexpr int kServers = 671;
  static constexpr int kUsers = 672;
  static constexpr int kPassword = 542;
  static constexpr int kServicePage = 581;
  static constexpr int kKeyringNote = 603;

  explicit CAccountPage(UPLOADSETTINGS& settings);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // The user combo box's Delete key; TRUE when it was taken.
  BOOL OnUserDeleteKey();

 private:
  void SavePasswordEdit();
  void OnUserSelected();
  void OnUserTyped();
  void AddTypedUser();
  void OpenServicePage();

  UPLOADSETTINGS& m_settings;
  int m_lastUser = -1;
};

class CTranferPage : public CPropertyPage {
 public:
  static constexpr UINT kTemplate = 324;
  static constexpr int kSizeMode = 501;
  static constexpr int kUseMaxWidth = 522;
  static constexpr int kUseMaxSize = 523;
  static constexpr int kWidth = 541;
  static constexpr int kFileSize = 542;

  explicit CTranferPage(UPLOADSETTINGS& settings);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  void UpdateEnabling(bool readBack);
  UPLOADSETTINGS& m_settings;
};

class CMiscPage : public CPropertyPage {
 public:
  static constexpr UINT kTemplate = 325;
  static constexpr int kShowMessages = 522;
  static constexpr int kShowAlbumDialog = 523;
  explicit CMiscPage(UPLOADSETTINGS& settings);
  BOOL OnSetActive() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  UPLOADSETTINGS& m_settings;
};

class CUploadOptionsSheet : public CPropertySheet {
 public:
  CUploadOptionsSheet(UINT captionId, wxWindow* parent, UINT firstPage);
  UPLOADSETTINGS m_settings;

 private:
  CAccountPage m_account;
  CTranferPage m_transfer;
  CMiscPage m_misc;
};

// Opens the sheet on a copy of `settings`; on OK copies it back and saves.
bool EditUploadOptions(wxWindow* parent, UPLOADSETTINGS& settings);
