/*
 * Creates the groups of picture commands and hands each to the frame, which takes over ownership.
 */
#include "mainframeui/PictureCommands.h"

#include <memory>

#include "mainframeui/EditorCommands.h"
#include "mainframeui/FavoritesMenu.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/MetadataCommands.h"
#include "mainframeui/PaneOperations.h"
#include "mainframeui/PluginCommands.h"
#include "mainframeui/WallpaperCommand.h"
#include "mainframeui/ZipCommands.h"

void InstallPictureCommands(CCommandHost& frame, const PaneOperations& panes) {
  frame.AddCommands(std::make_unique<CZipCommands>(frame.Session(), frame));
  // The metadata commands work with the list's pane operations and the favorites menu with the
  // folders' ones; the other groups need nothing beyond the frame and its session.
  frame.AddCommands(std::make_unique<CMetadataCommands>(frame, panes.list));
  frame.AddCommands(std::make_unique<CFavoritesMenu>(frame, panes.folders));
  frame.AddCommands(std::make_unique<CEditorCommands>(frame));
  frame.AddCommands(std::make_unique<CWallpaperCommand>(frame.Session(), frame));
  frame.AddCommands(std::make_unique<CPluginCommands>(frame));
}
