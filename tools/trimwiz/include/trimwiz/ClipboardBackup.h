#pragma once
// The edit tools' keeping of the clipboard while they edit a picture taken
// from it: the clipboard's picture goes into a file of the user's private
// temporary folder, whose name is the backup's name, and comes back from
// it. User-interface thread only.

#include <string>

namespace trimwiz {

// The backup's name; empty when the clipboard holds no picture or the file
// cannot be written. `tag` tells the tools' files apart.
std::string BackupClipboardPicture(const std::string& tag);
// Puts the backup's picture on the clipboard again; false for an empty
// name, one of 260 characters or more, or a backup that cannot be read.
bool RestoreClipboardPicture(const std::string& name);

}  // namespace trimwiz
