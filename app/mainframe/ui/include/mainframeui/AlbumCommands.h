#pragma once
// The album's commands of the main window: the album folders dialog (10631)
// and an update of the whole album from its watched folders without the
// dialog (10632). The frame is busy while they run, and the shown folder is
// read again afterwards.

#include "mainframeui/FrameCommands.h"
#include "platform/WinTypes.h"

class CCmdUI;

namespace album_cmd {
constexpr UINT kAlbumFolders = 10631;
constexpr UINT kUpdateAlbum = 10632;
}  // namespace album_cmd

class CAlbumCommands : public CFrameCommands {
 public:
  CAlbumCommands(CBrowseSession& session, CCommandWindow& window);

  // At start: an album whose folder list was never written is filled from
  // its watched folders (the default list made first) by posting 10632.
  // True when it was posted. An album whose files were refused is not
  // filled: the user is told instead (as the two commands do).
  static bool UpdateIfAlbumMissing(CCommandWindow& frame);

 private:
  void RunFoldersDialog();
  void UpdateAlbum();
  void UpdateCommand(CCmdUI* ui);
};
