#include "viewer/PreviewPanelKind.h"

#include "appcore/FileKinds.h"
#include "browser/BrowserItem.h"

int PickPanelKind(const BROWSERITEM* item, const std::string& path, const PlaysFileFn& plays) {
  if (!item) return kPanelOtherFile;
  switch (item->nKind) {
    case BI_KIND_IMAGE: return (item->dwFlags & appcore::FILEKIND_F_EDITOR_OBJECT) ? kPanelOtherFile : kPanelImage;
    case BI_KIND_FOLDER:
    case BI_KIND_SHELL: return kPanelOtherFile;
    case BI_KIND_OTHER: return (item->dwFlags & BI_FLAG_SLIDESHOW) ? kPanelSlideshow : kPanelOtherFile;
    default: break;
  }
  if (plays && plays(path)) return item->nKind == BI_KIND_AUDIO ? kPanelAudio : kPanelVideo;
  return kPanelOtherFile;
}
