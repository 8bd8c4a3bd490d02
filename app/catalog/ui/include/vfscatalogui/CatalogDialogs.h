#pragma once
// The disc catalog's dialogs: adding a disc (drive list, name, serial,
// label), the question when an unknown disc arrives (add or do nothing, and
// do not ask again), and a catalogued disc's properties, whose files are
// counted on a thread that the dialog stops however it ends.

#include <memory>
#include <string>
#include <vector>

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsCatalogFile.h"
#include "vfscatalog/DiscCounter.h"

class CVfsCatalogSource;
class CVfsManager;

class CAddDiscDlg : public CDialog {
 public:
  enum { IDD = res::Vmb_Res::dialog::AddDiscDialog };
  // Mode 0: the user picks the drive; 1: the drive `drive` is given.
  // `catalog` (may be null) refuses names already in use.
  CAddDiscDlg(wxWindow* parent, int mode, const std::string& drive, CVfsCatalogSource* catalog = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  int m_mode;
  std::vector<std::string> m_roots;  // the optical drives' roots, in list order
  std::string m_drive;               // the chosen drive's root
  int m_volumeValid = 0;
  VOLUMEINFO m_volume{};
  int m_driveIndex = 0;
  std::string m_name;
  std::string m_serial;
  std::string m_label;

 private:
  void ReadVolume();
  void SetOkButton();
  CVfsCatalogSource* m_catalog;
};

class CAddDiscPromptDlg : public CDialog {
 public:
  enum { IDD = res::Vmb_Res::dialog::AddDiscPromptDialog };
  explicit CAddDiscPromptDlg(wxWindow* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  int m_doNotAskAgain = 0;
};

class CCatalogDiscPropDlg : public CDialog {
 public:
  enum { IDD = res::Vmb_Res::dialog::DiscPropertiesDialog };
  CCatalogDiscPropDlg(wxWindow* parent, CVfsManager& vfs, CVfsCatalogSource* catalog);
  ~CCatalogDiscPropDlg() override;

  // The caller fills m_volume first (GetVolumeInfo of the catalog source).
  INT_PTR DoModal(const std::string& discPath);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  VOLUMEINFO m_volume{};
  std::string m_discPath;
  DiscCounts m_shown;
  // True once the counting thread ended before the dialog went.
  bool m_countStopped = false;

 private:
  // The dialog needs its disc path; the plain form stays out of reach.
  using CDialog::DoModal;
  void ShowCounts(const DiscCounts& counts);
  void StopCounting();
  CVfsManager& m_vfs;
  CVfsCatalogSource* m_catalog;
  std::unique_ptr<CDiscCounter> m_counter;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Shows the properties of the disc at `discPath` (Root/Disc) when the
// catalog has its record; -1 when it has none (a folder inside a disc).
INT_PTR ShowDiscProperties(wxWindow* parent, CVfsManager& vfs, CVfsCatalogSource& catalog,
                           const std::string& discPath);
