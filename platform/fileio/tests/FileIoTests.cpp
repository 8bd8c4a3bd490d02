#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using platform::AtomicFileWriter;

namespace {

size_t FilesIn(const fs::path& dir) {
  size_t n = 0;
  for (auto& e : fs::directory_iterator(dir)) { (void)e; ++n; }
  return n;
}

}  // namespace

TEST(AtomicFile, ReplacesContentAndKeepsPermissions) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path f = dir / "settings.dat";
  vmbtest::WriteFile(f, "old");
  ::chmod(f.c_str(), 0640);
  std::error_code ec;
  ASSERT_TRUE(platform::WriteFileAtomic(f, std::string_view("new content"), ec)) << ec.message();
  EXPECT_EQ(vmbtest::ReadFile(f), "new content");
  struct stat st;
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(FilesIn(dir), 1u) << "a temporary file was left behind";
}

TEST(AtomicFile, FailedWriteLeavesTheOldFileWholeAndReportsFailure) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path f = dir / "keyword.bas";
  vmbtest::WriteFile(f, "precious words");
  AtomicFileWriter::SetFailAfterBytesForTesting(5);
  std::error_code ec;
  EXPECT_FALSE(platform::WriteFileAtomic(f, std::string(100, 'x'), ec));
  AtomicFileWriter::SetFailAfterBytesForTesting(-1);
  EXPECT_EQ(ec, std::make_error_code(std::errc::no_space_on_device));
  EXPECT_EQ(vmbtest::ReadFile(f), "precious words");
  EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(AtomicFile, AbandonedWriterLeavesNoTrace) {
  const fs::path dir = vmbtest::MakeScratchDir();
  {
    AtomicFileWriter w;
    std::error_code ec;
    ASSERT_TRUE(w.Open(dir / "new.txt", ec));
    w.Write("half");
  }
  EXPECT_EQ(FilesIn(dir), 0u);
}

TEST(AtomicFile, ReadWholeFileRefusesOversizeAndMissing) {
  const fs::path f = vmbtest::MakeScratchDir() / "big";
  vmbtest::WriteFile(f, std::string(1000, 'a'));
  std::string out;
  std::error_code ec;
  EXPECT_TRUE(platform::ReadWholeFile(f, out, ec));
  EXPECT_EQ(out.size(), 1000u);
  EXPECT_FALSE(platform::ReadWholeFile(f, out, ec, 999));
  EXPECT_EQ(ec, std::make_error_code(std::errc::file_too_large));
  EXPECT_FALSE(platform::ReadWholeFile(f.parent_path() / "none", out, ec));
  EXPECT_EQ(ec, std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST(FileLock, ExclusiveBetweenProcessesAndFreedWhenHolderDies) {
  const fs::path lockFile = vmbtest::RuntimeDir() / "test.lock";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::FileLock held;
    if (!held.Lock(lockFile, platform::FileLock::Mode::Exclusive)) _exit(1);
    char c = 1;
    (void)!::write(ready[1], &c, 1);
    ::pause();  // killed while holding the lock
    _exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  platform::FileLock mine;
  EXPECT_FALSE(mine.Lock(lockFile, platform::FileLock::Mode::Exclusive, 50));
  EXPECT_FALSE(mine.Lock(lockFile, platform::FileLock::Mode::Shared, 0));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(mine.Lock(lockFile, platform::FileLock::Mode::Exclusive, 2000));
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(FileLock, TransientLockFileIsRemovedWithTheLockAndTakenAgainAfter) {
  const fs::path lockFile = vmbtest::RuntimeDir() / "transient.lock";
  platform::FileLock first, second;
  ASSERT_TRUE(first.LockTransient(lockFile, 0));
  EXPECT_TRUE(fs::exists(lockFile));
  EXPECT_FALSE(second.LockTransient(lockFile, 0));
  EXPECT_FALSE(second.Lock(lockFile, platform::FileLock::Mode::Exclusive, 0));
  first.Unlock();
  EXPECT_FALSE(fs::exists(lockFile));
  // Taken on a new file of that name, also by one that had opened the old.
  ASSERT_TRUE(second.LockTransient(lockFile, 0));
  EXPECT_FALSE(first.LockTransient(lockFile, 0));
  platform::FileLock moved = std::move(second);
  EXPECT_FALSE(first.LockTransient(lockFile, 0));
  moved.Unlock();
  EXPECT_FALSE(fs::exists(lockFile));
  EXPECT_TRUE(first.LockTransient(lockFile, 0));
}
