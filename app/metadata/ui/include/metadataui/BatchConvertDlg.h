#pragma once
// The options of the batch resize and convert command (dialog 281): output
// format and colours, the new long side, the resolution, a cut to a shape
// at one of nine anchors, removing the EXIF data, and the naming and
// destination panel. It shows the options of the program's run and writes
// them back on OK.

#include <functional>
#include <string>

#include "metadata/BatchOptions.h"
#include "platform/uiframe/Dialog.h"

class CDestOptionsPanel;

class CBatchConvertDlg : public CDialog {
 public:
  // `browsedFolder`: the local folder the browser shows; an empty
  // destination starts there, else in the pictures folder, else in the
  // documents folder.
  CBatchConvertDlg(metadata::BATCHOPTIONS& options, const std::string& browsedFolder, wxWindow* parent = nullptr);
  ~CBatchConvertDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // Shows a format's save options (the file-format library's dialog by
  // default; tests put their own).
  std::function<void(HWND owner, int format, int colourMode)> m_showSaveOptions;
  // Runs the custom shape dialog on the text; true with the new text and
  // ratio after OK (dialog 496 by default).
  std::function<bool(std::string& text, float& ratio)> m_askCustomAspect;

  CDestOptionsPanel* GetPanel() const { return m_panel; }

 private:
  void FillFormats();
  void SelectFormat(int format);
  void FillColourModes(int format);
  void FillAspects(int select);
  void EnableControls();
  void OnSizeRadio(bool percent);
  void ShowUnit(int unit);
  void OnCustomAspect();
  int SelectedData(int id) const;
  void SelectData(int id, int data);

  metadata::BATCHOPTIONS& m_options;
  std::string m_browsedFolder;
  CDestOptionsPanel* m_panel = nullptr;
  int m_nPixels = 1024;
  int m_nPercent = 100;
  int m_nResolution = 96;
  int m_bStripExif = 0;
};
