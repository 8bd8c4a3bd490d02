// The disc's launcher as a person meets it: run from the root of a disc
// whose player cannot start, it says why (in a window on a desktop, on the
// error stream always) and ends with a failure.

#include <gtest/gtest.h>

#include <wx/image.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pcdisc/DiscLayout.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLauncher = fs::path(VMB_BIN_DIR) / pcdisc::kLauncherName;

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// A disc's root (with blanks, as a mount point may have) holding the show's
// package; its player is `player` (a shell script), or none when empty.
fs::path MakeDisc(const std::string& player) {
  const fs::path root = vmbtest::MakeScratchDir("media") / "My Slideshow Disc";
  fs::create_directories(root / pcdisc::kMediaFolder);
  std::ofstream(root / pcdisc::kMediaFolder / pcdisc::kPackageName) << "show";
  if (!player.empty()) {
    const fs::path program = root / pcdisc::kRuntimeFolder / pcdisc::kPlayerName;
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\n" << player << "\n";
    fs::permissions(program, fs::perms::owner_all);
  }
  return root;
}

struct Outcome {
  int status = -1;
  std::string errors;
};

// Runs the launcher from `root` without a display.
Outcome RunWithoutDisplay(const fs::path& root) {
  const fs::path errors = root.parent_path() / "errors.txt";
  const std::string command = "cd " + Quoted(root) + " && env -u DISPLAY -u WAYLAND_DISPLAY " + Quoted(kLauncher) +
                              " 2>" + Quoted(errors);
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, vmbtest::ReadFile(errors)};
}

class DiscstartTest : public vmbuitest::UiTest {};

TEST_F(DiscstartTest, APlayerThatCannotStartIsNamedOnTheErrorStreamAndTheLauncherFails) {
  // No player on the disc.
  Outcome missing = RunWithoutDisplay(MakeDisc(""));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.errors.find("Kavlo/Showplayer: No such file or directory"), std::string::npos) << missing.errors;
  // A player that ends as it starts (a library it needs is missing).
  Outcome ended = RunWithoutDisplay(MakeDisc("echo 'libmissing.so: cannot open shared object file' >&2; exit 127"));
  EXPECT_EQ(ended.status, 1);
  EXPECT_NE(ended.errors.find("libmissing.so"), std::string::npos) << "the player's own words: " << ended.errors;
  EXPECT_NE(ended.errors.find("exit status 127"), std::string::npos) << ended.errors;
  // A player that runs: the launcher leaves it running and succeeds.
  const fs::path root = MakeDisc("echo $$ >\"$(dirname \"$0\")/pid\"; exec sleep 60");
  Outcome runs = RunWithoutDisplay(root);
  EXPECT_EQ(runs.status, 0) << runs.errors;
  EXPECT_EQ(runs.errors, "");
  const std::string pid = vmbtest::ReadFile(root / pcdisc::kRuntimeFolder / "pid");
  ASSERT_FALSE(pid.empty()) << "the player did not run";
  ::kill(static_cast<pid_t>(std::stol(pid)), SIGTERM);
}

TEST_F(DiscstartTest, OnADesktopTheReasonShowsInAWindow) {
  const fs::path root = MakeDisc("");
  const fs::path errors = root.parent_path() / "errors.txt", status = root.parent_path() / "status.txt";
  const std::string command = "(cd " + Quoted(root) + " && " + Quoted(kLauncher) + " 2>" + Quoted(errors) +
                              "; echo $? >" + Quoted(status) + ") &";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string window;
  ASSERT_TRUE(vmbuitest::PumpUntil(
      [&] {
        FILE* p = popen("xdotool search --name '^Slideshow disc$' 2>/dev/null", "r");
        char line[64] = {};
        if (p) {
          if (!fgets(line, sizeof line, p)) line[0] = 0;
          pclose(p);
        }
        window = line;
        while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) window.pop_back();
        return !window.empty();
      },
      "the launcher's message window"));
  // The window on the screen, painted: it holds more than one colour.
  fs::create_directories(vmbuitest::ScreenshotDir());
  const fs::path shot = vmbuitest::ScreenshotDir() / "discstart-player-missing.png";
  bool painted = false;
  ASSERT_TRUE(vmbuitest::PumpUntil(
      [&] {
        wxImage screen;
        if (!vmbuitest::SaveRootWindow(shot) || !screen.LoadFile(shot.string()) || !screen.IsOk()) return false;
        int dark = 0;
        for (int y = 0; y < screen.GetHeight(); y += 4)
          for (int x = 0; x < screen.GetWidth(); x += 4) dark += screen.GetRed(x, y) < 128;
        painted = dark > 0 && dark < screen.GetWidth() * screen.GetHeight() / 16;
        return painted;
      },
      "the message painted"));
  EXPECT_TRUE(fs::exists(errors));
  EXPECT_FALSE(fs::exists(status)) << "the launcher waits for the message to be read";
  // Closed with Escape, as a person does; the launcher then ends failed.
  std::system(("xdotool windowfocus --sync " + window + " key Escape >/dev/null 2>&1").c_str());
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !vmbtest::ReadFile(status).empty(); }, "the launcher's end"));
  EXPECT_EQ(std::stoi(vmbtest::ReadFile(status)), 1);
  EXPECT_NE(vmbtest::ReadFile(errors).find("Showplayer"), std::string::npos) << vmbtest::ReadFile(errors);
}

}  // namespace
