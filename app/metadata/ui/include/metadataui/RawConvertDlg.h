#pragma once
// The options of the camera RAW conversion (dialog 320): the output format
// and its save options, a prefix and a suffix for the names, the
// destination folder (made on OK when the user agrees) and whether every
// file is developed with the default RAW settings.

#include <functional>

#include "metadata/RawConvert.h"
#include "platform/uiframe/Dialog.h"

class CRawConvertDlg : public CDialog {
 public:
  CRawConvertDlg(metadata::RAWCONVERTOPTIONS& options, wxWindow* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // Shows a format's save options (the file-format library's dialog by
  // default).
  std::function<void(HWND owner, int format, int colourMode)> m_showSaveOptions;

 private:
  int SelectedFormat() const;
  void EnableControls();
  void Browse();

  metadata::RAWCONVERTOPTIONS& m_options;
};
