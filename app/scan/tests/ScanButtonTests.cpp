#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/KnownFolders.h"
#include "scan/AcquireManager.h"
#include "scan/ScanButton.h"
#include "testing/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

struct ScriptRun {
  int exitCode = -1;
  std::map<std::string, std::string> said;  // the probe's key=value lines
};

// Runs the script as scanbd does: in scanbd's bare environment (its HOME is
// not the user's), with the scanner and the action in two variables, here
// `device` and `action` (left out when empty).
ScriptRun RunAsScanbd(const fs::path& script, const std::string& device, const std::string& action,
                      fs::path sane = {}, const std::string& asUser = "") {
  if (sane.empty()) sane = vmbtest::MakeScratchDir("sane");
  vmbtest::WriteFile(sane / "dll.conf", "test\n");
  std::string command = "env -i PATH=/usr/bin:/bin HOME=/nonexistent SANE_CONFIG_DIR='" + sane.string() + "'";
  if (!device.empty()) command += " SCANBD_DEVICE='" + device + "'";
  if (!action.empty()) command += " SCANBD_ACTION='" + action + "'";
  if (!asUser.empty()) command += " /usr/sbin/runuser -u " + asUser + " --";
  command += " '" + script.string() + "' 2>/dev/null";
  ScriptRun run;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return run;
  char line[4096];
  while (std::fgets(line, sizeof line, out)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t eq = text.find('=');
    if (eq != std::string::npos) run.said[text.substr(0, eq)] = text.substr(eq + 1);
  }
  const int status = pclose(out);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

fs::perms ModeOf(const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; }

ino_t InodeOf(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The program sits in a folder whose name a shell or scanbd's configuration
// would split or end early without quoting.
fs::path ProgramInAwkwardFolder() {
  const fs::path folder = vmbtest::MakeScratchDir("program") / "it's a \"scan\" $HOME";
  fs::create_directories(folder);
  const fs::path program = folder / "VMB";
  fs::copy_file(SCAN_BUTTON_PROBE, program);
  return program;
}

TEST(ScanButton, ARegisteredButtonPressStartsTheScanFromItsScanner) {
  const fs::path program = ProgramInAwkwardFolder();
  std::error_code ec;
  ASSERT_TRUE(scan::RegisterScanButton(program, ec)) << ec.message();
  const fs::path folder = scan::ScanButtonFolder();
  const fs::path script = folder / scan::kScanButtonScript;
  const fs::path action = folder / scan::kScanButtonAction;
  EXPECT_EQ(ModeOf(folder), fs::perms::owner_all);
  EXPECT_EQ(ModeOf(script), fs::perms::owner_all);
  EXPECT_EQ(ModeOf(action), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ModeOf(folder / scan::kScanButtonRootScript), fs::perms::owner_read | fs::perms::owner_write);
  // scanbd's action names the action script root installs, nothing of the
  // user's; that script names the user's, its quotes kept.
  EXPECT_NE(vmbtest::ReadFile(action).find("script = \"" + std::string(scan::kScanButtonInstalledScript) + "\"\n"),
            std::string::npos);
  EXPECT_EQ(vmbtest::ReadFile(action).find(folder.string()), std::string::npos);
  std::string quoted;
  for (char c : script.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  EXPECT_NE(vmbtest::ReadFile(folder / scan::kScanButtonRootScript).find("script='" + quoted + "'\n"),
            std::string::npos);

  // The same program again leaves the files alone; a moved one rewrites them.
  const ino_t written = InodeOf(script);
  ASSERT_TRUE(scan::RegisterScanButton(program, ec));
  EXPECT_EQ(InodeOf(script), written);

  // A press of the scan button on SANE's test scanner: the program starts
  // with that scanner and event in the user's session, and chooses it.
  ScriptRun run = RunAsScanbd(script, "test:1", "scan");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.said["launched"], "1");
  EXPECT_EQ(run.said["source"], "test:1");
  EXPECT_EQ(run.said["event"], "scan");
  EXPECT_EQ(run.said["selected"], "1");
  EXPECT_EQ(run.said["home"], vmbtest::HomeDir().string());
  // A scanner that is not there is no source to scan from.
  run = RunAsScanbd(script, "genesys:libusb:001:002", "scan");
  EXPECT_EQ(run.said["launched"], "1");
  EXPECT_EQ(run.said["selected"], "0");
  // Words in the values stay inside their argument.
  run = RunAsScanbd(script, "test:0", "copy $HOME `id` StiDevice:x");
  EXPECT_EQ(run.said["source"], "test:0");
  EXPECT_EQ(run.said["event"], "copy $HOME `id` StiDevice:x");
  // Without the scanner or the action the program is not started.
  for (const auto& [device, event] : {std::pair<std::string, std::string>{"test:0", ""}, {"", "scan"}}) {
    run = RunAsScanbd(script, device, event);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.said.empty());
  }

  const fs::path moved = program.parent_path() / "VMB2";
  fs::rename(program, moved);
  ASSERT_TRUE(scan::RegisterScanButton(moved, ec));
  EXPECT_NE(InodeOf(script), written);
  EXPECT_EQ(RunAsScanbd(script, "test:0", "scan").said["launched"], "1");

  EXPECT_FALSE(scan::RegisterScanButton("VMB", ec));  // a relative path starts nothing
  EXPECT_FALSE(scan::RegisterScanButton("/opt/vmb/VMB\nrm -rf ~", ec));
}

TEST(ScanButton, AProgramThatIsGoneTakesItsButtonStartWithIt) {
  const fs::path program = ProgramInAwkwardFolder();
  std::error_code ec;
  ASSERT_TRUE(scan::RegisterScanButton(program, ec)) << ec.message();
  const fs::path folder = scan::ScanButtonFolder();
  fs::remove(program);
  const ScriptRun run = RunAsScanbd(folder / scan::kScanButtonScript, "test:0", "scan");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.said.empty());
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::is_directory(platform::ProgramSettingsFolder()));  // the settings stay
}

// Whether only root can change `path`: it and every folder above it are
// root's and writable by no one else (a folder such as /tmp that others may
// write keeps its entries to their owners with its sticky bit).
::testing::AssertionResult OnlyRootCanChange(const fs::path& path) {
  for (fs::path p = path;; p = p.parent_path()) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0) return ::testing::AssertionFailure() << p << " is not there";
    if (st.st_uid != 0) return ::testing::AssertionFailure() << p << " belongs to " << st.st_uid;
    const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(sticky && p != path && p != path.parent_path()))
      return ::testing::AssertionFailure() << p << " is writable by others (mode " << std::oct << st.st_mode << ")";
    if (p == p.parent_path()) return ::testing::AssertionSuccess();
  }
}

// scanbd often runs as root. Root then runs only the action script installed
// once as root's own (with the block naming it), which starts the user's
// script as that user: whatever the user's processes write into the user's
// files runs as the user, never as root. The user's script run by root, or
// the action script by a third user, refuses.
TEST(ScanButton, RunByRootOnlyRootsOwnFilesRunAndTheProgramStartsAsItsUser) {
  const passwd* nobody = getpwnam("nobody");
  if (getuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the user nobody";
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  if (!getpwnam("daemon")) GTEST_SKIP() << "needs the user daemon";
  // The user's world where that user may read it, outside the test's own.
  char root[] = "/tmp/vmb-scan-button-XXXXXX";
  ASSERT_NE(mkdtemp(root), nullptr);
  const fs::path world = root;
  fs::permissions(world, fs::perms::owner_all | fs::perms::others_exec);
  const fs::path home = world / "home";
  const fs::path config = world / "config";
  const fs::path sane = world / "sane";
  for (const fs::path& p : {home, config, config / "vmb", sane}) fs::create_directories(p);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const fs::path script = scan::ScanButtonFolder() / scan::kScanButtonScript;
  fs::create_directories(script.parent_path());
  const scan::ScanButtonSession session{"nobody", uid, {{"HOME", home.string()}}};
  vmbtest::WriteFile(script, scan::ScanButtonScriptText(SCAN_BUTTON_PROBE, session));
  fs::permissions(script, fs::perms::owner_all);
  vmbtest::WriteFile(sane / "dll.conf", "test\n");
  for (const auto& e : fs::recursive_directory_iterator(world)) ASSERT_EQ(lchown(e.path().c_str(), uid, gid), 0);
  ASSERT_EQ(chown(root, uid, gid), 0);
  for (const fs::path& p : {config, config / "vmb", script.parent_path()})
    fs::permissions(p, fs::perms::owner_all | fs::perms::others_exec);

  // Installed as the setup says: root's own files in a folder of root's.
  char system[] = "/tmp/vmb-scan-root-XXXXXX";
  ASSERT_NE(mkdtemp(system), nullptr);
  fs::permissions(system, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const fs::path installed = fs::path(system) / scan::kScanButtonRootScript;
  const fs::path block = fs::path(system) / "vmb.conf";
  vmbtest::WriteFile(installed, scan::ScanButtonRootScriptText(script, session));
  vmbtest::WriteFile(block, scan::ScanButtonActionText(installed));
  fs::permissions(installed, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(block, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
  // What root reads and runs: the block, and the one script it names.
  EXPECT_TRUE(OnlyRootCanChange(block));
  const std::string text = vmbtest::ReadFile(block);
  const size_t at = text.find("script = \"");
  ASSERT_NE(at, std::string::npos);
  const fs::path named = text.substr(at + 10, text.find('"', at + 10) - at - 10);
  EXPECT_EQ(named, installed);
  EXPECT_TRUE(OnlyRootCanChange(named));
  EXPECT_FALSE(OnlyRootCanChange(script));

  ScriptRun run = RunAsScanbd(installed, "test:1", "scan", sane);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.said["uid"], std::to_string(uid));
  EXPECT_EQ(run.said["home"], home.string());
  EXPECT_EQ(run.said["source"], "test:1");
  EXPECT_EQ(run.said["selected"], "1");
  // The user's script rewritten by the user's processes runs as the user.
  const auto usersScript = [&](const std::string& content) {
    vmbtest::WriteFile(script, content);
    ASSERT_EQ(lchown(script.c_str(), uid, gid), 0);
    fs::permissions(script, fs::perms::owner_all);
  };
  usersScript("#!/bin/sh\necho uid=$(id -u)\n");
  run = RunAsScanbd(installed, "test:1", "scan", sane);
  EXPECT_EQ(run.said["uid"], std::to_string(uid));
  // Root running the user's script itself (the setup before) is refused,
  // and so is a third user running the action script.
  usersScript(scan::ScanButtonScriptText(SCAN_BUTTON_PROBE, session));
  run = RunAsScanbd(script, "test:1", "scan", sane);
  EXPECT_EQ(run.exitCode, 77);
  EXPECT_TRUE(run.said.empty());
  run = RunAsScanbd(installed, "test:1", "scan", sane, "daemon");
  EXPECT_EQ(run.exitCode, 77);
  EXPECT_TRUE(run.said.empty());
  std::error_code ec;
  fs::remove_all(world, ec);
  fs::remove_all(system, ec);
}

// The scanner that scanbd names may reach the program as itself, or, where
// scanbd holds it, through its manager behind SANE's net backend.
TEST(ScanButton, TheButtonsScannerIsFoundAmongTheSources) {
  const struct {
    std::vector<std::string> sources;
    std::string device, expected;
  } cases[] = {
      {{"test:0", "test:1"}, "test:1", "test:1"},
      {{"net:localhost:test:1", "test:1"}, "test:1", "test:1"},  // itself first
      {{"net:localhost:test:0", "net:localhost:test:1"}, "test:1", "net:localhost:test:1"},
      {{"net:localhost:xtest:1", "test:11", "TEST:1"}, "test:1", ""},  // whole names only
      {{"net::test:1", "v4l:test:1"}, "test:1", ""},                    // a host, and net only
      {{"test:0"}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    EXPECT_EQ(scan::FindButtonSource(c.sources, c.device), c.expected);
  }
}

}  // namespace
