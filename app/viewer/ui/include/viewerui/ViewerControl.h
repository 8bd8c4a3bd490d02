#pragma once
// The viewer as the main window's command groups work it: the file it
// shows and its list, the shown page, showing the file again, holding the
// slide show while a command runs, taking files in and out of the list,
// and the status, description and background it shows. The view
// implements it and the frame hands it to the groups that need it when it
// installs them, so that no group is given the view window itself.

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CViewerFileList;

namespace viewer {

class IViewerControl {
 public:
  virtual ~IViewerControl() = default;

  // The shown file's list path; false when none is shown.
  virtual bool GetCurrentPath(std::string* path) const = 0;
  // The files the viewer pages through.
  virtual const CViewerFileList& List() const = 0;
  // The viewer has a list open (it may be left for the browser since).
  virtual bool IsOpen() const = 0;
  // A still picture is decoded and shown.
  virtual bool PictureReady() const = 0;
  // The shown picture's page count and current page (1-based); 0 (and page
  // 0) when no still picture is ready.
  virtual int PageCount(int* current = nullptr) const = 0;
  // The page that printing the shown file prints: the current page of a
  // multi-page picture, 0 for a picture of one page.
  virtual int PrintPage() const = 0;
  // The window that owns the dialogs a command opens over the viewer.
  virtual HWND DialogOwner() const = 0;

  // Shows the current file again (decoded afresh with `dropCached`).
  virtual int Redisplay(bool dropCached) = 0;
  // The slide show held while a command runs, and going on after it.
  virtual void StopAutoAdvance() = 0;
  virtual void StartAutoAdvance() = 0;
  // The shown file is gone: out of the list, the next one shown; false when
  // no file is left.
  virtual bool RemoveCurrent() = 0;
  // The shown file was renamed to `path`.
  virtual bool RenameCurrent(const std::string& path) = 0;
  // Files put before the current one, the first of them shown: pictures
  // chosen to open (answers the index shown, -1 for none), and files back
  // from the trash (the pictures among them; false when there is none).
  virtual int InsertFiles(const std::vector<std::string>& paths) = 0;
  virtual bool DropFiles(const std::vector<std::string>& files) = 0;
  // The status bar, the description bar and the background follow a
  // change made elsewhere (a rank, descriptions, the preferences).
  virtual void UpdateStatus() = 0;
  virtual void ReloadDescription() = 0;
  virtual void ForgetBackground() = 0;
  // How the viewer's preferences command runs the main window's dialog, and
  // when it cannot (`blocked`, may be empty).
  virtual void SetPreferencesCommand(std::function<void()> run, std::function<bool()> blocked) = 0;
};

}  // namespace viewer
