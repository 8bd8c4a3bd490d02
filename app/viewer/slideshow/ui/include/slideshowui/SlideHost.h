#pragma once
// The order pane model's host over the program's own services: file kinds
// from their pattern lists, shortcuts (".lnk" files, symbolic links and
// desktop links to files), audio notes beside pictures, local
// copies from the virtual file system, message boxes by text id and the
// missing-file question. The pane adds its previews and its save dialog.
// It also serves the main window's gathering of slides from folders,
// packages and the browser's selection.

#include <memory>
#include <string>
#include <vector>

#include "slideshow/OrderPaneHost.h"
#include "slideshow/SlideGather.h"

class CProgressDlg;
namespace appcore {
class CRecentList;
}

class CSlideHost : public slideshow::COrderPaneHost, public slideshow::CGatherHost {
 public:
  explicit CSlideHost(HWND owner = nullptr);
  ~CSlideHost() override;

  // The main window's list of recent slideshow packages; loaded and saved
  // packages go first in it.
  static void UseRecentPackages(appcore::CRecentList* list);

  bool ChooseSaveName(std::string& path) override;
  void AddRecentPackage(const std::string& path) override;
  // The progress of the previews (dialog 302): its caption from the text,
  // a step per slide.
  void ProgressBegin(UINT textId, int count, bool shown) override;
  void ProgressStep() override;
  void ProgressEnd() override;

  int Ask(UINT id, UINT style) override;
  void ShowMessage(UINT id, const std::string& arg) override;
  int LocateFile(std::string& path) override;
  bool MakeLocal(const std::string& path, std::string& local) override;
  void ReleaseLocal(const std::string& path) override;
  std::string VfsTempFolder() override;
  int FileKind(const std::string& path, DWORD* flags) override;
  bool ShortcutTarget(const std::string& path, std::string& target) override;
  bool FindAudioNote(const std::string& picture, std::string& note) override;
  bool HasExifAudio(const std::string& picture) override;
  bool RelatedAudioName(const std::string& picture, std::string& name) override;
  // The names in a folder of the virtual file system.
  bool ListFolder(const std::string& folder, std::vector<std::string>& names) override;
  // The viewer's slideshow interval that gathered shows take (seconds).
  int SlideshowInterval() override { return m_nInterval; }
  void SetSlideshowInterval(int seconds) { m_nInterval = seconds; }

  // Whether a path names a picture, video or audio file.
  bool IsMediaFile(const std::string& path);

 private:
  HWND m_owner;
  int m_nInterval = 5;
  std::unique_ptr<CProgressDlg> m_progress;
};
