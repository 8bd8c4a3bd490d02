/*
 * Equips the main frame with its picture-related command groups: each group is built with a
 * reference to the frame and handed over as a unique_ptr, so that nothing here keeps hold of it
 * afterwards.
 */
#include "mainframe/PictureCommands.h"

#include <memory>

#include "mainframe/EditorCommands.h"
#include "mainframe/FavoritesMenu.h"
#include "mainframe/MainFrame.h"
#include "mainframe/MetadataCommands.h"
#include "mainframe/PluginCommands.h"
#include "mainframe/WallpaperCommand.h"
#include "mainframe/ZipCommands.h"

void InstallPictureCommands(CMainFrame& frame) {
  frame.AddCommands(std::make_unique<CZipCommands>(frame));
  frame.AddCommands(std::make_unique<CMetadataCommands>(frame));
  frame.AddCommands(std::make_unique<CFavoritesMenu>(frame));
  frame.AddCommands(std::make_unique<CEditorCommands>(frame));
  frame.AddCommands(std::make_unique<CWallpaperCommand>(frame));
  frame.AddCommands(std::make_unique<CPluginCommands>(frame));
}
