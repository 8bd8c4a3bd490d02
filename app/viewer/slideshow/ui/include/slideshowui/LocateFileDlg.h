#pragma once
// The question for a slide whose file is missing: the missing path in 601;
// OK lets the user find the file (only a picture, video or audio file is
// taken), 581 skips the slide, Cancel skips every missing slide of the pass.

#include <functional>
#include <string>

#include "platform/uiframe/Dialog.h"

class CLocateFileDlg : public CDialog {
 public:
  static constexpr UINT IDD = 305;
  static constexpr int kPath = 601;
  static constexpr int kSkip = 581;
  static constexpr UINT kFilterText = 24465;

  // `isMedia` tells a picture, video or audio file from others.
  CLocateFileDlg(std::string& path, std::function<bool(const std::string&)> isMedia, wxWindow* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  std::string& m_path;
  std::function<bool(const std::string&)> m_isMedia;
};
