#pragma once
// Camera RAW conversion from the main window (10094): the chosen RAW files
// go to the conversion command, whose dialog picks the output format, the
// names and the folder; each file may show the RAW settings dialog.

#include "mainframe/FrameCommands.h"
#include "platform/uiframe/CmdUICache.h"

namespace browsecmd {
constexpr UINT kRawConvert = 10094;
}  // namespace browsecmd

class CRawConvertCommands : public CFrameCommands {
 public:
  explicit CRawConvertCommands(CMainFrame& frame);

  void OnFolderShown(const std::string& folder) override;
  void OnSelectionChanged() override;

 private:
  void Convert();
  void Update(CCmdUI* ui);

  CCmdUICache m_cache;
};

// Runs the conversion command over its files: its dialog on the frame,
// then the files. The number of files written.
int RunRawConversion(CMainFrame& frame, const std::string& startFolder);
