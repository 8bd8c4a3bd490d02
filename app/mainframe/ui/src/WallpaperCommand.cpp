/*
 * Sets a picture as the desktop wallpaper and tells the user when that fails. The browser's
 * command takes the path from the selection, while other callers can hand a path straight to
 * SetWallpaper, where both ways meet. The schema and the folder for kept pictures are fixed at
 * construction and used for each attempt.
 */
#include "mainframeui/WallpaperCommand.h"

#include "appcore/FileKinds.h"
#include "browser/FileSelection.h"
#include "mainframe/DesktopCommandLogic.h"
#include "mainframe/BrowseSession.h"
#include "mainframeui/CommandWindow.h"
#include "mainframeui/PictureCommandSupport.h"
#include "platform/KnownFolders.h"

CWallpaperCommand::CWallpaperCommand(CBrowseSession& session, CCommandWindow& window)
    : CFrameCommands(session, window),
      m_schema(desktopcmd::kBackgroundSchema),
      m_keepFolder((platform::LocalAppDataFolder() / "vmb" / "Wallpapers").string()) {
  OnCommand(desktopcmd::kCmdWallpaper, [this] { SetWallpaperFromSelection(); });
  OnUpdateCommandUI(desktopcmd::kCmdWallpaper, [this](CCmdUI* ui) {
    const std::vector<int32_t> selected = Session().SelectedIndexes();
    // Unless exactly one item is selected, -1 is asked for, and the index test below then keeps
    // raw false.
    const CBrowseSession::ItemFacts item = Session().Item(selected.size() == 1 ? selected[0] : -1);
    DWORD kinds = 0;
    // The comma runs GetFileTypeEx for the flags it stores in kinds and drops its result; the raw
    // bit is read only afterwards.
    const bool raw =
        item.index >= 0 && (appcore::GetFileTypeEx(item.name.c_str(), &kinds), (kinds & piccmd::kRawFlag) != 0);
    ui->Enable(desktopcmd::CanSetWallpaper(Session().IsOnline(), static_cast<int>(selected.size()), item.kind,
                                           item.flags, raw));
  });
}

void CWallpaperCommand::SetWallpaperFromSelection() {
  piccmd::Bracket bracket(Session());
  const auto selection = Session().Selection(SELECT_SELECTED, piccmd::kKindImage, true);
  // Only images are asked for, so one selected item of another kind can leave nothing here.
  if (!selection || selection->GetCount() != 1) return;
  const CBrowseSession::ItemFacts item = selection->GetFacts(0);
  // A shortcut is followed to its target, so that the picture is set and not the link file.
  const std::string path = item.IsShortcut() ? item.target : selection->GetRealPath(0);
  if (!path.empty()) SetWallpaper(path);
  // Released only after SetWallpaper has returned, because it reads the file under that path.
  selection->ReleaseRealPaths(FALSE);
}

// True only when the wallpaper was set. An empty path gives false without a message; the other
// failures show one first.
bool CWallpaperCommand::SetWallpaper(const std::string& path) {
  if (path.empty()) return false;
  std::string reason;
  const desktopcmd::WallpaperResult r =
      desktopcmd::SetDesktopWallpaper(path, m_keepFolder, m_schema.c_str(), nullptr, &reason, m_backend);
  switch (r) {
    case desktopcmd::WallpaperResult::Set: return true;
    case desktopcmd::WallpaperResult::NoDesktopSetting:
      piccmd::ShowText(Owner(), MB_OK | MB_ICONEXCLAMATION,
                       piccmd::AppText(desktopcmd::kTextNoWallpaperSetting,
                                       "The wallpaper cannot be set from here: this desktop has no background "
                                       "setting that the program knows (org.gnome.desktop.background)."));
      return false;
    case desktopcmd::WallpaperResult::CopyFailed:
      // Replaces the reason with one that names the folder, then shares the message below.
      reason = "The picture could not be copied to " + m_keepFolder + ".";
      [[fallthrough]];
    default: {
      // The reason goes with the message: without it the user cannot tell
      // what to mend.
      std::string text =
          piccmd::AppText(desktopcmd::kTextWallpaperFailed, "The picture could not be set as the wallpaper.");
      if (!reason.empty()) text += "\n\n" + reason;
      piccmd::ShowText(Owner(), MB_OK | MB_ICONEXCLAMATION, text);
      return false;
    }
  }
}
