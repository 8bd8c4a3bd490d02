#pragma once
// The start of a scan by a scanner's own button. On Linux the buttons are
// watched by scanbd, which runs an action script with the scanner's SANE
// name in SCANBD_DEVICE and the button's action in SCANBD_ACTION. The
// program keeps such a script for its user: it starts the program with
// "StiDevice:<scanner>" and "StiEvent:<action>", the start that
// CAcquireManager::InitSti reads (a program that already runs takes the
// scan over). Beside it lies a scanbd action block that names the script,
// for scanbd.conf to include.
//
// The script carries the user's session (home, XDG folders, display, session
// bus) as the program had it when it wrote the script, since scanbd runs
// its scripts outside any session. Run by scanbd as root, it goes on as the
// user who wrote it; run by anyone else, it refuses. When the program it
// names is gone, the script removes itself and the action block.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace scan {

constexpr char kScanButtonScript[] = "scan-button.sh";
constexpr char kScanButtonAction[] = "scanbd-action.conf";

// Whose program the script starts, and in which session.
struct ScanButtonSession {
  std::string user;
  uid_t uid = 0;
  std::vector<std::pair<std::string, std::string>> environment;  // exported in this order
};

// This process's user and the session variables it has (unset ones left out).
ScanButtonSession CurrentScanButtonSession();

// <program settings folder>/scan-button: the script and the action block.
std::filesystem::path ScanButtonFolder();

// The texts of the two files for the program at `program` (an absolute path).
std::string ScanButtonScriptText(const std::filesystem::path& program, const ScanButtonSession& session);
std::string ScanButtonActionText(const std::filesystem::path& script);

// Writes the script (mode 0700) and the action block for `program` and this
// session, in a folder of the user's alone; files that already say the same
// are left as they are. False with `ec` set when a file cannot be written
// or `program` is not absolute.
bool RegisterScanButton(const std::filesystem::path& program, std::error_code& ec);

}  // namespace scan
