/*
 * Runs the album commands of the main window. Without a program album source both are greyed and
 * their handlers return at once; otherwise each ends by posting a refresh, which the window
 * handles after the command has returned.
 */
#include "mainframe/AlbumCommands.h"

#include "mainframe/CommandFacts.h"
#include "mainframe/MainFrame.h"
#include "platform/uiframe/CmdTarget.h"
#include "vfsalbum/VfsAlbumSource.h"
#include "vfsalbumui/ManageAlbumDialog.h"

using namespace album_cmd;

CAlbumCommands::CAlbumCommands(CMainFrame& frame) : CFrameCommands(frame) {
  OnCommand(kAlbumFolders, [this] { RunFoldersDialog(); });
  OnCommand(kUpdateAlbum, [this] { UpdateAlbum(); });
  for (UINT id : {kAlbumFolders, kUpdateAlbum}) OnUpdateCommandUI(id, [this](CCmdUI* ui) { UpdateCommand(ui); });
}

// The update is posted, not run here, so the caller finishes first; true says that it was asked
// for, not that it is done.
bool CAlbumCommands::UpdateIfAlbumMissing(CMainFrame& frame) {
  CVfsAlbumSource* album = GetProgramAlbumSource();
  if (!album || !album->IsDatabaseMissing()) return false;
  frame.PostMessage(WM_COMMAND, kUpdateAlbum, 0);
  return true;
}

void CAlbumCommands::RunFoldersDialog() {
  if (!GetProgramAlbumSource()) return;
  Frame().Busy().Begin();
  RunAlbumFoldersDialog(&Frame());
  Frame().Busy().End();
  Frame().PostMessage(WM_VMB_REFRESH, 0, 0);
}

void CAlbumCommands::UpdateAlbum() {
  if (!GetProgramAlbumSource()) return;
  {
    // The inner block ends the bracket before the refresh is posted.
    browsecmd::CommandBracket bracket(Frame());
    UpdateWholeAlbum(&Frame());
  }
  Frame().PostMessage(WM_VMB_REFRESH, 0, 0);
}

void CAlbumCommands::UpdateCommand(CCmdUI* ui) { ui->Enable(GetProgramAlbumSource() ? TRUE : FALSE); }
