// Installed programs: splitting command lines, the chooser's list from the
// desktop's application files, the maker's programs in the registry and the
// ini file, web addresses and starting an editor.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "appcore/Preferences.h"
#include "k32Comm/SystemInfo.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "prefs/EditorLauncher.h"
#include "prefs/InstalledPrograms.h"
#include "prefs/ProgramList.h"

using namespace prefs;
namespace fs = std::filesystem;

namespace {

// The tests share this folder, and two of them use its "bin" subfolder, so leftovers from one can
// be seen by another.
fs::path Temp() { return fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp"); }

// Writes a shell script with execute permission, so it passes as an installed program and can
// really be run. The parent folders are made first because a file stream doesn't create them.
fs::path MakeProgram(const fs::path& path, const std::string& body = "exit 0\n") {
  fs::create_directories(path.parent_path());
  // The unnamed stream is closed at the end of this statement, so the script is complete before
  // its mode changes or anything starts it.
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0755);
  return path;
}

// An empty value name sets the key's default value. The assertion leaves only this helper on
// failure, not the calling test.
void PutText(HKEY root, const std::string& key, const char* name, const std::string& value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  // The stored size counts the terminating null, as REG_SZ data should: "abc" is written as 4
  // bytes.
  RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
}

}  // namespace

TEST(PrefsPrograms, SplitProgramCommand) {
  const fs::path bin = Temp() / "bin";
  MakeProgram(bin / "viewer");
  MakeProgram(bin / "Old Editor.exe");
  MakeProgram(bin / "my editor");
  // The search path is this one folder, so the bare name "viewer" must resolve here and
  // "missing-program" can't be found on the host.
  setenv("PATH", bin.c_str(), 1);
  struct Case {
    std::string command, name, path;
  };
  const std::string dir = bin.string();
  // The cases expect arguments and quotes to be dropped, leading blanks skipped, and ".exe" cut
  // from the name but kept in the path. A program that doesn't exist leaves both results empty.
  for (const Case& c : {Case{"", "", ""}, Case{"viewer %F", "viewer", dir + "/viewer"},
                        Case{dir + "/viewer --new-window %U", "viewer", dir + "/viewer"},
                        Case{"\"" + dir + "/my editor\" %f", "my editor", dir + "/my editor"},
                        Case{"\"" + dir + "/Old Editor.exe\"", "Old Editor", dir + "/Old Editor.exe"},
                        Case{"  viewer", "viewer", dir + "/viewer"}, Case{"missing-program %f", "", ""},
                        Case{dir + "/nothing-here", "", ""}}) {
    // Both start as "x", so the cases that expect empty results prove that the call clears them
    // rather than leaving them alone.
    std::string name = "x", path = "x";
    SplitProgramCommand(c.command, name, path);
    EXPECT_EQ(name, c.name) << c.command;
    EXPECT_EQ(path, c.path) << c.command;
  }
}

TEST(PrefsPrograms, ChooserListComesFromTheDesktopApplications) {
  const fs::path data = Temp() / "xdg-data";
  const fs::path apps = data / "applications";
  fs::create_directories(apps);
  const fs::path bin = Temp() / "bin";
  MakeProgram(bin / "paint");
  MakeProgram(bin / "shower");
  setenv("PATH", bin.c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  // Points the system-wide data search at a folder this test doesn't create, which keeps the
  // host's own applications out of the list.
  setenv("XDG_DATA_DIRS", (Temp() / "no-system-data").c_str(), 1);
  // Each application file gets the common header here, so the bodies below differ only in what is
  // tested: a bare program name, a full path, a hidden entry and a program that isn't installed.
  auto desktop = [&](const char* file, const std::string& body) {
    std::ofstream(apps / file) << "[Desktop Entry]\nType=Application\n" << body;
  };
  desktop("paint.desktop", "Name=Paint Program\nExec=paint %F\nIcon=paint-icon\n");
  desktop("shower.desktop", "Name=Picture Shower\nExec=" + (bin / "shower").string() + " %U\n");
  desktop("hidden.desktop", "Name=Hidden\nExec=paint\nNoDisplay=true\n");
  desktop("gone.desktop", "Name=Gone\nExec=not-installed %f\n");

  std::vector<PROGRAMENTRY> list;
  std::vector<std::string> icons;
  ASSERT_TRUE(BuildProgramList(list, &icons));
  // Icons are matched to programs by index, so both lists must have the same length before the
  // loop reads them side by side.
  ASSERT_EQ(icons.size(), list.size());
  std::vector<std::string> names;
  for (size_t i = 0; i < list.size(); ++i) {
    const PROGRAMENTRY& e = list[i];
    // The entry's name is that of the program, "paint", not the title "Paint Program"; an
    // application file without an icon line gives an empty icon.
    EXPECT_EQ(icons[i], std::string(e.name) == "paint" ? "paint-icon" : "") << e.name;
    names.push_back(e.name);
    EXPECT_EQ(e.extension[0], '\0');
    EXPECT_TRUE(fs::exists(e.path)) << e.path;
  }
  // Sorted because the test makes no demand on the order in which the application files are read.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"paint", "shower"}));
}

TEST(PrefsPrograms, InstalledProgramByVersionKeysAndIni) {
  const fs::path v10 = Temp() / "v10";
  MakeProgram(v10 / "tool.exe");
  const std::string key = "SOFTWARE\\Maker\\Tool";
  PutText(HKEY_LOCAL_MACHINE, key + "\\3.0\\Installer", "Path", (Temp() / "v3").string());
  PutText(HKEY_LOCAL_MACHINE, key + "\\4.0\\Installer", "Path", (Temp() / "v4").string());
  // As a number 10 is above 4.0, but as text "10" would sort before "3.0". Only this version's
  // folder is given a tool.exe.
  PutText(HKEY_LOCAL_MACHINE, key + "\\10\\Installer", "Path", v10.string());
  std::string found;
  EXPECT_TRUE(FindInstalledProgram(key.c_str(), "Path", "tool.exe", TRUE, nullptr, nullptr, found));
  EXPECT_EQ(found, (v10 / "tool.exe").string());

  // Names that are no numbers find nothing; nothing falls to the ini file.
  PutText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Maker\\Other\\beta\\Installer", "Path", v10.string());
  // The string still holds the path found above, so the check after this shows that a failed
  // search empties it.
  EXPECT_FALSE(FindInstalledProgram("SOFTWARE\\Maker\\Other", "Path", "tool.exe", TRUE, nullptr, nullptr, found));
  EXPECT_TRUE(found.empty());

  // A folder without the program falls through to the ini try, whose path
  // must exist too.
  PutText(HKEY_LOCAL_MACHINE, "SOFTWARE\\App\\Tool.exe", "Path", (Temp() / "empty").string());
  // The ini path is asked of the same library that names the program's own ini file, so the
  // entries written below land where the search looks.
  char ini[MAX_PATH] = {};
  ASSERT_TRUE(k32GetKavloIniFileName(ini, sizeof ini));
  WritePrivateProfileString("Programs", "Tool", (Temp() / "missing.exe").c_str(), ini);
  // Here the key itself holds the path value, with no version keys below it, and FALSE is passed
  // for that. Both the registry folder and the ini entry lead to no program, so the search fails.
  EXPECT_FALSE(FindInstalledProgram("SOFTWARE\\App\\Tool.exe", "Path", "tool.exe", FALSE, "Programs", "Tool", found));
  // Only the part before the '|' counts: ".../tool.exe|extra" is expected to give ".../tool.exe".
  WritePrivateProfileString("Programs", "Tool", ((v10 / "tool.exe").string() + "|extra").c_str(), ini);
  EXPECT_TRUE(FindInstalledProgram("SOFTWARE\\App\\Tool.exe", "Path", "tool.exe", FALSE, "Programs", "Tool", found));
  EXPECT_EQ(found, (v10 / "tool.exe").string());
  EXPECT_TRUE(GetPhotoEditorPath().empty());
}

TEST(PrefsPrograms, BrowserPathsAndAddresses) {
  // The browser is the key's default value. The expected result has lost its quotes and arguments
  // and is in lower case.
  PutText(HKEY_CLASSES_ROOT, "HTTP\\shell\\open\\command", "", "\"C:\\Program Files\\Web\\BROWSE.EXE\" -url \"%1\"");
  EXPECT_EQ(GetDefaultBrowserPath(), "c:\\program files\\web\\browse.exe");
  // Index -1 stands for the default browser; index 0 has no browser set up in this test and gives
  // an empty path.
  EXPECT_EQ(GetBrowserPath(-1), "c:\\program files\\web\\browse.exe");
  EXPECT_EQ(GetBrowserPath(0), "");
  EXPECT_EQ(ExecutableOfCommand("run.sh --x"), "");
  // Only web and mail addresses are handed on.
  for (const char* ok : {"http://example.org/a", "HTTPS://example.org", "mailto:someone@example.org"})
    EXPECT_TRUE(IsOpenableAddress(ok)) << ok;
  // Near misses count as well: "http:x" lacks the slashes and "mailto:" has nothing after the
  // colon. The accepted "HTTPS" above shows that case doesn't matter.
  for (const char* bad : {"", "file:///etc/passwd", "/etc/passwd", "javascript:alert(1)", "http:x", "--help",
                          "mailto:"})
    EXPECT_FALSE(IsOpenableAddress(bad)) << bad;
  EXPECT_FALSE(OpenUrl(nullptr, "file:///etc/passwd", -1));
  EXPECT_FALSE(OpenUrl(nullptr, "", -1));
  EXPECT_FALSE(OpenUrl(nullptr, "http://example.org", 0));  // no such browser: nothing
}

TEST(PrefsPrograms, EditorGetsTheFileAsOneArgument) {
  const fs::path out = Temp() / "args.txt";
  // The script prints each argument in brackets on a line of its own, so a file name split at its
  // blanks would show up as several lines.
  const fs::path editor =
      MakeProgram(Temp() / "my tools" / "edit", "for a in \"$@\"; do echo \"[$a]\"; done > \"" + out.string() + "\"\n");
  appcore::CPreferences prefs;
  std::snprintf(prefs.Editors[1].path, sizeof prefs.Editors[1].path, "%s", editor.c_str());
  // The name has blanks, a semicolon and a command substitution, all of which a shell would act on
  // if the command were passed through one unquoted.
  const std::string file = (Temp() / "a picture; $(rm -rf x).jpg").string();
  ASSERT_TRUE(RunEditorWithFile(prefs, file.c_str(), 1));
  // The shell makes the file before it writes the line: waits for the line.
  std::string all;
  // The editor runs on its own, so its output is polled, 1500 times 20 ms or about 30 seconds at
  // most. A final newline marks the line as complete.
  for (int i = 0; i < 1500 && (all.empty() || all.back() != '\n'); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(out);
    all.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(all, "[" + file + "]\n");
  EXPECT_FALSE(RunEditorWithFile(prefs, file.c_str(), 0));  // no program set
  EXPECT_FALSE(RunEditorWithFile(prefs, file.c_str(), 3));
}
