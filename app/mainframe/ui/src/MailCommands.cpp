/*
 * Enables and runs two mail commands, one for the list's selection and one for the previewed file.
 * Both handlers gather real file paths through AddWithRelatedAudio, pass them to SendFilesByEmail
 * as one block, then release them. The update handlers build a fresh MailState at each query and
 * let the CanMail tests judge it.
 */
#include "mainframeui/MailCommands.h"

#include "Mailgate/Mailgate.h"
#include "browser/BrowserItem.h"
#include "mainframe/BrowseSession.h"
#include "mainframeui/CommandWindow.h"
#include "mainframeui/PictureCommandSupport.h"
#include "metadata/AudioNotes.h"
#include "platform/Paths.h"
#include "print/SendFilesByEmail.h"
#include "vfs/VfsManager.h"

namespace mailcmd {

bool CanMailSelection(const MailState& s) {
  // At least one selected item must not be a folder: 2 folders among 3 items pass, 2 among 2 do
  // not.
  return s.folderOnline && s.selected > 0 && s.mailClient && s.selectedFolders < s.selected;
}

bool CanMailPreviewed(const MailState& s) { return s.previewShowsFile && s.mailClient; }

}  // namespace mailcmd

namespace {
constexpr DWORD kMailFolderKind = 8;

// Each path ends in its own NUL, and the caller adds one more to close the list: "a" and "b"
// become a\0b\0\0.
void AppendMailPath(std::string& list, const std::string& path) {
  list += path;
  list += '\0';
}
}  // namespace

CMailCommands::CMailCommands(CBrowseSession& session, CCommandWindow& window) : CFrameCommands(session, window) {
  OnCommand(mailcmd::kCmdMailSelection, [this] { MailSelection(); });
  OnCommand(mailcmd::kCmdMailPreviewed, [this] { MailPreviewed(); });
  OnUpdateCommandUI(mailcmd::kCmdMailSelection,
                    [this](CCmdUI* ui) { ui->Enable(mailcmd::CanMailSelection(CurrentState(false))); });
  OnUpdateCommandUI(mailcmd::kCmdMailPreviewed,
                    [this](CCmdUI* ui) { ui->Enable(mailcmd::CanMailPreviewed(CurrentState(true))); });
}

mailcmd::MailState CMailCommands::CurrentState(bool preview) {
  mailcmd::MailState s;
  if (preview) {
    s.previewShowsFile = Session().IsPreviewShowing() && !Session().PreviewPath().empty();
  } else if (Session().HasModel()) {
    s.folderOnline = Session().IsOnline();
    // Leaving early keeps mailClient false, so the command is disabled without asking for MAPI.
    if (!s.folderOnline) return s;
    for (const CBrowseSession::ItemFacts& item : Session().SelectedItems()) {
      ++s.selected;
      if (static_cast<DWORD>(item.kind) == kMailFolderKind) ++s.selectedFolders;
    }
    if (s.selected == 0) return s;
  }
  s.mailClient = kfnIsThereMAPI() != FALSE;
  return s;
}

// Adds nothing when the path has no real file, so one such item does not stop the others. The
// caller must release what is put in released once the mail call is over.
void CMailCommands::AddWithRelatedAudio(const std::string& path, std::string& list,
                                        std::vector<std::string>& released) {
  CVfsManager& vfs = CVfsManager::Instance();
  std::string real;
  if (!vfs.GetRealPath(path, real) || real.empty()) return;
  // The path as given is kept, not the real one, because ReleaseRealPath is called with it.
  released.push_back(path);
  AppendMailPath(list, real);
  // The sound file the picture names, looked for in the picture's own
  // folder (of whatever source); only a bare name is taken.
  std::string audio;
  // The picture is already in the list, so the returns from here on only leave out the sound.
  if (!metadata::RelatedAudioPath(real, audio)) return;
  const std::string audioPath = platform::JoinPath(platform::PathFolder(path), platform::PathName(audio));
  WIN32_FIND_DATAA data{};
  // Used only to test that the sound file exists before a real path is asked for.
  HANDLE find = vfs.FindFirstFile(audioPath, &data);
  if (find == INVALID_HANDLE_VALUE) return;
  vfs.FindClose(find);
  std::string audioReal;
  if (!vfs.GetRealPath(audioPath, audioReal) || audioReal.empty()) return;
  AppendMailPath(list, audioReal);
  // The mail library keeps its own copies of what it is given, so the
  // sound file's copy may go at once.
  vfs.ReleaseRealPath(audioPath, FALSE, FALSE);
}

void CMailCommands::MailSelection() {
  CCommandWindow& frame = Owner();
  piccmd::Bracket bracket(Session());
  if (!Session().HasModel()) return;
  std::string list;
  std::vector<std::string> released;
  for (const CBrowseSession::ItemFacts& item : Session().SelectedItems())
    AddWithRelatedAudio(item.path, list, released);
  // When no path could be resolved, no mail call is made.
  if (!list.empty()) {
    list += '\0';
    SendFilesByEmail(frame.WindowHandle(), list.c_str());
  }
  // Released only after the mail call returns, since the list names these real files.
  for (const std::string& path : released) CVfsManager::Instance().ReleaseRealPath(path, FALSE, FALSE);
}

void CMailCommands::MailPreviewed() {
  CCommandWindow& frame = Owner();
  piccmd::Bracket bracket(Session());
  const std::string shown = Session().PreviewPath();
  if (shown.empty()) return;
  std::string list;
  std::vector<std::string> released;
  AddWithRelatedAudio(shown, list, released);
  // The list holds at most two paths here, the shown file and its sound.
  if (!list.empty()) {
    list += '\0';
    SendFilesByEmail(frame.WindowHandle(), list.c_str());
  }
  for (const std::string& path : released) CVfsManager::Instance().ReleaseRealPath(path, FALSE, FALSE);
}
