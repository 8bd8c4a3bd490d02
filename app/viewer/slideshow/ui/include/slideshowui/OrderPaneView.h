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

  // --- What the frame offers around long commands (no-ops by default) ---
  // Turns a slide's preview by a rotation step (1 a quarter turn
  // counter-clockwise, 2 clockwise) after its rotation code changed.
  virtual void TurnPreview(int index, int step) {}
  // The busy bracket: the folder watch off and the frame busy, and back.
  virtual void BeginBusy() {}
  virtual void EndBusy() {}
  // Asks the frame to refresh the shown folder (files may have changed).
  virtual void RefreshFolder() {}
  // Refreshes the folder tree below `folder`'s parent.
  virtual void RefreshFolderTree(const std::string& folder) {}
  // Stops a sound or video that the preview pane plays, so the sound
  // device is free.
  virtual void QuietPreview() {}
  // Whether the browser shows the inside of an archive (nothing is added
  // from there).
  virtual bool BrowserInsideArchive() { return false; }
  // The slideshow library's settings dialog over the model's settings;
  // true when the user changed them.
  virtual bool EditShowSettings() { return false; }
  // The web upload of files.
  virtual void UploadFiles(const std::vector<std::string>& files) {}
};

}  // namespace slideshowui
