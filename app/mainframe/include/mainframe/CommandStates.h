#pragma once
// Enabled states of frame commands that depend on the shown folder and
// the selection, without windows.

#include <string>
#include <vector>

// The picture commands (10050 to 10053) need a shown folder and a
// selection of pictures only: no shortcuts, editor object or project files.
bool CanRunPictureCommands(bool folderShown, const std::vector<std::string>& selectedNames);
