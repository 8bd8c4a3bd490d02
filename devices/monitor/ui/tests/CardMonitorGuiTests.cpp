// The card monitor's windows: the offer when a card arrives, "always run",
// the tray menu's commands, the options lists; and the program itself: one
// per user, starting the chosen handler with exactly its arguments.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "monitor/CHandlerRegistry.h"
#include "monitor/CardProbe.h"
#include "monitorui/CardMonitorDlg.h"
#include "monitorui/HandlerOptionsDlg.h"
#include "platform/HelpFile.h"
#include "platform/IconListBox.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/ImageHandlers.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolkitIds.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

// POSIX leaves it to the program to declare environ. posix_spawn takes the child's environment as
// an argument, and passing this one after setenv is what brings VMB_CARD_MOUNTS to the monitor.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Gives each test empty handler and user settings and a scratch folder. The tests register
// handlers through the registry, change a list of mounted folders that the probe reads, and drive
// the dialog with messages, so they need not wait for its timer; the last test starts the real
// program instead.
class CardMonitorGui : public vmbuitest::ResourceUiTest {
 protected:
  CardMonitorGui() : ResourceUiTest("Monitor_Res") {}
  void SetUp() override {
    ResourceUiTest::SetUp();
    // MakeIcon saves PNG files, and wxImage can write a format only once its handler has been
    // added.
    platform::ui::EnsureImageHandlers();
    // Entries left by an earlier test would change what is offered, or start a program without
    // asking. The results are not looked at, so a key that does not exist is no failure.
    RegDeleteKey(HKEY_LOCAL_MACHINE, monitor::kHandlersKey);
    RegDeleteKey(HKEY_CURRENT_USER, monitor::kUserSettingsKey);
    dir_ = vmbtest::MakeScratchDir("monitor");
  }
  fs::path dir_;
};

// The file has to exist for a handler to be listed: the options test shows that a program without
// its icon file is left out.
std::string MakeIcon(const fs::path& path, unsigned char red) {
  wxImage image(32, 32);
  image.SetRGB(wxRect(0, 0, 32, 32), red, 120, 200);
  image.SaveFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG);
  return path.string();
}

// A handler program that writes its arguments, each ended by a zero byte, to
// `record`, one run after the other.
std::string MakeRecorder(const fs::path& script, const fs::path& record) {
  // The stream is a temporary, so the script is written and closed when the statement ends, before
  // anything runs it. $0 comes first, so a run's first string is the program's own path. The
  // record's path stands in single quotes and so must not contain one.
  std::ofstream(script) << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done >> '" << record.string()
                        << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  return script.string();
}

// Splits the record at its zero bytes and groups the strings by run. argsPerRun counts the program
// path too, so `importer /FromMonitor folder` is 3; it must be above 0 or the loop would not end.
// A record that does not exist yet gives no runs, which lets the tests poll it.
std::vector<std::vector<std::string>> Runs(const fs::path& record, size_t argsPerRun) {
  std::vector<std::string> all;
  std::ifstream in(record, std::ios::binary);
  for (std::string a; std::getline(in, a, '\0');) all.push_back(a);
  std::vector<std::vector<std::string>> runs;
  // Only whole runs count: with 5 strings and 3 to a run, 0 + 3 <= 5 gives one run and 3 + 3 <= 5
  // fails, so a run still being written is not reported.
  for (size_t i = 0; i + argsPerRun <= all.size(); i += argsPerRun)
    runs.emplace_back(all.begin() + static_cast<long>(i), all.begin() + static_cast<long>(i + argsPerRun));
  return runs;
}

// ASSERT_EQ returns from this helper only; the calling test goes on, with the failure recorded.
void SetText(HKEY root, const char* key, const char* name, const std::string& text) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyEx(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr), ERROR_SUCCESS);
  // The size of a REG_SZ value counts the ending zero: "Viewer;" has 7 characters and is stored as
  // 8 bytes.
  RegSetValueEx(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
  RegCloseKey(h);
}

// `key` only names the subkey. The provider is the name the lists show and the one that "always
// run" remembers.
void RegisterHandler(const std::string& key, const std::string& provider, const std::string& icon,
                     const std::string& appPath, const std::string& commands) {
  const std::string path = std::string(monitor::kHandlersKey) + "\\" + key;
  const std::pair<const char*, std::string> values[] = {
      {"Action", "Open"},        {"AppPath", appPath},     {"DefaultIcon", icon},
      {"EventHandle", std::string(monitor::kCardArrivalEvent) + ";"}, {"InitCmdLine", commands},
      {"Provider", provider}};
  for (const auto& [name, text] : values) SetText(HKEY_LOCAL_MACHINE, path.c_str(), name, text);
}

// Returns the DCIM folder, which is what [DCIMPATH] becomes, while the tests put the root in the
// mounted list. Folders that exist already are no error, so a test may make the same card twice.
std::string MakeCard(const fs::path& root) {
  fs::create_directories(root / "DCIM" / "100TEST");
  return (root / "DCIM").string();
}

// SendMessage returns after the window has handled the message, so the next line of a test can
// check the result.
void Command(CDialog& dlg, UINT id) { SendMessage(dlg.GetSafeHwnd(), WM_COMMAND, id, 0); }
void Tick(CDialog& dlg) { SendMessage(dlg.GetSafeHwnd(), WM_TIMER, CCardMonitorDlg::kDetectTimer, 0); }

// The steps build on each other: the importer ticked as "always" takes the second card, and only
// after the tray menu has switched that off can a card be offered again.
TEST_F(CardMonitorGui, OffersTheProgramsAndStartsTheChosenOneWithTheCardsFolder) {
  const fs::path record = dir_ / "record";
  const std::string viewer = MakeRecorder(dir_ / "viewer.sh", record);
  const std::string importer = MakeRecorder(dir_ / "importer.sh", record);
  RegisterHandler("v", "Viewer", MakeIcon(dir_ / "v.png", 40), viewer, "\"[APPPATH]\" -view [DCIMPATH];");
  RegisterHandler("i", "Importer", MakeIcon(dir_ / "i.png", 200), importer, "\"[APPPATH]\" /FromMonitor \"[DCIMPATH]\"");
  RegisterHandler("h", "Hidden", MakeIcon(dir_ / "h.png", 90), viewer, "x");
  // Names end with a semicolon. Importer stands in neither list and is still expected in the
  // offer, after Viewer, while Hidden is set aside and left out.
  SetText(HKEY_CURRENT_USER, monitor::kUserSettingsKey, "CurrentAP", "Viewer;");
  SetText(HKEY_CURRENT_USER, monitor::kUserSettingsKey, "AvailableAP", "Hidden;");

  // The probe's lambda reads this vector by reference: changing it is how a card comes or goes,
  // and it has to outlive the dialog.
  std::vector<std::string> mounted;
  auto* dlg = new CCardMonitorDlg(std::make_unique<monitor::CCardProbe>([&] { return mounted; }), false);
  ASSERT_TRUE(dlg->Start());
  EXPECT_FALSE(dlg->IsShown());
  EXPECT_TRUE(dlg->IsDetecting());

  // A card whose folder name carries quotes and a command stays one argument.
  const std::string first = MakeCard(dir_ / "card \"1\" $(touch x)");
  // The second card exists on disk but is not in the mounted list yet, so the first look finds one
  // card.
  const std::string second = MakeCard(dir_ / "card 2");
  mounted = {(dir_ / "card \"1\" $(touch x)").string()};
  Tick(*dlg);
  ASSERT_TRUE(dlg->IsChooserShown());
  EXPECT_TRUE(dlg->IsShown());
  EXPECT_FALSE(dlg->IsDetecting());
  CIconListBox* list = dlg->OfferList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Texts(), (std::vector<std::string>{"Viewer", "Importer"}));
  EXPECT_EQ(list->GetItemData(1), 1);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(dlg, "monitor-offer").empty());

  // No new look while the offer shows.
  mounted.push_back((dir_ / "card 2").string());
  // Card 2 is mounted now, but this look must not use it up: the first tick after the offer has
  // closed has to find it as a new card.
  Tick(*dlg);
  EXPECT_TRUE(dlg->IsChooserShown());

  list->SetSelection(1);
  // The box is read when the offer is confirmed, so it has to be ticked before IDOK is sent.
  vmbuitest::FindControl<wxCheckBox>(dlg, 1010)->SetValue(true);
  Command(*dlg, IDOK);
  EXPECT_FALSE(dlg->IsShown());
  EXPECT_TRUE(dlg->IsDetecting());
  // The handler is a process of its own, so its record appears some time after the command has
  // returned.
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return Runs(record, 3).size() == 1; }, "the importer's run"));
  EXPECT_EQ(Runs(record, 3)[0], (std::vector<std::string>{importer, "/FromMonitor", first}));
  // A registry object of the test's own, loaded afresh, shows what was stored and not what the
  // dialog holds in memory.
  monitor::CHandlerRegistry registry;
  registry.Load();
  std::string always;
  ASSERT_TRUE(registry.GetAlwaysRun(always));
  EXPECT_EQ(always, "Importer");

  // The next card goes to the importer without asking.
  Tick(*dlg);
  EXPECT_FALSE(dlg->IsChooserShown());
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return Runs(record, 3).size() == 2; }, "the second run"));
  EXPECT_EQ(Runs(record, 3)[1], (std::vector<std::string>{importer, "/FromMonitor", second}));

  // The tray menu switches "always" off; the next card is offered again.
  std::unique_ptr<wxMenu> menu = dlg->BuildTrayMenu();
  ASSERT_TRUE(menu);
  // Menu items carry toolkit ids, so the look-up translates the command id; Command sends the
  // untranslated one.
  EXPECT_TRUE(menu->FindItem(platform::ui::ToolkitId(CCardMonitorDlg::kCmdAlwaysOff))->IsEnabled());
  EXPECT_EQ(menu->FindItem(platform::ui::ToolkitId(CCardMonitorDlg::kCmdToggle))->GetItemLabelText().utf8_string(),
            platform::LoadResourceString(AfxGetResourceHandle(), 21));
  Command(*dlg, CCardMonitorDlg::kCmdAlwaysOff);
  // The menu is built anew because its items show the state at the time of building. The temporary
  // menu lives to the end of the statement, long enough for the item's pointer.
  EXPECT_FALSE(dlg->BuildTrayMenu()->FindItem(platform::ui::ToolkitId(CCardMonitorDlg::kCmdAlwaysOff))->IsEnabled());
  // Card 2 has been handled already. A look without it followed by a look with it makes it a new
  // card again, while card 1, mounted throughout, brings no offer.
  mounted.pop_back();
  Tick(*dlg);
  mounted.push_back((dir_ / "card 2").string());
  Tick(*dlg);
  ASSERT_TRUE(dlg->IsChooserShown());
  Command(*dlg, IDCANCEL);
  EXPECT_FALSE(dlg->IsShown());
  EXPECT_TRUE(dlg->IsDetecting());
  EXPECT_EQ(Runs(record, 3).size(), 2u);

  // Detection off: no looks, and the menu offers to switch it on.
  Command(*dlg, CCardMonitorDlg::kCmdToggle);
  EXPECT_FALSE(dlg->IsDetecting());
  EXPECT_EQ(dlg->BuildTrayMenu()->FindItem(platform::ui::ToolkitId(CCardMonitorDlg::kCmdToggle))->GetItemLabelText().utf8_string(),
            platform::LoadResourceString(AfxGetResourceHandle(), 20));
  Command(*dlg, CCardMonitorDlg::kCmdToggle);
  EXPECT_TRUE(dlg->IsDetecting());
  Command(*dlg, CCardMonitorDlg::kCmdExit);
  // Lets what the exit command queued run while `mounted`, which the probe refers to, still
  // exists.
  vmbuitest::PumpPending();
}

// The desktop's events as a test hands them in.
class FakeDesktopEvents : public monitor::IDesktopEvents {
 public:
  explicit FakeDesktopEvents(bool hasSessions) : m_hasSessions(hasSessions) {}
  // The callback is kept even when the answer is "no sessions", so the test can raise the same
  // event in both rounds and see that it is ignored in the second.
  bool WatchSession(std::function<void(bool)> onChange) override {
    session = std::move(onChange);
    return m_hasSessions;
  }
  void WatchMounts(std::function<void()> onMount) override { mount = std::move(onMount); }
  void WatchVolumes(std::function<void(bool)>) override {}
  std::function<void(bool)> session;
  std::function<void()> mount;

 private:
  bool m_hasSessions;
};

TEST_F(CardMonitorGui, AMountIsLookedAtAtOnceAndASessionAwayFromTheScreenIsNotOffered) {
  RegisterHandler("v", "Viewer", MakeIcon(dir_ / "v.png", 40), MakeRecorder(dir_ / "v.sh", dir_ / "record"), "[APPPATH]");
  // Both rounds use the same card folders; the new dialog of the second round has seen none of
  // them, so card 1 is offered again.
  for (const bool hasSessions : {true, false}) {
    SCOPED_TRACE(hasSessions ? "with a login manager" : "without one");
    std::vector<std::string> mounted;
    auto events = std::make_unique<FakeDesktopEvents>(hasSessions);
    // Taken before the ownership moves into the dialog; it may be used only as long as the dialog
    // lives.
    FakeDesktopEvents* desktop = events.get();
    auto* dlg = new CCardMonitorDlg(std::make_unique<monitor::CCardProbe>([&] { return mounted; }), false,
                                    std::move(events));
    ASSERT_TRUE(dlg->Start());
    // Calling an empty std::function throws, so both callbacks must have been registered by Start
    // before the test raises events.
    ASSERT_TRUE(desktop->session && desktop->mount);

    // A mount brings the offer without waiting for the next tick.
    MakeCard(dir_ / "card 1");
    mounted = {(dir_ / "card 1").string()};
    desktop->mount();
    ASSERT_TRUE(vmbuitest::PumpUntil([&] { return dlg->IsChooserShown(); }, "the offer after a mount"));
    Command(*dlg, IDCANCEL);

    // The session switched away: the timer runs on, nothing is offered. A
    // lock changes nothing. Without a login manager there is no pause.
    desktop->session(false);
    vmbuitest::PumpPending();
    EXPECT_EQ(dlg->IsPaused(), hasSessions);
    SendMessage(dlg->GetSafeHwnd(), monitor::kMsgSessionChange, monitor::kSessionLock, 0);
    EXPECT_EQ(dlg->IsPaused(), hasSessions);
    MakeCard(dir_ / "card 2");
    mounted.push_back((dir_ / "card 2").string());
    Tick(*dlg);
    desktop->mount();
    vmbuitest::PumpPending();
    // Paused, the look goes on (the timer runs); otherwise the offer shows.
    EXPECT_EQ(dlg->IsDetecting(), hasSessions);
    EXPECT_EQ(dlg->IsChooserShown(), !hasSessions);
    if (!hasSessions) Command(*dlg, IDCANCEL);

    // Back on the screen: the card is offered at the next look.
    desktop->session(true);
    vmbuitest::PumpPending();
    EXPECT_FALSE(dlg->IsPaused());
    if (hasSessions) {
      // The looks made while paused must not have marked card 2 as seen, or this one would find
      // nothing new.
      Tick(*dlg);
      EXPECT_TRUE(dlg->IsChooserShown());
      Command(*dlg, IDCANCEL);
    }
    Command(*dlg, CCardMonitorDlg::kCmdExit);
    vmbuitest::PumpPending();
  }
}

TEST_F(CardMonitorGui, AnAlwaysRunProgramThatIsGoneFallsBackToTheOffer) {
  const fs::path record = dir_ / "record";
  RegisterHandler("v", "Viewer", MakeIcon(dir_ / "v.png", 40), MakeRecorder(dir_ / "v.sh", record), "[APPPATH]");
  monitor::CHandlerRegistry registry;
  registry.Load();
  // No registered handler has this name, as when a program was removed after it had been chosen.
  ASSERT_TRUE(registry.SetAlwaysRun("Uninstalled"));
  std::vector<std::string> mounted;
  auto* dlg = new CCardMonitorDlg(std::make_unique<monitor::CCardProbe>([&] { return mounted; }), false);
  ASSERT_TRUE(dlg->Start());
  MakeCard(dir_ / "card");
  mounted = {(dir_ / "card").string()};
  Tick(*dlg);
  EXPECT_TRUE(dlg->IsChooserShown());
  // The dialog stored its change through its own registry object, so this one has to load again to
  // see that the stale choice is gone.
  registry.Load();
  std::string always;
  EXPECT_FALSE(registry.GetAlwaysRun(always));
  // A double-click starts the program; "always" stays off.
  wxCommandEvent dclick(wxEVT_LISTBOX_DCLICK, 1003);
  // Command events travel from the control up to its parents, so the dialog receives this one as
  // it would a real double-click.
  dclick.SetEventObject(dlg->OfferList());
  dlg->OfferList()->GetEventHandler()->ProcessEvent(dclick);
  EXPECT_FALSE(dlg->IsShown());
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return Runs(record, 1).size() == 1; }, "the viewer's run"));
  registry.Load();
  EXPECT_FALSE(registry.GetAlwaysRun(always));
  dlg->Destroy();
}

// F1 on the offer asks for the monitor's help beside the program; the offer
// stays up.
TEST_F(CardMonitorGui, F1OnTheOfferOpensTheMonitorsHelp) {
  RegisterHandler("v", "Viewer", MakeIcon(dir_ / "v.png", 40), MakeRecorder(dir_ / "v.sh", dir_ / "record"), "x");
  std::vector<platform::HelpRequest> asked;
  // Stands in for the help viewer while it is in scope: it records the request and opens nothing.
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest& r) {
    asked.push_back(r);
    return true;
  });
  std::vector<std::string> mounted;
  auto* dlg = new CCardMonitorDlg(std::make_unique<monitor::CCardProbe>([&] { return mounted; }), false);
  ASSERT_TRUE(dlg->Start());
  MakeCard(dir_ / "card");
  mounted = {(dir_ / "card").string()};
  Tick(*dlg);
  ASSERT_TRUE(dlg->IsChooserShown());
  wxKeyEvent key(wxEVT_CHAR_HOOK);
  key.m_keyCode = WXK_F1;
  key.SetEventObject(dlg->OfferList());
  dlg->OfferList()->GetEventHandler()->ProcessEvent(key);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].file, platform::ProgramFolder() / "Vedrane.chm");
  EXPECT_EQ(asked[0].topic, 0u);
  EXPECT_TRUE(dlg->IsChooserShown());
  dlg->Destroy();
}

TEST_F(CardMonitorGui, OptionsMoveProgramsBetweenTheListsAndKeepThemOnOkOnly) {
  const std::string a = MakeIcon(dir_ / "a.png", 10), b = MakeIcon(dir_ / "b.png", 100);
  const std::string aside = MakeIcon(dir_ / "aside.png", 250);
  const std::string noIcon = (dir_ / "none.png").string();
  // An entry left behind could change the starting state; with it and the settings gone,
  // GetRunAtStartup answers 1, and the box starts ticked.
  fs::remove(monitor::AutostartEntryPath());
  monitor::CHandlerRegistry registry;
  registry.Load();
  ASSERT_EQ(registry.GetRunAtStartup(), 1);

  // Cancel comes first, since it must leave the stored startup setting at 1 for the second round,
  // whose box is again expected to be ticked.
  for (bool ok : {false, true}) {
    std::vector<std::string> available = {"Aside"}, current = {"A", "NoIcon", "B"};
    CHandlerOptionsDlg dlg;
    bool checked = false;
    // Run blocks until the dialog ends, so the checks are queued beforehand and run inside its
    // modal loop.
    dlg.CallAfter([&] {
      auto* offered = vmbuitest::FindControl<CIconListBox>(&dlg, 1008);
      auto* setAside = vmbuitest::FindControl<CIconListBox>(&dlg, 1014);
      // The dialog has to be ended here too, or Run would not return; `checked` stays false and
      // fails the test afterwards.
      if (!offered || !setAside) {
        ADD_FAILURE() << "the lists are missing";
        dlg.EndDialog(IDCANCEL);
        return;
      }
      EXPECT_EQ(offered->Texts(), (std::vector<std::string>{"A", "B"}));  // no icon: left out
      EXPECT_EQ(setAside->Texts(), (std::vector<std::string>{"Aside"}));
      EXPECT_EQ(vmbuitest::FindControl<wxCheckBox>(&dlg, 1010)->GetValue(), true);
      setAside->SetSelection(0);
      Command(dlg, 1006);
      EXPECT_EQ(offered->Texts(), (std::vector<std::string>{"A", "B", "Aside"}));
      EXPECT_EQ(setAside->GetCount(), 0);
      EXPECT_FALSE(dlg.GetDlgItem(1006)->IsEnabled());
      EXPECT_TRUE(dlg.GetDlgItem(1007)->IsEnabled());
      offered->SetSelection(0);
      // Moves A out of {A, B, Aside}. B slides into row 0, which stays selected, so a further move
      // would take B.
      Command(dlg, 1007);
      EXPECT_EQ(setAside->Texts(), (std::vector<std::string>{"A"}));
      EXPECT_EQ(offered->GetSelection(), 0);
      EXPECT_TRUE(dlg.GetDlgItem(1006)->IsEnabled());
      if (ok) {
        EXPECT_FALSE(vmbuitest::SaveScreenshot(&dlg, "monitor-options").empty());
      }
      vmbuitest::FindControl<wxCheckBox>(&dlg, 1010)->SetValue(false);
      checked = true;
      Command(dlg, ok ? IDOK : IDCANCEL);
    });
    // Each icon path belongs to the name at the same place in its list: NoIcon is paired with the
    // file that was not made.
    const int result = dlg.Run(available, current, {aside}, {a, noIcon, b}, &registry);
    ASSERT_TRUE(checked);
    if (ok) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(available, (std::vector<std::string>{"A"}));
      // Traced from {A, NoIcon, B}: NoIcon is not listed, Aside joins at the end and A leaves.
      // Confirming stores what the list shows, so NoIcon is gone as well.
      EXPECT_EQ(current, (std::vector<std::string>{"B", "Aside"}));
      EXPECT_EQ(registry.GetRunAtStartup(), 0);
    } else {
      EXPECT_EQ(result, 2);
      EXPECT_EQ(available, (std::vector<std::string>{"Aside"}));
      EXPECT_EQ(registry.GetRunAtStartup(), 1);
    }
  }
}

// The program: a second start ends at once; a card that appears under a
// mount goes to the program chosen to run always, with its exact arguments.
TEST_F(CardMonitorGui, TheProgramRunsOncePerUserAndStartsTheHandler) {
  const fs::path record = dir_ / "record";
  const std::string recorder = MakeRecorder(dir_ / "rec.sh", record);
  // The quotes open in the middle of an argument; they are removed and the rest joins the text
  // before them, giving one argument, --card= followed by the folder.
  RegisterHandler("r", "Recorder", MakeIcon(dir_ / "r.png", 60), recorder, "[APPPATH] --card=\"[DCIMPATH]\"");
  monitor::CHandlerRegistry registry;
  registry.Load();
  ASSERT_TRUE(registry.SetAlwaysRun("Recorder"));
  const fs::path card = dir_ / "my 'card'";
  // Only the root is made, without DCIM, so the monitor starts with no card to find.
  fs::create_directories(card);
  ::setenv("VMB_CARD_MOUNTS", card.c_str(), 1);
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>(MONITOR_PROGRAM), nullptr};
  ASSERT_EQ(::posix_spawn(&pid, MONITOR_PROGRAM, nullptr, nullptr, argv, environ), 0);
  ::unsetenv("VMB_CARD_MOUNTS");
  const bool up = static_cast<bool>(vmbuitest::PumpUntil(
      [] { return FindWindow(kMonitorWindowClass, nullptr) != nullptr; }, "the monitor's window", 60s));
  // EXPECT and the `if` instead of ASSERT: when no window comes, the test still goes on to end the
  // process.
  EXPECT_TRUE(up);
  if (up) {
    const vmbuitest::ProgramResult second = vmbuitest::RunProgramPumping(MONITOR_PROGRAM, {}, 30s);
    EXPECT_TRUE(second.finished);
    // The DCIM folder appears only after the second start has ended, so the first instance is the
    // one left to find it.
    const std::string dcim = MakeCard(card);
    ASSERT_TRUE(vmbuitest::PumpUntil([&] { return Runs(record, 2).size() == 1; }, "the recorder's run"));
    EXPECT_EQ(Runs(record, 2)[0], (std::vector<std::string>{recorder, "--card=" + dcim}));
  }
  ::kill(pid, SIGTERM);
  // waitpid comes after the signal, since the monitor keeps running until told to stop; it also
  // collects the ended child.
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace
