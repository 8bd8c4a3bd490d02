#pragma once
// The context menu of a description edit (menu 32): undo, cut, copy, paste,
// delete and select all act on the edit; "apply selection to the others"
// (11636) and "save this one" (11637) go to `toOwner`. `multiFile` tells
// whether the owner holds more than one file.

#include <functional>

class wxTextCtrl;

void AttachDescriptionMenu(wxTextCtrl* edit, std::function<bool()> multiFile, std::function<void(int id)> toOwner);
