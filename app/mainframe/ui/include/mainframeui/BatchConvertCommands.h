#pragma once
// Batch resize and convert from the main window: the list's chosen
// pictures (10415) and, in the viewer, the shown picture (11105). The
// options dialog chooses what happens; the metadata library's engine
// converts the pictures while the status bar shows how far it got and
// Escape stops it.

#include "mainframeui/FrameCommands.h"
#include "platform/uiframe/CmdUICache.h"
#include "res/Vmb_Res.h"

namespace viewer {
class IViewerControl;
}

namespace browsecmd {
constexpr UINT kViewerBatchConvert = 11105;
// Texts of the command.
constexpr UINT kIdsNothingToConvert = res::Vmb_Res::text::NothingToConvert;
constexpr UINT kIdsOwnFormatRefused = res::Vmb_Res::text::OwnFormatRefused;
constexpr UINT kIdsProjectRefused = res::Vmb_Res::text::ProjectOrTemplateFileAndCannotBeConverted;
}  // namespace browsecmd

// Converts the list's chosen pictures (`path` null) or the one file `path`
// (the viewer's, which the caller shows again); answers the engine's
// result, 0 when nothing ran.
int BatchResizeConvert(CCommandHost& frame, const char* path);

class CBatchConvertCommands : public CFrameCommands {
 public:
  CBatchConvertCommands(CCommandHost& frame, viewer::IViewerControl& viewer);

  // The list's command in the browser, the viewer's in the viewer.
  BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) override;
  void OnFolderShown(const std::string& folder) override;
  void OnSelectionChanged() override;

 private:
  void ConvertSelection();
  void ConvertViewerFile();
  void UpdateSelection(CCmdUI* ui);
  void UpdateViewer(CCmdUI* ui);

  viewer::IViewerControl& m_viewer;
  CCmdUICache m_cache;
};
