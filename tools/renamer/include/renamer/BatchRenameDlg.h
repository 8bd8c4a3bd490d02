#pragma once
// The rename dialog: the ordered rules above, every file's old and new name
// below; Add, Edit, Delete, Clear, Number, Save and Load change the rules
// and the new names at once. OK checks the new names and closes; the caller
// then renames on disk.

#include <memory>
#include <string>
#include <vector>

#include "platform/uiframe/Dialog.h"
#include "renamer/RenameSession.h"

namespace renamer {

class CBatchRenameDlg : public CDialog, public IRenameHost {
 public:
  CBatchRenameDlg(wxWindow* parent, std::string folder);

  CRenameSession& Session() { return m_session; }

  BOOL OnInitDialog() override;
  void OnOK() override;

  // IRenameHost
  std::string Text(UINT id) override;
  int Problem(const std::string& what, const std::string& why) override;
  void Warn(const std::string& text, const std::string& caption) override;

 private:
  void RefreshFiles();
  void RefreshRules();
  void UpdateButtons();
  int SelectedRule() const;
  void OnAdd();
  void OnEdit();
  void OnDelete();
  void OnClear();
  void OnNumber();
  void OnSave();
  void OnLoad();
  void OnHelp();
  std::string StartFolder() const;

  std::string m_folder;
  std::unique_ptr<IRenameMetadata> m_metadata;
  CRenameSession m_session;
};

}  // namespace renamer
