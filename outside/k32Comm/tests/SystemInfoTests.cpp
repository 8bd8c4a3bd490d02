/*
 * Checks the system information calls against real folders below the test's configuration
 * directory. The folder tests ask for a path in a caller's buffer, then look at the string and at
 * what exists on disk. Refusals are checked as closely as successes: a short buffer or a bad name
 * must give FALSE and an empty text.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "k32Comm/SystemInfo.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

TEST(k32CommSystemInfo, NewestSystemCode) { EXPECT_GE(k32GetOsVersion(), 8); }

TEST(k32CommSystemInfo, AppDataFolderIsMadeAndEndsWithSeparator) {
  char buf[MAX_PATH];
  ASSERT_TRUE(k32GetAppDataFolder(buf, sizeof buf, 1, 1));
  const std::string path = buf;
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), '/');
  // rfind with position 0 matches only at the start, so this is a prefix test.
  EXPECT_EQ(path.rfind(vmbtest::ConfigDir().string(), 0), 0u) << path;
  EXPECT_TRUE(fs::is_directory(path));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Masks the group and other bits: mode 0700 gives 0, while 0755 would give 055 and fail.
  EXPECT_EQ(st.st_mode & 077, 0u) << "the folder holds the user's settings";

  char ini[MAX_PATH];
  ASSERT_TRUE(k32GetKavloIniFileName(ini, sizeof ini));
  EXPECT_EQ(std::string(ini), path + "kavlo32.ini");

  // Nothing is cached: a new configuration folder is seen at once.
  const fs::path other = vmbtest::MakeScratchDir("config2");
  setenv("XDG_CONFIG_HOME", other.c_str(), 1);
  ASSERT_TRUE(k32GetAppDataFolder(buf, sizeof buf, 0, 1));
  EXPECT_EQ(std::string(buf).rfind(other.string(), 0), 0u) << buf;
}

TEST(k32CommSystemInfo, ShortBuffersAreRefusedNotOverrun) {
  char buf[MAX_PATH];
  ASSERT_TRUE(k32GetAppDataFolder(buf, sizeof buf, 1, 1));
  // The terminator counts: a path of 30 characters needs 31 bytes, so 31 succeeds and 30 is
  // refused.
  const int needed = static_cast<int>(std::string(buf).size()) + 1;
  char exact[MAX_PATH];
  EXPECT_TRUE(k32GetAppDataFolder(exact, needed, 1, 1));
  char small[MAX_PATH];
  std::memset(small, 'x', sizeof small);
  EXPECT_FALSE(k32GetAppDataFolder(small, needed - 1, 1, 1));
  EXPECT_EQ(small[0], '\0');
  // The first byte past the stated size still holds the fill, so nothing was written beyond it.
  EXPECT_EQ(small[needed - 1], 'x');
  EXPECT_FALSE(k32GetKavloIniFileName(small, 4));
  EXPECT_FALSE(k32GetAppSampleFolder(small, 4, 0, "Favorite"));
  EXPECT_FALSE(k32GetAppDataFolder(nullptr, 260, 1, 1));
}

TEST(k32CommSystemInfo, SampleFoldersByName) {
  char buf[MAX_PATH];
  ASSERT_TRUE(k32GetAppSampleFolder(buf, sizeof buf, 0, "Kavlo.dat"));
  const std::string path = buf;
  EXPECT_EQ(path.back(), '/');
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_NE(path.find("/Kavlo.dat/"), std::string::npos);
  ASSERT_TRUE(k32GetAppSampleFolder(buf, sizeof buf, 1, "Camera"));
  // The first parent_path only drops the trailing slash and the second drops the folder's name, so
  // both sample folders must share one parent.
  EXPECT_EQ(fs::path(buf).parent_path().parent_path(), fs::path(path).parent_path().parent_path());

  // Names that would leave the sample folder are refused.
  for (const char* bad : {"", ".", "..", "../outside", "a/b", "/etc"}) {
    // Refilled for each name, so that an empty buffer afterwards proves this call cleared it.
    std::strcpy(buf, "old");
    EXPECT_FALSE(k32GetAppSampleFolder(buf, sizeof buf, 0, bad)) << bad;
    EXPECT_STREQ(buf, "") << bad;
  }
  EXPECT_FALSE(k32GetAppSampleFolder(buf, sizeof buf, 0, nullptr));
}
