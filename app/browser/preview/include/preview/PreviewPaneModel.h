#pragma once
// The preview pane without windows: which panel shows the item in focus,
// when an item is shown again, and the real local file that the pane holds
// for the shown item while it is shown. The panels themselves are reached
// through IPreviewPanels (the pane's windows, or a test's record).

#include <functional>
#include <string>

#include "browser/BrowserItem.h"
#include "viewer/PreviewPanelKind.h"

namespace preview {

class IPreviewPanels {
 public:
  virtual ~IPreviewPanels() = default;
  virtual bool Exists(int kind) const = 0;
  // Makes the panel's window; false when it could not be made.
  virtual bool Create(int kind) = 0;
  // Shows a file given by its full (virtual) path, or clears with null.
  virtual void SetFile(int kind, const char* path) = 0;
  virtual void Show(int kind, bool show) = 0;
  // Lays the panel out to the pane's client size.
  virtual void Fit(int kind) = 0;
  // The real local path of the shown file, empty when there is none.
  virtual void SetRealPath(int kind, const std::string& real) = 0;
  virtual const std::string& RealPath(int kind) const = 0;
};

// The file system manager's real paths of virtual files.
struct RealPaths {
  std::function<bool(const std::string& path, std::string& real)> get;
  std::function<void(const std::string& path)> release;
};

class CPreviewPaneModel {
 public:
  CPreviewPaneModel(IPreviewPanels& panels, RealPaths real, PlaysFileFn plays);
  ~CPreviewPaneModel();
  CPreviewPaneModel(const CPreviewPaneModel&) = delete;
  CPreviewPaneModel& operator=(const CPreviewPaneModel&) = delete;

  // Shows an item of the folder `folder`, or clears the pane (no item, the
  // parent entry, a shell item, or show false). With onlyIfChanged an item
  // that is shown already, unchanged, is left as it is.
  void ShowItem(const BROWSERITEM* item, const std::string& folder, bool show, bool onlyIfChanged);
  // Empties and hides every panel and forgets the shown item; the last
  // shown panel stays the current one.
  void Clear();
  // Hands the shown path again to the current panel (null when none).
  void ReloadPanel();
  void Materialize();
  void ReleaseMaterialized();

  int Kind() const { return m_kind; }
  // The last shown panel (0 before the first).
  int CurrentPanel() const { return m_current; }
  bool IsShown() const { return m_shown; }
  const std::string& ShownPath() const { return m_path; }
  const BROWSERITEM& ShownItem() const { return m_item; }

  // Real paths held by preview panes of this process.
  static int MaterializedCount();

 private:
  void ClearAll();

  IPreviewPanels& m_panels;
  RealPaths m_real;
  PlaysFileFn m_plays;
  bool m_shown = false;
  std::string m_path;
  BROWSERITEM m_item{};
  int m_kind = kPanelNone;
  int m_current = kPanelNone;
};

}  // namespace preview

namespace preview {
// A record for a file or folder given by its path alone (not listed in a
// model): its name, kind, flags and modification time. False when the path
// does not exist.
bool MakePreviewItem(const std::string& path, BROWSERITEM* item);
}  // namespace preview
