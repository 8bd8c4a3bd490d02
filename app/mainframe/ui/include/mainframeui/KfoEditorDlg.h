#pragma once
// Opening a photo editor object file (".kfo"): the object file
// belongs to the maker's photo editor, which the dialog offers to start
// with a do-not-ask-again box that opens such files in the
// editor directly from then on ("MsgDlg" "OpenKFOinKPI"). Without the
// editor both are disabled and the dialog only says so.

#include <string>

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

class CKfoEditorDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::KfoEditorDialog;
  static constexpr int kOpenButton = res::Vmb_Res::KfoEditorDialog::OpenButton;
  static constexpr int kDontAskAgainBox = res::Vmb_Res::KfoEditorDialog::DontAskAgainBox;
  // Answer of DoModal when the file went to the editor without asking.
  static constexpr INT_PTR kOpenedDirectly = 3;

  CKfoEditorDlg(std::string objectFile, wxWindow* parent = nullptr);

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  // Starts the editor on the object file; 1 when it started.
  int OpenInEditor();

  const std::string& EditorPath() const { return m_editorPath; }
  bool EditorFound() const { return m_editorFound != 0; }

 private:
  void OnOpen();

  std::string m_editorPath;
  std::string m_objectFile;
  int m_editorFound = 1;
};
