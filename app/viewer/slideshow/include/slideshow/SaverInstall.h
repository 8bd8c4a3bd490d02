#pragma once
// A slideshow made the desktop's screen saver. The screen-saver daemon of
// Linux desktops that runs programs of its own choosing reads the user's
// ~/.xscreensaver: its "programs" list names each saver's command, "mode"
// and "selected" which one runs. Installing adds (or replaces) the player's
// entry there and selects it; the user's other entries stay as they are,
// every line the entry does not need changed kept byte for byte (its
// continuation backslashes and Windows line ends too).

#include <optional>
#include <string>

namespace slideshow {

// The command that plays `package` with the player `program` on the saver's
// window; none when a path cannot be quoted for the daemon's shell (a quote,
// a backslash or a line break in it).
std::optional<std::string> SaverCommand(const std::string& program, const std::string& package);

// `config` (the text of ~/.xscreensaver, "" for none) with the entry
// "`label`" running `command` in its programs list, selected to run alone.
// An earlier entry running the same command is replaced, so installing
// twice gives the same text.
std::string WithSaverProgram(const std::string& config, const std::string& label, const std::string& command);

// Whether the daemon's program is installed (on the search path).
bool HasSaverDaemon();

// Writes the entry into the user's ~/.xscreensaver (replaced whole, its
// mode kept); false when it cannot be read or written.
bool InstallSaverProgram(const std::string& label, const std::string& command);

}  // namespace slideshow
