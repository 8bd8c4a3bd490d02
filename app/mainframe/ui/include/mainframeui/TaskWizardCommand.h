#pragma once
// The task wizard beside the main window (command 10093, and at start-up
// when the preferences ask for it): the wizard library is loaded at the
// first showing and kept while a wizard may exist; the frame answers the
// wizard's questions about the selection, the viewer and the print preview.

#include <string>

#include "mainframeui/FrameCommands.h"
#include "platform/Modules.h"
#include "platform/WinTypes.h"

class CTaskWizardCommand : public CFrameCommands {
 public:
  explicit CTaskWizardCommand(CCommandHost& frame);
  ~CTaskWizardCommand() override;

  // The wizard library to load instead of the program's (tests).
  static void UseLibraryPath(const std::string& path);
  // Shows the wizard; false when its library cannot be had.
  bool ShowWizard();
  // Hides the wizard while it is shown: a picture handed over by a second
  // start opens in the viewer, which the wizard, kept above the main
  // window, would cover.
  void StepAside();
  // The frame's answer to a wizard query (the callback forwards here).
  BOOL Answer(int query, int* out);
  HMODULE Library() const { return m_library; }

 private:
  HMODULE m_library = nullptr;
};
