#pragma once
// Which panel of the preview pane shows an item of the file list.

#include <functional>
#include <string>

struct BROWSERITEM;

enum PreviewPanelKind : int {
  kPanelNone = 0,
  kPanelImage = 1,
  kPanelAudio = 2,
  kPanelVideo = 3,
  kPanelOtherFile = 4,
  kPanelSlideshow = 6,
};

// Whether the media player plays a file, by its path's extension.
using PlaysFileFn = std::function<bool(const std::string& path)>;

// The panel for an item (null: no item) whose full path is `path`.
int PickPanelKind(const BROWSERITEM* item, const std::string& path, const PlaysFileFn& plays);
