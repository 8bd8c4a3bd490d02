#pragma once
// The preview pane: the view that shows the list's item in focus in one of
// its panels (picture, sound, video, other file or folder, slideshow
// package). It chooses the panel, holds the shown file's real local path,
// forwards the main window's preview commands to the shown panel and lets
// the main window stop and resume the panel around file operations.

#include <array>
#include <memory>
#include <string>

#include <wx/panel.h>

#include "preview/PreviewPaneModel.h"
#include "previewui/PreviewPanel.h"

class CPreviewPane : public wxPanel, private preview::IPreviewPanels {
 public:
  CPreviewPane(wxWindow* parent, wxWindowID id);
  ~CPreviewPane() override;
  using wxPanel::Show;
  using wxPanel::Fit;

  // Shows an item of `folder`, or clears the pane (no item, "..", a shell
  // item, show 0).
  void ShowItem(const BROWSERITEM* item, const std::string& folder, int show, int onlyIfChanged);
  // Shows the file or folder at `path` (the list's record of it when the
  // main window finds one); an empty path clears the pane.
  void ShowItem(const std::string& path, int onlyIfChanged = 1);
  void Clear();
  void ReloadPanel();
  void StopPanel(int wait);
  void ResumePanel();
  int GetPanelKind() const { return m_model.Kind(); }
  int GetPanelState() const;
  void SetPanelState(int state);
  void SetPanelOption(int option);
  void PlayMedia(bool mediaMode = false);
  void StopMediaPlayback(int arg = 0);
  void OnPanelCommand(int id);
  // 1 when the shown panel handled the update request.
  int OnUpdatePanelCommand(CCmdUI* ui);
  void OnPanelRangeCommand(int id);

  const std::string& ShownPath() const { return m_model.ShownPath(); }
  bool IsShowing() const { return m_model.IsShown(); }
  // The panel of a kind, null until made.
  CPreviewPanel* Panel(int kind) const;
  CPreviewPanel* CurrentPanel() const { return Panel(m_model.CurrentPanel()); }

  // Where the list's record of a path comes from (the main window's model).
  using ItemFinder = std::function<bool(const std::string& path, BROWSERITEM* item)>;
  static void SetItemFinder(ItemFinder finder);

 private:
  bool Exists(int kind) const override { return Panel(kind) != nullptr; }
  bool Create(int kind) override;
  void SetFile(int kind, const char* path) override;
  void Show(int kind, bool show) override;
  void Fit(int kind) override;
  void SetRealPath(int kind, const std::string& real) override;
  const std::string& RealPath(int kind) const override;
  CPreviewPanel* MakePanel(int kind);

  std::array<CPreviewPanel*, 7> m_panels{};
  preview::CPreviewPaneModel m_model;
};
