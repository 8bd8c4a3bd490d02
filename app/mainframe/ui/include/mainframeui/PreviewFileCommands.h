#pragma once
// What the preview pane's panels ask of the main window about the file they
// show: its properties (10070) and putting it into the slideshow tray
// (10010), the tray shown first when it is hidden.

#include <string>

#include "mainframeui/FrameCommands.h"
#include "platform/WinTypes.h"

namespace slideshowui {
class ISlideshowTray;
}

namespace previewfile_cmd {
constexpr UINT kPreviewedProperties = 10070;
constexpr UINT kPreviewedToSlideshow = 10010;
}  // namespace previewfile_cmd

class CPreviewFileCommands : public CFrameCommands {
 public:
  CPreviewFileCommands(CCommandHost& frame, slideshowui::ISlideshowTray& tray);

  // The file whose properties 10070 shows: the list's item of the previewed
  // file's name, else the previewed file itself when it exists (a shortcut's
  // target); empty when there is none.
  std::string PreviewedItemPath();
  void ShowPreviewedProperties();
  void AddPreviewedToSlideshow();

 private:
  std::string ShownPath() const;

  slideshowui::ISlideshowTray& m_tray;
};
