#pragma once
// The question for a slide whose file is missing: the missing path shown;
// OK lets the user find the file (only a picture, video or audio file is
// taken), Skip skips the slide, Cancel skips every missing slide of the pass.

#include <functional>
#include <string>

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

class CLocateFileDlg : public CDialog {
 public:
  static constexpr UINT IDD = res::Vmb_Res::dialog::LocateFileDialog;
  static constexpr int kPath = res::Vmb_Res::LocateFileDialog::Path;
  static constexpr int kSkip = res::Vmb_Res::LocateFileDialog::Skip;
  static constexpr UINT kFilterText = 24465;

  // `isMedia` tells a picture, video or audio file from others.
  CLocateFileDlg(std::string& path, std::function<bool(const std::string&)> isMedia, wxWindow* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  std::string& m_path;
  std::function<bool(const std::string&)> m_isMedia;
};
