#pragma once
// The slideshow tray as the main window's command groups work it, beside
// the pane's own commands (OrderPaneView.h): a package loaded into it once
// the frame has shown the tray, and slides gathered in the browser
// rendered with the render dialog over it. The order pane implements it
// and the frame hands it to the groups that need it when it installs
// them, so that no group is given the pane window.

#include <string>

struct CSliderData;
class CSliderArray;

namespace slideshowui {

class ISlideshowTray {
 public:
  virtual ~ISlideshowTray() = default;

  // The tray painted at once, so that it shows before a long load.
  virtual void PaintNow() = 0;
  // The package's slides, music and settings take the place of the tray's
  // (a message when it cannot be read); the band's title counts them and
  // the strip is drawn again.
  virtual void LoadPackage(const std::string& path) = 0;
  // Asks for the video file and format and renders the slides to it (the
  // dialog's result, as RenderSlides in ShowPlayback.h gives it).
  virtual int RenderSlides(const CSliderArray& slides, CSliderData& settings) = 0;
};

}  // namespace slideshowui
