/*
 * Runs the two album commands, the folders dialog and the update of the whole album, on the
 * program's album source. Both handlers fetch that source anew, stop when there is none or when
 * its files were refused at opening, and request a session refresh once the work is done. A
 * separate check posts the update command when the album's database is missing.
 */
#include "mainframeui/AlbumCommands.h"

#include "appcore/MessageBoxes.h"
#include "mainframeui/CommandFacts.h"
#include "mainframe/BrowseSession.h"
#include "mainframeui/CommandWindow.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Paths.h"
#include "platform/uiframe/CmdTarget.h"
#include "vfsalbum/VfsAlbumSource.h"
#include "vfsalbumui/ManageAlbumDialog.h"

using namespace album_cmd;

namespace {

// An album whose files were refused at start-up: the user is told where its
// files are, and nothing runs on it.
bool TellIfRefused(CCommandWindow& frame, CVfsAlbumSource& album) {
  if (album.GetOpenError().empty()) return false;
  const std::string folder(platform::PathFolder(album.GetDataPath()));
  appcore::FormatMessageBox(frame.WindowHandle(), IDS_ALBUM_REFUSED, MB_OK | MB_ICONEXCLAMATION, folder.c_str());
  return true;
}

}  // namespace

CAlbumCommands::CAlbumCommands(CBrowseSession& session, CCommandWindow& window) : CFrameCommands(session, window) {
  OnCommand(kAlbumFolders, [this] { RunFoldersDialog(); });
  OnCommand(kUpdateAlbum, [this] { UpdateAlbum(); });
  for (UINT id : {kAlbumFolders, kUpdateAlbum}) OnUpdateCommandUI(id, [this](CCmdUI* ui) { UpdateCommand(ui); });
}

bool CAlbumCommands::UpdateIfAlbumMissing(CCommandWindow& frame) {
  CVfsAlbumSource* album = GetProgramAlbumSource();
  // A refused album is reported and ends here, before the database test, so its missing database
  // does not lead to an update.
  if (!album || TellIfRefused(frame, *album) || !album->IsDatabaseMissing()) return false;
  frame.PostCommand(kUpdateAlbum);
  return true;
}

void CAlbumCommands::RunFoldersDialog() {
  CVfsAlbumSource* album = GetProgramAlbumSource();
  if (!album || TellIfRefused(Owner(), *album)) return;
  Session().Busy().Begin();
  RunAlbumFoldersDialog(Owner().Window());
  Session().Busy().End();
  Session().RequestRefresh();
}

void CAlbumCommands::UpdateAlbum() {
  CVfsAlbumSource* album = GetProgramAlbumSource();
  if (!album || TellIfRefused(Owner(), *album)) return;
  {
    // The inner scope closes the bracket before the refresh is requested.
    CBrowseSession::CommandBracket bracket(Session());
    UpdateWholeAlbum(Owner().Window());
  }
  Session().RequestRefresh();
}

// A refused album still leaves both commands enabled, so choosing one shows the message with its
// folder.
void CAlbumCommands::UpdateCommand(CCmdUI* ui) { ui->Enable(GetProgramAlbumSource() ? TRUE : FALSE); }
