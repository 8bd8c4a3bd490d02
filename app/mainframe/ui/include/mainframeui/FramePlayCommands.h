#pragma once
// The main window's shows without the order pane: full-screen plays of a
// video, a sound file, a package or the shown folder (the media layout's
// opens and its menu's "play" row), the end of such a play (message
// WM_SS_PLAYEND), the renders of the chosen files to a video file: as a
// slideshow (10521) and as a picture sequence (10727), and the slideshow
// disc wizard on the chosen files (10512). A package opened in
// the browser's normal layout goes to the order pane.

#include <memory>
#include <string>
#include <vector>

#include "VmbSlide/VmbSlide.h"
#include "mainframeui/FrameCommands.h"
#include "platform/WinTypes.h"
#include "platform/uiframe/CmdUICache.h"
#include "slideshow/SlideGather.h"

class CPreviewControl;
class CSlideHost;
namespace slideshowui {
class CFullScreenPlay;
class ISlideshowTray;
}

namespace frameplay {

constexpr UINT kCmdRenderSlideshow = 10521;
constexpr UINT kCmdRenderPictureSequence = 10727;
constexpr UINT kCmdSlideshowDisc = 10512;
// The same package written for a PC disc (the wizard's WritePCDisc).
constexpr UINT kCmdSlideshowPcDisc = 10513;
// The picture a sound file plays over, in the program's data folder.
constexpr char kSoundPlayPicture[] = "PlayAudioInZedmo.bmp";

// The enable rule of 10521 (and of the slideshow disc commands): a selected
// item is a picture or a video.
bool CanRenderSlideshow(const std::vector<int>& selectedKinds);
// The enable rule of 10727 over the selected pictures: one picture that is
// no editor object (0x100), no multi-frame file (0x4) and no camera RAW
// file, or more than one picture; nothing while the folder is offline.
struct SequencePicture {
  DWORD browserFlags = 0;
  bool raw = false;
};
bool CanRenderPictureSequence(bool online, const std::vector<SequencePicture>& pictures);

}  // namespace frameplay

class CFramePlayCommands : public CFrameCommands {
 public:
  CFramePlayCommands(CCommandHost& frame, slideshowui::ISlideshowTray& tray, CPreviewControl& preview);
  ~CFramePlayCommands() override;

  void OnFrameClosing() override;
  void OnFolderShown(const std::string& folder) override;
  void OnSelectionChanged() override;

  // Gathers the media of the tree's folder (when the tree is active) or of
  // the browser's selection (a package, a folder or the chosen files), as
  // slideshow::GatherSlideshowItems; the number gathered.
  int GatherSlideshowItems(UINT mask, slideshow::GatherTarget target, UINT message);

  // A video or sound item the browser opens: full screen in the media
  // layout, in the preview pane otherwise.
  void PlayMedia(const std::string& path);
  // A package the browser opens: full screen in the media layout, into the
  // order pane (shown first) otherwise.
  void OpenPackage(const std::string& path);
  // The shown folder's pictures and videos full screen; nothing while a
  // play runs.
  void PlayFolderSlideshow();
  bool IsSlideshowPlaying() const;
  // WM_SS_PLAYEND from the player.
  LRESULT OnSlideshowEnd(WPARAM wParam, LPARAM lParam);

  CSlideHost& Host() { return *m_host; }

  // The slideshow disc library to load instead of the program's (empty:
  // the program's own); for tests.
  static void UseDiscLibraryPath(const std::string& path);

 private:
  void RenderSlideshow();
  void RenderPictureSequence();
  // `pcDisc`: the PC disc wizard (10513) in place of the video disc's.
  void WriteSlideshowDisc(bool pcDisc = false);
  void UpdateRenderSlideshow(CCmdUI* ui);
  void UpdateRenderPictureSequence(CCmdUI* ui);
  void ClearFrameHooks();

  slideshowui::ISlideshowTray& m_tray;
  CPreviewControl& m_preview;
  std::unique_ptr<CSlideHost> m_host;
  std::unique_ptr<slideshowui::CFullScreenPlay> m_play;
  CCmdUICache m_cache;
};

// The frame's group of these commands (null before it is installed).
CFramePlayCommands* FindFramePlayCommands(CCommandHost& frame);
