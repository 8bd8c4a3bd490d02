// startup_bench [RUNS]: starts VMB on the sample folder RUNS times (default
// 6) in a private world of its own and prints, per start, the time from the
// process start until the thumbnail list first paints the folder's items
// (the program reports its paints on its error stream when VMB_PAINT_REPORT
// is 1), the time until the list has painted as many thumbnails as the
// folder holds pictures, and the resident memory then. The first start is cold
// (no settings, no thumbnail cache, the program's files possibly not yet in
// the page cache); the others are warm. Needs a display; without one it runs
// itself under xvfb-run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

extern char** environ;

namespace {

// Starts a program with its output thrown away; `errorPipe`, when given,
// receives the read end of a pipe that holds its error stream.
pid_t Spawn(const std::vector<std::string>& args, int* errorPipe = nullptr) {
  std::vector<char*> argv;
  std::vector<std::string> store = args;
  for (auto& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2] = {-1, -1};
  if (errorPipe && pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  if (errorPipe) posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
  else posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  if (errorPipe) {
    close(fds[1]);
    if (pid < 0) close(fds[0]);
    else *errorPipe = fds[0];
  }
  return pid;
}

// The figures of the last paint report line read.
int lastItems = 0, lastThumbs = 0;

// Reads the program's error stream until a paint report line for which
// `done(items, thumbnails)` holds, or until `deadline`; true when one came.
template <typename Done>
bool WaitForPaint(int fd, std::string& pending, Clock::time_point deadline, Done done) {
  for (;;) {
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      int items = 0, thumbs = 0;
      if (std::sscanf(line.c_str(), "vmb-paint: items %d thumbnails %d", &items, &thumbs) != 2) continue;
      lastItems = items;
      lastThumbs = thumbs;
      if (done(items, thumbs)) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    pending.append(buf, static_cast<size_t>(n));
  }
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
  // The private world goes with the benchmark, whichever way it ends.
  struct RemoveWorld {
    fs::path path;
    ~RemoveWorld() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } removeWorld{world};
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

  // The pictures in the sample folder (by their extensions; the folder also
  // holds a sub-folder, sound, video and an archive): the list is settled
  // when it shows as many thumbnails.
  int pictures = 0;
  for (const auto& e : fs::directory_iterator(samples)) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    pictures += e.is_regular_file() && (ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".gif" ||
                                        ext == ".tif" || ext == ".tiff" || ext == ".bmp");
  }
  setenv("VMB_PAINT_REPORT", "1", 1);
  double load[3] = {};
  if (getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);

  std::vector<double> warm, warmThumbs;
  std::printf("%-6s %18s %24s %14s\n", "start", "first paint (ms)", "thumbnails in view (ms)", "resident (MB)");
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    int err = -1;
    const pid_t pid = Spawn({VMB_PROGRAM, "/n", samples.string()}, &err);
    if (pid < 0) return 1;
    std::string pending;
    lastItems = lastThumbs = 0;
    const bool painted = WaitForPaint(err, pending, t0 + 60s, [](int items, int) { return items > 0; });
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    // Then the thumbnails (the first paint may have shown them all: a line
    // is written only when a paint shows more than any before).
    const auto enough = [pictures](int items, int t) { return t >= std::min(items, pictures); };
    const bool thumbs = painted && (enough(lastItems, lastThumbs) || WaitForPaint(err, pending, t0 + 20s, enough));
    const double thumbMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const long rss = ResidentKiB(pid);
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    close(err);
    if (!painted) {
      std::fprintf(stderr, "start %d: the thumbnail list never painted the folder\n", i + 1);
      return 1;
    }
    if (thumbs) std::printf("%-6s %18.1f %24.1f %14.1f\n", i == 0 ? "cold" : "warm", ms, thumbMs, rss / 1024.0);
    else std::printf("%-6s %18.1f %24s %14.1f\n", i == 0 ? "cold" : "warm", ms, "(not within 20 s)", rss / 1024.0);
    if (i > 0) warm.push_back(ms);
    if (i > 0 && thumbs) warmThumbs.push_back(thumbMs);
  }
  std::sort(warm.begin(), warm.end());
  std::printf("warm median, first paint of the thumbnail list: %.1f ms (target under 1000 ms)\n", warm[warm.size() / 2]);
  if (!warmThumbs.empty()) {
    std::sort(warmThumbs.begin(), warmThumbs.end());
    std::printf("warm median, thumbnails in view painted:        %.1f ms\n", warmThumbs[warmThumbs.size() / 2]);
  }
  return 0;
}
