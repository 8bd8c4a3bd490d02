#pragma once
// What the order pane's commands ask of the pane window and of the frame
// around it. The pane window implements it; the commands (and their tests)
// work through it only, so they never reach into the window's drawing.

#include <string>
#include <vector>

#include "platform/WinTypes.h"

class wxWindow;

namespace slideshow {
class COrderPaneModel;
}

namespace slideshowui {

class COrderPaneView {
 public:
  virtual ~COrderPaneView() = default;

  // The window that owns the pane's dialogs.
  virtual wxWindow* Window() = 0;
  virtual slideshow::COrderPaneModel& Model() = 0;

  // --- The strip ---
  // Repaints the strips after the slides, the selection or the music changed.
  virtual void RefreshStrip() = 0;
  // Drops every preview and makes them again.
  virtual void RebuildPreviews() = 0;
  // Enters a pick mode of the mouse (1010 move, 1014 blank slide).
  virtual void EnterPickMode(UINT command) = 0;
  virtual int FirstVisible() const = 0;
  virtual void EnsureVisible(int index) = 0;

  // --- Playback and rendering ---
  // Plays the show full screen from slide `first`; false when it could not
  // start. The end arrives at the pane as message 32868.
  virtual bool Play(int first) = 0;
  virtual bool IsPlaying() const = 0;
  // Renders the show to a video file, asking where and how.
  virtual void RenderToVideo() = 0;

  // --- The frame around the pane ---
  // The browser's selected files, in list order.
  virtual std::vector<std::string> BrowserSelection() = 0;
  // Shows a file in the browser (its folder opened, the file selected).
  virtual void LocateInBrowser(const std::string& path) = 0;
};

}  // namespace slideshowui
