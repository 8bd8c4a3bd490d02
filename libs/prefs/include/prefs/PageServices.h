#pragma once
// What the preference pages call outside themselves: the browser's folder
// model and recent lists, the choosers they open, the colour scheme. The
// main window fills this before it shows the dialog; a hook left empty
// falls back to the outside library that does the job, or does nothing where
// there is none (the folder model, the recent lists, the history).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "appcore/BackgroundSetting.h"
#include "platform/WinTypes.h"

class CColorScheme;

namespace prefs {

// The program pair the chooser fills.
struct ProgramPair {
  char path[MAX_PATH];
  char name[MAX_PATH];
};

struct PageServices {
  HWND mainWindow = nullptr;
  // Folder model.
  std::function<void(BOOL enable)> enableCache;
  std::function<void(const std::string& folder, BOOL sameFolder)> setCacheFolder;
  std::function<void(int64_t limitK)> setCacheLimit;  // -1: no limit
  std::function<void()> clearCache;
  std::function<void()> clearHistory;
  // Recent lists: how many entries the menus show; emptying the recent paths.
  std::function<void(int count)> setRecentKesShown;
  std::function<void(int count)> setRecentPathShown;
  std::function<void()> clearRecentPaths;
  // Choosers (empty: the outside library's own).
  std::function<bool(HWND owner, const std::string& start, std::string& chosen)> browseFolder;
  std::function<bool(HWND owner, COLORREF& colour)> chooseColor;
  std::function<bool(HWND owner, const std::string& start, std::string& chosen)> choosePicture;
  std::function<bool(HWND owner, appcore::CBackgroundSetting& setting)> chooseBackground;  // empty: none
  std::function<bool(HWND owner, ProgramPair& pair)> chooseProgram;                        // empty: none
  // CMYK profile names: false when they cannot be listed.
  std::function<bool(std::vector<std::string>& names)> cmykProfiles;
  // Picture file into a packed DIB: 0 read, 1 unreadable, 2 no DIB, 3 type
  // not convertible.
  std::function<int(const std::string& path, std::vector<uint8_t>& dib)> readPicture;
  // The maker's editors (empty: looked up in the registry and the ini file).
  std::function<std::string()> photoEditorPath;
  std::function<std::string()> consumerEditorPath;
  std::function<std::string()> animationEditorPath;
  std::function<void(HWND owner, const std::string& address)> openUrl;
  // The scheme that the Color Scheme page applies to (null: the program's).
  CColorScheme* colorScheme = nullptr;
};

void SetPageServices(PageServices services);
const PageServices& GetPageServices();

}  // namespace prefs
