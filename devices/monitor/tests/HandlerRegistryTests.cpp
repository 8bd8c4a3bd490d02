// Handler records split by event, the offer order, and a handler started
// with exactly the arguments its command line gives, whatever the card's
// folder is called.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>

#include "monitor/CHandlerRegistry.h"
#include "monitor/HandlerRegistry.h"
#include "platform/Registry.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace monitor;

namespace {

// The icon is left empty, so IsUsableHandler refuses such a record until a test sets one.
HandlerEntry Handler(const std::string& provider, const std::string& commands, const std::string& events) {
  HandlerEntry h;
  h.provider = provider;
  h.appPath = "/usr/bin/viewer";
  h.initCmdLine = commands;
  h.eventHandle = events;
  return h;
}

TEST(HandlerRegistry, EventsTakeTheirOwnCommandLines) {
  // The cases in turn: one command for each event; a command without ";" used whole for both; a
  // single command carried over to the second event; an event without its ";", which does not
  // count; and an empty first event, which ends the list before "Show" is reached.
  struct Case {
    const char* commands;
    const char* events;
    std::vector<std::pair<std::string, std::string>> expected;  // event, command
  } cases[] = {
      {"a [DCIMPATH];b;", "Show;Import;", {{"Show", "a [DCIMPATH]"}, {"Import", "b"}}},
      {"whole [DCIMPATH]", "Show;Import;", {{"Show", "whole [DCIMPATH]"}, {"Import", "whole [DCIMPATH]"}}},
      {"one;", "Show;Import;", {{"Show", "one"}, {"Import", "one"}}},
      {"a;b;", "Show", {}},
      {"a;", ";Show;", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& [event, h] : SplitHandlerEvents(Handler("P", c.commands, c.events)))
      got.emplace_back(event, h.initCmdLine);
    EXPECT_EQ(got, c.expected) << c.commands << " | " << c.events;
  }
}

TEST(HandlerRegistry, OfferOrderAndUsableHandlers) {
  const std::vector<HandlerEntry> all = {Handler("New", "", ""), Handler("Aside", "", ""), Handler("Wanted", "", "")};
  std::vector<std::string> names;
  for (const HandlerEntry& h : OfferOrder(all, SplitNameList("Wanted;Gone;"), SplitNameList("Aside;")))
    names.push_back(h.provider);
  // "Wanted" moves ahead of "New", which is in neither list. "Aside" is dropped, and "Gone"
  // matches no record and so adds nothing.
  EXPECT_EQ(names, (std::vector<std::string>{"Wanted", "New"}));
  // The list ends at its first empty piece, so "b" is not reached.
  EXPECT_EQ(SplitNameList("a;;b;"), (std::vector<std::string>{"a"}));

  // The file has to exist, because the check asks the file system whether the icon can be read.
  const fs::path icon = vmbtest::MakeScratchDir("icons") / "h.png";
  vmbtest::WriteFile(icon, "icon");
  HandlerEntry h = Handler("H", "x", "E;");
  h.defaultIcon = icon.string();
  EXPECT_TRUE(IsUsableHandler(h));
  h.appPath.clear();  // no program: refused
  EXPECT_FALSE(IsUsableHandler(h));
  // The program is put back so that only the missing icon can cause the refusal.
  h.appPath = "/usr/bin/viewer";
  h.defaultIcon = (icon.parent_path() / "missing.png").string();
  EXPECT_FALSE(IsUsableHandler(h));
}

TEST(HandlerRegistry, PlaceholdersStayInsideTheirArgument) {
  // Holds blanks, quotes, a semicolon and something that looks like an option. It still has to
  // come out as the single third argument, unchanged.
  const std::string folder = "/media/card \"x\" --delete-all; rm -rf ~/DCIM";
  EXPECT_EQ(ExpandHandlerCommand("\"[APPPATH]\" -open [DCIMPATH] --title=\"My \\\"Cards\\\"\"", "/opt/my app/run",
                                 folder),
            (std::vector<std::string>{"/opt/my app/run", "-open", folder, "--title=My \"Cards\""}));
  // Blanks alone never begin an argument, so the list is empty, unlike the pair of quotes further
  // down, which gives an empty argument.
  EXPECT_TRUE(ExpandHandlerCommand("   ", "a", "b").empty());
  // Inserted text is never searched again.
  EXPECT_EQ(ExpandHandlerCommand("[APPPATH]:[APPPATH] [DCIMPATH]", "/x/[DCIMPATH]", "/c/[APPPATH]"),
            (std::vector<std::string>{"/x/[DCIMPATH]:/x/[DCIMPATH]", "/c/[APPPATH]"}));
  EXPECT_EQ(ExpandHandlerCommand("x \"\" y", "a", "b"), (std::vector<std::string>{"x", "", "y"}));
}

TEST(HandlerRegistry, SpawnPassesTheExactArgumentVector) {
  const fs::path dir = vmbtest::MakeScratchDir("spawn");
  const fs::path out = dir / "args.txt";
  const fs::path script = dir / "record.sh";
  // Writes one line for each argument after the program name, so args[0], the script's own path,
  // does not show up in the file.
  vmbtest::WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$RECORD_TO\"\n");
  // The spawn runs the file directly, so it needs the execute permission.
  fs::permissions(script, fs::perms::owner_all);
  // Reaches the script through the environment that SpawnHandler passes on, which keeps the
  // argument list free of test details.
  setenv("RECORD_TO", out.c_str(), 1);
  // A shell that evaluated this name would create the file "pwned", which is checked for below.
  const std::string folder = dir.string() + "/card \"quoted\" $(touch pwned)";
  const std::vector<std::string> args = ExpandHandlerCommand("[APPPATH] -card [DCIMPATH]", script.string(), folder);
  pid_t pid = 0;
  ASSERT_TRUE(SpawnHandler(script.string(), args, &pid));
  int status = 0;
  // SpawnHandler returns while the script may still be running, so the output is complete only
  // after this wait.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  unsetenv("RECORD_TO");
  EXPECT_EQ(vmbtest::ReadFile(out), "-card\n" + folder + "\n");
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(SpawnHandler("", args));
  // An empty path is refused before a spawn is tried; here the spawn itself fails because the
  // program does not exist.
  EXPECT_FALSE(SpawnHandler((dir / "none").string(), args));
}

// Stores one handler record as a subkey of the handlers key. The assertion inside ends only this
// helper, not the test that called it.
void RegisterHandler(const std::string& key, const std::string& provider, const std::string& icon,
                     const std::string& appPath, const std::string& events, const std::string& commands) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, (std::string(kHandlersKey) + "\\" + key).c_str(), 0, nullptr, 0,
                           KEY_WRITE, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  const std::pair<const char*, std::string> values[] = {{"Action", "Show"},          {"AppPath", appPath},
                                                         {"DefaultIcon", icon},        {"EventHandle", events},
                                                         {"InitCmdLine", commands},    {"Provider", provider}};
  // The size of a REG_SZ value counts the closing null, hence the added one.
  for (const auto& [name, text] : values)
    RegSetValueEx(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
  RegCloseKey(h);
}

TEST(HandlerRegistry, StoredHandlersAndTheUsersChoices) {
  // Both keys are emptied first, since records or choices left by an earlier run would change the
  // counts below.
  RegDeleteKey(HKEY_LOCAL_MACHINE, kHandlersKey);
  RegDeleteKey(HKEY_CURRENT_USER, kUserSettingsKey);
  const fs::path icon = vmbtest::MakeScratchDir("reg-icons") / "i.png";
  vmbtest::WriteFile(icon, "icon");
  RegisterHandler("a", "Viewer", icon.string(), "/usr/bin/viewer", "CardIn;", "[APPPATH] [DCIMPATH];");
  RegisterHandler("b", "Importer", icon.string(), "/usr/bin/importer", "CardIn;", "x;");
  RegisterHandler("c", "NoIcon", (icon.parent_path() / "gone.png").string(), "/usr/bin/x", "CardIn;", "x;");
  RegisterHandler("d", "NoProgram", icon.string(), "", "CardIn;", "x;");

  CHandlerRegistry registry;
  ASSERT_TRUE(registry.Load());
  // Four records are stored but two remain: "NoIcon" names a file that does not exist, and
  // "NoProgram" has no program path.
  ASSERT_EQ(registry.All().size(), 2u);
  std::vector<HandlerEntry> offered;
  ASSERT_TRUE(registry.HandlersForEvent("CardIn", offered));
  EXPECT_EQ(offered.size(), 2u);
  EXPECT_FALSE(registry.HandlersForEvent("Other", offered));
  EXPECT_EQ(registry.GetRunAtStartup(), 1);

  // Set aside: no longer offered; the lists show it aside.
  ASSERT_TRUE(registry.SaveOptionLists({"Importer"}, {"Viewer", "Unknown"}));
  ASSERT_TRUE(registry.HandlersForEvent("CardIn", offered));
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].provider, "Viewer");
  // The stored command ended in ";". Splitting by event removed it and left the placeholders for
  // later.
  EXPECT_EQ(offered[0].initCmdLine, "[APPPATH] [DCIMPATH]");
  std::vector<std::string> available, current;
  ASSERT_TRUE(registry.GetOptionLists(available, current));
  EXPECT_EQ(available, (std::vector<std::string>{"Importer"}));
  // "Unknown" was saved as a choice but belongs to no stored handler, so it does not come back.
  EXPECT_EQ(current, (std::vector<std::string>{"Viewer"}));

  std::string name;
  EXPECT_FALSE(registry.GetAlwaysRun(name));
  ASSERT_TRUE(registry.SetAlwaysRun("Viewer"));
  // A second registry that loads for itself shows that the choice was stored and not just kept in
  // the first object.
  CHandlerRegistry again;
  ASSERT_TRUE(again.Load());
  ASSERT_TRUE(again.GetAlwaysRun(name));
  EXPECT_EQ(name, "Viewer");
  ASSERT_TRUE(again.ClearAlwaysRun());
  EXPECT_FALSE(again.GetAlwaysRun(name));
}

// The "Enable" switch: written with its default when missing, a value the
// user has is read and kept.
TEST(HandlerRegistry, EnableSettingIsReadAndWrittenBack) {
  RegDeleteKey(HKEY_CURRENT_USER, kSettingSection);
  // Looks at the stored value without going through the functions being tested. Gives -1 when the
  // key or value is missing or is not a REG_DWORD.
  auto stored = [] {
    HKEY key = nullptr;
    DWORD value = 99, size = sizeof value, type = 0;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingSection, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    const bool ok = RegQueryValueEx(key, "Enable", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok && type == REG_DWORD ? static_cast<int>(value) : -1;
  };
  EXPECT_EQ(stored(), -1);
  EXPECT_EQ(ReadEnableSetting(), 1);
  // The read above found nothing, returned 1 and also stored it.
  EXPECT_EQ(stored(), 1);
  ASSERT_TRUE(WriteEnableSetting(0));
  // The stored 0 is returned and stays, so the default fills only a gap.
  EXPECT_EQ(ReadEnableSetting(), 0);
  EXPECT_EQ(stored(), 0);
}

TEST(HandlerRegistry, StartAtLoginThroughTheAutostartEntry) {
  // Removes the program path, the user's setting and the autostart entry, since each of them
  // affects what is checked below.
  RegDeleteKey(HKEY_LOCAL_MACHINE, kDetectorKey);
  RegDeleteKey(HKEY_CURRENT_USER, kUserSettingsKey);
  fs::remove(AutostartEntryPath());
  CHandlerRegistry registry;
  ASSERT_TRUE(registry.Load());
  // With neither a setting nor an entry left, startup counts as on.
  ASSERT_EQ(registry.GetRunAtStartup(), 1);
  ASSERT_TRUE(registry.SetRunAtStartup(0));
  EXPECT_EQ(registry.GetRunAtStartup(), 0);
  // No program path: refused, no entry written.
  EXPECT_FALSE(registry.SetRunAtStartup(1));
  EXPECT_FALSE(fs::exists(AutostartEntryPath()));

  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kDetectorKey, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  // The blank in the path shows that the Exec line has to quote the program.
  const std::string program = "/opt/card tools/mon";
  RegSetValueEx(h, "DetectorAppPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                static_cast<DWORD>(program.size() + 1));
  RegCloseKey(h);
  ASSERT_TRUE(registry.SetRunAtStartup(1));
  EXPECT_NE(vmbtest::ReadFile(AutostartEntryPath()).find("Exec=\"/opt/card tools/mon\"\n"), std::string::npos);
  // The entry counts even when the setting says otherwise.
  HKEY user = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kUserSettingsKey, 0, KEY_WRITE, &user), ERROR_SUCCESS);
  const DWORD off = 0;
  // Written past the registry object, so the setting says 0 while the autostart entry is still
  // there.
  RegSetValueEx(user, "RunAtStartup", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
  RegCloseKey(user);
  CHandlerRegistry again;
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetRunAtStartup(), 1);

  // The text before "Exec=" does not depend on the program, so its offset can be taken from an
  // entry with an empty path. In the quoted path a quote or dollar sign gets two backslashes in
  // front, a backslash becomes four, and a percent sign is doubled.
  EXPECT_EQ(AutostartEntryText("/a\"b$c\\d%e").substr(AutostartEntryText("").find("Exec=")),
            "Exec=\"/a\\\\\"b\\\\$c\\\\\\\\d%%e\"\nX-GNOME-Autostart-enabled=true\n");
}

}  // namespace
