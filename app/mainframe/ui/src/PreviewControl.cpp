/*
 * Passes panel commands, state changes and playback on to the preview pane. Pane() is asked on
 * each call, and without a pane the calls do nothing, so callers need no check of their own.
 */
#include "mainframeui/PreviewControl.h"

#include "previewui/PreviewPane.h"

// Lets callers skip work that would be wasted without a pane.
bool CPreviewControl::Present() const { return Pane() != nullptr; }

void CPreviewControl::RunPanelCommand(int id) {
  if (CPreviewPane* pane = Pane()) pane->OnPanelCommand(id);
}

void CPreviewControl::RunPanelRangeCommand(int id) {
  if (CPreviewPane* pane = Pane()) pane->OnPanelRangeCommand(id);
}

void CPreviewControl::UpdatePanelCommand(CCmdUI* ui) {
  if (CPreviewPane* pane = Pane()) pane->OnUpdatePanelCommand(ui);
}

// Any state other than 0 counts as busy. A missing pane counts as idle, so callers do not wait for
// it.
bool CPreviewControl::PanelBusy() const {
  CPreviewPane* pane = Pane();
  return pane && pane->GetPanelState() != 0;
}

void CPreviewControl::StopPanel(BOOL wait) {
  if (CPreviewPane* pane = Pane()) pane->StopPanel(wait);
}

void CPreviewControl::ResumePanel() {
  if (CPreviewPane* pane = Pane()) pane->ResumePanel();
}

void CPreviewControl::SetPanelState(int state) {
  if (CPreviewPane* pane = Pane()) pane->SetPanelState(state);
}

void CPreviewControl::SetPanelOption(int option) {
  if (CPreviewPane* pane = Pane()) pane->SetPanelOption(option);
}

void CPreviewControl::Clear() {
  if (CPreviewPane* pane = Pane()) pane->Clear();
}

void CPreviewControl::ShowItem(const std::string& path) {
  if (CPreviewPane* pane = Pane()) pane->ShowItem(path);
}

void CPreviewControl::ReloadPanel() {
  if (CPreviewPane* pane = Pane()) pane->ReloadPanel();
}

void CPreviewControl::PlayMedia() {
  if (CPreviewPane* pane = Pane()) pane->PlayMedia();
}
