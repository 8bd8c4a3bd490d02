#pragma once
// The upload's options: accounts and servers, transfer sizes and messages,
// on the sheet's own copy of the settings.

#include <string>

#include "platform/uiframe/PropertySheet.h"
#include "print/UploadSettings.h"
#include "res/Vmb_Res.h"

class CUploadOptionsSheet;

class CAccountPage : public CPropertyPage {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::AccountPage;
  static constexpr int kSpeed = res::Vmb_Res::AccountPage::Speed;
  static constexpr int kServers = res::Vmb_Res::AccountPage::Servers;
  static constexpr int kUsers = res::Vmb_Res::AccountPage::Users;
  static constexpr int kPassword = res::Vmb_Res::AccountPage::Password;
  static constexpr int kServicePage = res::Vmb_Res::AccountPage::ServicePage;
  static constexpr int kKeyringNote = res::Vmb_Res::AccountPage::KeyringNote;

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
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::TranferPage;
  static constexpr int kSizeMode = res::Vmb_Res::TranferPage::FitConnectionSpeedRadio;
  static constexpr int kUseMaxWidth = res::Vmb_Res::TranferPage::LongestSideCheck;
  static constexpr int kUseMaxSize = res::Vmb_Res::TranferPage::FileSizeCheck;
  static constexpr int kWidth = res::Vmb_Res::TranferPage::LongestSideEdit;
  static constexpr int kFileSize = res::Vmb_Res::TranferPage::FileSizeEdit;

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
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::MiscPage;
  static constexpr int kShowMessages = res::Vmb_Res::MiscPage::ShowMessages;
  static constexpr int kShowAlbumDialog = res::Vmb_Res::MiscPage::AskAlbumCheck;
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
