// first_screen_bench: from the start of the program to a full first screen of
// thumbnails, ours (VMB) beside gThumb, on a folder of 300 camera JPEGs.
//
// What it measures. On a private X display (Xvfb, 1600x1200x24) with openbox
// as window manager, each round starts each side in turn on the same folder
// (ours with `VMB /n FOLDER`, gThumb with `gthumb FOLDER`; which side goes
// first changes every round) and watches the whole screen: every 25 ms it
// reads the root window's pixels (shared memory) and keeps a hash of every
// block of 4x4 pixels, noting each block that changed and when. Per start:
// - the settled screen: the time of the last screen change, the screen
//   counting as settled after 5 s without a change (300 s at most); a sample
//   that changes fewer than 6 blocks (a blinking text caret) is no change. A
//   quiet screen that shows no thumbnail yet (a program still reading a large
//   folder behind a "Loading" text) is not settled: the wait goes on;
// - the thumbnails on the settled screen, found in its pixels: runs of blocks
//   of many colours, most of them not grey (text, frames and widgets are flat
//   or grey), between 24 and 480 pixels each way, filling at least half of
//   their bounding box. The saved picture "-marked" frames each in red;
// - when N of those thumbnails were first shown at once, a thumbnail being
//   shown once 90% of its blocks are as they end. So the figures give the
//   time to N thumbnails (N the same for both sides: the fewest that any
//   settled screen held), the time to all thumbnails of each side's own
//   screen, and the time to each side's settled screen;
// - the peak memory: the VmHWM of the program's process plus those of the
//   processes it started (summed), read just before it is ended (SIGTERM,
//   SIGKILL after 10 s).
//
// Both sides alike:
// - every start runs in a private world: a temporary folder that the side
//   sees as its /tmp (a mount namespace of its own, through unshare),
//   holding HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME,
//   XDG_RUNTIME_DIR, the X authority and the display's sockets, and the
//   pictures as /tmp/pictures: both open the same folder, and a folder tree
//   that shows /tmp shows the same quiet folder whatever else runs on the
//   machine. No session bus (DBUS_SESSION_BUS_ADDRESS is unset), no
//   accessibility bus (NO_AT_BRIDGE=1), GDK_BACKEND=x11;
// - openbox maximises every normal window (its configuration says so), so
//   both windows fill the screen whatever size they ask for;
// - "cold" rows start every time in a new world (no settings, no thumbnail
//   cache) after dropping the page cache: the whole of it (sync, then 3 to
//   /proc/sys/vm/drop_caches) when this program may, else the pictures'
//   pages only (fdatasync, posix_fadvise DONTNEED), which the heading says.
//   "warm" rows give each side one world for all its rounds, in which an
//   untimed first start made its settings and thumbnail cache, and read the
//   pictures into the page cache before each start;
// - the benchmark pins itself, and so the X server, openbox and both programs
//   it starts, to the cores of --cores (default: the cores it was started on).
//
// --count 100000 shows a large folder: 300 copies and the rest hard links to
// them (the programs make a thumbnail for each name alike).
//
// The folder: the camera JPEGs of testing/data/camera-exif (or --pictures
// DIR) copied round-robin into 300 files under the run's temporary folder,
// made once per run, and shown to each side as /tmp/pictures. The settled
// screen of each side's first round is saved as first_screen-<side>-<row>.png
// beside this program, with first_screen-<side>-<row>-marked.png: look at
// them, both must show a full first screen of thumbnails, each framed.
//
// How to read it: one line per side per round (settled screen in ms, the
// thumbnails on it, when all of them were shown, peak memory in MB, the
// number of processes counted, the cores the side's process could run on),
// then per row each side's min / median / max of each figure and the rounds'
// ratios ours/gThumb of each time and of the peak memory (below 1 ours is
// faster / smaller). A start that never settled or ended early is said so
// and left out of the figures. The load average is printed at the start and
// the end: figures taken on a busy machine say little.
//
// How to run it (built by scripts/bench or
// `cmake --build build-release --target first_screen_bench`):
//   build-release/bench/first_screen_bench [--rounds N] [--cores LIST]
//                                          [--disk cold|warm|both] [--drop all|pictures]
//                                          [--pictures DIR] [--count N]
// Defaults: 5 rounds, both rows, cold rows dropping the whole page cache
// (as root; else, or with --drop pictures, the pictures' pages only). On a
// machine shared with builds, dropping it whole slows every start by tens of
// seconds of disk reads that depend on the others' work: --drop pictures
// keeps the programs' own files cached.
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
#include <array>
#include <cmath>
#include <bench/BenchCommon.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1200;
constexpr int kCopies = 300;
// Files in the folder (--count): above kCopies the rest are hard links to
// the copies, so that a folder of 100,000 takes the disk of 300.
int g_pictures = kCopies;
constexpr auto kSample = 25ms;
constexpr auto kQuiet = 5s;
constexpr auto kCap = 300s;
constexpr auto kEndGrace = 10s;
// The screen is compared in blocks of kBlock x kBlock pixels.
constexpr int kBlock = 4;
constexpr int kBlocksX = kScreenWidth / kBlock;
constexpr int kBlocksY = kScreenHeight / kBlock;
constexpr int kBlockCount = kBlocksX * kBlocksY;
// A sample that changes fewer blocks (a text caret blinking) is not a
// change of the screen for the settling rule.
constexpr size_t kLeastChange = 6;
// Finding thumbnails on a settled screen (FindThumbnails).
constexpr int kPictureColours = 8;       // of the 16 pixels of a block
constexpr int kLeastThumbnail = 24;      // pixels, each way
constexpr int kLargestThumbnail = 480;   // pixels, each way
constexpr double kShownShare = 0.9;      // of a thumbnail's blocks as they end

using Blocks = std::vector<uint32_t>;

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

// The processor time (user and system) a process has used so far, in ms.
double ProcessorMs(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(f, stat);
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  // After the name: state, then fields 4 to 13, then utime and stime.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) user = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) system = std::strtoull(field.c_str(), nullptr, 10);
  }
  return static_cast<double>(user + system) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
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

// The screen as one hash per block of kBlock x kBlock pixels (32-bit pixels).
void HashBlocks(const XImage* im, Blocks& out) {
  out.assign(kBlockCount, 2166136261u);
  for (int y = 0; y < kScreenHeight; ++y) {
    const char* line = im->data + static_cast<size_t>(y) * static_cast<size_t>(im->bytes_per_line);
    uint32_t* row = out.data() + static_cast<size_t>(y / kBlock) * kBlocksX;
    for (int bx = 0; bx < kBlocksX; ++bx) {
      uint32_t h = row[bx];
      for (int x = 0; x < kBlock; ++x) {
        uint32_t p;
        std::memcpy(&p, line + (static_cast<size_t>(bx) * kBlock + static_cast<size_t>(x)) * 4, 4);
        h = (h ^ (p & 0xFFFFFFu)) * 16777619u;
      }
      row[bx] = h;
    }
  }
}

// Waits until the screen has not changed for `quiet` (at most `cap`) and
// gives its blocks.
Blocks WaitQuiet(Screen& screen, Clock::duration quiet, Clock::duration cap) {
  const auto start = Clock::now();
  auto since = start;
  Blocks last, now;
  while (Clock::now() - start < cap) {
    if (const XImage* im = screen.Read()) HashBlocks(im, now);
    if (now != last) last.swap(now), since = Clock::now();
    else if (Clock::now() - since >= quiet) break;
    std::this_thread::sleep_for(kSample);
  }
  return last;
}

// The thumbnails of a settled screen: the blocks of each. A block belongs
// to a picture when its pixels hold many colours and most of them are not
// grey (text, frames and the toolkit's widgets are flat or grey; a camera
// picture scaled down is neither); a thumbnail is a connected run of such
// blocks at least kLeastThumbnail pixels wide and high, at most
// kLargestThumbnail (a preview or a picture in a dialog is larger), filling
// at least half of its bounding box.
std::vector<std::vector<int>> FindThumbnails(const XImage* im, std::vector<std::array<int, 4>>* boxes = nullptr) {
  std::vector<char> picture(kBlockCount, 0);
  for (int by = 0; by < kBlocksY; ++by)
    for (int bx = 0; bx < kBlocksX; ++bx) {
      uint32_t px[kBlock * kBlock];
      int coloured = 0;
      for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x) {
          uint32_t p;
          std::memcpy(&p,
                      im->data + static_cast<size_t>(by * kBlock + y) * static_cast<size_t>(im->bytes_per_line) +
                          static_cast<size_t>(bx * kBlock + x) * 4,
                      4);
          p &= 0xFFFFFFu;
          px[y * kBlock + x] = p;
          const uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
          coloured += r != g || g != b;
        }
      std::sort(std::begin(px), std::end(px));
      const auto distinct = std::unique(std::begin(px), std::end(px)) - std::begin(px);
      picture[static_cast<size_t>(by) * kBlocksX + bx] = distinct >= kPictureColours && coloured >= kPictureColours;
    }
  std::vector<std::vector<int>> out;
  std::vector<char> seen(kBlockCount, 0);
  for (int i = 0; i < kBlockCount; ++i) {
    if (!picture[static_cast<size_t>(i)] || seen[static_cast<size_t>(i)]) continue;
    std::vector<int> run = {i};
    seen[static_cast<size_t>(i)] = 1;
    int x0 = kBlocksX, y0 = kBlocksY, x1 = -1, y1 = -1;
    for (size_t k = 0; k < run.size(); ++k) {
      const int b = run[k], x = b % kBlocksX, y = b / kBlocksX;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[0] >= kBlocksX || n[1] < 0 || n[1] >= kBlocksY) continue;
        const int j = n[1] * kBlocksX + n[0];
        if (picture[static_cast<size_t>(j)] && !seen[static_cast<size_t>(j)]) seen[static_cast<size_t>(j)] = 1, run.push_back(j);
      }
    }
    const int w = (x1 - x0 + 1) * kBlock, h = (y1 - y0 + 1) * kBlock;
    if (w < kLeastThumbnail || h < kLeastThumbnail || w > kLargestThumbnail || h > kLargestThumbnail) continue;
    if (run.size() * 2 < static_cast<size_t>((x1 - x0 + 1) * (y1 - y0 + 1))) continue;
    if (boxes) boxes->push_back({x0 * kBlock, y0 * kBlock, w, h});
    out.push_back(std::move(run));
  }
  return out;
}

// Marks the boxes on a copy of the screen's pixels (a red frame each), for
// the saved picture of a settled screen.
void MarkBoxes(XImage* im, const std::vector<std::array<int, 4>>& boxes) {
  auto put = [im](int x, int y) {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
    XPutPixel(im, x, y, im->red_mask);
  };
  for (const auto& [x, y, w, h] : boxes)
    for (int t = 0; t < 2; ++t) {
      for (int i = 0; i < w; ++i) put(x + i, y + t), put(x + i, y + h - 1 - t);
      for (int i = 0; i < h; ++i) put(x + t, y + i), put(x + w - 1 - t, y + i);
    }
}

struct Side {
  std::string name;
  std::vector<std::string> command;  // the folder is added at the end
};

// A change of the screen seen by one sample: the blocks that changed and
// their new hashes.
struct Change {
  double ms = 0;
  std::vector<std::pair<int, uint32_t>> blocks;
};

struct Outcome {
  bool ok = false;
  std::string why;
  double ms = 0;                 // the last screen change
  size_t thumbnails = 0;         // on the settled screen
  std::vector<double> shownAt;   // [n]: when n of them were first shown at once (ms)
  double peakMB = 0;
  double processorMs = 0;  // used by the program's processes until the screen settled and 5 s on
  size_t processes = 0;
  std::string cores;
  double At(size_t n) const { return n < shownAt.size() ? shownAt[n] : -1; }
};

// When each number of the settled screen's thumbnails was first shown at
// once: the changes replayed from the screen before the start, a thumbnail
// counting as shown when kShownShare of its blocks are as they end.
std::vector<double> ShownTimes(const Blocks& before, const Blocks& settled, const std::vector<Change>& changes,
                               const std::vector<std::vector<int>>& thumbnails) {
  std::vector<int> owner(kBlockCount, -1);
  std::vector<size_t> matched(thumbnails.size(), 0), need(thumbnails.size(), 0);
  Blocks now = before;
  size_t shown = 0;
  for (size_t k = 0; k < thumbnails.size(); ++k) {
    need[k] = static_cast<size_t>(std::ceil(kShownShare * static_cast<double>(thumbnails[k].size())));
    for (int b : thumbnails[k]) {
      owner[static_cast<size_t>(b)] = static_cast<int>(k);
      matched[k] += now[static_cast<size_t>(b)] == settled[static_cast<size_t>(b)];
    }
    shown += matched[k] >= need[k];
  }
  std::vector<double> at(1, 0.0);
  while (at.size() <= shown) at.push_back(0.0);
  for (const Change& c : changes) {
    for (const auto& [b, h] : c.blocks) {
      const size_t i = static_cast<size_t>(b);
      const bool was = now[i] == settled[i], is = h == settled[i];
      now[i] = h;
      if (owner[i] < 0 || was == is) continue;
      const size_t k = static_cast<size_t>(owner[i]);
      const bool before = matched[k] >= need[k];
      matched[k] = is ? matched[k] + 1 : matched[k] - 1;
      const bool after = matched[k] >= need[k];
      if (before != after) shown = after ? shown + 1 : shown - 1;
    }
    while (at.size() <= shown) at.push_back(c.ms);
  }
  return at;
}

struct Run {
  fs::path top;
  fs::path authority;  // the display's cookie
  fs::path pictures;
  // The copies only: a hard link shares its copy's data, so reading or
  // dropping the copies reads or drops every name's.
  std::vector<std::string> files;
  std::vector<std::string> xEnv;  // DISPLAY and XAUTHORITY
  Display* display = nullptr;
  std::optional<Screen> screen;
  bool dropWholeCache = false;  // the page cache can be dropped whole (root)
};

// The last lines of a log, for a start that went wrong.
std::string Tail(const fs::path& log) {
  std::ifstream f(log);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (text.size() > 1500) text = "..." + text.substr(text.size() - 1500);
  return text;
}

// A side's world: a new folder that the side sees as its /tmp, with its
// home, settings, caches and runtime folder. Empty when it cannot be made.
fs::path MakeWorld(const Run& run) {
  std::string tmpl = (run.top / "worlds" / "world-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return {};
  const fs::path world = tmpl;
  for (const char* d : {"home", "config", "cache", "data", "run", "pictures", ".X11-unix"})
    fs::create_directories(world / d);
  fs::permissions(world / "run", fs::perms::owner_all);
  std::error_code copied;
  fs::copy_file(run.authority, world / "Xauthority", copied);
  return copied ? fs::path{} : world;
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

// Drops the page cache whole when we may (written-out data first), else the
// pictures' pages.
void DropCaches(const Run& run) {
  if (run.dropWholeCache) {
    sync();
    std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
  } else {
    vmbbench::EvictFromPageCache(run.files);
  }
}

// One start of a side in `world`, timed to its settled screen; `screenshot`
// (when not empty) receives the settled screen and, beside it with
// "-marked", the same with the thumbnails found framed in red.
Outcome StartOnce(Run& run, const Side& side, const fs::path& world, bool coldDisk, const fs::path& screenshot) {
  Outcome out;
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
    DropCaches(run);
  } else {
    char buf[1 << 16];
    for (const std::string& f : run.files) {
      std::ifstream in(f, std::ios::binary);
      while (in.read(buf, sizeof buf)) {
      }
    }
  }
  Screen& screen = *run.screen;
  const Blocks before = WaitQuiet(screen, 1s, 15s);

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
  if (pid < 0) return out.why = "could not be started", out;
  out.cores = vmbbench::CoresUsed(pid);
  Blocks last = before, now;
  std::vector<Change> changes;
  std::optional<Clock::time_point> lastChange;
  std::optional<Clock::time_point> lookedQuiet;  // the quiet spell whose screen was looked at
  auto next = t0;
  for (;;) {
    next += kSample;
    std::this_thread::sleep_until(next);
    const auto at = Clock::now();
    if (const XImage* im = screen.Read()) {
      HashBlocks(im, now);
      Change c;
      c.ms = Ms(at - t0);
      for (int i = 0; i < kBlockCount; ++i)
        if (now[static_cast<size_t>(i)] != last[static_cast<size_t>(i)]) c.blocks.emplace_back(i, now[static_cast<size_t>(i)]);
      if (!c.blocks.empty()) {
        if (c.blocks.size() >= kLeastChange) lastChange = at;
        changes.push_back(std::move(c));
        last.swap(now);
      }
    }
    // Quiet: settled once the screen shows thumbnails, looked for once in
    // each quiet spell.
    if (lastChange && at - *lastChange >= kQuiet && lookedQuiet != lastChange) {
      lookedQuiet = lastChange;
      const XImage* im = screen.Read();
      if (im && !FindThumbnails(im).empty()) break;
    }
    if (at - t0 >= kCap) {
      out.why = !lastChange            ? "nothing shown within 300 s"
                : lookedQuiet == lastChange ? "no thumbnail shown within 300 s"
                                            : "still changing after 300 s";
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
    for (pid_t p : tree) out.processorMs += ProcessorMs(p);
    out.processes = tree.size();
    out.ms = Ms(*lastChange - t0);
    out.ok = true;
    if (XImage* im = const_cast<XImage*>(screen.Read())) {
      Blocks settled;
      HashBlocks(im, settled);
      std::vector<std::array<int, 4>> boxes;
      const auto thumbnails = FindThumbnails(im, &boxes);
      out.thumbnails = thumbnails.size();
      out.shownAt = ShownTimes(before, settled, changes, thumbnails);
      if (!screenshot.empty()) {
        SavePng(im, screenshot);
        MarkBoxes(im, boxes);
        fs::path marked = screenshot;
        marked.replace_extension();
        SavePng(im, marked.string() + "-marked.png");
      }
    }
  } else {
    const std::string tail = Tail(log);
    std::fprintf(stderr, "%s: %s; its output:\n%s\n", side.name.c_str(), out.why.c_str(), tail.c_str());
  }
  if (Running(pid)) End(pid, std::vector<pid_t>(tree.begin() + 1, tree.end()));
  // Whatever it left behind and came to us.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  return out;
}

// The folder of g_pictures camera JPEGs: the sources copied round-robin
// into kCopies files (`files`), then linked to in turn for the rest.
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
  for (int i = 0; i < g_pictures; ++i) {
    const fs::path& from = jpegs[static_cast<size_t>(i) % jpegs.size()];
    char name[32];
    std::snprintf(name, sizeof name, g_pictures > 999 ? "%06d-" : "%03d-", i + 1);
    const fs::path to = folder / (name + from.filename().string());
    if (i < kCopies) {
      if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) return false;
    } else {
      fs::remove(to, ec);
      fs::create_hard_link(files[static_cast<size_t>(i % kCopies)], to, ec);
      if (ec) return false;
      continue;
    }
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
               "usage: first_screen_bench [--rounds N] [--cores LIST] [--disk cold|warm|both] [--drop all|pictures]\n"
               "                          [--pictures DIR] [--count N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::string disk = "both";
  bool dropPicturesOnly = false;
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
    } else if (a == "--count") {
      g_pictures = std::atoi(v.c_str());
      if (g_pictures < 1) return Usage();
    } else if (a == "--drop" && (v == "all" || v == "pictures")) {
      dropPicturesOnly = v == "pictures";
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
  if (const XImage* im = run.screen->Read(); !im || im->bits_per_pixel != 32) {
    std::fprintf(stderr, "first_screen_bench: the display's pixels are not 32-bit\n");
    return 1;
  }
  // The page cache can be dropped whole when we may write to the kernel's switch.
  run.dropWholeCache = !dropPicturesOnly && access("/proc/sys/vm/drop_caches", W_OK) == 0;

  std::printf("first screen of thumbnails: %d camera JPEGs (from %s), screen %dx%dx24, openbox, %d rounds\n",
              g_pictures, source.c_str(), kScreenWidth, kScreenHeight, rounds);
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
  struct Row {
    const char* name;
    std::vector<std::vector<Outcome>> results;
  };
  std::vector<Row> rows;
  for (const bool cold : diskRows) {
    const char* diskName = cold ? "cold" : "warm";
    if (cold)
      std::printf("\ncold: every start in a new world (no settings, no thumbnail cache); %s before each start\n",
                  run.dropWholeCache ? "the whole page cache dropped (sync; echo 3 > /proc/sys/vm/drop_caches)"
                                     : "the pictures dropped from the page cache (--drop pictures, or no right to drop it whole)");
    else
      std::printf("\nwarm: each side keeps one world over the rounds (its settings and thumbnail cache, from an\n"
                  "untimed first start in it); the pictures read into the page cache before each start\n");
    std::printf("  %-5s %-7s %12s %10s %14s %10s %10s %8s\n", "round", "side", "settled (ms)", "thumbnails",
                "all shown (ms)", "peak (MB)", "processes", "cores");
    std::vector<fs::path> worlds(sides.size());
    if (!cold) {
      for (size_t k = 0; k < sides.size(); ++k) {
        worlds[k] = MakeWorld(run);
        if (worlds[k].empty()) return 1;
        const Outcome o = StartOnce(run, sides[k], worlds[k], false, {});
        std::printf("  %-5s %-7s %12.0f %10zu %14.0f %10.1f\n", "first", sides[k].name.c_str(), o.ms, o.thumbnails,
                    o.At(o.thumbnails), o.peakMB);
      }
    }
    Row row{diskName, std::vector<std::vector<Outcome>>(sides.size())};
    for (int r = 0; r < rounds; ++r) {
      for (size_t j = 0; j < sides.size(); ++j) {
        const size_t k = r % 2 ? sides.size() - 1 - j : j;
        const Side& side = sides[k];
        const fs::path shot =
            r == 0 ? here / ("first_screen-" + side.name + "-" + diskName + ".png") : fs::path{};
        const fs::path world = cold ? MakeWorld(run) : worlds[k];
        if (world.empty()) return 1;
        const Outcome o = StartOnce(run, side, world, cold, shot);
        if (cold) RemoveWorld(world);
        if (o.ok)
          std::printf("  %-5d %-7s %12.0f %10zu %14.0f %10.1f %10zu %8s\n", r + 1, side.name.c_str(), o.ms,
                      o.thumbnails, o.At(o.thumbnails), o.peakMB, o.processes, o.cores.c_str());
        else
          std::printf("  %-5d %-7s %s\n", r + 1, side.name.c_str(), o.why.c_str());
        std::fflush(stdout);
        row.results[k].push_back(o);
      }
    }
    for (const fs::path& w : worlds)
      if (!w.empty()) RemoveWorld(w);
    rows.push_back(std::move(row));
  }

  // The same number of thumbnails for both: the fewest any settled screen showed.
  size_t same = 0;
  for (const Row& row : rows)
    for (const auto& side : row.results)
      for (const Outcome& o : side)
        if (o.ok && o.thumbnails > 0) same = same ? std::min(same, o.thumbnails) : o.thumbnails;
  std::printf("\nmin / median / max over the rounds that settled; \"%zu thumbnails\" is the fewest any settled\n"
              "screen showed, the same number for both sides\n",
              same);
  for (const Row& row : rows) {
    std::printf("\n%s:\n", row.name);
    using Figure = std::function<double(const Outcome&)>;
    const std::vector<std::pair<std::string, Figure>> figures = {
        {"time to " + std::to_string(same) + " thumbnails shown (ms)", [same](const Outcome& o) { return o.At(same); }},
        {"time to all thumbnails of its screen (ms)", [](const Outcome& o) { return o.At(o.thumbnails); }},
        {"time to its settled screen (last change, ms)", [](const Outcome& o) { return o.ms; }},
        {"thumbnails on its settled screen", [](const Outcome& o) { return static_cast<double>(o.thumbnails); }},
        {"processor time to settled + 5 s (ms)", [](const Outcome& o) { return o.processorMs; }},
        {"peak memory (MB)", [](const Outcome& o) { return o.peakMB; }}};
    for (const auto& [label, figure] : figures) {
      for (size_t k = 0; k < sides.size(); ++k) {
        std::vector<double> v;
        for (const Outcome& o : row.results[k])
          if (o.ok && figure(o) >= 0) v.push_back(figure(o));
        std::printf("  %-8s %-50s %s (%zu rounds)\n", sides[k].name.c_str(), label.c_str(),
                    vmbbench::Spread(v, 1, 0).c_str(), v.size());
      }
    }
    const std::vector<std::pair<std::string, Figure>> ratios = {
        {"time to " + std::to_string(same) + " thumbnails ours/gThumb", [same](const Outcome& o) { return o.At(same); }},
        {"time to all thumbnails of its screen ours/gThumb", [](const Outcome& o) { return o.At(o.thumbnails); }},
        {"time to settled screen ours/gThumb", [](const Outcome& o) { return o.ms; }},
        {"processor time ours/gThumb", [](const Outcome& o) { return o.processorMs; }},
        {"peak memory ours/gThumb", [](const Outcome& o) { return o.peakMB; }}};
    for (const auto& [label, figure] : ratios) {
      std::vector<double> v;
      for (int r = 0; r < rounds; ++r) {
        const Outcome& a = row.results[0][static_cast<size_t>(r)];
        const Outcome& b = row.results[1][static_cast<size_t>(r)];
        if (a.ok && b.ok && figure(a) > 0 && figure(b) > 0) v.push_back(figure(a) / figure(b));
      }
      vmbbench::PrintSpread(label, v);
    }
  }
  std::printf("\n");
  PrintLoad("end");
  return 0;
}
