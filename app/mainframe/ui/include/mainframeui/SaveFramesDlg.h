#pragma once
// The destination of the save-frames command: the source picture's name,
// the folder (typed or chosen with the folder browser), the base name of
// the frame files and the name pattern shown beside it. The caller fills the members first and reads folder and base name
// after OK; OK takes only a folder that exists (or is made on request) and
// can be written.

#include <string>

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

class CSaveFramesDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::SaveFramesDialog;
  static constexpr int kFileNameText = res::Vmb_Res::SaveFramesDialog::FileNameText;
  static constexpr int kFolderEdit = res::Vmb_Res::SaveFramesDialog::FolderEdit;
  static constexpr int kBaseNameEdit = res::Vmb_Res::SaveFramesDialog::BaseNameEdit;
  static constexpr int kPatternText = res::Vmb_Res::SaveFramesDialog::PatternText;
  static constexpr int kBrowse = res::Vmb_Res::SaveFramesDialog::Browse;

  explicit CSaveFramesDlg(wxWindow* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void Browse();

  std::string m_fileName;
  std::string m_folder;
  std::string m_baseName;
  std::string m_pattern;
};
