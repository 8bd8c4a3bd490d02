#pragma once
// The album folders dialog: the watched folders with their last
// update and picture count, adding and removing folders, updating the
// chosen ones or all, and an update of the folders never scanned when the
// dialog closes (the "AutoSync" setting of section "ManageAlbumDialog").
// The same object, never shown, updates the album for the main window.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"
#include "vfsalbum/ManageAlbumModel.h"
#include "vfsalbum/VfsAlbumSource.h"

class CProgressDlg;
class wxListCtrl;
class wxListEvent;

// The progress window of an album update: a bar, the percentage and the
// file reached.
class CAlbumSyncProgress : public IAlbumSyncProgress {
 public:
  explicit CAlbumSyncProgress(wxWindow* parent);
  ~CAlbumSyncProgress() override;
  void Begin(int total) override;
  void ShowItem(const std::string& path) override;
  void Step() override;
  bool IsCancelled() override;
  void End() override;
  CProgressDlg* Dialog() const { return m_dlg.get(); }

 private:
  wxWindow* m_parent;
  std::unique_ptr<CProgressDlg> m_dlg;
};

class CManageAlbumDialog : public CDialog {
 public:
  enum { IDD = res::Vmb_Res::dialog::ManageAlbumDialog };
  static constexpr int kList = res::Vmb_Res::ManageAlbumDialog::List, kAdd = res::Vmb_Res::ManageAlbumDialog::Add,
                       kRemove = res::Vmb_Res::ManageAlbumDialog::Remove,
                       kSyncSelected = res::Vmb_Res::ManageAlbumDialog::SyncSelected,
                       kSyncAll = res::Vmb_Res::ManageAlbumDialog::SyncAll, kAutoSync = res::Vmb_Res::ManageAlbumDialog::AutoSync;

  // The album source of the manager given (the program's when null).
  explicit CManageAlbumDialog(wxWindow* parent, CVfsAlbumSource* album = nullptr);
  ~CManageAlbumDialog() override;

  BOOL OnInitDialog() override;
  // Closing: writes the list, updates the folders never scanned when asked
  // to, stores the check box.
  void OnCancel() override;

  // Every folder, or those never scanned, with a progress window over the
  // given parent (the dialog itself when it is shown); rows refreshed when
  // asked. Serves the main window's update command without a shown dialog.
  BOOL SyncFolders(bool all, bool refresh);

  // The folder picker; the default is the desktop's folder dialog. Answers
  // whether a folder was chosen.
  std::function<bool(wxWindow* owner, std::string& path)> browseForFolder;

  CManageAlbumModel& Model() { return m_model; }
  wxListCtrl* GetList() const { return m_list; }
  // The rows selected in the list, in list order.
  std::vector<int> SelectedRows() const;

 private:
  void FillRows();
  void UpdateRow(int row);
  void SetButtons();
  void OnAdd();
  void OnRemove();
  void OnSyncSelected();
  void OnColumnClick(wxListEvent& event);
  void OnListKey(wxListEvent& event);
  wxWindow* ProgressParent();

  CVfsAlbumSource* m_album;
  CManageAlbumModel m_model;
  wxListCtrl* m_list = nullptr;
};

// The album source in the program's file system manager, null when the
// album slot holds none.
CVfsAlbumSource* GetProgramAlbumSource();
// Text `id` of the program's resource library.
std::string AlbumText(UINT id);

// The main window's album commands over the program's album: the folders
// dialog, modal (10631), and an update of every watched folder without it,
// the default list made first when there is none (10632). The caller pauses
// the thumbnail loader around them and re-reads the shown folder after.
INT_PTR RunAlbumFoldersDialog(wxWindow* parent);
BOOL UpdateWholeAlbum(wxWindow* parent);
