// startup_bench [RUNS]: starts VMB on the sample folder RUNS times (default
// 6) in a private world of its own and prints, per start, the time from the
// process start until its main window is shown with the folder listed, and
// its resident memory then. The first start is cold (no settings, no
// thumbnail cache, the program's files possibly not yet in the page cache);
// the others are warm. Needs a display; without one it runs itself under
// xvfb-run.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Messages.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

extern char** environ;

namespace {

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> store = args;
  for (auto& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

long ResidentKiB(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
    std::vector<std::string> args = {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1600x1200x24", argv[0]};
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    std::vector<char*> a;
    for (auto& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    execv(a[0], a.data());
    std::perror("xvfb-run");
    return 1;
  }
  const int runs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 6;
  // A private world: settings, caches, temporary and runtime folders.
  char tmpl[] = "/tmp/vmb-startup-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path world = tmpl;
  for (const char* d : {"home", "config", "data", "cache", "tmp", "run"}) fs::create_directories(world / d);
  fs::permissions(world / "run", fs::perms::owner_all);
  setenv("HOME", (world / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (world / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (world / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (world / "cache").c_str(), 1);
  setenv("TMPDIR", (world / "tmp").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (world / "run").c_str(), 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  const fs::path samples = world / "samples";
  pid_t maker = Spawn({VMB_MAKE_SAMPLES, samples.string()});
  int status = 0;
  waitpid(maker, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the sample folder could not be made\n");
    return 1;
  }

  std::vector<double> warm;
  std::printf("%-6s %12s %14s\n", "start", "shown (ms)", "resident (MB)");
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    const pid_t pid = Spawn({VMB_PROGRAM, "/n", samples.string()});
    if (pid < 0) return 1;
    bool shown = false;
    while (Clock::now() - t0 < 60s) {
      HWND h = FindWindow("NIVRAL_VMB_CLASS", nullptr);
      if (h && IsWindowVisible(h)) {
        shown = true;
        break;
      }
      std::this_thread::sleep_for(2ms);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::this_thread::sleep_for(300ms);  // painted and settled
    const long rss = ResidentKiB(pid);
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    if (!shown) {
      std::fprintf(stderr, "start %d: the main window never showed\n", i + 1);
      return 1;
    }
    std::printf("%-6s %12.1f %14.1f\n", i == 0 ? "cold" : "warm", ms, rss / 1024.0);
    if (i > 0) warm.push_back(ms);
  }
  std::sort(warm.begin(), warm.end());
  std::printf("warm median: %.1f ms (target under 1000 ms)\n", warm[warm.size() / 2]);
  std::error_code ec;
  fs::remove_all(world, ec);
  return 0;
}
