#pragma once
// The user's and the program's well-known folders, found by the XDG rules.
// Every answer is worked out from the environment at the time of the call:
// nothing is cached, so a change of $HOME or an XDG variable is seen at once.
// Paths come without a trailing separator.

#include <filesystem>
#include <system_error>

namespace platform {

// $HOME, or the password database's home folder when $HOME is unset.
std::filesystem::path HomeFolder();

// Application data: $XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config.
std::filesystem::path AppDataFolder();

// The program's own settings folder inside the application data folder
// (<application data>/vmb). The registry hives and the program's ini files
// live here. Not created by this call.
std::filesystem::path ProgramSettingsFolder();
// Makes the program's settings folder (mode 0700, its parents as needed)
// when it is missing. False with `ec` set when it cannot be made.
bool MakeProgramSettingsFolder(std::error_code& ec);

// Local application data: $XDG_DATA_HOME when absolute, else ~/.local/share.
std::filesystem::path LocalAppDataFolder();

// The temporary folder: $TMPDIR when absolute, else /tmp.
std::filesystem::path TempFolder();

// The user's pictures, documents and desktop folders, from the XDG user
// folders file ($XDG_CONFIG_HOME/user-dirs.dirs); the home folder when the
// file does not name them.
std::filesystem::path PicturesFolder();
std::filesystem::path DocumentsFolder();
std::filesystem::path DesktopFolder();

// The folder that holds the running program (from /proc/self/exe).
std::filesystem::path ProgramFolder();

// A private folder of ours under the temporary folder ("vmb-<uid>", mode
// 0700), made when missing. An existing entry of that name is accepted only
// when it is a real folder (not a symbolic link) owned by this user; its mode
// is then tightened to 0700. Returns an empty path and sets `ec` otherwise.
std::filesystem::path PrivateTempRoot(std::error_code& ec);

// The runtime folder: $XDG_RUNTIME_DIR when it is an absolute path to an
// existing folder, else the private temporary root. Empty with `ec` set when
// neither is available.
std::filesystem::path RuntimeFolder(std::error_code& ec);

}  // namespace platform
