#pragma once
// The pictures of the toolbar buttons: for each command the name of a
// freedesktop icon that the desktop's icon theme draws, and a short label
// that stands on a plain button face where the theme has no such icon (or
// where no icon would say what the command does). Plain data, no toolkit.

#include <optional>
#include <span>
#include <string_view>

#include "platform/WinTypes.h"

struct ToolbarIconRow {
  UINT command;
  std::string_view icon;   // freedesktop icon name; empty: the label alone
  std::string_view badge;  // at most four characters, drawn when no icon is found
};

// Every row, in command order.
std::span<const ToolbarIconRow> ToolbarIconTable();
// The row of a command, if it has one.
std::optional<ToolbarIconRow> FindToolbarIcon(UINT command);
