/*
 * Tests the volume calls and the mount monitor, partly on the running system and partly on made-up
 * data. The tests of the live mount table assume little more than a mounted "/", while drive
 * kinds, serials and mount differences use a scratch sysfs tree, fixed ids and mountinfo text, so
 * their results do not depend on the machine. The last test makes a real mount in a private
 * namespace and skips itself where that is not allowed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <vector>

#include "platform/LastError.h"
#include "platform/Paths.h"
#include "platform/VolumeMonitor.h"
#include "platform/Volumes.h"
#include "testing/BusyMachine.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Builds a table entry by hand. The default major of 0 stands for a mount without a block device,
// for which DriveTypeOf does not consult sysfs.
MountEntry Mount(int id, std::string point, std::string type, std::string source = "src",
                 unsigned major = 0, unsigned minor = 0) {
  MountEntry e;
  e.id = id;
  e.mountPoint = std::move(point);
  e.fsType = std::move(type);
  e.source = std::move(source);
  e.major = major;
  e.minor = minor;
  return e;
}

}  // namespace

TEST(Volumes, TheRootFileSystemIsADriveWithAKindAndAFileSystem) {
  const auto volumes = ListVolumes();
  // Points into `volumes`, which must therefore stay unchanged while `root` is in use.
  const VolumeInfo* root = nullptr;
  for (const auto& v : volumes) {
    if (v.root == "/") root = &v;
    EXPECT_NE(v.fsType, "proc");
    EXPECT_NE(v.fsType, "sysfs");
  }
  // An ASSERT, because the lines below dereference the pointer.
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root->driveType, DRIVE_UNKNOWN);
  EXPECT_FALSE(root->fileSystemName.empty());
  EXPECT_GT(root->totalBytes, 0u);

  // The array `fs` hides the namespace alias of that name, but fs::path below still compiles: a
  // name before "::" is looked up among namespaces and types only.
  char name[MAX_PATH], fs[MAX_PATH];
  DWORD serial1 = 0, serial2 = 0, maxLen = 0, flags = 0;
  ASSERT_TRUE(GetVolumeInformationA("/", name, sizeof name, &serial1, &maxLen, &flags, fs, sizeof fs));
  // Every output but the serial is null here. A null text buffer is skipped, so its size of 0 is
  // no error.
  ASSERT_TRUE(GetVolumeInformationA("/", nullptr, 0, &serial2, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(serial1, serial2);  // stable between calls
  EXPECT_EQ(serial1, root->serial);
  EXPECT_EQ(std::string(fs), root->fileSystemName);
  EXPECT_EQ(std::string(name), root->label);
  EXPECT_GT(maxLen, 0u);
  EXPECT_NE(flags & FILE_CASE_PRESERVED_NAMES, 0u);

  EXPECT_EQ(GetDriveTypeA("/"), root->driveType);
  // A null root means the drive that holds the current folder.
  EXPECT_EQ(GetDriveTypeA(nullptr), GetDriveTypeA(GetDriveRoot(".").c_str()));

  // A folder that is no mount point is no drive root.
  const fs::path sub = vmbtest::MakeScratchDir("notaroot");
  // The scratch folder could itself be a mount point on some machines, and then it would rightly
  // be a drive root.
  if (GetDriveRoot(sub.string()) != sub.string()) {
    EXPECT_EQ(GetDriveTypeA(sub.c_str()), DRIVE_NO_ROOT_DIR);
    EXPECT_FALSE(GetVolumeInformationA(sub.c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
    // The folder exists, so the error differs from that of the missing path below.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  }
  EXPECT_FALSE(GetVolumeInformationA("/no/such/folder", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // One byte has room for the terminator alone, and the name of the root's file system was found
  // not to be empty above.
  char tiny[1];
  EXPECT_FALSE(GetVolumeInformationA("/", nullptr, 0, nullptr, nullptr, nullptr, tiny, sizeof tiny));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(Volumes, DriveStringsListTheRoots) {
  // The first call only asks for the size. Both calls read the mount table anew, so the sizes
  // agree as long as no drive is mounted or removed between them.
  const DWORD needed = GetLogicalDriveStringsA(0, nullptr);
  // The shortest list that names a root is "/", its NUL and the closing NUL, which makes 3.
  ASSERT_GT(needed, 2u);
  std::vector<char> buf(needed);
  const DWORD written = GetLogicalDriveStringsA(needed, buf.data());
  // The size needed counts the closing NUL, the length written does not.
  EXPECT_EQ(written + 1, needed);
  std::vector<std::string> roots;
  // Steps from string to string; the empty one made by the closing NUL ends the loop.
  for (const char* p = buf.data(); *p; p += std::strlen(p) + 1) roots.emplace_back(p);
  EXPECT_NE(std::find(roots.begin(), roots.end(), "/"), roots.end());
  for (const auto& r : roots) EXPECT_TRUE(HasTrailingSeparator(r)) << r;
}

TEST(Volumes, KindsFromFileSystemTypeAndSysfs) {
  // A small sysfs: sdb is a removable stick with a partition, sda a fixed
  // disk, sr0 an optical drive.
  const fs::path sys = vmbtest::MakeScratchDir("sys");
  const fs::path devices = sys / "devices" / "pci" / "block";
  // Only the disk's folder gets a "removable" file, so sdb1 can be recognised as removable only
  // through its parent.
  fs::create_directories(devices / "sdb" / "sdb1");
  vmbtest::WriteFile(devices / "sdb" / "removable", "1\n");
  fs::create_directories(devices / "sda" / "sda2");
  vmbtest::WriteFile(devices / "sda" / "removable", "0\n");
  fs::create_directories(devices / "sr1" / "device");
  // This drive also says "1" in "removable" and has neither an optical file system nor major 11 in
  // its case below. Only the "type" file, read first, can make it DRIVE_CDROM.
  vmbtest::WriteFile(devices / "sr1" / "device" / "type", "5\n");
  vmbtest::WriteFile(devices / "sr1" / "removable", "1\n");
  fs::create_directories(sys / "dev" / "block");
  // As in the real sysfs, the links are named major:minor; DriveTypeOf builds the same name from
  // the entry's numbers.
  fs::create_symlink(devices / "sdb" / "sdb1", sys / "dev" / "block" / "8:17");
  fs::create_symlink(devices / "sda" / "sda2", sys / "dev" / "block" / "8:2");
  fs::create_symlink(devices / "sr1", sys / "dev" / "block" / "8:32");

  // Between them the cases reach the answers by file system type, by source, by major number and
  // by sysfs. The last two are fixed by default: one has major 0, the other a device number
  // without a link.
  const struct {
    MountEntry entry;
    UINT type;
  } cases[] = {
      {Mount(1, "/media/stick", "vfat", "/dev/sdb1", 8, 17), DRIVE_REMOVABLE},
      {Mount(2, "/", "ext4", "/dev/sda2", 8, 2), DRIVE_FIXED},
      {Mount(3, "/media/disc", "ext4", "/dev/sr1", 8, 32), DRIVE_CDROM},
      {Mount(4, "/media/cd", "iso9660", "/dev/sr0", 11, 0), DRIVE_CDROM},
      {Mount(5, "/net", "nfs4", "server:/export"), DRIVE_REMOTE},
      {Mount(6, "/smb", "cifs", "//server/share"), DRIVE_REMOTE},
      {Mount(7, "/tmp", "tmpfs", "tmpfs"), DRIVE_RAMDISK},
      {Mount(8, "/proc", "proc", "proc"), DRIVE_UNKNOWN},
      {Mount(9, "/", "overlay", "overlay"), DRIVE_FIXED},
      {Mount(10, "/data", "ext4", "/dev/nvme0n1p1", 259, 1), DRIVE_FIXED},  // not in our sysfs
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DriveTypeOf(c.entry, sys.string()), c.type) << c.entry.mountPoint << " " << c.entry.fsType;
  }

  EXPECT_TRUE(IsPseudoMount(Mount(1, "/sys/fs/cgroup", "cgroup2")));
  // The same type gives both answers below, depending on the folder it is mounted on.
  EXPECT_TRUE(IsPseudoMount(Mount(1, "/run/user/1000", "tmpfs")));
  EXPECT_TRUE(IsPseudoMount(Mount(1, "/dev/shm", "tmpfs")));
  EXPECT_FALSE(IsPseudoMount(Mount(1, "/tmp", "tmpfs")));
  // Lies under /run like the tmpfs above, but a disk file system there is a user's card or stick.
  EXPECT_FALSE(IsPseudoMount(Mount(1, "/run/media/me/CARD", "vfat")));
}

TEST(Volumes, SerialsFromFileSystemIds) {
  EXPECT_EQ(SerialFromUuid("vfat", "1A2B-3C4D"), 0x1A2B3C4Du);
  EXPECT_EQ(SerialFromUuid("exfat", "64A1-0F02"), 0x64A10F02u);
  // Of the 16 digits the last 8 are kept.
  EXPECT_EQ(SerialFromUuid("ntfs", "0123456789ABCDEF"), 0x89ABCDEFu);
  const char* uuid = "3e6be9de-8139-11d1-9106-a43f08d823a6";
  // Capitals and small letters spell the same id, so the hash must not tell them apart.
  EXPECT_EQ(SerialFromUuid("ext4", uuid), SerialFromUuid("ext4", "3E6BE9DE-8139-11D1-9106-A43F08D823A6"));
  // The ids differ in the last digit only. In FNV-1a a different last byte always gives a
  // different result, so this cannot fail by a chance collision.
  EXPECT_NE(SerialFromUuid("ext4", uuid), SerialFromUuid("ext4", "3e6be9de-8139-11d1-9106-a43f08d823a7"));
  EXPECT_NE(SerialFromUuid("vfat", "zz"), 0u);  // odd ids still give a stable number
}

TEST(VolumeMonitor, DiffReportsDrivesThatCameAndWent) {
  // Each line starts with the mount's id, which is what DiffMounts compares. The proc and sysfs
  // lines differ between the tables as well, but must not show up as changes because they are no
  // drives.
  const auto before = ParseMountInfo(
      "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
      "2 1 0:5 / /proc rw - proc proc rw\n"
      "3 1 8:17 / /media/card rw - vfat /dev/sdb1 rw\n");
  const auto after = ParseMountInfo(
      "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
      "4 1 8:33 / /media/my\\040stick rw - exfat /dev/sdc1 rw\n"
      "5 1 0:6 / /sys rw - sysfs sysfs rw\n"
      "6 1 8:17 / /media/card rw - vfat /dev/sdb1 rw\n");
  // Removals come first, then additions, each in table order. The card keeps its path and device
  // but goes from id 3 to 6, so it is reported as both. In mountinfo \040 is an octal escape for a
  // space.
  const std::vector<MountChange> expected = {
      {MountChange::Kind::Removed, "/media/card"},
      {MountChange::Kind::Added, "/media/my stick"},
      {MountChange::Kind::Added, "/media/card"},  // mounted again: a new mount
  };
  EXPECT_EQ(DiffMounts(before, after), expected);
  EXPECT_TRUE(DiffMounts(after, after).empty());
}

TEST(VolumeMonitor, StartsAndStopsPromptly) {
  VolumeMonitor monitor;
  // A plain int is enough: the monitor's thread has been joined by Stop before the value is read.
  int calls = 0;
  ASSERT_TRUE(monitor.Start([&](const MountChange&) { ++calls; }, 50));
  EXPECT_TRUE(monitor.Running());
  // A second Start is refused while the first thread runs, and that thread goes on undisturbed.
  EXPECT_FALSE(monitor.Start([](const MountChange&) {}));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // a few rounds, if the thread runs
  monitor.Stop();
  EXPECT_FALSE(monitor.Running());
  EXPECT_EQ(calls, 0);  // nothing was mounted

  // Stop wakes the thread rather than waiting for its next round: with a
  // round of a day, a Stop that waited would not end within the guard.
  VolumeMonitor idle;
  // 86,400,000 milliseconds, which still fits an int.
  ASSERT_TRUE(idle.Start([](const MountChange&) {}, 24 * 60 * 60 * 1000));
  EXPECT_TRUE(vmbtest::EndsWithin(vmbtest::kBusyMachineLimit, [&] { idle.Stop(); }, {}))
      << "Stop waited for the next round";
  EXPECT_FALSE(idle.Running());
}

TEST(VolumeMonitor, ReportsAMountAndItsRemoval) {
  // In a private mount namespace, so nothing outside this process sees it.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "no private mount namespace here";
  }
  const fs::path point = vmbtest::MakeScratchDir("mnt");
  // Shared with the callback, which runs on the monitor's thread. They are declared before the
  // monitor and so are destroyed after it.
  std::mutex m;
  std::condition_variable cv;
  std::vector<MountChange> seen;
  VolumeMonitor monitor;
  ASSERT_TRUE(monitor.Start([&](const MountChange& c) {
    std::lock_guard lock(m);
    seen.push_back(c);
    cv.notify_all();
  }));
  const auto waitFor = [&](size_t n) {
    std::unique_lock lock(m);
    // The condition looks at the count, so a change reported before the wait begins is not missed.
    // The result is false when the limit passes first.
    return cv.wait_for(lock, vmbtest::kBusyMachineLimit, [&] { return seen.size() >= n; });
  };
  // Start read the table: the mount below is a change, however late the
  // monitor's thread runs.
  if (::mount("vmbtest", point.c_str(), "ext2", 0, nullptr) != 0 &&
      ::mount("vmbtest", point.c_str(), "tmpfs", 0, "size=64k") != 0) {
    monitor.Stop();
    GTEST_SKIP() << "cannot mount here";
  }
  // An ASSERT, since seen[0] does not exist if the wait timed out.
  ASSERT_TRUE(waitFor(1));
  EXPECT_EQ(seen[0], (MountChange{MountChange::Kind::Added, point.string()}));
  // The file is never created: the root is found from the path alone.
  EXPECT_EQ(GetDriveRoot((point / "x.jpg").string()), point.string());
  EXPECT_EQ(GetDriveTypeA(point.c_str()), static_cast<UINT>(DRIVE_RAMDISK));
  // Without a successful unmount there would be no second change to wait for.
  ASSERT_EQ(::umount(point.c_str()), 0);
  ASSERT_TRUE(waitFor(2));
  EXPECT_EQ(seen[1], (MountChange{MountChange::Kind::Removed, point.string()}));
  monitor.Stop();
}
