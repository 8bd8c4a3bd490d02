// The program as the desktop's default: the desktop entry it writes is run by
// the desktop's own launchers (xdg-open, gio) with the file, also from a
// folder whose name needs quoting; the user's mimeapps.list keeps every line
// the program does not own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "FileAssociations.h"
#include "MimeAppsList.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs `argv` with the test's environment, `set` added (and replacing) and
// `unset` removed; answers the exit code, its output in `output`.
int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& set = {},
        const std::vector<std::string>& unset = {}, std::string* output = nullptr) {
  std::vector<std::string> envStore = set;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const std::string& s : set) drop = drop || std::string_view(s).substr(0, s.find('=')) == name;
    for (const std::string& u : unset) drop = drop || u == name;
    if (!drop) envStore.emplace_back(entry);
  }
  std::vector<char*> envp, args;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStore = argv;
  for (auto& a : argStore) args.push_back(a.data());
  args.push_back(nullptr);
  const fs::path out = vmbtest::MakeScratchDir("run") / "output.txt";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (output) *output = vmbtest::ReadFile(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool HasProgram(const std::string& name) { return RunProgram({"sh", "-c", "command -v \"$0\"", name}) == 0; }

// A program standing in for ours: it writes the arguments it was given, one
// a line, to the file $STAND_IN_OUT.
fs::path MakeStandIn(const fs::path& folder, const std::string& name) {
  fs::create_directories(folder);
  const fs::path program = folder / name;
  vmbtest::WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$STAND_IN_OUT.new\"\n"
                              "mv \"$STAND_IN_OUT.new\" \"$STAND_IN_OUT\"\n");
  fs::permissions(program, fs::perms::owner_all);
  return program;
}

// What the stand-in was given, once it has run.
std::string WaitForStandIn(const fs::path& out) {
  const auto end = std::chrono::steady_clock::now() + vmbuitest::kBusyMachineLimit;
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(out)) return vmbtest::ReadFile(out);
    std::this_thread::sleep_for(50ms);
  }
  return "(the program never ran)";
}

fs::path UserMimeApps() { return fs::path(std::getenv("XDG_CONFIG_HOME")) / "mimeapps.list"; }
fs::path UserApplications() { return fs::path(std::getenv("XDG_DATA_HOME")) / "applications"; }

}  // namespace

// The Exec line quotes a program's path only when it holds a reserved
// character, doubles its percent signs and escapes the string; every entry
// passes the desktop's validator.
TEST(DesktopEntry, TheExecLineIsWrittenAsDesktopEntriesAsk) {
  struct Case {
    std::string program;
    std::string exec;
  };
  const Case cases[] = {
      {"/opt/vmb/bin/VMB", "Exec=/opt/vmb/bin/VMB %F"},
      {"/opt/my pictures/VMB", "Exec=\"/opt/my pictures/VMB\" %F"},
      {"/opt/100%/VMB", "Exec=/opt/100%%/VMB %F"},
      {"/opt/a \"b\" $c `d` \\e/VMB", "Exec=\"/opt/a \\\\\"b\\\\\" \\\\$c \\\\`d\\\\` \\\\\\\\e/VMB\" %F"},
      {"/opt/it's (new)/50% & more/VMB", "Exec=\"/opt/it's (new)/50%% & more/VMB\" %F"},
  };
  const bool validator = HasProgram("desktop-file-validate");
  for (const Case& c : cases) {
    const std::string text = k32assoc::DesktopEntryText("Pictures \\ \"Browser\"\nnew", c.program);
    EXPECT_NE(text.find("\n" + c.exec + "\n"), std::string::npos) << c.program << "\n" << text;
    EXPECT_NE(text.find("\nName=Pictures \\\\ \"Browser\" new\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nKeywords=photo;"), std::string::npos) << text;  // found by a desktop's search
    if (!validator) continue;
    const fs::path file = vmbtest::MakeScratchDir("entry") / "vmb85-image.desktop";
    vmbtest::WriteFile(file, text);
    std::string said;
    EXPECT_EQ(RunProgram({"desktop-file-validate", file.string()}, {}, {}, &said), 0) << text << said;
    EXPECT_EQ(said, "") << text;
  }
  if (!validator) GTEST_SKIP() << "desktop-file-validate is not installed (scripts/install-deps)";
}

// Made the default for JPEG pictures, the entry is run with the picture by
// xdg-open and by gio open: from a plain folder by both, and from a folder
// whose name needs quoting by gio (and xdg-open on a desktop that hands
// the file to gio; xdg-open's own search splits the line on blanks and runs
// only a plain path).
TEST(DesktopEntry, TheDesktopsLaunchersRunItWithTheFile) {
  if (!HasProgram("xdg-open") || !HasProgram("gio")) GTEST_SKIP() << "xdg-open or gio is not installed";
  const fs::path picture = vmbtest::MakeScratchDir("photos") / "DSC 0100.jpg";
  fs::copy_file(fs::path(VMB_CAMERA_PHOTOS) / "CanonEOS450D.jpg", picture);
  fs::create_directories(UserApplications());
  const fs::path plain = MakeStandIn(vmbtest::MakeScratchDir("plain") / "bin", "stand-in");
  // (Not a percent sign: the toolkit looks for the program before it undoes
  // the doubled sign, and finds none.)
  const fs::path odd = MakeStandIn(vmbtest::MakeScratchDir("odd") / "my \"pictures\" $HOME (new) & co", "stand in");
  const std::string id = "vmb85-image.desktop";
  vmbtest::WriteFile(UserMimeApps(), k32assoc::WithDefault("", "image/jpeg", id));

  struct Launch {
    const fs::path* program;
    std::vector<std::string> argv;
    std::string desktop;  // XDG_CURRENT_DESKTOP, "" for none
  };
  const Launch launches[] = {
      {&plain, {"xdg-open", picture.string()}, ""},
      {&plain, {"gio", "open", picture.string()}, ""},
      {&odd, {"gio", "open", picture.string()}, ""},
      {&odd, {"xdg-open", picture.string()}, "GNOME"},
  };
  int n = 0;
  for (const Launch& l : launches) {
    vmbtest::WriteFile(UserApplications() / id, k32assoc::DesktopEntryText("VMB", l.program->string()));
    const fs::path out = vmbtest::TempDir() / ("stand-in-" + std::to_string(++n) + ".txt");
    std::vector<std::string> set = {"STAND_IN_OUT=" + out.string(), "DISPLAY=:4242"};
    std::vector<std::string> unset = {"WAYLAND_DISPLAY", "BROWSER"};
    if (l.desktop.empty()) unset.push_back("XDG_CURRENT_DESKTOP");
    else set.push_back("XDG_CURRENT_DESKTOP=" + l.desktop);
    std::string said;
    const int code = RunProgram(l.argv, set, unset, &said);
    EXPECT_EQ(code, 0) << l.argv[0] << " " << *l.program << "\n" << said;
    if (code == 0)
      EXPECT_EQ(WaitForStandIn(out), picture.string() + "\n") << l.argv[0] << " " << *l.program << "\n" << said;
  }
}

// Made the default and given up again, the program leaves the user's list as
// it was, byte for byte: comments, other groups, other types, their order
// and Windows line ends, several default lines of a type (the last is the
// one in effect), a default group it had to make, and the user's own line
// that removed the program from a type. Giving up takes it out of the added
// associations an older version (or the desktop) put it in.
TEST(MimeAppsList, OnlyTheProgramsLinesChange) {
  const std::string id = "vmb85-image.desktop";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"comments and groups",
       "# my defaults, kept by hand\n[Added Associations]\nimage/png=other-viewer.desktop;\n\n"
       "[Default Applications]\n# the viewer I like\nimage/png=other-viewer.desktop;\ntext/plain = editor.desktop;\n"
       "\n[Removed Associations]\nimage/gif=old.desktop;\n"},
      {"windows line ends",
       "; not a comment to us but kept\r\n[Default Applications]\r\nimage/png=other-viewer.desktop;\r\n"
       "text/plain=editor.desktop;\r\n"},
      {"no default group, no last line end", "# only a comment\n[Added Associations]\ntext/plain=editor.desktop;"},
      {"no default group", "# only a comment\n[Added Associations]\ntext/plain=editor.desktop;\n"},
      {"two default lines of a type",
       "[Default Applications]\nimage/jpeg=first.desktop;\ntext/plain=editor.desktop;\nimage/jpeg=second.desktop;\n"},
      {"the program removed by the user", "[Removed Associations]\nimage/jpeg=" + id + ";\n"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    std::string made = k32assoc::WithDefault(c.text, "image/jpeg", id);
    made = k32assoc::WithDefault(made, "image/png", id);
    EXPECT_NE(made.find("image/jpeg=" + id + ";"), std::string::npos) << c.what << "\n" << made;
    EXPECT_NE(made.find("image/png=" + id + ";"), std::string::npos) << c.what << "\n" << made;
    if (c.text.find("\r\n") != std::string::npos) {
      size_t bare = 0;
      for (size_t i = 0; i < made.size(); ++i) bare += made[i] == '\n' && (i == 0 || made[i - 1] != '\r');
      EXPECT_EQ(bare, 0u) << c.what << "\n" << made;
    }
    // Every line of the user's stays, in its order.
    size_t at = 0;
    for (size_t start = 0; start < c.text.size();) {
      const size_t end = c.text.find('\n', start);
      const std::string line = c.text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      // Not a default the program takes (for image/jpeg the line in effect).
      const std::string jpeg = k32assoc::UsersDefault(c.text, "image/jpeg");
      if (line.find("image/png=other") == std::string::npos && (jpeg.empty() || line != "image/jpeg=" + jpeg)) {
        const size_t found = made.find(line, at);
        EXPECT_NE(found, std::string::npos) << c.what << ": " << line << "\n" << made;
        if (found != std::string::npos) at = found + line.size();
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
    // The line in effect, the last of the type's, is the program's.
    EXPECT_EQ(made.rfind("image/jpeg="), made.find("image/jpeg=" + id + ";", made.find("[Default"))) << c.what;
    const bool removed = k32assoc::IsRemoved(c.text, "image/jpeg", id);
    EXPECT_FALSE(k32assoc::IsRemoved(made, "image/jpeg", id)) << c.what;
    EXPECT_FALSE(k32assoc::NamesDefault(c.text, "image/jpeg", id)) << c.what;
    EXPECT_TRUE(k32assoc::NamesDefault(made, "image/jpeg", id)) << c.what;
    std::string back = k32assoc::WithoutProgram(made, "image/png", id, k32assoc::UsersDefault(c.text, "image/png"),
                                                k32assoc::IsRemoved(c.text, "image/png", id));
    back = k32assoc::WithoutProgram(back, "image/jpeg", id, k32assoc::UsersDefault(c.text, "image/jpeg"), removed);
    // Byte for byte, but for the line end a file without one at its end gets.
    if (c.text.empty() || c.text.back() == '\n') EXPECT_EQ(back, c.text) << c.what;
    if (!removed) EXPECT_EQ(back.find(id), std::string::npos) << c.what << "\n" << back;
  }

  // An entry put among the added associations and the removed ones.
  const std::string gio =
      "[Added Associations]\nimage/jpeg=vmb85-image.desktop;other.desktop;\nimage/png=vmb85-image.desktop;\n"
      "[Removed Associations]\nimage/jpeg=vmb85-image.desktop;\n[Default Applications]\nimage/jpeg=other.desktop;\n";
  const std::string made = k32assoc::WithDefault(gio, "image/jpeg", id);
  EXPECT_EQ(made,
            "[Added Associations]\nimage/jpeg=vmb85-image.desktop;other.desktop;\nimage/png=vmb85-image.desktop;\n"
            "[Removed Associations]\n[Default Applications]\nimage/jpeg=vmb85-image.desktop;\n");
  EXPECT_EQ(k32assoc::UsersDefault(gio, "image/jpeg"), "other.desktop;");
  // Added or removed, the program is no default.
  EXPECT_FALSE(k32assoc::NamesDefault(gio, "image/jpeg", id));
  EXPECT_TRUE(k32assoc::NamesDefault(gio, "image/jpeg", "other.desktop"));
  EXPECT_EQ(k32assoc::WithoutProgram(k32assoc::WithoutProgram(made, "image/jpeg", id, "other.desktop;"), "image/png",
                                     id, ""),
            "[Added Associations]\nimage/jpeg=other.desktop;\n[Removed Associations]\n[Default Applications]\n"
            "image/jpeg=other.desktop;\n");
}
