#pragma once
// Texts of the folder tree, the left pane and the favourites: the resource
// library's text of the number, or the pane's own wording while the library
// has none.

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace browsertree {

std::string TreeText(UINT id);
// Shows the text formatted with `args`; answers the button pressed.
int ShowTreeText(HWND owner, UINT id, UINT style, std::initializer_list<std::string_view> args = {});

}  // namespace browsertree
