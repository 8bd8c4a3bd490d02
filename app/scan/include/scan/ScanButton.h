#pragma once
// The start of a scan by a scanner's own button. On Linux the buttons are
// watched by scanbd, which runs an action script with the scanner's SANE
// name in SCANBD_DEVICE and the button's action in SCANBD_ACTION. The
// program keeps such a script for its user: it starts the program with
// "StiDevice:<scanner>" and "StiEvent:<action>", the start that
// CAcquireManager::InitSti reads (a program that already runs takes the
// scan over).
//
// scanbd often runs as root, and nothing the user's processes can change
// may be run or read by root: any program of the user's could rewrite it
// and so act as root at the next press. So root runs only an action script
// that the administrator installs once, owned by root (the program writes
// it beside the user's script, with a scanbd action block naming its
// installed place, for the administrator to read and install). It passes
// the scanner and the action to the user's script, run as that user with
// nothing else of root's: the user's script is opened by the user's shell,
// never by root.
//
// The user's script carries the user's session (home, XDG folders, display,
// session bus) as the program had it when it wrote the script, since scanbd
// runs its scripts outside any session. Run by anyone but its user it
// refuses. When the program it names is gone, it removes itself and the
// files beside it.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace scan {

constexpr char kScanButtonScript[] = "scan-button.sh";
constexpr char kScanButtonAction[] = "scanbd-action.conf";
// The action script root runs, as the program writes it for installing.
constexpr char kScanButtonRootScript[] = "vmb-scan-button";
// Where the administrator installs it (root:root, mode 0755).
constexpr char kScanButtonInstalledScript[] = "/usr/local/libexec/vmb-scan-button";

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

// The texts of the files: the user's script for the program at `program`
// (an absolute path), the action script to install for root, which hands a
// press to the user's script at `userScript` as the session's user, and the
// scanbd action block naming the installed action script.
std::string ScanButtonScriptText(const std::filesystem::path& program, const ScanButtonSession& session);
std::string ScanButtonRootScriptText(const std::filesystem::path& userScript, const ScanButtonSession& session);
std::string ScanButtonActionText(const std::filesystem::path& installedScript);

// Writes the user's script (mode 0700), the action script to install and
// the action block (0600) for `program` and this session, in a folder of
// the user's alone; files that already say the same are left as they are.
// False with `ec` set when a file cannot be written or `program` is not
// absolute.
bool RegisterScanButton(const std::filesystem::path& program, std::error_code& ec);

}  // namespace scan
