#pragma once
// The main window's e-mail commands: the chosen items (10014), or the file
// the preview pane shows (10071), each sent with the sound file its picture
// names as its voice note when that lies beside it.

#include <string>
#include <vector>

#include "mainframeui/FrameCommands.h"

namespace mailcmd {

constexpr UINT kCmdMailSelection = 10014;
constexpr UINT kCmdMailPreviewed = 10071;

struct MailState {
  bool folderOnline = false;
  int selected = 0;
  int selectedFolders = 0;
  bool previewShowsFile = false;
  bool mailClient = false;  // the desktop has a mail program
};

bool CanMailSelection(const MailState& s);
bool CanMailPreviewed(const MailState& s);

}  // namespace mailcmd

class CMailCommands : public CFrameCommands {
 public:
  CMailCommands(CBrowseSession& session, CCommandWindow& window);

  void MailSelection();
  void MailPreviewed();
  mailcmd::MailState CurrentState(bool preview);

 private:
  // Appends the real path of `path` (a path of any source) and, when its
  // picture names a sound file beside it, that file's too. `released`
  // collects the paths whose real copies are let go afterwards.
  void AddWithRelatedAudio(const std::string& path, std::string& list, std::vector<std::string>& released);
};
