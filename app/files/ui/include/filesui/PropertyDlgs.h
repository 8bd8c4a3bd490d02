#pragma once
// The properties of one file or one folder: names, place, size,
// times and the read-only, hidden, archive and system boxes; the folder's
// size and counts grow while a worker counts below it. OK applies the
// attributes; a change that does not take is reported.

#include <memory>
#include <string>
#include <vector>

#include "files/PropertyCounts.h"
#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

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

// The properties of several items: how many files and folders lie
// below them, by kind, their total size, and the read-only, hidden and
// archive boxes over all their files (a box shows the mixed state when some
// files have the attribute). OK and Apply change the chosen items
// themselves as the boxes the user set say; every other box keeps each
// item's own setting.
class CMultiPropertyDlg : public CDialog {
 public:
  // `kindOf`: 1 picture, 2 video, 4 sound, 8 folder, else other.
  CMultiPropertyDlg(wxWindow* parent, CVfsManager& vfs, std::vector<std::string> paths, std::string caption,
                    CItemCounter::KindProc kindOf);
  ~CMultiPropertyDlg() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // Applies the boxes and stops counting; true when every change took.
  bool Apply();
  ItemCounts ShownCounts() const { return m_shown; }
  static constexpr int kApplyButton = res::Vmb_Res::MultiPropertiesDialog::Apply;  // after Cancel

 private:
  void ShowCounts(const ItemCounts& counts);
  void StopCounting();

  CVfsManager& m_vfs;
  std::vector<std::string> m_paths;
  std::string m_caption;
  CItemCounter::KindProc m_kindOf;
  std::unique_ptr<CItemCounter> m_counter;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  ItemCounts m_shown;
  bool m_touched[3] = {false, false, false};
};

// The folder dialog for a folder, the file dialog otherwise; modal.
INT_PTR ShowFileProperties(wxWindow* parent, CVfsManager& vfs, const std::string& path);
