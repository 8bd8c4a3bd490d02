/*
 * Checks mutexes that are found by name: handles in one process share the object, a killed owner
 * in another process gives it up, and a name with path parts creates nothing outside the runtime
 * folder. The last error read right after CreateMutex tells a new mutex from one that was already
 * there, so no other call may come between the two. The test across processes forks a child as the
 * owner and uses a pipe byte to learn that the mutex is held before it tries to open it.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Sync.h"
#include "testing/BusyMachine.h"
#include "testing/TestEnvironment.h"

namespace {

// A child process that takes the named mutex, tells the parent through a
// pipe, and then waits to be killed.
pid_t StartOwner(const char* name, int& readyFd) {
  // On success the caller owns the read end and has to kill and reap the child; -1 means that the
  // pipe or the fork failed.
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    HANDLE m = CreateMutex(nullptr, TRUE, name);
    // '1' stands for a mutex that was new, and so owned by this child through the TRUE above; one
    // that already existed sends '0'.
    const char ok = (m != nullptr && GetLastError() == ERROR_SUCCESS) ? '1' : '0';
    // _exit leaves without running the exit handlers and stream flushes that the fork copied from
    // the test process.
    if (::write(fds[1], &ok, 1) != 1) ::_exit(2);
    // pause returns after a handled signal, so the loop keeps the child, and with it the
    // ownership, alive until SIGKILL.
    for (;;) ::pause();
  }
  ::close(fds[1]);
  readyFd = fds[0];
  return pid;
}

TEST(NamedMutex, SecondCreateInProcessSharesTheObject) {
  HANDLE a = CreateMutex(nullptr, TRUE, "VIMBRA");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE b = CreateMutex(nullptr, FALSE, "VIMBRA");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Same object, so the owner takes it again through the other handle.
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  // Ownership is counted: creation took it once and the wait a second time, so two releases are
  // due, through either handle.
  EXPECT_TRUE(ReleaseMutex(b));
  EXPECT_TRUE(ReleaseMutex(a));
  HANDLE c = OpenMutex(MUTEX_ALL_ACCESS, FALSE, "VIMBRA");
  EXPECT_NE(c, nullptr);
  for (HANDLE h : {a, b, c}) CloseHandle(h);

  // Closed everywhere: the name is gone although its lock file stays.
  SetLastError(0);
  // The last error was set to 0 above, so the code checked next can only come from this call.
  EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, "VIMBRA"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE again = CreateMutex(nullptr, FALSE, "VIMBRA");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(again);
}

TEST(NamedMutex, OwnerKilledFreesTheMutexForTheNextProcess) {
  const char* name = "Global\\VIMBRA_FORWINXP";
  int readyFd = -1;
  const pid_t owner = StartOwner(name, readyFd);
  ASSERT_GT(owner, 0);
  char ok = 0;
  ASSERT_EQ(::read(readyFd, &ok, 1), 1);
  ::close(readyFd);
  EXPECT_EQ(ok, '1');

  // The child has reported by now, so the name must exist; without the pipe this call could run
  // before the child's CreateMutex.
  HANDLE open = OpenMutex(MUTEX_ALL_ACCESS, FALSE, name);
  EXPECT_NE(open, nullptr);
  HANDLE m = CreateMutex(nullptr, FALSE, name);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Having a handle is not owning: the child still holds the mutex, so the wait must run out.
  EXPECT_EQ(WaitForSingleObject(m, 100), WAIT_TIMEOUT);

  ::kill(owner, SIGKILL);
  int status = 0;
  ::waitpid(owner, &status, 0);
  // The owner has been reaped, so its death is certain here. Windows would answer WAIT_ABANDONED
  // for a dead owner; this layer is expected to answer a plain WAIT_OBJECT_0.
  EXPECT_EQ(WaitForSingleObject(m, vmbtest::kBusyMachineLimitMs), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
  CloseHandle(open);

  // Nothing of the dead owner is left: the next start creates the mutex anew.
  HANDLE next = CreateMutex(nullptr, TRUE, name);
  // Success, not ERROR_ALREADY_EXISTS, depends on both handles above being closed first.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(next);
}

TEST(NamedMutex, NamesStayInsideTheRuntimeFolder) {
  const std::filesystem::path runtime = vmbtest::RuntimeDir();
  HANDLE m = CreateMutex(nullptr, FALSE, "../../escape/x");
  ASSERT_NE(m, nullptr);
  // The count below expects the lock file of this mutex to be the folder's only entry.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
    ++files;
    EXPECT_TRUE(entry.is_regular_file());
    EXPECT_EQ((entry.status().permissions() & std::filesystem::perms::all),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  EXPECT_EQ(files, 1u);
  // Taken as a path, the name would climb two folders from the runtime folder, which is the place
  // looked at here.
  EXPECT_FALSE(std::filesystem::exists(runtime.parent_path().parent_path() / "escape"));
  CloseHandle(m);
}

}  // namespace
