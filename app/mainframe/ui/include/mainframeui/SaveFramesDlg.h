#pragma once
// The destination of the save-frames command (291): the source picture's
// name (601), the folder (541, or chosen with the folder browser 582), the
// base name of the frame files (542) and the name pattern shown beside it
// (602). The caller fills the members first and reads folder and base name
// after OK; OK takes only a folder that exists (or is made on request) and
// can be written.

#include <string>

#include "platform/uiframe/Dialog.h"

class CSaveFramesDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 291;
  static constexpr int kFileNameText = 601;
  static constexpr int kFolderEdit = 541;
  static constexpr int kBaseNameEdit = 542;
  static constexpr int kPatternText = 602;
  static constexpr int kBrowse = 582;

  explicit CSaveFramesDlg(wxWindow* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void Browse();

  std::string m_fileName;
  std::string m_folder;
  std::string m_baseName;
  std::string m_pattern;
};
