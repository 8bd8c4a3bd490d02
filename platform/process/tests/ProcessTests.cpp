/*
 * Checks SpawnProcess, the process handles and OpenDocument against real child processes. Most
 * tests run a short sh script and judge it by its exit code or by a file it wrote; RunToEnd does
 * the start, wait, code and close for them. Others keep the handle to test timeouts and waits on
 * several objects. Long time limits guard against slow machines, and short ones are used where the
 * wait is meant to run out.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "TestHelpers.h"
#include "platform/Process.h"
#include "testing/BusyMachine.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Runs a program to its end and returns its exit code.
DWORD RunToEnd(const std::vector<std::string>& argv, const fs::path& folder = {}) {
  HANDLE p = platform::SpawnProcess(argv, folder);
  // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded here
  // and the next line leaves.
  EXPECT_NE(p, nullptr) << argv[0] << " error " << GetLastError();
  // No child can end with 0xDEAD, so the caller's comparison fails too.
  if (!p) return 0xDEAD;
  EXPECT_EQ(WaitForSingleObject(p, vmbtest::kBusyMachineLimitMs), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(p, &code));
  CloseHandle(p);
  return code;
}

// Each would be changed, dropped or misread if the arguments went through a shell or were joined
// and split again; the empty one would vanish.
const std::vector<std::string> kAwkwardArguments = {
    "a b", "\"quoted\"", "it's", "", "$HOME", "*", "back\\slash", "-n", "; rm -rf /", "Bild ä.jpg"};

TEST(Process, ExitCodesOfNormalEndAndSignal) {
  EXPECT_EQ(RunToEnd({"sh", "-c", "exit 0"}), 0u);
  EXPECT_EQ(RunToEnd({"sh", "-c", "exit 3"}), 3u);
  // $$ is the shell's own pid, so the shell itself dies from signal 9 and no normal exit code
  // exists.
  EXPECT_EQ(RunToEnd({"/bin/sh", "-c", "kill -9 $$"}), 128u + 9u);
}

TEST(Process, ArgumentsArriveUnchanged) {
  const fs::path out = vmbtest::MakeScratchDir() / "args";
  // The output file becomes $0 and the awkward arguments "$@". printf repeats its format for each
  // argument, and the zero bytes keep blanks and empty words apart.
  std::vector<std::string> argv = {"sh", "-c", "printf '%s\\0' \"$@\" > \"$0\"", out.string()};
  argv.insert(argv.end(), kAwkwardArguments.begin(), kAwkwardArguments.end());
  EXPECT_EQ(RunToEnd(argv), 0u);
  EXPECT_EQ(proctest::SplitAtZeros(vmbtest::ReadFile(out)), kAwkwardArguments);
}

TEST(Process, WorkingFolderAndOnlyStdioInherited) {
  const fs::path folder = vmbtest::MakeScratchDir("work dir");
  // A descriptor the parent leaves open without close-on-exec.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  // Descriptors 0 to 2 are meant to reach the child, so a lower number would make the script's
  // check meaningless.
  ASSERT_GE(fd, 3);
  // Exit code 1 means the parent's descriptor leaked into the child, 2 means stderr is missing,
  // and 0 means neither.
  const std::string script = "pwd > here; if [ -e /proc/self/fd/" + std::to_string(fd) +
                             " ]; then exit 1; fi; [ -e /proc/self/fd/2 ] || exit 2";
  EXPECT_EQ(RunToEnd({"sh", "-c", script}, folder), 0u);
  ::close(fd);
  EXPECT_EQ(vmbtest::ReadFile(folder / "here"), fs::canonical(folder).string() + "\n");
}

TEST(Process, MissingProgramOrFolderFailsCleanly) {
  // The three take different routes: an absolute path, a search through $PATH and a relative path
  // that is made absolute first.
  const std::vector<std::vector<std::string>> missing = {
      {"/nonexistent/program"}, {"vmb-no-such-program-here"}, {"./not-here", "x"}};
  for (const auto& argv : missing) {
    // Cleared each time, so an error left by the previous program cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(platform::SpawnProcess(argv), nullptr) << argv[0];
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << argv[0];
  }
  EXPECT_EQ(platform::SpawnProcess(std::vector<std::string>{"sh"}, "/nonexistent/folder"), nullptr);
  EXPECT_EQ(platform::SpawnProcess(std::vector<std::string>{}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The length is given because the constructor would otherwise stop at the zero byte and make
  // "a".
  const std::string withZero("a\0b", 3);
  EXPECT_EQ(platform::SpawnProcess(std::vector<std::string>{"sh", withZero}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Process, WaitTimesOutWhileRunning) {
  DWORD pid = 0;
  HANDLE p = platform::SpawnProcess(std::vector<std::string>{"sleep", "0.3"}, {}, &pid);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GetProcessId(p), pid);
  // 30 ms against a child that sleeps for 300 ms.
  EXPECT_EQ(WaitForSingleObject(p, 30), WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(p, &code));
  // Asking for the code of a running child succeeds; STILL_ACTIVE is the answer and not an error.
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(p, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(p, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(p);
}

TEST(OpenDocument, TargetReachesTheOpenerUnchanged) {
  const fs::path log = proctest::InstallFakeOpener();

  // Holds blanks, quotes, '&' and $(id), which a shell on the way would act on.
  const std::string web = "https://example.com/a b?c=1&d='x';$(id)";
  const struct {
    std::string target;
    std::string received;
  } cases[] = {{web, web}, {"/home/u/Bild 1.jpg", "/home/u/Bild 1.jpg"}, {"-x.jpg", "./-x.jpg"}};
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    HANDLE opener = nullptr;
    ASSERT_TRUE(platform::OpenDocument(c.target, &opener));
    // Waiting for each opener before starting the next fixes the order of the words in the log.
    ASSERT_EQ(WaitForSingleObject(opener, vmbtest::kBusyMachineLimitMs), WAIT_OBJECT_0);
    CloseHandle(opener);
    expected.push_back(c.received);
  }
  EXPECT_EQ(proctest::SplitAtZeros(vmbtest::ReadFile(log)), expected);

  SetLastError(0);
  EXPECT_FALSE(platform::OpenDocument(""));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace

namespace {
TEST(Process, WaitsMixProcessesWithOtherObjects) {
  // This event is never set, so it cannot satisfy a wait.
  HANDLE stop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE quick = platform::SpawnProcess(std::vector<std::string>{"sh", "-c", "exit 0"});
  // The slow one ends only when killed below: a machine that takes long to
  // get to the timed wait cannot let it end first.
  HANDLE slow = platform::SpawnProcess(std::vector<std::string>{"sleep", "600"});
  ASSERT_NE(quick, nullptr);
  ASSERT_NE(slow, nullptr);
  const HANDLE any[] = {stop, quick};
  // The answer is WAIT_OBJECT_0 plus the index of the object that ended, and `quick` is at index
  // 1.
  EXPECT_EQ(WaitForMultipleObjects(2, any, FALSE, vmbtest::kBusyMachineLimitMs), WAIT_OBJECT_0 + 1);

  const HANDLE all[] = {quick, slow};
  // `quick` has ended but `slow` has not, so a wait for both must run out.
  EXPECT_EQ(WaitForMultipleObjects(2, all, TRUE, 50), WAIT_TIMEOUT);
  ::kill(static_cast<pid_t>(GetProcessId(slow)), SIGKILL);
  // `quick` was reaped during an earlier wait; its object remembers the end, so it still counts
  // here.
  EXPECT_EQ(WaitForMultipleObjects(2, all, TRUE, vmbtest::kBusyMachineLimitMs), WAIT_OBJECT_0);
  for (HANDLE h : {stop, quick, slow}) EXPECT_TRUE(CloseHandle(h));
}
}  // namespace
