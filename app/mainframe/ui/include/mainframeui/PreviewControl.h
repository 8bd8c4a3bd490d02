#pragma once
// The preview pane as the main window's command groups work it: the pane
// the layout shows now (each alternate layout has a pane of its own, and a
// pane put away for a placeholder is gone), its shown panel's commands and
// state, what it shows and playing its media. Without a pane each
// operation does nothing. The frame owns it and hands it to the groups that
// need it when it installs them, so that no group is given the pane window.

#include <functional>
#include <string>
#include <utility>

#include "platform/WinTypes.h"

class CCmdUI;
class CPreviewPane;

class CPreviewControl {
 public:
  // Where the pane shown now comes from (null for none).
  explicit CPreviewControl(std::function<CPreviewPane*()> pane) : m_pane(std::move(pane)) {}

  // A pane is there.
  bool Present() const;

  // The shown panel's commands (the bars' range and the single ones) and
  // their update.
  void RunPanelCommand(int id);
  void RunPanelRangeCommand(int id);
  void UpdatePanelCommand(CCmdUI* ui);
  // The panel works on its file (a picture still decoding); stopped and
  // resumed around work on files, its state and option words set as the
  // viewer comes and goes.
  bool PanelBusy() const;
  void StopPanel(BOOL wait);
  void ResumePanel();
  void SetPanelState(int state);
  void SetPanelOption(int option);

  // The pane empties; shows the file at `path` (empty: nothing); shows its
  // file again (the preferences changed); plays the shown video or sound.
  void Clear();
  void ShowItem(const std::string& path);
  void ReloadPanel();
  void PlayMedia();

 private:
  CPreviewPane* Pane() const { return m_pane ? m_pane() : nullptr; }

  std::function<CPreviewPane*()> m_pane;
};
