#pragma once
// The properties of one file (463) or one folder (464): names, place, size,
// times and the read-only, hidden, archive and system boxes; the folder's
// size and counts grow while a worker counts below it. OK applies the
// attributes; a change that does not take is reported.

#include <memory>
#include <string>

#include "files/PropertyCounts.h"
#include "platform/uiframe/Dialog.h"

class CVfsManager;

class CFilePropertyDlg : public CDialog {
 public:
  CFilePropertyDlg(wxWindow* parent, CVfsManager& vfs, std::string path);
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  CVfsManager& m_vfs;
  std::string m_path;
};

class CFolderPropertyDlg : public CDialog {
 public:
  CFolderPropertyDlg(wxWindow* parent, CVfsManager& vfs, std::string path);
  ~CFolderPropertyDlg() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // The counts shown last.
  ItemCounts ShownCounts() const { return m_shown; }

 private:
  void ShowCounts(const ItemCounts& counts);

  CVfsManager& m_vfs;
  std::string m_path;
  std::unique_ptr<CItemCounter> m_counter;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  ItemCounts m_shown;
};

// The folder dialog for a folder, the file dialog otherwise; modal.
INT_PTR ShowFileProperties(wxWindow* parent, CVfsManager& vfs, const std::string& path);
