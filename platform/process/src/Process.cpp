/*
 * Starts programs with posix_spawn and hands them out as handles that can be waited for.
 * SpawnProcess checks the arguments, prepares the child's descriptors, folder and signals, and
 * wraps the new pid in a ProcessObject; OpenDocument goes through it to run xdg-open.
 * ProcessObject asks the kernel with a non-blocking waitpid and remembers the answer, since a
 * child's end can be collected just once. That remembered state is guarded by the wait lock, which
 * GetExitCodeProcess takes before it asks.
 */
#include "platform/Process.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

class ProcessObject final : public platform::Waitable {
 public:
  explicit ProcessObject(pid_t pid) : pid_(pid) {}
  ~ProcessObject() override {
    // The pid is already reaped and the system may have given it to another process, so it must
    // not be waited for again.
    if (exited_) return;
    // Nobody waits for it any more: reap it in the background when it ends,
    // so that it never lingers as a zombie.
    const pid_t pid = pid_;
    try {
      // The thread outlives this object, so it captures a copy of the pid and not `this`.
      std::thread([pid] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    } catch (const std::system_error&) {
    }
  }

  // With the wait lock held.
  bool Ready(DWORD) override {
    if (exited_) return true;
    int status = 0;
    // With WNOHANG the answer is 0 while the child runs; neither branch below applies then, and
    // the result stays false.
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      if (WIFEXITED(status)) {
        exitCode_ = static_cast<DWORD>(WEXITSTATUS(status));
      } else if (WIFSIGNALED(status)) {
        // Follows the shell's convention: a child killed by SIGKILL (9) gives 128 + 9 = 137.
        exitCode_ = 128u + static_cast<DWORD>(WTERMSIG(status));
      }
    } else if (r < 0 && errno == ECHILD) {
      // Someone else reaped it; its code is lost.
      exited_ = true;
      exitCode_ = static_cast<DWORD>(-1);
    }
    return exited_;
  }
  // Nothing in this class announces the child's end; it is noticed when Ready asks the kernel.
  bool Polled() const override { return true; }

  // Asks first, so a child that ended without a wait still gives its code. Needs the wait lock, as
  // Ready does. An exit status is at most 255, so it cannot be mistaken for STILL_ACTIVE (259).
  DWORD ExitCode() { return Ready(0) ? exitCode_ : STILL_ACTIVE; }
  pid_t Pid() const { return pid_; }

 private:
  const pid_t pid_;
  bool exited_ = false;
  DWORD exitCode_ = STILL_ACTIVE;
};

// posix_spawn's attribute and file-action records, freed on every path.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    ::posix_spawnattr_init(&attr);
    ::posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
  }
  // A copy would destroy the same records twice.
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

namespace platform {

std::filesystem::path FindProgram(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return {};
  const char* path = std::getenv("PATH");
  // The default list serves when PATH is unset; a PATH that is set but empty finds nothing.
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t colon = rest.find(':');
    // Empty entries are skipped, so "/a::/b" tries /a and /b and not the current folder. For the
    // last entry colon is npos, and substr takes the whole rest.
    if (const std::string_view dir = rest.substr(0, colon); !dir.empty()) {
      const std::filesystem::path candidate = std::filesystem::path(dir) / name;
      std::error_code ec;
      // A folder can pass the X_OK test too, hence the check for a regular file.
      if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

HANDLE SpawnProcess(std::span<const std::string> argv, const std::filesystem::path& workingFolder,
                    DWORD* processId, const std::filesystem::path& errorFile) {
  if (argv.empty() || argv[0].empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  for (const std::string& arg : argv) {
    // The child receives C strings, so "a\0b" would silently arrive as "a".
    if (arg.find('\0') != std::string::npos) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  std::string program = argv[0];
  const bool searchPath = program.find('/') == std::string::npos;
  if (!searchPath && program[0] != '/') {
    // Resolve before the child changes its folder.
    std::error_code ec;
    program = std::filesystem::absolute(program, ec).string();
  }

  // The child carries out the file actions in the order they are added: close descriptors, open
  // the error file, change the folder.
  SpawnSetup setup;
  // Only stdin, stdout and stderr pass to the child.
  ::posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  if (!errorFile.empty()) {
    // Opened before the child changes its folder, so a relative name is ours.
    std::error_code ec;
    const std::string path = std::filesystem::absolute(errorFile, ec).string();
    ::posix_spawn_file_actions_addopen(&setup.actions, 2, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
  }
  if (!workingFolder.empty()) {
    ::posix_spawn_file_actions_addchdir_np(&setup.actions, workingFolder.c_str());
  }
  // The child starts with no blocked and no ignored signals.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // The handling of these two signals cannot be changed, and asking for it could make the spawn
  // fail.
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  ::posix_spawnattr_setsigmask(&setup.attr, &none);
  ::posix_spawnattr_setsigdefault(&setup.attr, &all);
  ::posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers lead into argv's own strings, which stay alive through the spawn. argv[0] is
  // passed as the caller wrote it, even when `program` was made absolute.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  const int rc = searchPath ? ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr,
                                             args.data(), environ)
                            : ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr,
                                            args.data(), environ);
  if (rc != 0) {
    // The posix_spawn functions return the error number and need not set errno, so rc is what gets
    // translated.
    SetLastError(ErrorFromErrno(rc));
    return nullptr;
  }
  HANDLE h = MakeHandle(std::make_shared<ProcessObject>(pid));
  if (!h) return nullptr;
  // Written on success alone; a failed start leaves the caller's variable as it was.
  if (processId) *processId = static_cast<DWORD>(pid);
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL OpenDocument(std::string_view target, HANDLE* process) {
  if (process) *process = nullptr;
  if (target.empty()) return FailWith(ERROR_INVALID_PARAMETER);
  // The opener would read a leading '-' as one of its options.
  std::string arg(target);
  if (arg[0] == '-') arg = "./" + arg;
  const std::string argv[] = {"xdg-open", arg};
  HANDLE h = SpawnProcess(argv);
  if (!h) return FALSE;
  if (process) {
    *process = h;
  } else {
    CloseHandle(h);
  }
  return TRUE;
}

}  // namespace platform

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  if (exitCode == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER);
  auto p = platform::LookupHandleAs<ProcessObject>(process);
  if (!p) return FALSE;
  // Without the lock two threads could both see exited_ unset; the one that came second to waitpid
  // would get ECHILD and overwrite the real code with -1.
  std::lock_guard lock(platform::WaitLock());
  *exitCode = p->ExitCode();
  return TRUE;
}

DWORD GetProcessId(HANDLE process) {
  auto p = platform::LookupHandleAs<ProcessObject>(process);
  // The pid never changes after construction, so no lock is needed. 0 is never a child's pid and
  // can stand for failure.
  return p ? static_cast<DWORD>(p->Pid()) : 0;
}
