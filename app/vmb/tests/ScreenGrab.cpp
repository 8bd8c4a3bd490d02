// The display server's root window as a PNG file: what every program on the
// test's display shows, read from the server since the windows belong to
// other processes. Apart from the tests because X11's macros clash with
// ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <filesystem>

#include <wx/image.h>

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
