#pragma once
// When the viewer's commands on the shown file are offered, from what is
// known of the file, without windows; and the paths the open dialog hands
// back.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
// A print layout's options: a picture, no shortcut, and none of the
// program's own project files (editor objects, templates).
bool CanSetLayoutOptions(const ShownFile& f, std::string_view extension);

// The paths of the open dialog's result: one path as it stands, or a folder
// followed by names, each text ended by a zero and the list by one more.
std::vector<std::string> OpenedPaths(const char* result, size_t size);

}  // namespace viewerrules
