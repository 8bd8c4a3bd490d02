#pragma once
// When the viewer's commands on the shown file are offered, from what is
// known of the file, without windows.

namespace viewerrules {

struct ShownFile {
  bool present = false;    // the viewer shows a file
  bool readOnly = false;   // the file system will not change it
  bool image = false;      // a picture (not a video, sound or document)
  bool shortcut = false;
  bool multiPage = false;  // the shown file has several pages
};

// Editing tools (Adjust Image, wallpaper, plug-ins): a picture that can
// change, no shortcut, not one page of several.
bool CanEdit(const ShownFile& f);
// Turning and flipping: as editing, once the picture is ready and its
// format can be written.
bool CanTurn(const ShownFile& f, bool ready, bool writableFormat);
// Sending, uploading, opening with another program: any shown file.
bool CanHandOver(const ShownFile& f);

}  // namespace viewerrules
