// The desktop background on Xfce, through a stand-in xfconf-query that
// lists the desktop's properties and records what it is asked to set: every
// monitor's picture is set, a file name with blanks stays one argument, a
// refused setting is reported, and other desktops are left alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/DesktopBackground.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

class XfceBackground : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = vmbtest::MakeScratchDir("bin");
    log_ = bin_ / "log.txt";
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "XFCE", 1);
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
  }
  // The stand-in: "-l" lists two monitors' pictures and a colour; "-s"
  // records its arguments one a line and answers `setStatus`.
  void Install(int setStatus) {
    const fs::path script = bin_ / "xfconf-query";
    vmbtest::WriteFile(script,
                       "#!/bin/sh\n"
                       "case \"$*\" in *-l*) printf '/backdrop/screen0/monitor0/workspace0/last-image\\n"
                       "/backdrop/screen0/monitor0/workspace0/color-style\\n"
                       "/backdrop/screen0/monitor1/workspace0/last-image\\n'; exit 0;; esac\n"
                       "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log_.string() + "'; done\n"
                       "exit " + std::to_string(setStatus) + "\n");
    chmod(script.c_str(), 0755);
  }
  fs::path bin_, log_;
  std::string oldPath_;
};

}  // namespace

TEST_F(XfceBackground, EveryMonitorGetsThePicture) {
  Install(0);
  EXPECT_EQ(platform::SetXfceBackground("/pictures/my page.bmp"), platform::DesktopBackgroundResult::Set);
  EXPECT_EQ(vmbtest::ReadFile(log_),
            "-c\nxfce4-desktop\n-p\n/backdrop/screen0/monitor0/workspace0/last-image\n-s\n/pictures/my page.bmp\n"
            "-c\nxfce4-desktop\n-p\n/backdrop/screen0/monitor1/workspace0/last-image\n-s\n/pictures/my page.bmp\n");
}

TEST_F(XfceBackground, ARefusedSettingAndOtherDesktops) {
  Install(1);
  EXPECT_EQ(platform::SetXfceBackground("/pictures/page.bmp"), platform::DesktopBackgroundResult::WriteFailed);
  setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
  fs::remove(log_);
  EXPECT_EQ(platform::SetXfceBackground("/pictures/page.bmp"), platform::DesktopBackgroundResult::NoDesktopSetting);
  EXPECT_FALSE(fs::exists(log_));
  // GNOME without its background settings (a schema that does not exist).
  EXPECT_EQ(platform::SetGnomeBackground("/pictures/page.bmp", "org.example.no.background"),
            platform::DesktopBackgroundResult::NoDesktopSetting);
}
