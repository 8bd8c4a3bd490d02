#pragma once
// The image plug-in commands of the main window: lens distortion (10443),
// red-eye removal (10508), background cleaning (10417) and calendar (10504).
// Each runs its plug-in from the program folder's plugin/ on the chosen
// picture with the plug-in's own dialog, and writes a returned picture back
// over the file (after asking) with its EXIF data kept. A command whose
// plug-in is not installed stays disabled.

#include <string>

#include "mainframe/FrameCommands.h"

struct BROWSERITEM;

namespace plugincmd {

constexpr UINT kCmdBackgroundCleaning = 10417;
constexpr UINT kCmdLensDistortion = 10443;
constexpr UINT kCmdCalendar = 10504;
constexpr UINT kCmdRedEye = 10508;

// The plug-in of each command ("Barrelfix" for 10443); empty for others.
std::string PluginOf(UINT command);

// The shared enable rule: an online folder and exactly one selected item,
// an image that is neither a shortcut nor flagged 4 or 0x100 and has no
// camera RAW extension.
bool CanRunPluginOn(bool online, int selected, int kind, DWORD flags, bool raw);

}  // namespace plugincmd

class CPluginCommands : public CFrameCommands {
 public:
  explicit CPluginCommands(CMainFrame& frame);

  // Runs plug-in `name` on the file at `path`; true when a result was
  // written back to it.
  bool RunPictureFilter(const std::string& name, const std::string& path);
  // Runs the calendar designer on the picture at `path`; it returns no picture.
  void RunCalendar(const std::string& path);

 private:
  void RunOnSelection(UINT command);
};
