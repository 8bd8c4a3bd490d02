/*
 * Offers two commands for the file shown in the preview: its properties, and adding it to the
 * slide show tray. Both start from ShownPath, but the properties go through PreviewedItemPath,
 * which prefers the list's own item, while the tray gets the shown path unchanged.
 */
#include "mainframeui/PreviewFileCommands.h"

#include <filesystem>

#include "filesui/PropertyDlgs.h"
#include "mainframeui/CommandFacts.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PanePlaceholders.h"
#include "platform/Paths.h"
#include "platform/ui/WindowSystem.h"
#include "slideshowui/SlideshowTray.h"
#include "vfs/VfsManager.h"

CPreviewFileCommands::CPreviewFileCommands(CCommandHost& frame, slideshowui::ISlideshowTray& tray)
    : CFrameCommands(frame), m_tray(tray) {
  OnCommand(previewfile_cmd::kPreviewedProperties, [this] { ShowPreviewedProperties(); });
  OnUpdateCommandUI(previewfile_cmd::kPreviewedProperties,
                    [this](CCmdUI* ui) { ui->Enable(ShownPath().empty() ? FALSE : TRUE); });
  OnCommand(previewfile_cmd::kPreviewedToSlideshow, [this] { AddPreviewedToSlideshow(); });
  OnUpdateCommandUI(previewfile_cmd::kPreviewedToSlideshow, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

std::string CPreviewFileCommands::ShownPath() const {
  return Session().IsPreviewShowing() ? Session().PreviewPath() : std::string();
}

// A shown file whose name is in the list is given in the model's folder, whatever folder it was
// shown from: /tmp/a.jpg becomes /pics/a.jpg when the list holds a.jpg from /pics.
std::string CPreviewFileCommands::PreviewedItemPath() {
  const std::string shown = ShownPath();
  if (shown.empty()) return {};
  if (Session().HasModel()) {
    const std::string name(platform::PathName(shown));
    if (!name.empty() && Session().FindItem(name) >= 0) {
      std::string folder = Session().ModelFolder();
      if (!folder.empty() && folder.back() != '/') folder += '/';
      return folder + name;
    }
  }
  // With an error code exists does not throw, and a failed check counts as no file.
  std::error_code ec;
  return std::filesystem::exists(shown, ec) ? shown : std::string();
}

void CPreviewFileCommands::ShowPreviewedProperties() {
  const std::string path = PreviewedItemPath();
  if (path.empty()) return;
  // The bracket closes when the function returns, so it covers the whole call below.
  CBrowseSession::CommandBracket bracket(Frame().Session());
  ShowFileProperties(Frame().Window(), CVfsManager::Instance(), path);
}

void CPreviewFileCommands::AddPreviewedToSlideshow() {
  CCommandHost& frame = Frame();
  if (!frame.LayoutSettings().ShowSlideShow) {
    frame.RunCommand(frame_cmd::kSlideshowTray);
    platform::ui::PaintNow(frame.Window());
  }
  const std::string shown = ShownPath();
  if (!shown.empty()) m_tray.LoadPackage(shown);
}
