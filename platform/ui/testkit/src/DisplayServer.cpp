// What the display server itself shows: the whole screen as a PNG file and
// the popups mapped now (windows that bypass the window manager: menus,
// tips, drop-down lists). Read from the server, so that windows of other
// processes and a popup the toolkit forgot count too. Apart from the other
// helpers because X11's macros clash with ordinary names.
//
// On Wayland (the tests' compositor runs as a window of the test's own X
// server) the whole screen is still read from that X server, where the
// compositor shows its output; the popups, which the compositor keeps to
// itself, are this process's own as the toolkit maps them, and the
// compositor is the window manager. The pointer is moved on that X server
// too: the compositor takes it as its seat's, at the same place, as its
// output fills the X screen from its top left corner (the compositor only
// adds up the moves: testing/with-own-display lines the two places up when
// it starts the compositor, and finding a window's place makes the
// compositor take the pointer's place afresh).
#include "vmbuitest/UiTest.h"

#include <gtk/gtk.h>
#include "platform/ui/WindowSystem.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/image.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

extern char** environ;

namespace vmbuitest {

wxImage ScreenArea(const wxRect& area) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return wxImage();
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attrs{};
  XGetWindowAttributes(display, root, &attrs);
  const wxRect shown = area.Intersect(wxRect(0, 0, attrs.width, attrs.height));
  wxImage image;
  XImage* shot = shown.IsEmpty() ? nullptr
                                 : XGetImage(display, root, shown.x, shown.y, static_cast<unsigned>(shown.width),
                                             static_cast<unsigned>(shown.height), AllPlanes, ZPixmap);
  if (shot) {
    image.Create(shown.width, shown.height);
    for (int y = 0; y < shown.height; ++y) {
      for (int x = 0; x < shown.width; ++x) {
        const unsigned long p = XGetPixel(shot, x, y);
        image.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      }
    }
    XDestroyImage(shot);
  }
  XCloseDisplay(display);
  return image;
}

bool SaveRootWindow(const std::filesystem::path& path) {
  const wxImage image = ScreenArea(wxRect(0, 0, 1 << 15, 1 << 15));
  if (!image.IsOk()) return false;
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  return image.SaveFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG);
}

namespace {

// True once a window manager has announced itself on the root window.
bool WindowManagerAnnounced(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &data);
  const bool found = status == Success && type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return found;
}

// The system's openbox configuration, as the window manager finds it (the
// XDG configuration folders, then /etc/xdg); empty when there is none.
std::string SystemOpenboxConfig() {
  std::vector<std::string> folders;
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::stringstream list(dirs && *dirs ? dirs : "");
  for (std::string folder; std::getline(list, folder, ':');)
    if (!folder.empty()) folders.push_back(folder);
  folders.emplace_back("/etc/xdg");
  for (const std::string& folder : folders) {
    std::ifstream in(folder + "/openbox/rc.xml");
    if (!in) continue;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  return {};
}

// A configuration for the test's openbox in `folder`: the system's, with
// its menu files replaced by one empty menu of our own. A distribution's
// configuration names menu files that only its menu package writes
// (Debian's /var/lib/openbox/debian-menu.xml), and openbox says at every
// start that it cannot find them, a line in every passing test's log. The
// path of the configuration; empty when the system has none (openbox then
// starts on its own defaults).
std::filesystem::path WriteOpenboxConfig(const std::filesystem::path& folder) {
  std::string config = SystemOpenboxConfig();
  if (config.empty()) return {};
  const std::filesystem::path menu = folder / "menu.xml";
  std::ofstream(menu) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<openbox_menu xmlns=\"http://openbox.org/3.4/menu\">\n"
                         "  <menu id=\"root-menu\" label=\"Openbox\"/>\n"
                         "</openbox_menu>\n";
  // The first menu file becomes ours, the others go.
  const std::regex file(R"(<file>[^<]*</file>)");
  std::string edited;
  bool first = true;
  auto from = config.cbegin();
  for (std::sregex_iterator it(config.cbegin(), config.cend(), file), end; it != end; ++it) {
    edited.append(from, config.cbegin() + it->position());
    if (first) edited += "<file>" + menu.string() + "</file>";
    first = false;
    from = config.cbegin() + it->position() + it->length();
  }
  edited.append(from, config.cend());
  const std::filesystem::path rc = folder / "rc.xml";
  std::ofstream out(rc);
  out << edited;
  return out.flush() ? rc : std::filesystem::path();
}

}  // namespace

WindowManager::WindowManager() {
  if (platform::ui::OnWayland()) {
    running_ = true;  // the compositor places the windows itself
    return;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    ADD_FAILURE() << "window manager: no display";
    return;
  }
  if (WindowManagerAnnounced(display)) {
    XCloseDisplay(display);
    ADD_FAILURE() << "window manager: the display has one already";
    return;
  }
  std::string folderName = (std::filesystem::temp_directory_path() / "vmb-openbox-XXXXXX").string();
  if (::mkdtemp(folderName.data())) folder_ = folderName;
  const std::filesystem::path rc = folder_.empty() ? std::filesystem::path() : WriteOpenboxConfig(folder_);
  std::string rcArg = rc.string();
  char program[] = "openbox";
  char noSession[] = "--sm-disable";
  char configFile[] = "--config-file";
  char* argv[] = {program, noSession, rc.empty() ? nullptr : configFile, rcArg.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
    XCloseDisplay(display);
    ADD_FAILURE() << "window manager: openbox cannot start (is it installed? scripts/install-deps)";
    return;
  }
  pid_ = pid;
  const auto limit = std::chrono::steady_clock::now() + kBusyMachineLimit;
  while (!(running_ = WindowManagerAnnounced(display))) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    if (std::chrono::steady_clock::now() > limit) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XCloseDisplay(display);
  if (!running_) ADD_FAILURE() << "window manager: openbox did not take the screen";
}

WindowManager::~WindowManager() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

namespace {

// Where the compositor put a top-level window of this process (Wayland),
// while it keeps the size and state it had then.
struct SurfacePlace {
  GdkWindow* surface = nullptr;
  int width = 0;
  int height = 0;
  GdkWindowState state{};
  wxPoint topLeft;  // on the screen
};

std::vector<SurfacePlace>& FoundPlaces() {
  static std::vector<SurfacePlace> places;
  return places;
}

std::optional<wxPoint> FoundPlace(GdkWindow* surface) {
  for (const SurfacePlace& place : FoundPlaces())
    if (place.surface == surface && place.width == gdk_window_get_width(surface) &&
        place.height == gdk_window_get_height(surface) && place.state == gdk_window_get_state(surface))
      return place.topLeft;
  return std::nullopt;
}

// The toolkit's surface of the window's top-level window.
GdkWindow* TopLevelSurface(wxWindow* window) {
  wxWindow* top = wxGetTopLevelParent(window);
  GdkWindow* surface = top && top->m_widget ? gtk_widget_get_window(top->m_widget) : nullptr;
  return surface ? gdk_window_get_toplevel(surface) : nullptr;
}

// Where the toolkit last heard the pointer was in the surface; false when
// it is over none of it.
bool PointerIn(GdkWindow* surface, wxPoint& at) {
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface)));
  int x = 0, y = 0;
  GdkWindow* under = gdk_device_get_window_at_position(pointer, &x, &y);
  if (!under || gdk_window_get_toplevel(under) != surface) return false;
  gdk_window_get_device_position(surface, pointer, &x, &y, nullptr);
  at = wxPoint(x, y);
  return true;
}

// The pointer on the display server's screen.
wxPoint ServerPointer() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return wxPoint(-1, -1);
  Window root = 0, child = 0;
  int x = -1, y = -1, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
  XCloseDisplay(display);
  return wxPoint(x, y);
}

// Moves the pointer to `at` so that the compositor takes the place afresh.
// Its X11 backend reads the place only when the pointer enters its window
// and after that adds up the moves; on a heavily loaded machine it was seen
// to have missed both that first place and the start-up's corner moves, so
// that every place it gave was off. The pointer goes into a tiny window of
// our own waiting at `at` (leaving the compositor's window without a move
// the compositor would add up), and once the server has it there the window
// goes: the pointer enters the compositor's window again at `at`, which the
// backend takes as it is.
::testing::AssertionResult MoveIntoCompositorAfresh(const wxPoint& at) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return ::testing::AssertionFailure() << "no X display to move the compositor's pointer on";
  const Window root = DefaultRootWindow(display);
  XSetWindowAttributes attrs{};
  attrs.override_redirect = True;
  const Window cover = XCreateWindow(display, root, at.x, at.y, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                     CWOverrideRedirect, &attrs);
  XMapRaised(display, cover);
  XSync(display, False);
  wxUIActionSimulator().MouseMove(at);
  const ::testing::AssertionResult moved = PumpUntil(
    [&] {
      Window r = 0, child = 0;
      int x = -1, y = -1, wx = 0, wy = 0;
      unsigned mask = 0;
      XQueryPointer(display, root, &r, &child, &x, &y, &wx, &wy, &mask);
      return wxPoint(x, y) == at;
    },
    "the X server's pointer at the middle of the screen");
  XUnmapWindow(display, cover);
  XDestroyWindow(display, cover);
  XSync(display, False);
  XCloseDisplay(display);
  return moved;
}

// Finds where the compositor shows the surface: the pointer is moved to the
// middle of the screen, which the surface must cover, and the place the
// toolkit then hears it at in the surface tells the surface's top left.
std::optional<wxPoint> FindSurface(GdkWindow* surface) {
  const wxSize screen = wxGetDisplaySize();
  if (gdk_window_get_width(surface) * 2 <= screen.x || gdk_window_get_height(surface) * 2 <= screen.y) {
    ADD_FAILURE() << "on Wayland a window the pointer goes to must be larger than half the screen each way, so "
                     "that it covers the middle wherever the compositor puts it: it is "
                  << gdk_window_get_width(surface) << "x" << gdk_window_get_height(surface);
    return std::nullopt;
  }
  wxPoint before;
  const bool wasIn = PointerIn(surface, before);
  // A move to where the pointer is already is no move, and nothing comes.
  wxPoint middle(screen.x / 2, screen.y / 2);
  if (ServerPointer() == middle) middle += wxPoint(3, 3);
  if (const ::testing::AssertionResult moved = MoveIntoCompositorAfresh(middle); !moved) {
    ADD_FAILURE() << moved.message();
    return std::nullopt;
  }
  wxPoint at;
  // Without the place every point handed out is wrong, and the test would
  // fail later at something that only looks unrelated.
  if (const ::testing::AssertionResult heard =
          PumpUntil([&] { return PointerIn(surface, at) && (!wasIn || at != before); },
                    "the pointer over the window in the middle of the screen");
      !heard) {
    ADD_FAILURE() << heard.message();
    return std::nullopt;
  }
  // One place a surface: found again, it was moved or changed its size.
  const bool known = std::erase_if(FoundPlaces(), [surface](const SurfacePlace& place) { return place.surface == surface; }) > 0;
  FoundPlaces().push_back({surface, gdk_window_get_width(surface), gdk_window_get_height(surface),
                           gdk_window_get_state(surface), middle - at});
  // Forgotten with the surface, whose address a later window may take.
  if (!known)
    g_object_weak_ref(
      G_OBJECT(surface),
      [](gpointer, GObject* gone) {
        std::erase_if(FoundPlaces(), [gone](const SurfacePlace& place) { return G_OBJECT(place.surface) == gone; });
      },
      nullptr);
  return middle - at;
}

// This process's popup windows mapped now, where the toolkit has them.
std::vector<wxRect> OwnMappedPopups() {
  std::vector<wxRect> popups;
  GList* windows = gtk_window_list_toplevels();
  for (GList* at = windows; at; at = at->next) {
    GtkWidget* widget = GTK_WIDGET(at->data);
    if (gtk_window_get_window_type(GTK_WINDOW(widget)) != GTK_WINDOW_POPUP || !gtk_widget_get_mapped(widget))
      continue;
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window) continue;
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    const int width = gdk_window_get_width(window), height = gdk_window_get_height(window);
    if (width > 1 && height > 1) popups.emplace_back(x, y, width, height);
  }
  g_list_free(windows);
  return popups;
}

}  // namespace

wxWindow* TopLevelUnderPointer() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  int x = 0, y = 0;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  GdkWindow* under = gdk_device_get_window_at_position(pointer, &x, &y);
  if (!under) return nullptr;
  GdkWindow* surface = gdk_window_get_toplevel(under);
  for (wxWindow* top : wxTopLevelWindows)
    if (top->m_widget && gtk_widget_get_window(top->m_widget) == surface) return top;
  return nullptr;
}

wxPoint ScreenPoint(wxWindow* window, const wxPoint& client) {
  const wxPoint inWindow = window->ClientToScreen(client);
  if (!platform::ui::OnWayland()) return inWindow;
  // The toolkit counts from the top left of the window's top-level surface.
  GdkWindow* surface = TopLevelSurface(window);
  if (!surface) {
    ADD_FAILURE() << "the window has no surface";
    return inWindow;
  }
  std::optional<wxPoint> topLeft = FoundPlace(surface);
  if (!topLeft) topLeft = FindSurface(surface);
  return inWindow + topLeft.value_or(wxPoint());
}

std::vector<wxRect> MappedPopups() {
  if (platform::ui::OnWayland()) return OwnMappedPopups();
  std::vector<wxRect> popups;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return popups;
  Window root = DefaultRootWindow(display);
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attrs{};
      if (!XGetWindowAttributes(display, children[i], &attrs)) continue;
      if (attrs.override_redirect && attrs.map_state == IsViewable && attrs.width > 1 && attrs.height > 1)
        popups.emplace_back(attrs.x, attrs.y, attrs.width, attrs.height);
    }
    if (children) XFree(children);
  }
  XCloseDisplay(display);
  return popups;
}

bool SetRootProperty(const std::string& name, const std::string& bytes) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Atom atom = XInternAtom(display, name.c_str(), False);
  const Window root = DefaultRootWindow(display);
  if (bytes.empty())
    XDeleteProperty(display, root, atom);
  else
    XChangeProperty(display, root, atom, XA_CARDINAL, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

}  // namespace vmbuitest
