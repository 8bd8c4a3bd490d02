#include "mainframeui/WallpaperCommand.h"

#include "appcore/FileKinds.h"
#include "browser/FileSelection.h"
#include "mainframe/DesktopCommandLogic.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PictureCommandSupport.h"
#include "platform/KnownFolders.h"

CWallpaperCommand::CWallpaperCommand(CCommandHost& frame)
    : CFrameCommands(frame),
      m_schema(desktopcmd::kBackgroundSchema),
      m_keepFolder((platform::LocalAppDataFolder() / "vmb" / "Wallpapers").string()) {
  OnCommand(desktopcmd::kCmdWallpaper, [this] { SetWallpaperFromSelection(); });
  OnUpdateCommandUI(desktopcmd::kCmdWallpaper, [this](CCmdUI* ui) {
    CFolderModel* model = piccmd::ShownModel(Frame());
    const std::vector<int32_t> selected = piccmd::SelectedIndexes(Frame());
    const BROWSERITEM* item = model && selected.size() == 1 ? model->GetItemAt(selected[0]) : nullptr;
    DWORD kinds = 0;
    const bool raw = item && (appcore::GetFileTypeEx(item->szName, &kinds), (kinds & piccmd::kRawFlag) != 0);
    ui->Enable(desktopcmd::CanSetWallpaper(model && model->IsOnline(), static_cast<int>(selected.size()),
                                           item ? item->nKind : 0, item ? item->dwFlags : 0, raw));
  });
}

void CWallpaperCommand::SetWallpaperFromSelection() {
  CCommandHost& frame = Frame();
  piccmd::Bracket bracket(frame);
  CFolderModel* model = piccmd::ShownModel(frame);
  if (!model) return;
  CFileSelection selection(*model, piccmd::SelectedIndexes(frame), SELECT_SELECTED, piccmd::kKindImage, TRUE);
  if (selection.GetCount() != 1) return;
  const BROWSERITEM* item = selection.GetItem(0);
  const std::string path = item && (item->dwFlags & 0x8) && item->szTarget[0] ? std::string(item->szTarget)
                                                                              : selection.GetRealPath(0);
  if (!path.empty()) SetWallpaper(path);
  selection.ReleaseRealPaths(FALSE);
}

bool CWallpaperCommand::SetWallpaper(const std::string& path) {
  if (path.empty()) return false;
  std::string reason;
  const desktopcmd::WallpaperResult r =
      desktopcmd::SetDesktopWallpaper(path, m_keepFolder, m_schema.c_str(), nullptr, &reason, m_backend);
  switch (r) {
    case desktopcmd::WallpaperResult::Set: return true;
    case desktopcmd::WallpaperResult::NoDesktopSetting:
      piccmd::ShowText(Frame(), MB_OK | MB_ICONEXCLAMATION,
                       piccmd::AppText(desktopcmd::kTextNoWallpaperSetting,
                                       "The wallpaper cannot be set from here: this desktop has no background "
                                       "setting that the program knows (org.gnome.desktop.background)."));
      return false;
    case desktopcmd::WallpaperResult::CopyFailed:
      reason = "The picture could not be copied to " + m_keepFolder + ".";
      [[fallthrough]];
    default: {
      // The reason goes with the message: without it the user cannot tell
      // what to mend.
      std::string text =
          piccmd::AppText(desktopcmd::kTextWallpaperFailed, "The picture could not be set as the wallpaper.");
      if (!reason.empty()) text += "\n\n" + reason;
      piccmd::ShowText(Frame(), MB_OK | MB_ICONEXCLAMATION, text);
      return false;
    }
  }
}
