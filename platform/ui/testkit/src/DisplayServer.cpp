// What the display server itself shows: the whole screen as a PNG file and
// the popups mapped now (windows that bypass the window manager: menus,
// tips, drop-down lists). Read from the server, so that windows of other
// processes and a popup the toolkit forgot count too. Apart from the other
// helpers because X11's macros clash with ordinary names.
#include "vmbuitest/UiTest.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <wx/image.h>

namespace vmbuitest {

bool SaveRootWindow(const std::filesystem::path& path) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attrs{};
  XGetWindowAttributes(display, root, &attrs);
  XImage* shot = XGetImage(display, root, 0, 0, static_cast<unsigned>(attrs.width),
                           static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
  bool saved = false;
  if (shot) {
    wxImage image(attrs.width, attrs.height);
    for (int y = 0; y < attrs.height; ++y) {
      for (int x = 0; x < attrs.width; ++x) {
        const unsigned long p = XGetPixel(shot, x, y);
        image.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      }
    }
    XDestroyImage(shot);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    saved = image.SaveFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG);
  }
  XCloseDisplay(display);
  return saved;
}

std::vector<wxRect> MappedPopups() {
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

}  // namespace vmbuitest
