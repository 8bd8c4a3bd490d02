/*
 * Lets command groups drive the file list and the left pane through two abstract interfaces, so
 * that they need not know the pane classes. One object implements both interfaces and gives itself
 * out as a pair through Operations(). A call on either interface is meant to look its pane up
 * afresh through the private accessors, which start from the stored callable. No pane pointer is
 * kept between calls.
 */
#pragma once
// The main window's list and left pane operations (PaneOperations.h) done
// on its panes, which it finds through the upper frame when asked: each
// does nothing while its pane is not made.

#include <functional>

#include "mainframeui/PaneOperations.h"

class CUpperFrame;
class CFileView;
class CTabContainer;
class CDirTree;

class CFramePanes final : public CListOperations, public CFolderPaneOperations {
 public:
  // Only stores the callable and does not call it, so this object can be made before the upper
  // frame exists.
  explicit CFramePanes(std::function<CUpperFrame*()> upper) : m_upper(std::move(upper)) {}

  // Both halves are this same object, seen through its two bases. CFolderThumbnailCommands, for
  // one, keeps them as references, so this object must outlive the groups given them.
  PaneOperations Operations() { return {*this, *this}; }

  // CListOperations
  void SelectAll() override;
  void InvertSelection() override;
  void SelectByRank(bool rank1, bool rank2, bool rank3, bool unranked) override;
  void SelectOnly(const std::vector<std::string>& names, const std::string& focus) override;
  // Const although it hands back a selection: the results go out through the two pointers, in the
  // form RestoreSelection takes.
  void SaveSelection(std::vector<std::string>* names, std::string* focus) const override;
  void RestoreSelection(const std::vector<std::string>& names, const std::string& focus) override;
  void SelectNewFiles(const std::vector<std::string>& names) override;
  void RefreshFolder() override;
  void ListFolder(const std::string& folder) override;
  void PaintNow() override;
  void RedrawItem(int32_t index) override;
  void SetThumbSize(int width, int height) override;
  void SetGridLines(bool on) override;
  void ApplyPreferences(int flags, const appcore::CPreferences& prefs) override;
  void KeepingSelection(const std::function<void()>& change) override;
  bool ToggleReportView() override;
  void ToggleFrameStyle() override;
  void Redraw() override;
  void ClearCutMarks() override;
  void CutOrCopySelected(bool cut) override;
  void PasteFiles() override;
  void DeleteSelected(bool permanently) override;
  void RenameFocused() override;
  void SetContextMenuHook(std::function<void(wxMenu& menu)> hook) override;
  void PlaceDescriptionBar(const std::function<wxWindow*(wxWindow* place)>& make) override;

  // CFolderPaneOperations
  int CurrentTab() const override;
  void SelectTab(int tab) override;
  void ToggleFavoritesTab() override;
  void RefreshActiveTab() override;
  void BrowsePath(const std::string& path) override;
  void SetPageHooks(std::function<wxWindow*(int tab, wxWindow* parent)> make,
                    std::function<void(int tab, wxWindow* page, bool shown)> shown,
                    std::function<void(int tab, wxWindow* page)> refresh) override;
  void SetAlbumRootIfNone(std::function<std::string()> root) override;
  appcore::CRecentList* RecentFolders() const override;
  // One letter away from ClearCutMarks of the list operations. Both names compile on a
  // CFramePanes, so the compiler does not catch a mix-up.
  void ClearCutMark() override;
  void CutOrCopyFolder(bool cut) override;
  void PasteIntoFolder() override;
  void CreateNewFolder() override;
  void DeleteInPane() override;
  void RenameInPane() override;
  void RebuildTree(bool keepInSight) override;
  void RefreshExpanded() override;
  void RefreshTreePath(const std::string& path) override;
  void BrowseTreeTo(const std::string& path) override;
  bool TreeRootSelected() const override;
  bool TreeLostDrive() const override;
  void TreeDriveArrived(const std::string& root) override;
  void TreeDeviceChanged(const std::string& root) override;
  void SetTreeWatchSwitch(std::function<void(bool on)> enableWatch) override;
  std::string DeepestTreeFolder(const std::string& path) override;

 private:
  // These three can answer null while the pane is not made, so test the result before using it.
  CFileView* View() const;
  CTabContainer* Tab() const;
  CDirTree* Tree() const;

  // Whatever the callable captures must stay valid as long as this object is used.
  std::function<CUpperFrame*()> m_upper;
};
