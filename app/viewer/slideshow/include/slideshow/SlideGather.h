#pragma once
// Turning files into a show without the order pane: the media items of a
// folder, a package or the browser's selection gathered into a slide array
// (slide mode), a path list (list mode), or only the answer whether any
// item qualifies (test mode: neither given).

#include <string>
#include <vector>

#include "res/Vmb_Res.h"
#include "VmbSlide/VmbSlide.h"
#include "platform/WinTypes.h"

namespace slideshow {

// The message the main window's commands pass for skipped items.
constexpr UINT kMsgSomeItemsSkipped = res::Vmb_Res::text::SomeItemsSkipped;
// "%s" could not be read.
constexpr UINT kMsgPackageUnreadable = res::Vmb_Res::text::NotRead;
// The kind mask every caller in the main window passes: pictures, videos, sounds.
constexpr UINT kGatherAllMedia = 7;

// What gathering asks of the program around it.
class CGatherHost {
 public:
  virtual ~CGatherHost() = default;
  // The FILEKIND of a path (1 picture, 2 video, 4 audio, 8 folder, 16
  // other), flag bits ORed into *flags.
  virtual int FileKind(const std::string& path, DWORD* flags) = 0;
  // The names in a folder of the virtual file system; false when the
  // listing cannot start.
  virtual bool ListFolder(const std::string& folder, std::vector<std::string>& names) = 0;
  // Shows text `id`, formatted with `arg` when it takes one.
  virtual void ShowMessage(UINT id, const std::string& arg) = 0;
  // The viewer's slideshow interval preference, in seconds.
  virtual int SlideshowInterval() = 0;
  // A picture's audio note file beside it.
  virtual bool FindAudioNote(const std::string& picture, std::string& note) { return false; }
  // Whether the picture's EXIF data carries embedded audio.
  virtual bool HasExifAudio(const std::string& picture) { return false; }
  // The name of the sound file the picture's EXIF data names.
  virtual bool RelatedAudioName(const std::string& picture, std::string& name) { return false; }
  // A local copy of a path of the virtual file system (a path on disk is
  // its own copy); false when none can be had. Released when done.
  virtual bool MakeLocal(const std::string& path, std::string& local) {
    local = path;
    return !path.empty();
  }
  virtual void ReleaseLocal(const std::string& path) {}
  // The target of a shortcut.
  virtual bool ShortcutTarget(const std::string& path, std::string& target) { return false; }
};

// Where gathered items go: slides and settings (slide mode), a list (list
// mode) or nothing (test mode).
struct GatherTarget {
  std::vector<std::string>* list = nullptr;
  CSliderArray* slides = nullptr;
  CSliderData* settings = nullptr;
  bool TestMode() const { return !list && !slides; }
};

// One item of the browser's selection: its local path ("" when it has
// none) and its FILEKIND with flags.
struct GatherItem {
  std::string path;
  int kind = 0;
  DWORD flags = 0;         // FILEKIND flag bits
  DWORD browserFlags = 0;  // the browser item's own flags
};

// What the main window shows when gathering starts.
struct GatherSource {
  bool treeActive = false;            // the folder tree is the active pane
  bool treeNamesFolder = false;       // and names a folder
  std::string treeFolder;             // its local path ("" when none can be had)
  std::vector<GatherItem> selection;  // the browser's selected items, any kind
};

// The slide kind of a file of that FILEKIND.
int SlideKindOfFileKind(int fileKind);

int GatherSlideshowItems(CGatherHost& host, const GatherSource& source, UINT mask, GatherTarget target, UINT message);
int GatherFromFolder(CGatherHost& host, UINT mask, const std::string& folder, GatherTarget target, UINT message);
int GatherFromPackage(CGatherHost& host, UINT mask, const std::string& package, GatherTarget target, UINT message);
// `narrowed` holds the selection's items of the mask's kinds; `countBefore`
// the number of items selected before that narrowing.
int GatherFromSelection(CGatherHost& host, const std::vector<GatherItem>& narrowed, int countBefore,
                        GatherTarget target, UINT message);

}  // namespace slideshow
