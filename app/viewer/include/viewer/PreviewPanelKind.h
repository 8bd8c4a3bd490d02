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

// Whether showing this item clears the pane instead: no item, the parent
// entry "..", a shell item, or a request not to show.
bool PreviewClears(const BROWSERITEM* item, bool show);

// The full path of an item of the folder `folder`: a shortcut's target, else
// the folder and the item's name.
std::string PreviewItemPath(const BROWSERITEM& item, const std::string& folder);

// Whether an item is the one shown, unchanged: the same path, modification
// time (the target's for a shortcut) and thumbnail size.
bool SameShownItem(const BROWSERITEM& shown, const std::string& shownPath, const BROWSERITEM& item,
                   const std::string& path);
