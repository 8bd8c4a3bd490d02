#pragma once
// Playing the order pane's show full screen and rendering it to a video
// file, for the pane window.

#include "VmbSlide/VmbSlide.h"
#include "platform/WinTypes.h"

class wxWindow;

namespace slideshow {
class COrderPaneModel;
}

namespace slideshowui {

// Gives `window` the keyboard focus back once a full-screen show has closed:
// its top-level window is brought forward first, since the player's window
// held the focus and, without a window manager to pass it on, the focus
// would otherwise stay nowhere.
void FocusAfterShow(wxWindow* window);

// One full-screen play at a time for a pane. The pane's handler of message
// WM_SS_PLAYEND (32868) calls OnPlayEnded.
class CShowPlayback {
 public:
  // `pane` gets the focus back at the end; `notify` is the pane's handle,
  // which the player tells of the end.
  CShowPlayback(wxWindow* pane, HWND notify) : m_pane(pane), m_notify(notify) {}
  ~CShowPlayback();
  CShowPlayback(const CShowPlayback&) = delete;
  CShowPlayback& operator=(const CShowPlayback&) = delete;

  // Plays the show from slide `first`, ending a play that still runs.
  // False with no slides or when the player cannot start.
  bool Play(slideshow::COrderPaneModel& model, int first);
  bool IsPlaying() const { return m_player != nullptr; }
  // The end of a play (wParam 0): the player goes, the pane gets the focus.
  // False when the message meant nothing (no play, or wParam not 0).
  bool OnPlayEnded(WPARAM wParam, LPARAM lParam);

  // The play record a pane hands the player.
  static void FillPlayData(SSData& data, HWND notify, int first);

 private:
  void EndPlayer();

  wxWindow* m_pane;
  HWND m_notify;
  HSSPLAY m_player = nullptr;
};

// Asks for the video file and format, then renders the pane's show to it
// with a progress dialog. The dialog's result: IDOK when the file was
// written, IDCANCEL when the render was cancelled or failed (a failure is
// shown), 0 when no file was chosen or the render could not start.
int RenderShow(wxWindow* parent, slideshow::COrderPaneModel& model);
// The same for slides gathered from the browser (GatherSlideshowItems),
// without music.
int RenderSlides(wxWindow* parent, const CSliderArray& slides, CSliderData& settings);

}  // namespace slideshowui
