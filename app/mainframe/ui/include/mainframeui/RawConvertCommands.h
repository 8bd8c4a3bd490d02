#pragma once
// Camera RAW conversion from the main window (10094) and, in the viewer,
// of the shown RAW file (11302): the files go to the conversion command, whose dialog picks the output format, the
// names and the folder; each file may show the RAW settings dialog.

#include "mainframeui/FrameCommands.h"
#include "platform/uiframe/CmdUICache.h"

namespace browsecmd {
constexpr UINT kRawConvert = 10094;
constexpr UINT kViewerRawConvert = 11302;
}  // namespace browsecmd

class CRawConvertCommands : public CFrameCommands {
 public:
  explicit CRawConvertCommands(CCommandHost& frame);

  // The list's command in the browser, the viewer's in the viewer.
  BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) override;
  void OnFolderShown(const std::string& folder) override;
  void OnSelectionChanged() override;

 private:
  void Convert();
  void Update(CCmdUI* ui);
  void ConvertViewerFile();
  void UpdateViewer(CCmdUI* ui);

  CCmdUICache m_cache;
};

// Runs the conversion command over its files: its dialog on the frame,
// then the files. The number of files written.
int RunRawConversion(CCommandHost& frame, const std::string& startFolder);
