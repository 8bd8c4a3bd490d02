// The scanner button's action script and scanbd action block.

#include "scan/ScanButton.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/AtomicFile.h"
#include "platform/KnownFolders.h"

namespace scan {
namespace {

namespace fs = std::filesystem;

// What the program needs of the user's session to find its settings, the
// running program and the display.
constexpr const char* kSessionVariables[] = {
    "HOME",    "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME",           "XDG_RUNTIME_DIR",
    "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",      "DBUS_SESSION_BUS_ADDRESS", "LANG",
};

// One word for the shell, whatever it holds.
std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A string of scanbd's configuration (libconfuse): in double quotes, with
// the quote and the backslash escaped.
std::string ConfigQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool WriteIfChanged(const fs::path& path, const std::string& text, fs::perms mode, std::error_code& ec) {
  std::string old;
  // Kept apart from ec, because a file that is missing or unreadable only means that it has to be
  // written.
  std::error_code readError;
  if (!(platform::ReadWholeFile(path, old, readError, 1 << 20) && old == text) &&
      !platform::WriteFileAtomic(path, text, ec))
    return false;
  // Set even when the text was already right, so a file whose mode was changed gets it back.
  fs::permissions(path, mode, ec);
  return !ec;
}

}  // namespace

ScanButtonSession CurrentScanButtonSession() {
  ScanButtonSession session;
  session.uid = getuid();
  // The result lies in storage that later calls may reuse, so the name is copied at once.
  if (const passwd* pw = getpwuid(session.uid)) session.user = pw->pw_name;
  // A user without an account entry, or with an empty name there, is known by number.
  if (session.user.empty()) session.user = std::to_string(session.uid);
  // Empty variables are left out like unset ones, so the script does not export them.
  for (const char* name : kSessionVariables)
    if (const char* value = std::getenv(name); value && *value) session.environment.emplace_back(name, value);
  return session;
}

fs::path ScanButtonFolder() { return platform::ProgramSettingsFolder() / "scan-button"; }

// Builds the script that runs as the user. Paths and names from outside are quoted once, as shell
// variables at the top, and the fixed text below refers to those variables.
std::string ScanButtonScriptText(const fs::path& program, const ScanButtonSession& session) {
  const fs::path folder = ScanButtonFolder();
  std::string text =
      "#!/bin/sh\n"
      "# The scanner button's start of VMB, written by the program for its user.\n"
      "# scanbd runs it with the scanner's SANE name in SCANBD_DEVICE and the\n"
      "# button's action in SCANBD_ACTION; the program scans from that scanner\n"
      "# (a program that already runs takes the scan over). It lasts as long as\n"
      "# the program that it starts, so that scanbd leaves the scanner alone\n"
      "# meanwhile. It runs as its user only: scanbd running as root starts it\n"
      "# through " + std::string(kScanButtonInstalledScript) + " (" + std::string(kScanButtonRootScript) +
      " beside it, installed by root).\n";
  text += "program=" + ShellQuoted(program.string()) + "\n";
  text += "user=" + ShellQuoted(session.user) + "\n";
  text += "uid=" + std::to_string(session.uid) + "\n";
  text += "here=" + ShellQuoted(folder.string()) + "\n";
  // The fallback applies only when scanbd passes no PATH or an empty one.
  text += "PATH=\"${PATH:-/usr/bin:/bin}\"\n";
  // The order of the tests matters: the user is checked before the clean-up, so another account
  // that runs the script stops before it removes files. The clean-up deletes the three generated
  // files by name, and rmdir then removes the folder only if nothing else is in it.
  text +=
      "if [ \"$(id -u)\" != \"$uid\" ]; then\n"
      "  # Root too: root runs the installed " + std::string(kScanButtonRootScript) + ", which starts this as $user.\n"
      "  echo \"$0: runs as $user only\" >&2\n"
      "  exit 77\n"
      "fi\n"
      "if [ ! -x \"$program\" ]; then\n"
      "  # The program is gone, and with it its button start.\n"
      "  rm -f \"$here/" + std::string(kScanButtonScript) + "\" \"$here/" + std::string(kScanButtonAction) +
      "\" \"$here/" + std::string(kScanButtonRootScript) + "\"\n"
      "  rmdir \"$here\" 2>/dev/null\n"
      "  echo \"$0: $program is gone; the scanner button no longer starts it\" >&2\n"
      "  exit 1\n"
      "fi\n"
      "if [ -z \"${SCANBD_DEVICE:-}\" ] || [ -z \"${SCANBD_ACTION:-}\" ]; then\n"
      "  echo \"$0: SCANBD_DEVICE and SCANBD_ACTION name the scanner and the button\" >&2\n"
      "  exit 2\n"
      "fi\n";
  // Values are quoted because they may hold blanks or quotes. Names go in bare, as
  // CurrentScanButtonSession takes them from its fixed list.
  for (const auto& [name, value] : session.environment) text += "export " + name + "=" + ShellQuoted(value) + "\n";
  // The shell is replaced by the program, so the process scanbd waits for is the program itself.
  text += "exec \"$program\" \"StiDevice:$SCANBD_DEVICE\" \"StiEvent:$SCANBD_ACTION\"\n";
  return text;
}

// Builds the script that an administrator installs for scanbd. It sets PATH itself instead of
// taking over the one it was started with, and holds the user, the number and the script's path as
// quoted variables.
std::string ScanButtonRootScriptText(const fs::path& userScript, const ScanButtonSession& session) {
  std::string text =
      "#!/bin/sh\n"
      "# scanbd's action for VMB's scanner button. Install it once, owned by root:\n"
      "#   install -o root -g root -m 0755 " + std::string(kScanButtonRootScript) + " " +
      std::string(kScanButtonInstalledScript) + "\n"
      "# Run by root it reads and runs nothing of the user's: it starts the\n"
      "# user's own script as that user, with the scanner and the button.\n"
      "PATH=/usr/sbin:/usr/bin:/sbin:/bin\n";
  text += "user=" + ShellQuoted(session.user) + "\n";
  text += "uid=" + std::to_string(session.uid) + "\n";
  text += "script=" + ShellQuoted(userScript.string()) + "\n";
  // Root changes to the user with runuser before the user's script is opened; the user's own
  // account opens it directly, and other accounts end with 77. runuser without a login option
  // keeps the environment, so the scanner and button names reach the second script.
  text +=
      "if [ -z \"${SCANBD_DEVICE:-}\" ] || [ -z \"${SCANBD_ACTION:-}\" ]; then\n"
      "  echo \"$0: SCANBD_DEVICE and SCANBD_ACTION name the scanner and the button\" >&2\n"
      "  exit 2\n"
      "fi\n"
      "# The user's own shell opens the script, never root.\n"
      "case \"$(id -u)\" in\n"
      "  0) exec runuser -u \"$user\" -- /bin/sh \"$script\" ;;\n"
      "  \"$uid\") exec /bin/sh \"$script\" ;;\n"
      "esac\n"
      "echo \"$0: runs as root or $user only\" >&2\n"
      "exit 77\n";
  return text;
}

std::string ScanButtonActionText(const fs::path& installedScript) {
  // The device filter matches any scanner, and the action filter matches options whose names begin
  // with scan. The trigger fires when such an option goes from 1 to 0. The path stands in a
  // configuration string, so it gets that file's quoting, not the shell's.
  return "# scanbd: a scanner's scan button starts VMB. Install this file once,\n"
         "# owned by root, and name it at the end of scanbd.conf:\n"
         "#   install -o root -g root -m 0644 " + std::string(kScanButtonAction) + " /etc/scanbd/vmb.conf\n"
         "#   include(\"/etc/scanbd/vmb.conf\")\n"
         "# The script it names is " + std::string(kScanButtonRootScript) + ", installed as that path.\n"
         "device vmb {\n"
         "  filter = \"^.*\"\n"
         "  desc = \"VMB\"\n"
         "  action scan {\n"
         "    filter = \"^scan.*\"\n"
         "    numerical-trigger {\n"
         "      from-value = 1\n"
         "      to-value = 0\n"
         "    }\n"
         "    desc = \"Scan with VMB\"\n"
         "    script = " + ConfigQuoted(installedScript.string()) + "\n"
         "  }\n"
         "}\n";
}

// Writes the three files into the user's settings folder. The two meant for root are only prepared
// here; the action starts nothing until they have been installed as their own text describes.
// Calling it again refreshes the stored session and rewrites only files whose text differs.
bool RegisterScanButton(const fs::path& program, std::error_code& ec) {
  ec.clear();
  // A line break would end the script's and the block's strings early.
  if (!program.is_absolute() || program.string().find_first_of("\r\n") != std::string::npos) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  const fs::path folder = ScanButtonFolder();
  if (!platform::MakeProgramSettingsFolder(ec)) return false;
  fs::create_directory(folder, ec);
  // The error code is tested instead of the return value, because create_directory also returns
  // false when the folder is already there.
  if (ec) return false;
  // The folder is closed to other users before any script is written into it.
  fs::permissions(folder, fs::perms::owner_all, ec);
  if (ec) return false;
  const fs::path script = folder / kScanButtonScript;
  // Taken at the time of registering, so the scripts keep this session's display and bus addresses
  // until the next call.
  const ScanButtonSession session = CurrentScanButtonSession();
  // Stops at the first file that fails, with its error left in ec; files already written stay. The
  // user's script may be executed by its owner, while the other two are only read and written,
  // since the install commands in their text set the final mode.
  return WriteIfChanged(script, ScanButtonScriptText(program, session), fs::perms::owner_all, ec) &&
         WriteIfChanged(folder / kScanButtonRootScript, ScanButtonRootScriptText(script, session),
                        fs::perms::owner_read | fs::perms::owner_write, ec) &&
         WriteIfChanged(folder / kScanButtonAction, ScanButtonActionText(kScanButtonInstalledScript),
                        fs::perms::owner_read | fs::perms::owner_write, ec);
}

}  // namespace scan
