#pragma once
// The main window's full-screen plays: a video or sound file, a package, a
// gathered show or the shown folder, one at a time. The main window's
// handler of WM_SS_PLAYEND (32868) calls OnSlideshowEnd.

#include <string>
#include <vector>

#include "VmbSlide/VmbSlide.h"
#include "platform/WinTypes.h"
#include "slideshow/SlideGather.h"

class wxWindow;

namespace slideshowui {

class CFullScreenPlay {
 public:
  // `frame` gets the focus back at the end; `notify` is its handle.
  CFullScreenPlay(wxWindow* frame, HWND notify, slideshow::CGatherHost& host)
      : m_frame(frame), m_notify(notify), m_host(host) {}
  ~CFullScreenPlay();
  CFullScreenPlay(const CFullScreenPlay&) = delete;
  CFullScreenPlay& operator=(const CFullScreenPlay&) = delete;

  // Plays the slides (ending a play that runs); false when the player
  // cannot start.
  bool StartFullScreenPlay(const CSliderArray& slides, const CSSAudioSectionArray* sections,
                           const CSliderData& settings, bool start);
  // A video file as a show of one slide.
  void PlaySingleFile(const std::string& path, bool start);
  // A sound file, played as the narration of `picture`.
  void PlayAudioFile(const std::string& path, const std::string& picture, bool start);
  // A package with its own settings and music.
  void PlaySlideFile(const std::string& package, bool start);
  // The shown folder's pictures and videos; nothing while a play runs.
  void PlayFolderSlideshow(const std::vector<slideshow::GatherItem>& items, bool start);

  bool IsSlideshowPlaying() const { return m_bPlaying; }
  // The end of a play (wParam 0); answers 0 in every case.
  LRESULT OnSlideshowEnd(WPARAM wParam, LPARAM lParam);

 private:
  void EndPlayer();
  void ForgetFiles();

  wxWindow* m_frame;
  HWND m_notify;
  slideshow::CGatherHost& m_host;
  HSSPLAY m_player = nullptr;
  bool m_bPlaying = false;
  std::string m_strPlayedPath;              // its local copy is released at the end
  std::vector<std::string> m_folderLocals;  // local copies of a folder's play
};

}  // namespace slideshowui
