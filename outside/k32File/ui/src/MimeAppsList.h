#pragma once
// The user's mimeapps.list edited line by line: the program changes only the
// lines that name it for a type (a type's default, its added and removed
// associations) and keeps every other byte as the user left it: comments,
// other groups and keys, their order, blank lines and Windows line ends.
// A line added takes the line end the file already uses.

#include <string>
#include <string_view>

namespace k32assoc {

inline constexpr char kDefaultGroup[] = "Default Applications";
inline constexpr char kAddedGroup[] = "Added Associations";
inline constexpr char kRemovedGroup[] = "Removed Associations";

// `text` with `desktopId` the default for `mimeType`: the type's default
// line says only it, and it is no longer among the type's removed
// associations.
std::string WithDefault(std::string_view text, std::string_view mimeType, std::string_view desktopId);

// The value of the type's default line in effect as the user's list has it
// (say "viewer.desktop;"; of several lines the last), "" without one.
std::string UsersDefault(std::string_view text, std::string_view mimeType);

// Whether a default line of the type in `text` names `desktopId` (among
// the programs it lists).
bool NamesDefault(std::string_view text, std::string_view mimeType, std::string_view desktopId);

// Whether the user's list names `desktopId` among the type's removed
// associations (which WithDefault takes it out of).
bool IsRemoved(std::string_view text, std::string_view mimeType, std::string_view desktopId);

// `text` with `desktopId` given up for `mimeType`: the type's default line
// gets `previous` back as it was (none: the id leaves the line, which goes
// when nothing is left on it, and a default group left empty goes too), the
// id leaves the type's added associations, and with `wasRemoved` it is back
// among the type's removed associations, where the user had put it.
std::string WithoutProgram(std::string_view text, std::string_view mimeType, std::string_view desktopId,
                           std::string_view previous, bool wasRemoved = false);

}  // namespace k32assoc
