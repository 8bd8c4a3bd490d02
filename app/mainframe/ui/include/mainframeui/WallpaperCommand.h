#pragma once
// Setting the chosen picture as the desktop's wallpaper (10503), through
// the desktop's own background setting; a desktop without one is told so.

#include <string>

#include "mainframeui/FrameCommands.h"
#include "platform/DesktopBackground.h"

class CWallpaperCommand : public CFrameCommands {
 public:
  CWallpaperCommand(CBrowseSession& session, CCommandWindow& window);

  void SetWallpaperFromSelection();
  // Sets `path` as the wallpaper; messages on failure. True when set.
  bool SetWallpaper(const std::string& path);

  // The setting's schema (the desktop's by default) and where the program
  // keeps the pictures it set.
  std::string m_schema;
  std::string m_keepFolder;
  // The settings store written (null: the desktop's own).
  GSettingsBackend* m_backend = nullptr;
};
