#pragma once
// The description bar (template 15701) under the thumbnail list and the
// viewer: label 15702, the shown file's description in edit 15703, save
// 15704 and the description dialog 15705. The owner calls ShowFile and
// SetEditable as its current file changes and hears of saves and of the
// dialog button through the callbacks.

#include <functional>
#include <string>

#include <wx/panel.h>

#include "platform/WinTypes.h"

class wxTextCtrl;

class CDescriptionBar : public wxPanel {
 public:
  static constexpr int kIdBar = 15701;
  static constexpr int kIdLabel = 15702, kIdEdit = 15703, kIdSave = 15704, kIdDialog = 15705;

  explicit CDescriptionBar(wxWindow* parent, wxWindowID id = kIdBar);

  // Shows a file's stored description (empty when the path gives no local
  // file: FALSE). The same path again keeps the edit as it is.
  BOOL ShowFile(const std::string& path);
  const std::string& GetPath() const { return m_path; }
  void SetEditable(BOOL editable);
  BOOL IsEditable() const { return m_editable; }
  wxTextCtrl* GetEditWnd() const { return m_edit; }

  // Saves the edit's text for the shown file (button 15704).
  void Save();

  // After a save: the shown path and its new text.
  std::function<void(const std::string& path, const std::string& text)> m_onSaved;
  // Button 15705.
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
