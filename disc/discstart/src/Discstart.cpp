// The launcher at the root of a PC slideshow disc: started with the disc's
// root as its current folder (autorun.sh sees to it), it starts the player
// on the disc with the disc's package and ends. The player's libraries on
// the disc come first in the loader's search; the desktop's libraries are
// the computer's. It reads no argument.
//
// When the player cannot start (it is not on the disc, it cannot be run, or
// it ends at once with a failure) the launcher says why on the error stream
// and, where there is a display, in a message window, and ends with 1; it
// ends with 0 once the player runs. It sits apart from the player's
// libraries, so it links the C library only: the message window's toolkit
// is loaded from the system when it is needed.

#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "pcdisc/DiscLayout.h"

extern char** environ;

namespace {

constexpr char kTitle[] = "Slideshow disc";

// The few calls of the toolkit's message dialog, looked up by name.
struct Toolkit {
  void* library = nullptr;
  int (*initCheck)(int*, char***) = nullptr;
  void* (*messageDialogNew)(void*, int, int, int, const char*, ...) = nullptr;
  void (*setTitle)(void*, const char*) = nullptr;
  int (*run)(void*) = nullptr;
  void (*destroy)(void*) = nullptr;
  int (*eventsPending)() = nullptr;
  int (*mainIteration)() = nullptr;

  bool Load() {
    library = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    initCheck = reinterpret_cast<decltype(initCheck)>(dlsym(library, "gtk_init_check"));
    messageDialogNew = reinterpret_cast<decltype(messageDialogNew)>(dlsym(library, "gtk_message_dialog_new"));
    setTitle = reinterpret_cast<decltype(setTitle)>(dlsym(library, "gtk_window_set_title"));
    run = reinterpret_cast<decltype(run)>(dlsym(library, "gtk_dialog_run"));
    destroy = reinterpret_cast<decltype(destroy)>(dlsym(library, "gtk_widget_destroy"));
    eventsPending = reinterpret_cast<decltype(eventsPending)>(dlsym(library, "gtk_events_pending"));
    mainIteration = reinterpret_cast<decltype(mainIteration)>(dlsym(library, "gtk_main_iteration"));
    return initCheck && messageDialogNew && setTitle && run && destroy && eventsPending && mainIteration;
  }
};

// The reason on the error stream, and in a window when a display is there.
int Fail(const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n", pcdisc::kLauncherName, reason.c_str());
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland)) return 1;
  Toolkit gtk;
  if (!gtk.Load() || !gtk.initCheck(nullptr, nullptr)) return 1;
  constexpr int kMessageError = 3, kButtonsClose = 2;
  void* dialog = gtk.messageDialogNew(nullptr, 0, kMessageError, kButtonsClose, "%s", reason.c_str());
  if (!dialog) return 1;
  gtk.setTitle(dialog, kTitle);
  gtk.run(dialog);
  gtk.destroy(dialog);
  while (gtk.eventsPending()) gtk.mainIteration();
  return 1;
}

std::string Describe(const std::string& what, const std::filesystem::path& path, int error) {
  return what + " " + path.string() + ": " + std::strerror(error) + ".";
}

// A player that ends within this time with a failure (a library missing,
// the package refused) did not start; one that still runs did.
constexpr int kStartWatchSteps = 30;
constexpr long kStartWatchStepNs = 50'000'000;

}  // namespace

int main() {
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::current_path(ec);
  if (ec) return Fail(std::string("The disc's folder cannot be read: ") + ec.message() + ".");
  std::vector<std::string> args = pcdisc::LauncherArguments(root);
  const std::string cannotStart = "The slideshow player cannot start from this disc:";
  struct stat st {};
  if (::stat(args[0].c_str(), &st) != 0) return Fail(Describe(cannotStart, args[0], errno));
  if (!S_ISREG(st.st_mode)) return Fail(Describe(cannotStart, args[0], EISDIR));
  if (::access(args[0].c_str(), X_OK) != 0) return Fail(Describe(cannotStart, args[0], errno));
  if (::stat(args[2].c_str(), &st) != 0) return Fail(Describe(cannotStart, args[2], errno));

  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string libraries = "LD_LIBRARY_PATH=" + pcdisc::LauncherLibraryFolder(root).string();
  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry = *e;
    if (entry.rfind("LD_LIBRARY_PATH=", 0) == 0) {
      if (entry.size() > 16) libraries += ":" + std::string(entry.substr(16));
      continue;
    }
    env.push_back(*e);
  }
  env.push_back(libraries.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  if (const int error = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()); error != 0)
    return Fail(Describe("The slideshow player could not be started:", args[0], error));
  for (int step = 0; step < kStartWatchSteps; ++step) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == 0) {
      const timespec pause{0, kStartWatchStepNs};
      ::nanosleep(&pause, nullptr);
      continue;
    }
    if (ended != pid) break;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
    const std::string how = WIFEXITED(status) ? "with the exit status " + std::to_string(WEXITSTATUS(status))
                                              : "by the signal " + std::to_string(WTERMSIG(status));
    return Fail("The slideshow player " + args[0] + " ended as it started, " + how +
                          ". Its own message, if any, is on the error stream.");
  }
  return 0;
}
