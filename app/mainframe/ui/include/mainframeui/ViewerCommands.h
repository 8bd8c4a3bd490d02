#pragma once
// The commands that lead from the browser into the viewer: Open on the
// list's selection (a double click or Enter on an item runs it too); and
// the viewer's Delete of the shown file, through the program's file
// operations so that Edit Undo brings it back; and the description dialog
// over the viewer's files.

#include "mainframeui/FrameCommands.h"
#include "res/Vmb_Res.h"

namespace viewer {
class IViewerControl;
}

namespace viewer_cmd {
constexpr UINT kOpen = 10201;
constexpr UINT kOpenExternal = 10434;
constexpr UINT kShellOpen = 10414;
constexpr UINT kDeleteShown = 10903;
// The viewer description bar's dialog button: the listed files' descriptions.
constexpr UINT kListDescriptions = res::Vmb_Res::DescriptionBarPage::Button15705;
}  // namespace viewer_cmd

class CViewerCommands : public CFrameCommands {
 public:
  CViewerCommands(CCommandHost& frame, viewer::IViewerControl& viewer);

 private:
  void Open();
  bool CanOpen() const;
  void DeleteShown();
  void ListDescriptions();

  viewer::IViewerControl& m_viewer;
};
