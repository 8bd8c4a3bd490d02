#pragma once
// What one command group does for the others and for the frame: each hook
// is set by the group that does the work, when the frame installs it, and
// called by whoever needs the work done, so that no group looks another up
// among the frame's groups. (The record they share, the undo history of
// deletions, is the browse session's.) A hook is empty until its group is
// installed; a caller takes an empty hook as "cannot be done now".
//
// Used on the user-interface thread only.

#include <functional>
#include <string>

#include "platform/WinTypes.h"

class wxMenu;

struct CCommandServices {
  // The catalog commands: adds the disc at `drive` to the disc catalog
  // (`mode` as the Add Disc command takes it).
  std::function<void(int mode, const std::string& drive)> addDiscToCatalog;
  // The plug-in commands: red-eye removal on the file itself, and a
  // picture filter plug-in run on a file; true when the file was written.
  std::function<bool(const std::string& path)> removeRedEye;
  std::function<bool(const std::string& plugin, const std::string& path)> runPictureFilter;
  // The file commands: renames a file through the program's file
  // operations, recorded for Edit Undo; true when done.
  std::function<bool(const std::string& from, const std::string& to)> renameFile;
  // The Auto Enhance commands: the item `id` of `menu` becomes a copy of
  // the Auto Enhance submenu.
  std::function<void(wxMenu& menu, UINT id)> autoEnhanceMenuCopy;
  // The editor commands: the enabled editors, read afresh, go into `menu`
  // at `position`.
  std::function<void(wxMenu* menu, int position)> insertEditors;
  // The description bar: the description of `path` was saved as `text`.
  std::function<void(const std::string& path, const std::string& text)> descriptionSaved;
};
