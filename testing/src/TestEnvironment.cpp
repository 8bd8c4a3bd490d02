#include "testing/TestEnvironment.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "testing/PrintServers.h"

namespace fs = std::filesystem;

namespace vmbtest {
namespace {

fs::path g_root;
// A card number past the last ALSA allows (32 cards): never a machine's.
constexpr int kNoSoundCard = 99;
std::atomic<int> g_scratch{0};
std::atomic<PrintServerObserver> g_printServerObserver{nullptr};

void SetEnv(const char* name, const fs::path& value) {
  ::setenv(name, value.c_str(), 1);
}

// Every test gets an empty private world. Its folders keep one path for the
// life of the process, since libraries keep what they read of the
// environment (GLib its user folders, for one): when the test programs run
// whole, a later test must not find its trash or data folder under a world
// that an earlier test took away.
class PrivateWorldListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    if (g_root.empty() || Keep()) {
      const char* base = std::getenv("VMB_TEST_BASE_TMP");
      fs::path parent = base && *base ? fs::path(base) : fs::temp_directory_path();
      std::string templ = (parent / "vmbtest-XXXXXX").string();
      if (::mkdtemp(templ.data()) == nullptr) {
        std::abort();
      }
      g_root = templ;
    } else {
      Empty();
    }
    SetUpPrivateWorld(g_root);
  }
  void OnTestEnd(const ::testing::TestInfo&) override { Empty(); }
  void OnTestProgramEnd(const ::testing::UnitTest&) override {
    if (!g_root.empty() && !Keep()) {
      Empty();
      std::error_code ec;
      fs::remove(g_root, ec);
    }
    g_root.clear();
  }

 private:
  // VMB_TEST_KEEP keeps every test's world, each in a folder of its own.
  static bool Keep() { return std::getenv("VMB_TEST_KEEP") != nullptr; }

  // Takes everything under the root away (read-only folders made writable
  // first), keeping the root itself.
  static void Empty() {
    if (g_root.empty() || Keep()) return;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(g_root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    for (const auto& entry : fs::directory_iterator(g_root, ec)) fs::remove_all(entry.path(), ec);
  }
};

}  // namespace

void SetUpPrivateWorld(const fs::path& root) {
  fs::create_directories(root);
  const fs::path home = root / "home";
  fs::create_directories(home);
  fs::create_directories(root / "config");
  fs::create_directories(root / "data");
  fs::create_directories(root / "cache");
  fs::create_directories(root / "state");
  fs::create_directories(root / "tmp");
  fs::create_directories(root / "run");
  fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
  SetEnv("HOME", home);
  SetEnv("XDG_CONFIG_HOME", root / "config");
  SetEnv("XDG_DATA_HOME", root / "data");
  SetEnv("XDG_CACHE_HOME", root / "cache");
  SetEnv("XDG_STATE_HOME", root / "state");
  SetEnv("XDG_RUNTIME_DIR", root / "run");
  SetEnv("TMPDIR", root / "tmp");
  // No user-dirs.dirs: the pictures, documents and desktop folders fall back
  // to the home folder, as the XDG rules say.
  ::unsetenv("XDG_CONFIG_DIRS");
  ::unsetenv("XDG_DATA_DIRS");
  // The machine's own cameras stay out of the world: libgphoto2 gets its
  // directory driver ("disk:" ports) alone, never USB, serial or network.
  const fs::path ports = root / "camera-ports";
  fs::create_directories(ports);
  std::error_code ec;
  fs::create_symlink(fs::path(VMB_GPHOTO_PORT_DRIVERS) / "disk.so", ports / "disk.so", ec);
  SetEnv("IOLIBS", ports);
  // So do its sound cards: ALSA's default devices name a card no machine
  // has, so a program's sound fails to open as on a machine without one,
  // and quietly. ALSA's own configuration for such a machine names card 0
  // and prints a dozen lines on every open that fails to find it.
  const fs::path sound = root / "sound.conf";
  {
    std::ofstream out(sound);
    out << "pcm.!default { type hw card " << kNoSoundCard << " }\n"
        << "ctl.!default { type hw card " << kNoSoundCard << " }\n";
  }
  std::string alsa = sound.string();
  std::error_code missing;
  if (fs::is_regular_file(VMB_ALSA_CONFIG, missing)) alsa = std::string(VMB_ALSA_CONFIG) + ":" + alsa;
  ::setenv("ALSA_CONFIG_PATH", alsa.c_str(), 1);
}

const fs::path& TestRoot() { return g_root; }
fs::path HomeDir() { return g_root / "home"; }
fs::path TempDir() { return g_root / "tmp"; }
fs::path RuntimeDir() { return g_root / "run"; }
fs::path ConfigDir() { return g_root / "config"; }

fs::path MakeScratchDir(const std::string& hint) {
  fs::path p = TempDir() / (hint + "-" + std::to_string(++g_scratch));
  fs::create_directories(p);
  return p;
}

void InstallPrivateWorldListener() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The base for private worlds is the real temporary folder of the process,
  // captured once before any test changes $TMPDIR.
  if (std::getenv("VMB_TEST_BASE_TMP") == nullptr) {
    ::setenv("VMB_TEST_BASE_TMP", fs::temp_directory_path().c_str(), 1);
  }
  ::testing::UnitTest::GetInstance()->listeners().Append(new PrivateWorldListener);
}

fs::path SelfExe() { return fs::read_symlink("/proc/self/exe"); }

void ObservePrintServer(PrintServerObserver observer) {
  g_printServerObserver = observer;
}

void ReportPrintServer(bool running) {
  if (const PrintServerObserver observer = g_printServerObserver.load()) observer(running);
}

void WriteFile(const fs::path& p, std::string_view bytes) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << "cannot write " << p;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace vmbtest
