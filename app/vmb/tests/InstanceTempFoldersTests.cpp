/*
 * Checks how instances share numbered temp folders under one root: each instance asks for its
 * folder, may clear leftovers at start, and releases its own at exit. The flag passed to clearing
 * and release decides the reach: true also removes folders whose owner is gone, false leaves the
 * others alone. Liveness is tested across processes, with a forked child as the running owner.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/TestEnvironment.h"
#include "vmbapp/InstanceTempFolders.h"

namespace fs = std::filesystem;
using vmbapp::CInstanceTempFolders;

TEST(InstanceTempFolders, RootIsPrivateAndFoldersAreNumbered) {
  std::error_code ec;
  const fs::path root = CInstanceTempFolders::DefaultRoot(ec);
  ASSERT_FALSE(root.empty());
  // Both live in one process, yet must not share a folder; asked in this order, a gets VMB0 and b
  // gets VMB1.
  CInstanceTempFolders a, b;
  EXPECT_EQ(a.GetInstanceFolder(), (root / "VMB0").string() + "/");
  EXPECT_EQ(b.GetInstanceFolder(), (root / "VMB1").string() + "/");
  struct stat st{};
  ASSERT_EQ(::stat(root.parent_path().c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder removed behind the instance's back is made again.
  fs::remove_all(root / "VMB0");
  EXPECT_EQ(a.GetInstanceFolder(), (root / "VMB0").string() + "/");
  EXPECT_TRUE(fs::is_directory(root / "VMB0"));
}

TEST(InstanceTempFolders, FirstInstanceClearsOnlyFoldersOfDeadInstances) {
  const fs::path outside = vmbtest::MakeScratchDir("outside");
  vmbtest::WriteFile(outside / "keep.txt", "keep");
  std::error_code ec;
  const fs::path root = CInstanceTempFolders::DefaultRoot(ec);

  // A running instance in another process holds VMB0.
  int pipeFd[2];
  ASSERT_EQ(::pipe(pipeFd), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    CInstanceTempFolders running;
    const std::string f = running.GetInstanceFolder();
    std::ofstream(f + "busy.tmp") << "x";
    char c = 1;
    (void)!::write(pipeFd[1], &c, 1);
    ::pause();
    _exit(0);
  }
  char c;
  // Blocks until the child has its folder and busy.tmp; without this wait the parent could take
  // VMB0 first.
  ASSERT_EQ(::read(pipeFd[0], &c, 1), 1);

  // A dead instance left VMB7 with a file, a subfolder and a link out.
  fs::create_directories(root / "VMB7" / "sub");
  vmbtest::WriteFile(root / "VMB7" / "sub" / "old.tmp", "old");
  fs::create_directory_symlink(outside, root / "VMB7" / "link");

  CInstanceTempFolders first;
  first.ClearTempFolders(true);
  EXPECT_FALSE(fs::exists(root / "VMB7"));
  EXPECT_TRUE(fs::exists(outside / "keep.txt")) << "a link was followed";
  EXPECT_TRUE(fs::exists(root / "VMB0" / "busy.tmp")) << "a running instance's folder was emptied";

  // This instance takes the first free number, then leaves at exit.
  const std::string own = first.GetInstanceFolder();
  EXPECT_EQ(own, (root / "VMB1").string() + "/");
  vmbtest::WriteFile(fs::path(own) / "mine.tmp", "x");
  first.ReleaseAtExit(true);
  EXPECT_FALSE(fs::exists(root / "VMB1"));
  EXPECT_TRUE(fs::exists(root / "VMB0" / "busy.tmp"));

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // Now that its owner is gone, the next first instance clears VMB0 too.
  CInstanceTempFolders next;
  // SIGKILL ran no destructor in the child, so VMB0 and busy.tmp are still on disk, and waitpid
  // made sure the owner had ended.
  next.ClearTempFolders(true);
  EXPECT_FALSE(fs::exists(root / "VMB0"));
}

TEST(InstanceTempFolders, LaterInstanceEmptiesOnlyItsOwnFolder) {
  std::error_code ec;
  const fs::path root = CInstanceTempFolders::DefaultRoot(ec);
  fs::create_directories(root / "VMB5");
  // VMB5 has no running owner, so only the false flag keeps it from being cleared.
  vmbtest::WriteFile(root / "VMB5" / "other.tmp", "x");
  CInstanceTempFolders later;
  later.ClearTempFolders(false);
  const std::string own = later.GetInstanceFolder();
  vmbtest::WriteFile(fs::path(own) / "a.tmp", "x");
  later.ReleaseAtExit(false);
  // Release with false empties the folder but keeps it, whereas true removed VMB1 above.
  EXPECT_TRUE(fs::is_directory(own));
  EXPECT_TRUE(fs::is_empty(own));
  EXPECT_TRUE(fs::exists(root / "VMB5" / "other.tmp"));
}
