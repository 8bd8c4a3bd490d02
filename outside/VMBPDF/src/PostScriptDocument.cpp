// PostScript and EPS documents through the Ghostscript program, started with
// an argument vector (never a shell), in its safe mode, with a time limit.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Documents.h"

extern char** environ;

namespace vmbpdf {

namespace {

constexpr char kGhostscript[] = "gs";
// A document that keeps Ghostscript busy longer than this is given up.
constexpr int kTimeLimitMs = 60000;
constexpr int kPollMs = 10;

std::string Absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? std::string() : p.string();
}

// Runs the program with stdin, stdout and stderr on /dev/null; true when it
// ended by itself with exit code 0 within the time limit.
bool RunQuietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attr);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  ::posix_spawnattr_setsigmask(&attr, &none);
  ::posix_spawnattr_setsigdefault(&attr, &all);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;

  int status = 0;
  for (int waited = 0;; waited += kPollMs) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return false;
    if (waited >= kTimeLimitMs) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return false;
    }
    const timespec pause{0, kPollMs * 1000000L};
    ::nanosleep(&pause, nullptr);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class PostScriptDocument final : public IVmbPDF {
 public:
  PostScriptDocument(std::string path, int type) : path_(std::move(path)), type_(type) {}

  void Release() override { delete this; }
  int GetPageCount() override { return pages_; }
  int GetDocumentType() override { return type_; }

  int SaveJpegPages(const char* pattern) override {
    // Absolute names never start with '-' or '@', which Ghostscript would
    // take for an option or an argument file, nor with '|', a pipe.
    const std::string absolute = pattern ? Absolute(pattern) : std::string();
    const std::optional<PagePattern> files = PagePattern::Parse(absolute);
    if (!files) return 0;
    const std::vector<std::string> args = {
        kGhostscript, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOPROMPT", "-dEPSCrop",
        "-sDEVICE=jpeg", "-dJPEGQ=" + std::to_string(kJpegQuality), "-r" + std::to_string(kPageDpi),
        "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", "-sOutputFile=" + files->GhostscriptOutputFile(),
        "-f", path_};
    const bool ran = RunQuietly(args);
    int count = 0;
    std::error_code ec;
    while (std::filesystem::is_regular_file(files->PageFile(count + 1), ec)) ++count;
    if (!ran || count == 0) {
      files->RemovePages(count);
      return 0;
    }
    pages_ = count;
    return 1;
  }

 private:
  std::string path_;
  int type_;
  int pages_ = 0;
};

}  // namespace

IVmbPDF* OpenPostScriptDocument(const std::string& path, int type) {
  std::string absolute = Absolute(path);
  if (absolute.empty()) return nullptr;
  return std::make_unique<PostScriptDocument>(std::move(absolute), type).release();
}

}  // namespace vmbpdf
