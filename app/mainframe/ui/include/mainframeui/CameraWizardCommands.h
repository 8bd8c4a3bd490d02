#pragma once
// The commands that drive the camera and memory-card transfer library: the
// camera wizard (10005), the card download (10080), clearing a card or
// camera (10061) and copying the selection to a card (10081). The library
// is loaded from the program folder for each call and freed after it; while
// it runs, the camera source's notifications are switched off. A download
// into a folder the album should watch adds that folder to the album's
// watched folders, and the tree then shows the destination.

#include <string>

#include "mainframeui/FrameCommands.h"
#include "platform/WinTypes.h"

class CCmdUI;

namespace cardwiz_cmd {
constexpr UINT kCameraWizard = 10005;
constexpr UINT kClearCard = 10061;
constexpr UINT kDownloadFromCard = 10080;
constexpr UINT kCopyToCard = 10081;
}  // namespace cardwiz_cmd

class CCameraWizardCommands : public CFrameCommands {
 public:
  CCameraWizardCommands(CBrowseSession& session, CCommandWindow& window);

  // The library file to load instead of the program's (empty: the
  // program's own); for tests.
  static void UseLibraryPath(const std::string& path);

  // The wizard or the card download by the name of its entry point.
  void RunDownload(const char* entry);
  void ClearCard();
  void CopyToCard();

 private:
  void UpdateDownload(CCmdUI* ui);
  void UpdateCopyToCard(CCmdUI* ui);
  std::string FolderPath();
};
