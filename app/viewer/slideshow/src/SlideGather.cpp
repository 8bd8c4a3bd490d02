/*
 * Collects the entries of a slideshow from a folder, a package or a selection, either as slide
 * items or as plain paths. GatherSlideshowItems picks the route: an active tree that names a
 * folder wins over the selection, and a single selected package or folder is opened instead of
 * being taken as an item. Kinds are tested as bits against the caller's mask. In test mode a route
 * answers 1 at its first match and adds nothing.
 */
#include "slideshow/SlideGather.h"

#include <cstdio>

#include "appcore/FileKinds.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

namespace slideshow {
namespace {

using namespace appcore;

// Text that does not fit is cut to SLIDE_TEXT_SIZE - 1 bytes and still ends in a null. The "%s"
// keeps percent signs in a path from being read as formats.
void CopyText(char (&to)[SLIDE_TEXT_SIZE], const std::string& from) {
  std::snprintf(to, sizeof to, "%s", from.c_str());
}

// A new default settings record with the viewer's interval.
void ResetSettings(CGatherHost& host, GatherTarget target) {
  if (!target.settings) return;
  target.settings->fnGetDefault();
  target.settings->m_nInterval = host.SlideshowInterval();
}

// The sign test comes first because a negative kind cast to UINT has its high bits set: -1 would
// match every nonzero mask.
bool InMask(int kind, UINT mask) { return kind > 0 && (UINT(kind) & mask) != 0; }

}  // namespace

int SlideKindOfFileKind(int fileKind) {
  switch (fileKind) {
    case FILEKIND_IMAGE: return SLIDE_KIND_PICTURE;
    case FILEKIND_VIDEO: return SLIDE_KIND_VIDEO;
    case FILEKIND_AUDIO: return SLIDE_KIND_AUDIO;
    default: return SLIDE_KIND_BLANK;
  }
}

int GatherFromFolder(CGatherHost& host, UINT mask, const std::string& folder, GatherTarget target, UINT message) {
  std::vector<std::string> names;
  if (!host.ListFolder(folder, names)) return 0;
  if (target.slides) ResetSettings(host, target);
  int seen = 0, gathered = 0;
  for (const std::string& name : names) {
    // These names are passed over before seen is raised, so they do not set off the message sent
    // when seen and gathered differ.
    if (name == "." || name == ".." || platform::EqualsNoCaseAscii(name, "keyword.bas")) continue;
    ++seen;
    const std::string path = platform::JoinPath(folder, name);
    DWORD flags = 0;
    const int kind = host.FileKind(path, &flags);
    if (!InMask(kind, mask)) continue;
    if (target.TestMode()) return 1;
    if (target.slides) {
      CSliderItem item;
      CopyText(item.m_szPath, path);
      item.m_nKind = SlideKindOfFileKind(kind);
      target.slides->fnAdd(item);
    } else {
      target.list->push_back(path);
    }
    ++gathered;
  }
  if (gathered != seen) host.ShowMessage(message, {});
  return gathered;
}

int GatherFromPackage(CGatherHost& host, UINT mask, const std::string& package, GatherTarget target, UINT message) {
  CSliderArray slides;
  CSSAudioSectionArray sections;
  CSliderData local;
  // The package's settings reach the caller only when slides are collected and a settings record
  // is given; otherwise they are loaded into local and dropped.
  CSliderData* settings = target.slides && target.settings ? target.settings : &local;
  if (!vmbLoadSlideFile(package.c_str(), &slides, settings, &sections)) {
    host.ShowMessage(kMsgPackageUnreadable, package);
    return 0;
  }
  int count = 0;
  for (int i = 0; i < slides.fnGetSize(); ++i) {
    const CSliderItem& item = *slides.fnGetAt(i);
    DWORD flags = 0;
    if (!InMask(host.FileKind(item.m_szPath, &flags), mask)) continue;
    if (target.TestMode()) return 1;
    if (target.slides)
      target.slides->fnAdd(item);
    else
      target.list->push_back(item.m_szPath);
    ++count;
  }
  if (count != slides.fnGetSize()) host.ShowMessage(message, {});
  return count;
}

int GatherFromSelection(CGatherHost& host, const std::vector<GatherItem>& narrowed, int countBefore,
                        GatherTarget target, UINT message) {
  if (narrowed.empty()) return 0;
  if (target.TestMode()) return 1;
  if (target.slides) ResetSettings(host, target);
  int appended = 0;
  for (const GatherItem& selected : narrowed) {
    if (selected.path.empty()) continue;
    if (!target.slides) {
      target.list->push_back(selected.path);
      ++appended;
      continue;
    }
    CSliderItem item;
    CopyText(item.m_szPath, selected.path);
    item.m_nKind = SlideKindOfFileKind(selected.kind);
    std::string found;
    // Narration is looked for in a fixed order: a note file, sound held in the EXIF data, then a
    // file the EXIF data names. The first hit wins, and a picture with none keeps the item's
    // initial duration.
    if (host.FindAudioNote(selected.path, found)) {
      item.m_nDuration = -3;
      item.m_nNarrationSource = 1;
      CopyText(item.m_szNarration, found);
      item.m_bNarration = 1;
    } else if (host.HasExifAudio(selected.path)) {
      item.m_nDuration = -3;
      item.m_nNarrationSource = 0;
      item.m_bNarration = 1;
    } else if (host.RelatedAudioName(selected.path, found) && !found.empty() && found[0] != ' ') {
      item.m_nDuration = -3;
      item.m_nNarrationSource = 1;
      CopyText(item.m_szNarration, platform::JoinPath(platform::PathFolder(selected.path), found));
      item.m_bNarration = 1;
    }
    target.slides->fnAdd(item);
  }
  if (countBefore != int(narrowed.size())) host.ShowMessage(message, {});
  // A slide target yields the size of the whole array, including slides it held before this call;
  // a path list yields only the paths added here.
  return target.slides ? target.slides->fnGetSize() : appended;
}

int GatherSlideshowItems(CGatherHost& host, const GatherSource& source, UINT mask, GatherTarget target, UINT message) {
  if (source.treeActive && source.treeNamesFolder) {
    if (source.treeFolder.empty()) return 0;
    return GatherFromFolder(host, mask, source.treeFolder, target, message);
  }
  const auto& items = source.selection;
  if (items.empty()) return 0;
  if (items.size() == 1 && (items[0].flags & FILEKIND_F_SLIDESHOW)) {
    if (items[0].path.empty()) return 0;
    return GatherFromPackage(host, mask, items[0].path, target, message);
  }
  if (items.size() == 1 && items[0].kind == FILEKIND_FOLDER) {
    if (items[0].path.empty()) return 0;
    return GatherFromFolder(host, mask, items[0].path, target, message);
  }
  // Folders and packages among several selected items are not opened; they stay only if their own
  // kind is in the mask.
  std::vector<GatherItem> narrowed;
  for (const GatherItem& item : items)
    if (InMask(item.kind, mask)) narrowed.push_back(item);
  return GatherFromSelection(host, narrowed, int(items.size()), target, message);
}

}  // namespace slideshow
