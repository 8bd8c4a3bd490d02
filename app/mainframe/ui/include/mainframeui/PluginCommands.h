#pragma once
// The image plug-in commands of the main window: lens distortion (10443),
// red-eye removal (10508), background cleaning (10417) and calendar (10504).
// Each runs its plug-in from the program folder's plugin/ on the chosen
// picture with the plug-in's own dialog, and writes a returned picture back
// over the file (after asking) with its EXIF data kept. A command whose
// plug-in is not installed stays disabled. The effects of the effect
// settings library (Tools > Effects, 11200 + effect index) run the same way
// with their settings dialogs.

#include <string>
#include <vector>

#include "k32Base/k32Base.h"
#include "mainframeui/FrameCommands.h"

namespace plugincmd {

constexpr UINT kCmdBackgroundCleaning = 10417;
constexpr UINT kCmdLensDistortion = 10443;
constexpr UINT kCmdCalendar = 10504;
constexpr UINT kCmdRedEye = 10508;

// Tools > Effects: command 11200 + effect index.
constexpr UINT kCmdFirstEffect = 11200;
constexpr UINT kCmdLastEffect = 11235;

// The plug-in of each command ("Barrelfix" for 10443); empty for others.
std::string PluginOf(UINT command);

// Whether plug-in `name` (as PluginOf answers) is in the program folder.
bool IsPluginInstalled(const std::string& name);

// The shared enable rule: an online folder and exactly one selected item,
// an image that is neither a shortcut nor flagged 4 or 0x100 and has no
// camera RAW extension.
bool CanRunPluginOn(bool online, int selected, int kind, DWORD flags, bool raw);

}  // namespace plugincmd

class CPluginCommands : public CFrameCommands {
 public:
  explicit CPluginCommands(CCommandHost& frame);

  // Runs plug-in `name` on the file at `path`; true when a result was
  // written. Background cleaning may keep its result in a new file beside
  // the picture (as its dialog's choice says): its path then goes into
  // *newTarget, and the result is sent by e-mail when the user asked.
  bool RunPictureFilter(const std::string& name, const std::string& path, std::string* newTarget = nullptr);
  // Red-eye removal on the file at `path` (the preview pane's button): a
  // camera RAW file is refused with a notice. True when a result was written.
  bool RunRedEye(const std::string& path);
  // Runs the calendar designer on the picture at `path`; it returns no picture.
  void RunCalendar(const std::string& path);
  // Runs effect `index` of the effect settings library on the file at
  // `path`, with its settings dialog; true when a result was written back.
  bool RunEffect(int index, const std::string& path);
  // Forgets the file undo's record once background cleaning changed a
  // picture, from the browser and from the viewer alike.
  void ClearFileUndo();
  // Whether a plug-in or effect may run on the list's selection now.
  bool CanRunOnSelection() const;

 private:
  void RunOnSelection(UINT command);
  // Where a result goes and how it is written.
  struct PluginWrite {
    std::string source;  // the picture the plug-in worked on
    std::string target;  // asked about when it exists; the final target after
    std::string format;  // format text (extension) of the target
    DWORD dataType = 0;
    HPALETTE palette = nullptr;  // the result's, for an indexed result
    UINT notWrittenText = 24463;
    // The source must still be readable (background cleaning).
    bool sourceMustRead = false;
  };
  // Asks where `result` goes (when the file at `path` is there) and writes
  // it there with the file's EXIF data.
  bool WriteBack(const std::string& path, const char* formatName, DWORD dataType, HBUF32 result);
  bool WriteBack(PluginWrite& job, HBUF32 result);
  // Background cleaning's result kind (as the plug-in answered it): the
  // result converted and the job's target beside the source with the new
  // extension. False (after the message) when the conversion failed.
  bool KeepAs(int kind, PluginWrite& job, HBUF32& result);

  // The background cleaning options as its last run in this window left them.
  std::vector<uint8_t> m_cleaningOptions;
};
