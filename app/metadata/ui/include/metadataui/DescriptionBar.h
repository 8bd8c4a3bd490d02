#pragma once
// The description bar under the thumbnail list and the viewer: a label, the
// shown file's description in an edit, a save button and a button that
// opens the description dialog. The owner calls ShowFile and
// SetEditable as its current file changes and hears of saves and of the
// dialog button through the callbacks.

#include <functional>
#include <string>

#include <wx/panel.h>

#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

class wxTextCtrl;

class CDescriptionBar : public wxPanel {
 public:
  static constexpr int kIdBar = res::Vmb_Res::dialog::DescriptionBarPage;
  static constexpr int kIdLabel = res::Vmb_Res::DescriptionBarPage::DescriptionLabel;
  static constexpr int kIdEdit = res::Vmb_Res::DescriptionBarPage::DescriptionEdit;
  static constexpr int kIdSave = res::Vmb_Res::DescriptionBarPage::SaveButton;
  static constexpr int kIdDialog = res::Vmb_Res::DescriptionBarPage::Button15705;

  explicit CDescriptionBar(wxWindow* parent, wxWindowID id = kIdBar);

  // Shows a file's stored description (empty when the path gives no local
  // file: FALSE). The same path again keeps the edit as it is.
  BOOL ShowFile(const std::string& path);
  const std::string& GetPath() const { return m_path; }
  void SetEditable(BOOL editable);
  BOOL IsEditable() const { return m_editable; }
  wxTextCtrl* GetEditWnd() const { return m_edit; }

  // Saves the edit's text for the shown file (the save button).
  void Save();

  // After a save: the shown path and its new text.
  std::function<void(const std::string& path, const std::string& text)> m_onSaved;
  // The dialog button.
  std::function<void()> m_onDialog;

 private:
  void LayOut();
  void Reload();

  wxWindow* m_label = nullptr;
  wxTextCtrl* m_edit = nullptr;
  wxWindow* m_save = nullptr;
  wxWindow* m_dialog = nullptr;
  std::string m_path;
  bool m_initialised = false;
  BOOL m_editable = TRUE;
};
