// The player's entry in the screen-saver daemon's settings file: the user's
// own entries and settings stay, the entry is selected, and installing again
// changes nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "slideshow/SaverInstall.h"

namespace fs = std::filesystem;
using namespace slideshow;

namespace {

const std::string kCommand = "'/opt/vmb/Showplayer' -window-id '/home/u/data/ScreenSaver.kes'";

// A file as the daemon writes it: settings around a programs list whose
// entries end in "\n" and continue with a backslash, one disabled, one
// with a visual, one command spread over two lines.
const std::string kUsers =
    "timeout:\t0:10:00\n"
    "mode:\t\trandom\n"
    "selected:\t1\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
    "  GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n"
    "-\t\t\t\tflame -root -delay 5 \\\n"
    "\t\t  -colors 64\t\t\t    \\n\\\n"
    "\n"
    "pointerPollTime: 0:00:05\n";

}  // namespace

TEST(SaverInstall, EntryIsAddedSelectedAndKeepsTheRest) {
  const struct {
    const char* name;
    std::string config;
    std::vector<std::string> kept;  // lines of the user's that stay
    int selected;
  } cases[] = {
      {"no file", "", {}, 0},
      {"the user's file", kUsers,
       {"timeout:\t0:10:00", "maze -root", "GL: \t\t\t\tsuperquadrics -root", "-\t\t\t\tflame -root -delay 5",
        "-colors 64", "pointerPollTime: 0:00:05"},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string once = WithSaverProgram(c.config, "Slideshow", kCommand);
    for (const std::string& line : c.kept) EXPECT_NE(once.find(line), std::string::npos) << line << "\n" << once;
    EXPECT_NE(once.find("\"Slideshow\"  " + kCommand + "  \\n\n"), std::string::npos) << once;
    EXPECT_NE(once.find("mode:\t\tone\n"), std::string::npos) << once;
    EXPECT_EQ(once.find("random"), std::string::npos) << once;
    EXPECT_NE(once.find("selected:\t" + std::to_string(c.selected) + "\n"), std::string::npos) << once;
    // Every entry but the last continues on the next line.
    std::istringstream lines(once);
    std::string line;
    int entries = 0;
    bool inList = false;
    while (std::getline(lines, line)) {
      if (line.rfind("programs:", 0) == 0) inList = true;
      else if (inList && line.find("\\n") != std::string::npos) ++entries;
      if (inList && (line.empty() || line.back() != '\\')) inList = false;
    }
    EXPECT_EQ(entries, c.selected + 1) << once;
    // Installed again, or after the user disabled it, the file is the same.
    EXPECT_EQ(WithSaverProgram(once, "Slideshow", kCommand), once);
    std::string disabled = once;
    disabled.replace(disabled.find("\"Slideshow\""), 0, "- ");
    EXPECT_EQ(WithSaverProgram(disabled, "Slideshow", kCommand), once);
  }
}

// Each line of the user's stays as it was, with its line end: only "mode",
// "selected" and the line before the entry (which now goes on) change.
TEST(SaverInstall, KeepsEveryOtherLineAndItsLineEnds) {
  const std::string ours = "\t\t\"Slideshow\"  " + kCommand + "  \\n";
  const auto with = [](std::string text, const std::string& eol) {
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += eol.size()) text.replace(at, 1, eol);
    return text;
  };
  for (const std::string eol : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(eol == "\n" ? "LF" : eol == "\r" ? "CR" : "CRLF");
    // The daemon's own layout, the list ended by an empty line.
    std::string expected = kUsers;
    expected.replace(expected.find("random"), 6, "one");
    expected.replace(expected.find("selected:\t1"), 11, "selected:\t3");
    expected.insert(expected.find("\n\npointer") + 1, ours + "\n");
    EXPECT_EQ(WithSaverProgram(with(kUsers, eol), "Slideshow", kCommand), with(expected, eol));
    // A list whose last line ends it, one without a line end at the end of
    // the file, and an entry of ours in the middle of a line of the user's.
    const std::string hand =
        "# my savers\nprograms: maze -root \\n\\\n  \"Old\" " + kCommand + " \\n flame -root \\n\ntimeout: 0:05:00";
    EXPECT_EQ(WithSaverProgram(with(hand, eol), "Slideshow", kCommand),
              with("# my savers\nmode:\t\tone\nselected:\t2\nprograms: maze -root \\n\\\n flame -root \\n\\\n" + ours +
                       "\ntimeout: 0:05:00",
                   eol));
  }
  EXPECT_EQ(WithSaverProgram("programs:\tmaze -root", "Slideshow", kCommand),
            "mode:\t\tone\nselected:\t1\nprograms:\tmaze -root  \\n\\\n" + ours + "\n");
}

// The entry goes into the list the daemon uses (the last "programs" setting
// wins, as X resources do) and takes the place of an entry that starts the
// player from where an older installation put it.
TEST(SaverInstall, EntryGoesIntoTheListInEffectAndReplacesAnOlderOne) {
  const std::string ours = "\t\t\"Slideshow\"  " + kCommand + "  \\n";
  const std::string old = "\t\t\"Slideshow\"  '/usr/local/vmb-1.0/Showplayer' -window-id '/home/u/old.kes'  \\n";
  const struct {
    const char* name;
    std::string config;
    std::string expected;
  } cases[] = {
      {"an older installation's entry",
       "mode:\t\tone\nselected:\t1\nprograms:\tmaze -root  \\n\\\n" + old + "\n",
       "mode:\t\tone\nselected:\t1\nprograms:\tmaze -root  \\n\\\n" + ours + "\n"},
      {"another program under the same label",
       "programs:\t\"Slideshow\" other -root  \\n\n",
       "mode:\t\tone\nselected:\t1\nprograms:\t\"Slideshow\" other -root  \\n\\\n" + ours + "\n"},
      {"two lists",
       "programs:\tmaze -root\ntimeout: 0:05:00\nprograms:\tflame -root\n",
       "programs:\tmaze -root\ntimeout: 0:05:00\nmode:\t\tone\nselected:\t1\nprograms:\tflame -root  \\n\\\n" +
           ours + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string once = WithSaverProgram(c.config, "Slideshow", kCommand);
    EXPECT_EQ(once, c.expected);
    EXPECT_EQ(WithSaverProgram(once, "Slideshow", kCommand), once);
  }
}

TEST(SaverInstall, CommandQuotesPathsAndRefusesWhatCannotBeQuoted) {
  EXPECT_EQ(SaverCommand("/opt/my programs/Showplayer", "/home/u/a b.kes"),
            "'/opt/my programs/Showplayer' -window-id '/home/u/a b.kes'");
  for (const char* bad : {"/home/u/it's.kes", "/home/u/a\\b.kes", "/home/u/a\nb.kes", ""})
    EXPECT_FALSE(SaverCommand("/opt/Showplayer", bad)) << bad;
}

TEST(SaverInstall, WritesTheUsersFileInItsHome) {
  const fs::path file = fs::path(std::getenv("HOME")) / ".xscreensaver";
  std::ofstream(file) << kUsers;
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(InstallSaverProgram("Slideshow", kCommand));
  ASSERT_TRUE(InstallSaverProgram("Slideshow", kCommand));
  std::ifstream in(file);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(written, WithSaverProgram(kUsers, "Slideshow", kCommand));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // Something not a file there is left alone.
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_FALSE(InstallSaverProgram("Slideshow", kCommand));
}
