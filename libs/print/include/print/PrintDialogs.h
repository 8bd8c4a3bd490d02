#pragma once
// The page setup dialog (214) and the options dialogs of the four print
// layouts: pictures (215), contact sheet (216), cards (217) and photo sheet
// (218). Each options dialog ends with print (IDOK) or preview (581, which
// sets m_previewChosen and also ends with IDOK).

#include <string>
#include <vector>

#include "platform/uiframe/Dialog.h"
#include "print/PageSetup.h"
#include "print/PrintLayouts.h"
#include "print/PrintOptions.h"
#include "res/Vmb_Res.h"

class CPageSetupDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::PageSetupDialog;
  explicit CPageSetupDlg(wxWindow* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

  PAGESETUP m_setup;
  const char* m_section = kPageSetupSection;  // where OK stores the setup
  int m_lastTextFocus = 0;  // 0 a margin, 1 the header, 2 the footer

 private:
  void UpdateEnabling();
  void InsertMacro();
  void StepMargin(int spin, int delta);
};

// Options dialogs share the closing buttons.
class CPrintOptionsDlg : public CDialog {
 public:
  CPrintOptionsDlg(UINT templateId, wxWindow* parent);
  bool m_previewChosen = false;

 protected:
  // Reads and checks the controls (and the page setup where the layout uses
  // it) before the dialog closes.
  virtual bool ReadyToClose() { return UpdateData(TRUE) != FALSE; }
  bool m_usesPageSetup = false;

 private:
  void Close(bool preview);
};

class CCardOptionsDlg : public CPrintOptionsDlg {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::CardOptionsDialog;
  explicit CCardOptionsDlg(wxWindow* parent = nullptr);
  void DoDataExchange(CDataExchange* pDX) override;
  printgeo::CardOptions m_options;
};

class CSpecialOptionsDlg : public CPrintOptionsDlg {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::SpecialOptionsDialog;
  explicit CSpecialOptionsDlg(wxWindow* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  SpecialLayoutOptions m_options;
};

class CThumbOptionsDlg : public CPrintOptionsDlg {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::ThumbOptionsDialog;
  CThumbOptionsDlg(wxWindow* parent, int pictureCount);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  printgeo::ThumbOptions m_options;
  int m_pictureCount = 0;

 private:
  void ShowPageCount();
  bool m_initialising = true;
};

class CImageOptionsDlg : public CPrintOptionsDlg {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::ImageOptionsDialog;
  explicit CImageOptionsDlg(wxWindow* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  ImageLayoutOptions m_options;

 private:
  void UpdateEnabling();
  void ShowUnits();
};

// Opens the layout's options dialog over `parent`; when it ends with print
// or preview, stores the options and prints or previews the files. False
// when the dialog was cancelled or nothing could start.
// `thumbnails` and `page` as for RunPrintLayout.
bool RunPrintLayoutOptions(wxWindow* parent, PrintLayoutKind kind,
                           const std::vector<std::string>& files,
                           CPrintItemList::ThumbnailSource thumbnails = {}, int page = 0);
// The page setup command: the dialog over the page setup stored in
// `section`, stored there again when it ends with OK.
void RunPageSetup(wxWindow* parent, const char* section = kPageSetupSection);
// The printer setup: the printer and paper chosen become the application's.
void RunPrinterSetup(wxWindow* parent);
