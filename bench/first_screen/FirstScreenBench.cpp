// first_screen_bench: from the start of the program to a full first screen of
// thumbnails, ours (VMB) beside gThumb, on a folder of 300 camera JPEGs.
//
// What it measures. On a private X display (Xvfb, 1600x1200x24) with openbox
// as window manager, each round starts each side in turn on the same folder
// (ours with `VMB /n FOLDER`, gThumb with `gthumb FOLDER`; which side goes
// first changes every round) and watches the whole screen: every 25 ms it
// reads the root window's pixels (shared memory) and hashes them. The figure
// is the time from starting the process to the LAST screen change, the
// screen counting as settled after 5 s without a change (120 s at most); the
// same rule for both sides. Then the peak memory: the VmHWM of the program's
// process plus those of the processes it started (summed), read just before
// it is ended (SIGTERM, SIGKILL after 10 s).
//
// Both sides alike:
// - every start runs in a fresh private world: a new temporary folder that
//   the side sees as its /tmp (a mount namespace of its own, through
//   unshare), holding HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME,
//   XDG_RUNTIME_DIR, the X authority and the display's sockets, and the
//   pictures as /tmp/pictures: both open the same folder, and a folder tree
//   that shows /tmp shows the same quiet folder whatever else runs on the
//   machine. So neither has settings or a thumbnail cache (cold thumbnail
//   cache); no session bus (DBUS_SESSION_BUS_ADDRESS is unset), no
//   accessibility bus (NO_AT_BRIDGE=1), GDK_BACKEND=x11;
// - openbox maximises every normal window (its configuration says so), so
//   both windows fill the screen whatever size they ask for;
// - "cold disk" rows drop the pictures' pages from the page cache before each
//   start (fdatasync, then posix_fadvise DONTNEED, on those files only); the
//   programs' own files and libraries stay warm. "warm disk" rows read the
//   pictures once before each start;
// - the benchmark pins itself, and so the X server, openbox and both programs
//   it starts, to the cores of --cores (default: the cores it was started on).
//
// The folder: the camera JPEGs of testing/data/camera-exif (or --pictures
// DIR) copied round-robin into 300 files under the run's temporary folder,
// made once per run, and shown to each side as /tmp/pictures. The settled
// screen of each side's first round is saved as first_screen-<side>-<disk>.png
// beside this program: look at them, both must show a full first screen of
// thumbnails.
//
// How to read it: one line per side per round (last screen change in ms,
// peak memory in MB, the number of processes counted, the cores the side's
// process could run on), then per disk row each side's min / median / max and
// the rounds' ratios "time ours/gThumb" and "peak memory ours/gThumb" (below
// 1 ours is faster / smaller). Each line also says when a start never settled
// or ended early; such a round is left out of the figures. The load average
// is printed at the start and the end: figures taken on a busy machine say
// little.
//
// How to run it (built by scripts/bench or
// `cmake --build build-release --target first_screen_bench`):
//   build-release/bench/first_screen_bench [--rounds N] [--cores LIST]
//                                          [--disk cold|warm|both] [--pictures DIR]
// Defaults: 5 rounds, both disk rows. Cold disk rows need no privileges.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bench/BenchCommon.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1200;
constexpr int kPictures = 300;
constexpr auto kSample = 25ms;
constexpr auto kQuiet = 5s;
constexpr auto kCap = 120s;
constexpr auto kEndGrace = 10s;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The environment of a started program: ours, without the entries named in
// `drop`, with `set` added.
std::vector<std::string> Environment(const std::vector<std::string>& drop,
                                     const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    if (std::find(drop.begin(), drop.end(), key) != drop.end()) continue;
    if (std::any_of(set.begin(), set.end(), [&](const auto& kv) { return kv.first == key; })) continue;
    out.push_back(entry);
  }
  for (const auto& [k, v] : set) out.push_back(k + "=" + v);
  return out;
}

// Starts a program (looked up on PATH) with this environment, its output
// going to `log` (or thrown away); `extraFd`, when not -1, becomes its
// descriptor 3. -1 when it could not be started.
pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& log = {},
            int extraFd = -1) {
  std::vector<std::string> a = args, e = env;
  std::vector<char*> argv, envp;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = log.empty() ? "/dev/null" : log.string();
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  if (extraFd >= 0) posix_spawn_file_actions_adddup2(&fa, extraFd, 3);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Parses a core list such as "2-5,7"; false when it names none or is malformed.
bool ParseCores(const std::string& text, cpu_set_t& set) {
  CPU_ZERO(&set);
  size_t at = 0;
  int count = 0;
  while (at < text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(at, end - at);
    int lo = -1, hi = -1;
    char dash = 0;
    const int n = std::sscanf(part.c_str(), "%d%c%d", &lo, &dash, &hi);
    if (n == 1) hi = lo;
    else if (n != 3 || dash != '-') return false;
    if (lo < 0 || hi < lo || hi >= CPU_SETSIZE) return false;
    for (int c = lo; c <= hi; ++c) CPU_SET(c, &set), ++count;
    at = end + 1;
  }
  return count > 0;
}

// The parent of a process, 0 when it is gone.
pid_t ParentOf(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(f, stat);
  // The command name in parentheses may hold anything; the fields follow its last ')'.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  char state = 0;
  int ppid = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) return 0;
  return ppid;
}

// A process and every process below it.
std::vector<pid_t> ProcessTree(pid_t root) {
  std::map<pid_t, pid_t> parent;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const pid_t pid = std::atoi(name.c_str());
    parent[pid] = ParentOf(pid);
  }
  std::vector<pid_t> tree = {root};
  for (size_t i = 0; i < tree.size(); ++i)
    for (const auto& [pid, ppid] : parent)
      if (ppid == tree[i] && std::find(tree.begin(), tree.end(), pid) == tree.end()) tree.push_back(pid);
  return tree;
}

bool Running(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// Ends a started program: SIGTERM to it and the processes below it, SIGKILL
// to whatever is left after kEndGrace. This program is their subreaper, so
// the ones orphaned on the way are reaped here too.
void End(pid_t pid, const std::vector<pid_t>& below) {
  for (pid_t p : below) kill(p, SIGTERM);
  kill(pid, SIGTERM);
  const auto deadline = Clock::now() + kEndGrace;
  auto alive = [&] {
    bool any = false;
    for (pid_t p : below)
      if (p != pid && waitpid(p, nullptr, WNOHANG) == 0) any = true;
    if (waitpid(pid, nullptr, WNOHANG) == 0) any = true;
    return any;
  };
  while (alive() && Clock::now() < deadline) std::this_thread::sleep_for(50ms);
  for (pid_t p : below) kill(p, SIGKILL);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  for (pid_t p : below)
    if (p != pid) waitpid(p, nullptr, WNOHANG);
}

// An X authority file with one cookie for any display of this host.
bool WriteAuthority(const fs::path& file) {
  unsigned char cookie[16];
  std::ifstream random("/dev/urandom", std::ios::binary);
  if (!random.read(reinterpret_cast<char*>(cookie), sizeof cookie)) return false;
  std::string data;
  auto field = [&data](const void* p, size_t n) {
    data += static_cast<char>(n >> 8);
    data += static_cast<char>(n & 0xff);
    data.append(static_cast<const char*>(p), n);
  };
  data += '\xff';  // FamilyWild: any address, any display number
  data += '\xff';
  field("", 0);
  field("", 0);
  field("MIT-MAGIC-COOKIE-1", 18);
  field(cookie, sizeof cookie);
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  close(fd);
  return ok;
}

// The root window's pixels, read through shared memory when the server
// allows it.
class Screen {
 public:
  explicit Screen(Display* d) : m_display(d), m_root(DefaultRootWindow(d)) {
    m_shared = Attach();
    if (!m_shared) Drop();
  }
  ~Screen() {
    if (m_shared) XShmDetach(m_display, &m_shm);
    Drop();
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Reads the screen; the image stays valid until the next read.
  const XImage* Read() {
    if (m_shared) return XShmGetImage(m_display, m_root, m_image, 0, 0, AllPlanes) ? m_image : nullptr;
    if (m_image) XDestroyImage(m_image);
    m_image = XGetImage(m_display, m_root, 0, 0, kScreenWidth, kScreenHeight, AllPlanes, ZPixmap);
    return m_image;
  }
  bool Shared() const { return m_shared; }

  static uint64_t Hash(const XImage* im) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    const size_t bytes = static_cast<size_t>(im->bytes_per_line) * static_cast<size_t>(im->height);
    const size_t words = bytes / 8;
    for (size_t i = 0; i < words; ++i) {
      uint64_t w;
      std::memcpy(&w, im->data + i * 8, 8);
      h = (h ^ w) * 0x100000001B3ull;
      h ^= h >> 29;
    }
    return h;
  }

 private:
  bool Attach() {
    Display* d = m_display;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(d, &major, &minor, &pixmaps)) return false;
    const int screen = DefaultScreen(d);
    m_image = XShmCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)), ZPixmap,
                              nullptr, &m_shm, kScreenWidth, kScreenHeight);
    if (!m_image) return false;
    m_shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(m_image->bytes_per_line) * kScreenHeight, IPC_CREAT | 0600);
    if (m_shm.shmid < 0) return false;
    m_shm.shmaddr = m_image->data = static_cast<char*>(shmat(m_shm.shmid, nullptr, 0));
    // The segment goes away with its last user, also when we are killed.
    shmctl(m_shm.shmid, IPC_RMID, nullptr);
    if (m_shm.shmaddr == reinterpret_cast<char*>(-1)) return false;
    m_shm.readOnly = False;
    s_failed = false;
    XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) {
      s_failed = true;
      return 0;
    });
    const bool attached = XShmAttach(d, &m_shm);
    XSync(d, False);
    XSetErrorHandler(old);
    return attached && !s_failed;
  }
  void Drop() {
    if (m_shm.shmaddr && m_shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(m_shm.shmaddr);
    m_shm.shmaddr = nullptr;
    if (m_image) {
      m_image->data = nullptr;
      XDestroyImage(m_image);
    }
    m_image = nullptr;
    m_shared = false;
  }
  static inline bool s_failed = false;
  Display* m_display;
  Window m_root;
  XShmSegmentInfo m_shm{};
  XImage* m_image = nullptr;
  bool m_shared = false;
};

int Shift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}

bool SavePng(const XImage* im, const fs::path& file) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(im->width), static_cast<png_uint_32>(im->height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int rs = Shift(im->red_mask), gs = Shift(im->green_mask), bs = Shift(im->blue_mask);
  std::vector<png_byte> row(static_cast<size_t>(im->width) * 3);
  for (int y = 0; y < im->height; ++y) {
    for (int x = 0; x < im->width; ++x) {
      const unsigned long p = XGetPixel(const_cast<XImage*>(im), x, y);
      row[static_cast<size_t>(x) * 3] = static_cast<png_byte>((p & im->red_mask) >> rs);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>((p & im->green_mask) >> gs);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>((p & im->blue_mask) >> bs);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

// The screen's hash once nothing has changed for `quiet` (at most `cap`).
uint64_t WaitQuiet(Screen& screen, Clock::duration quiet, Clock::duration cap) {
  const auto start = Clock::now();
  auto since = start;
  uint64_t last = 0;
  while (Clock::now() - start < cap) {
    const XImage* im = screen.Read();
    const uint64_t h = im ? Screen::Hash(im) : 0;
    if (h != last) last = h, since = Clock::now();
    else if (Clock::now() - since >= quiet) break;
    std::this_thread::sleep_for(kSample);
  }
  return last;
}

struct Side {
  std::string name;
  std::vector<std::string> command;  // the folder is added at the end
};

struct Outcome {
  bool ok = false;
  std::string why;
  double ms = 0;
  double peakMB = 0;
  size_t processes = 0;
  std::string cores;
};

struct Run {
  fs::path top;
  fs::path authority;  // the display's cookie
  fs::path pictures;
  std::vector<std::string> files;
  std::vector<std::string> xEnv;  // DISPLAY and XAUTHORITY
  Display* display = nullptr;
  std::optional<Screen> screen;
};

// The last lines of a log, for a start that went wrong.
std::string Tail(const fs::path& log) {
  std::ifstream f(log);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (text.size() > 1500) text = "..." + text.substr(text.size() - 1500);
  return text;
}

// Removes a side's world; the folders that were mount points in it are only
// removed when empty, so that a namespace left behind never takes the
// pictures with it.
void RemoveWorld(const fs::path& world) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(world, ec)) {
    const std::string name = e.path().filename().string();
    if (name == "pictures" || name == ".X11-unix")
      fs::remove(e.path(), ec);
    else
      fs::remove_all(e.path(), ec);
  }
  fs::remove(world, ec);
}

Outcome StartOnce(Run& run, const Side& side, bool coldDisk, const fs::path& screenshot) {
  Outcome out;
  std::string tmpl = (run.top / "worlds" / "world-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return out.why = "no private world", out;
  const fs::path world = tmpl;
  // The world is the side's /tmp: what is set here names it so.
  for (const char* d : {"home", "config", "cache", "data", "run", "pictures", ".X11-unix"})
    fs::create_directories(world / d);
  fs::permissions(world / "run", fs::perms::owner_all);
  std::error_code copied;
  fs::copy_file(run.authority, world / "Xauthority", copied);
  if (copied) return out.why = "no X authority in the private world", out;
  std::vector<std::pair<std::string, std::string>> set = {
      {"HOME", "/tmp/home"},         {"XDG_CONFIG_HOME", "/tmp/config"}, {"XDG_CACHE_HOME", "/tmp/cache"},
      {"XDG_DATA_HOME", "/tmp/data"}, {"XDG_RUNTIME_DIR", "/tmp/run"},    {"TMPDIR", "/tmp"},
      {"NO_AT_BRIDGE", "1"},         {"GDK_BACKEND", "x11"}};
  for (const std::string& e : run.xEnv) {
    const size_t eq = e.find('=');
    if (e.substr(0, eq) != "XAUTHORITY") set.emplace_back(e.substr(0, eq), e.substr(eq + 1));
  }
  set.emplace_back("XAUTHORITY", "/tmp/Xauthority");
  const std::vector<std::string> env =
      Environment({"DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "SESSION_MANAGER", "XDG_STATE_HOME",
                   "VMB_PAINT_REPORT", "DESKTOP_SESSION", "XDG_CURRENT_DESKTOP"},
                  set);

  if (coldDisk) {
    vmbbench::EvictFromPageCache(run.files);
  } else {
    char buf[1 << 16];
    for (const std::string& f : run.files) {
      std::ifstream in(f, std::ios::binary);
      while (in.read(buf, sizeof buf)) {
      }
    }
  }
  Screen& screen = *run.screen;
  const uint64_t blank = WaitQuiet(screen, 1s, 15s);

  // The side in a mount namespace of its own whose /tmp is the world, with
  // the pictures and the display's sockets bound into it; the shell then
  // becomes the program (the same process).
  std::vector<std::string> args = {
      "unshare", "--user", "--map-current-user", "--mount", "sh", "-c",
      "w=$1 p=$2; shift 2; mount --bind \"$p\" \"$w/pictures\" && "
      "{ [ ! -d /tmp/.X11-unix ] || mount --bind /tmp/.X11-unix \"$w/.X11-unix\"; } && "
      "mount --rbind \"$w\" /tmp && exec \"$@\"",
      "sh", world.string(), run.pictures.string()};
  args.insert(args.end(), side.command.begin(), side.command.end());
  args.push_back("/tmp/pictures");
  const fs::path log = world / "output.log";
  const auto t0 = Clock::now();
  const pid_t pid = Start(args, env, log);
  if (pid < 0) {
    RemoveWorld(world);
    return out.why = "could not be started", out;
  }
  out.cores = vmbbench::CoresUsed(pid);
  uint64_t last = blank;
  std::optional<Clock::time_point> lastChange;
  auto next = t0;
  for (;;) {
    next += kSample;
    std::this_thread::sleep_until(next);
    const auto now = Clock::now();
    if (const XImage* im = screen.Read()) {
      const uint64_t h = Screen::Hash(im);
      if (h != last) last = h, lastChange = now;
    }
    if (lastChange && now - *lastChange >= kQuiet) break;
    if (now - t0 >= kCap) {
      out.why = lastChange ? "still changing after 120 s" : "nothing shown within 120 s";
      break;
    }
    if (!Running(pid)) {
      out.why = "ended by itself";
      break;
    }
    // Keep a late sample from counting an interval twice.
    if (Clock::now() > next + kSample) next = Clock::now();
  }
  const std::vector<pid_t> tree = ProcessTree(pid);
  if (out.why.empty()) {
    long kib = 0;
    for (pid_t p : tree) kib += std::max(0L, vmbbench::StatusKb("VmHWM:", p));
    out.peakMB = static_cast<double>(kib) / 1024.0;
    out.processes = tree.size();
    out.ms = Ms(*lastChange - t0);
    out.ok = true;
    if (!screenshot.empty())
      if (const XImage* im = screen.Read()) SavePng(im, screenshot);
  } else {
    const std::string tail = Tail(log);
    std::fprintf(stderr, "%s: %s; its output:\n%s\n", side.name.c_str(), out.why.c_str(), tail.c_str());
  }
  if (Running(pid)) End(pid, std::vector<pid_t>(tree.begin() + 1, tree.end()));
  // Whatever it left behind and came to us.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  RemoveWorld(world);
  return out;
}

// The folder of kPictures camera JPEGs, the sources copied round-robin.
bool MakePictures(const fs::path& source, const fs::path& folder, std::vector<std::string>& files) {
  std::vector<fs::path> jpegs;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(source, ec)) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (e.is_regular_file() && (ext == ".jpg" || ext == ".jpeg")) jpegs.push_back(e.path());
  }
  if (jpegs.empty()) return false;
  std::sort(jpegs.begin(), jpegs.end());
  fs::create_directories(folder);
  for (int i = 0; i < kPictures; ++i) {
    const fs::path& from = jpegs[static_cast<size_t>(i) % jpegs.size()];
    char name[32];
    std::snprintf(name, sizeof name, "%03d-", i + 1);
    const fs::path to = folder / (name + from.filename().string());
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) return false;
    files.push_back(to.string());
  }
  return true;
}

// Waits until a window manager has announced itself on the root window.
bool WaitForWindowManager(Display* d, Clock::duration cap) {
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  const auto start = Clock::now();
  while (Clock::now() - start < cap) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &items, &after, &data) == Success &&
                       type == XA_WINDOW && items == 1;
    if (data) XFree(data);
    if (found) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

void PrintLoad(const char* when) {
  double load[3] = {};
  if (getloadavg(load, 3) == 3) std::printf("load average at %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

int Usage() {
  std::fprintf(stderr,
               "usage: first_screen_bench [--rounds N] [--cores LIST] [--disk cold|warm|both] [--pictures DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::string disk = "both";
  fs::path source = VMB_CAMERA_JPEGS;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string v = argv[++i];
    if (a == "--rounds") {
      rounds = std::atoi(v.c_str());
      if (rounds < 1) return Usage();
    } else if (a == "--cores") {
      cpu_set_t set;
      if (!ParseCores(v, set) || sched_setaffinity(0, sizeof set, &set) != 0) {
        std::fprintf(stderr, "first_screen_bench: cannot run on cores %s\n", v.c_str());
        return 2;
      }
    } else if (a == "--disk" && (v == "cold" || v == "warm" || v == "both")) {
      disk = v;
    } else if (a == "--pictures") {
      source = v;
    } else {
      return Usage();
    }
  }
  const std::vector<Side> sides = {{"ours", {VMB_PROGRAM, "/n"}}, {"gThumb", {"gthumb"}}};
  {
    std::string p = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    bool found = false;
    for (size_t at = 0; at <= p.size();) {
      size_t end = p.find(':', at);
      if (end == std::string::npos) end = p.size();
      if (access((p.substr(at, end - at) + "/gthumb").c_str(), X_OK) == 0) found = true;
      at = end + 1;
    }
    if (!found) {
      std::fprintf(stderr, "first_screen_bench: gthumb is not installed (scripts/install-deps installs it)\n");
      return 1;
    }
  }
  // Programs orphaned by a side (helpers whose parent ended first) come to
  // us, so that none outlives its round.
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  Run run;
  run.top = vmbbench::MakeScratchFolder("vmb-first-screen");
  if (run.top.empty()) return 1;
  struct Cleanup {
    Run& run;
    std::vector<pid_t> servers;
    ~Cleanup() {
      run.screen.reset();
      if (run.display) XCloseDisplay(run.display);
      for (auto it = servers.rbegin(); it != servers.rend(); ++it) {
        kill(*it, SIGTERM);
        waitpid(*it, nullptr, 0);
      }
      std::error_code ec;
      fs::remove_all(run.top, ec);
    }
  } cleanup{run, {}};
  // Deep enough that the folders a folder tree shows beside it and beside
  // its parent never change while a side runs.
  run.pictures = run.top / "photos" / "camera" / "pictures";
  fs::create_directories(run.top / "worlds");
  if (!MakePictures(source, run.pictures, run.files)) {
    std::fprintf(stderr, "first_screen_bench: no JPEGs could be copied from %s\n", source.c_str());
    return 1;
  }

  // The display: a private Xvfb that asks for a cookie and says its number
  // on a pipe once it accepts connections.
  const fs::path authority = run.authority = run.top / "Xauthority";
  if (!WriteAuthority(authority)) return 1;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 1;
  const std::vector<std::string> baseEnv = Environment({}, {});
  const pid_t xvfb = Start({"Xvfb", "-displayfd", "3", "-auth", authority.string(), "-nolisten", "tcp", "-noreset",
                            "-screen", "0",
                            std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24"},
                           baseEnv, run.top / "xvfb.log", fds[1]);
  close(fds[1]);
  if (xvfb < 0) return 1;
  cleanup.servers.push_back(xvfb);
  std::string number;
  for (auto deadline = Clock::now() + 60s; Clock::now() < deadline && number.find('\n') == std::string::npos;) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    char c[16];
    const ssize_t n = read(fds[0], c, sizeof c);
    if (n <= 0) break;
    number.append(c, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    std::fprintf(stderr, "first_screen_bench: Xvfb did not start:\n%s\n", Tail(run.top / "xvfb.log").c_str());
    return 1;
  }
  const std::string displayName = ":" + number.substr(0, number.find('\n'));
  run.xEnv = {"DISPLAY=" + displayName, "XAUTHORITY=" + authority.string()};
  setenv("XAUTHORITY", authority.c_str(), 1);
  run.display = XOpenDisplay(displayName.c_str());
  if (!run.display) {
    std::fprintf(stderr, "first_screen_bench: cannot open display %s\n", displayName.c_str());
    return 1;
  }

  // The window manager, in a world of its own, maximising every normal window.
  const fs::path wm = run.top / "openbox";
  fs::create_directories(wm);
  {
    std::ofstream rc(wm / "rc.xml");
    rc << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
          "  <applications>\n"
          "    <application class=\"*\" type=\"normal\"><maximized>yes</maximized></application>\n"
          "  </applications>\n"
          "</openbox_config>\n";
  }
  const pid_t openbox = Start({"openbox", "--config-file", (wm / "rc.xml").string()},
                              Environment({"DBUS_SESSION_BUS_ADDRESS"},
                                          {{"HOME", wm.string()},
                                           {"XDG_CONFIG_HOME", wm.string()},
                                           {"XDG_CACHE_HOME", wm.string()},
                                           {"XDG_DATA_HOME", wm.string()},
                                           {"DISPLAY", displayName},
                                           {"XAUTHORITY", authority.string()}}),
                              wm / "openbox.log");
  if (openbox < 0) return 1;
  cleanup.servers.push_back(openbox);
  if (!WaitForWindowManager(run.display, 30s)) {
    std::fprintf(stderr, "first_screen_bench: openbox did not start:\n%s\n", Tail(wm / "openbox.log").c_str());
    return 1;
  }
  run.screen.emplace(run.display);

  std::printf("first screen of thumbnails: %d camera JPEGs (from %s), screen %dx%dx24, openbox, %d rounds\n",
              kPictures, source.c_str(), kScreenWidth, kScreenHeight, rounds);
  std::printf("cores: benchmark %s, Xvfb %s, openbox %s; screen read %s every %lld ms\n",
              vmbbench::CoresUsed().c_str(), vmbbench::CoresUsed(xvfb).c_str(), vmbbench::CoresUsed(openbox).c_str(),
              run.screen->Shared() ? "through shared memory" : "by XGetImage",
              static_cast<long long>(kSample.count()));
  PrintLoad("start");
  std::fflush(stdout);

  std::vector<bool> diskRows;
  if (disk != "warm") diskRows.push_back(true);
  if (disk != "cold") diskRows.push_back(false);
  const fs::path here = vmbbench::ProgramFolder();
  for (const bool cold : diskRows) {
    const char* diskName = cold ? "cold" : "warm";
    std::printf("\n%s disk: %s\n", diskName,
                cold ? "the pictures dropped from the page cache before each start"
                     : "the pictures read into the page cache before each start");
    std::printf("  %-5s %-7s %20s %18s %10s %8s\n", "round", "side", "last change (ms)", "peak memory (MB)",
                "processes", "cores");
    std::vector<std::vector<Outcome>> results(sides.size());
    for (int r = 0; r < rounds; ++r) {
      for (size_t j = 0; j < sides.size(); ++j) {
        const size_t k = r % 2 ? sides.size() - 1 - j : j;
        const Side& side = sides[k];
        const fs::path shot =
            r == 0 ? here / ("first_screen-" + side.name + "-" + diskName + ".png") : fs::path{};
        const Outcome o = StartOnce(run, side, cold, shot);
        if (o.ok)
          std::printf("  %-5d %-7s %20.0f %18.1f %10zu %8s\n", r + 1, side.name.c_str(), o.ms, o.peakMB, o.processes,
                      o.cores.c_str());
        else
          std::printf("  %-5d %-7s %s\n", r + 1, side.name.c_str(), o.why.c_str());
        std::fflush(stdout);
        results[k].push_back(o);
      }
    }
    std::vector<double> ratioTime, ratioMemory;
    for (int r = 0; r < rounds; ++r) {
      const Outcome& a = results[0][static_cast<size_t>(r)];
      const Outcome& b = results[1][static_cast<size_t>(r)];
      if (!a.ok || !b.ok || b.ms <= 0 || b.peakMB <= 0) continue;
      ratioTime.push_back(a.ms / b.ms);
      ratioMemory.push_back(a.peakMB / b.peakMB);
    }
    std::printf("  min / median / max over the rounds that settled:\n");
    for (size_t k = 0; k < sides.size(); ++k) {
      std::vector<double> ms, mb;
      for (const Outcome& o : results[k])
        if (o.ok) ms.push_back(o.ms), mb.push_back(o.peakMB);
      std::printf("  %-44s %s (%zu rounds)\n", (sides[k].name + " last screen change (ms)").c_str(),
                  vmbbench::Spread(ms, 1, 0).c_str(), ms.size());
      std::printf("  %-44s %s\n", (sides[k].name + " peak memory (MB)").c_str(), vmbbench::Spread(mb, 1, 1).c_str());
    }
    vmbbench::PrintSpread("time ours/gThumb", ratioTime);
    vmbbench::PrintSpread("peak memory ours/gThumb", ratioMemory);
  }
  std::printf("\n");
  PrintLoad("end");
  return 0;
}
