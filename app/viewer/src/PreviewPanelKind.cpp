/*
 * Decides which panel previews a browser item, when the preview is emptied, which path it reads
 * and whether the item already shown is still the same.
 */
#include "viewer/PreviewPanelKind.h"

#include "appcore/FileKinds.h"
#include "browser/BrowserItem.h"
#include "platform/TextCodec.h"

int PickPanelKind(const BROWSERITEM* item, const std::string& path, const PlaysFileFn& plays) {
  if (!item) return kPanelOtherFile;
  switch (item->nKind) {
    case BI_KIND_IMAGE: return (item->dwFlags & appcore::FILEKIND_F_EDITOR_OBJECT) ? kPanelOtherFile : kPanelImage;
    case BI_KIND_FOLDER:
    case BI_KIND_SHELL: return kPanelOtherFile;
    case BI_KIND_OTHER: return (item->dwFlags & BI_FLAG_SLIDESHOW) ? kPanelSlideshow : kPanelOtherFile;
    default: break;
  }
  // Only kinds not settled by the switch reach the player test. Without a callback, or when it
  // declines the path, the plain file panel is used.
  if (plays && plays(path)) return item->nKind == BI_KIND_AUDIO ? kPanelAudio : kPanelVideo;
  return kPanelOtherFile;
}

bool PreviewClears(const BROWSERITEM* item, bool show) {
  return !item || !show || item->nKind == BI_KIND_SHELL || platform::EqualsNoCase(item->szName, "..");
}

std::string PreviewItemPath(const BROWSERITEM& item, const std::string& folder) {
  // A shortcut's target is taken as it stands, without the folder in front.
  if (item.dwFlags & BI_FLAG_SHORTCUT) return item.szTarget.c_str();
  if (folder.empty() || folder.back() == '/') return folder + item.szName;
  return folder + "/" + item.szName;
}

bool SameShownItem(const BROWSERITEM& shown, const std::string& shownPath, const BROWSERITEM& item,
                   const std::string& path) {
  // A shortcut is compared by its target's write time, since the target is what PreviewItemPath
  // hands out.
  auto modified = [](const BROWSERITEM& i) {
    const FILETIME& t = (i.dwFlags & BI_FLAG_SHORTCUT) ? i.ftTargetModified : i.ftModified;
    return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
  };
  return shownPath == path && modified(shown) == modified(item) && shown.thumb.ByteCount() == item.thumb.ByteCount();
}
