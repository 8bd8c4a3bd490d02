#pragma once
// The walk's progress window: the copying dialog with its bar and the
// folder in its item text, captioned with the catalog's text.

#include <memory>

#include "vfscatalog/CatalogWalk.h"

class CProgressDlg;
class wxWindow;

class CCatalogWalkProgress : public ICatalogWalkProgress {
 public:
  explicit CCatalogWalkProgress(wxWindow* parent);
  ~CCatalogWalkProgress() override;
  bool Begin(int total) override;
  void ShowFolder(const std::string& path) override;
  void Step() override;
  bool IsCancelled() override;
  void End() override;
  CProgressDlg* Dialog() const { return m_dlg.get(); }

 private:
  wxWindow* m_parent;
  std::unique_ptr<CProgressDlg> m_dlg;
};
