/*
 * Runs the folder functions against environment variables and folders on disk, starting from the
 * locations that vmbtest reports. Several tests build up state step by step: they check an answer,
 * change a variable, mode or folder, and check again, so the order of their lines matters.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/InstallLayout.h"
#include "platform/KnownFolders.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

TEST(KnownFolders, FollowTheEnvironmentOnEveryCall) {
  EXPECT_EQ(platform::HomeFolder(), vmbtest::HomeDir());
  EXPECT_EQ(platform::AppDataFolder(), vmbtest::ConfigDir());
  EXPECT_EQ(platform::ProgramSettingsFolder(), vmbtest::ConfigDir() / "vmb");
  EXPECT_EQ(platform::TempFolder(), vmbtest::TempDir());

  ::setenv("HOME", "/somewhere/else/", 1);
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
  ::unsetenv("TMPDIR");
  // The trailing slash of $HOME is dropped, and the relative XDG_DATA_HOME counts as unset, so
  // that answer falls back to a path under $HOME.
  EXPECT_EQ(platform::HomeFolder(), fs::path("/somewhere/else"));
  EXPECT_EQ(platform::AppDataFolder(), fs::path("/somewhere/else/.config"));
  EXPECT_EQ(platform::LocalAppDataFolder(), fs::path("/somewhere/else/.local/share"));
  EXPECT_EQ(platform::TempFolder(), fs::path("/tmp"));
}

TEST(KnownFolders, UserFoldersComeFromUserDirsFileElseHome) {
  // No user-dirs.dirs has been written yet, so the home folder answers.
  EXPECT_EQ(platform::PicturesFolder(), vmbtest::HomeDir());
  // The pictures line carries an escaped space and a trailing slash, both cleaned up in the
  // answer. The PICTURESX line comes last, where a loose match of the key would let it win.
  vmbtest::WriteFile(vmbtest::ConfigDir() / "user-dirs.dirs",
                     "# written by xdg-user-dirs-update\n"
                     "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                     "XDG_PICTURES_DIR=\"$HOME/My\\ Photos/\"\n"
                     "XDG_DOCUMENTS_DIR=\"/data/docs\"\n"
                     "XDG_PICTURESX_DIR=\"/wrong\"\n");
  EXPECT_EQ(platform::PicturesFolder(), vmbtest::HomeDir() / "My Photos");
  EXPECT_EQ(platform::DocumentsFolder(), fs::path("/data/docs"));
  EXPECT_EQ(platform::DesktopFolder(), vmbtest::HomeDir() / "Desktop");
}

TEST(KnownFolders, ProgramFolderHoldsTheRunningProgram) {
  EXPECT_EQ(platform::ProgramFolder(), vmbtest::SelfExe().parent_path());
}

TEST(KnownFolders, PrivateTempRootIsOursAndRefusesLinks) {
  std::error_code ec;
  fs::path root = platform::PrivateTempRoot(ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_EQ(root.parent_path(), vmbtest::TempDir());
  struct stat st;
  ASSERT_EQ(::lstat(root.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Loosened permissions are tightened again; a removed root is made again.
  ::chmod(root.c_str(), 0777);
  EXPECT_EQ(platform::PrivateTempRoot(ec), root);
  ASSERT_EQ(::lstat(root.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  fs::remove(root);
  EXPECT_EQ(platform::PrivateTempRoot(ec), root);
  EXPECT_TRUE(fs::is_directory(root));

  // Someone else's link in its place is refused.
  fs::remove(root);
  // The link points to a real folder, so what is refused is the link itself: the root is opened
  // with O_NOFOLLOW.
  fs::create_directory_symlink(vmbtest::MakeScratchDir("elsewhere"), root);
  EXPECT_TRUE(platform::PrivateTempRoot(ec).empty());
  EXPECT_TRUE(ec);
}

TEST(KnownFolders, RuntimeFolderFallsBackToPrivateTempRoot) {
  std::error_code ec;
  EXPECT_EQ(platform::RuntimeFolder(ec), vmbtest::RuntimeDir());
  ::unsetenv("XDG_RUNTIME_DIR");
  fs::path rt = platform::RuntimeFolder(ec);
  EXPECT_FALSE(ec);
  EXPECT_EQ(rt, platform::PrivateTempRoot(ec));
}

TEST(KnownFolders, SettingsFolderIsMadePrivate) {
  std::error_code ec;
  ASSERT_TRUE(platform::MakeProgramSettingsFolder(ec)) << ec.message();
  struct stat st;
  ASSERT_EQ(::stat(platform::ProgramSettingsFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The second call finds the folder there; EEXIST from mkdir counts as success.
  EXPECT_TRUE(platform::MakeProgramSettingsFolder(ec));
}

// An installed program (<prefix>/lib/vmb) finds its books and data in
// <prefix>/share/vmb; a build tree, or a folder of that name without the
// data folder beside it, keeps them in the program folder.
TEST(KnownFolders, DataFolderIsShareVmbOnlyBesideAnInstalledProgramFolder) {
  const fs::path prefix = vmbtest::TempDir() / "prefix";
  fs::create_directories(prefix / "lib" / "vmb");
  // share/vmb does not exist yet, so the lib/vmb folder itself comes back.
  EXPECT_EQ(platform::DataFolderOf(prefix / "lib" / "vmb"), prefix / "lib" / "vmb");
  fs::create_directories(prefix / "share" / "vmb");
  EXPECT_EQ(platform::DataFolderOf(prefix / "lib" / "vmb"), prefix / "share" / "vmb");
  // The trailing slash makes the last path component empty; it is dropped before the names are
  // compared.
  EXPECT_EQ(platform::DataFolderOf(prefix / "lib" / "vmb/"), prefix / "share" / "vmb");
  fs::create_directories(prefix / "lib" / "other");
  // share/vmb exists by now, so the folder's name alone decides here.
  EXPECT_EQ(platform::DataFolderOf(prefix / "lib" / "other"), prefix / "lib" / "other");
  fs::create_directories(prefix / "bin");
  EXPECT_EQ(platform::DataFolderOf(prefix / "bin"), prefix / "bin");
  // The name vmb matches, but the root above it is not lib, so the path comes back unchanged.
  EXPECT_EQ(platform::DataFolderOf(fs::path("/vmb")), fs::path("/vmb"));
  EXPECT_EQ(platform::ProgramDataFolder(), platform::ProgramFolder());
}
