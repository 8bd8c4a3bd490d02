#pragma once
// The single-picture viewer: pages through a list of files with the
// embedded viewer, reads the neighbours ahead and hands a read-ahead picture
// over instead of decoding it again, and asks what to do at the ends of the
// list. The main frame makes it its main pane and active view in viewer mode
// and gives it the list to show; the view's commands come to it through the
// frame's command route. Under the picture it shows the description bar;
// the right button opens its menu over the frame; in full screen it parks
// the cursor, and in full screen or a slide show it keeps the screen saver
// off. The main window's command groups work it through IViewerControl.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appcore/Preferences.h"
#include "platform/ui/DragDrop.h"
#include "platform/uiframe/View.h"
#include "viewer/BackgroundPicture.h"
#include "viewer/VCacheMgr.h"
#include "viewer/ViewerFileList.h"
#include "viewer/ViewerRules.h"
#include "viewerui/ViewerControl.h"

class CDescriptionBar;
class wxMenu;

namespace preview {
class CMediaPlayer;
}
namespace platform {
class ScreenSaverInhibitor;
}

namespace viewer {

// Posted to the view to show the file at wParam (-1: the current one again).
constexpr UINT kMsgShowIndex = 1134;

// Full screen on and off (a checked command).
constexpr UINT kCmdFullScreen = 11012;
constexpr UINT kCmdFirst = 11002;
constexpr UINT kCmdLast = 11005;
constexpr UINT kCmdNextWrap = 11024;
constexpr UINT kCmdPreviousWrap = 11025;
constexpr UINT kCmdActualSize = 11011;
constexpr UINT kCmdPreferences = 10815;
constexpr UINT kCmdPreviousFolder = 11027;
constexpr UINT kCmdNextFolder = 11028;
// Open with the associated program: the external editors' entries go where
// it stands in the context menu.
constexpr UINT kCmdOpenWith = 11104;

// Zoom presets (reductions 16, 8, 4, 2, actual size, enlargements 2 to 16),
// the previous zoom, and the current zoom kept as the default.
constexpr UINT kCmdZoomPresetFirst = 11013;
constexpr UINT kCmdZoomPresetLast = 11021;
constexpr int kZoomPresets[] = {-16, -8, -4, -2, 1, 2, 4, 8, 16};
constexpr UINT kCmdDefaultZoom = 11022;
constexpr UINT kCmdPreviousZoom = 11026;
// The previous and next page of a multi-page picture.
constexpr UINT kCmdPreviousPage = 11006;
constexpr UINT kCmdNextPage = 11007;

// The right-button menus: in a window and in full screen.
constexpr UINT kMenuViewerContext = 12;
constexpr UINT kMenuFullScreenContext = 20;

// What the status bar shows for the shown picture.
struct ViewerStatus {
  int index = 0;  // 1-based
  int count = 0;
  bool hasInfo = false;  // the picture's size, depth, format and file size are known
  long width = 0;
  long height = 0;
  long bitCount = 0;
  std::string format;
  long fileSize = 0;
  double zoomPercent = -1;  // below 0: none
  std::string path;         // the list path of the shown file
};

class CViewerView : public CView, public IViewerControl {
 public:
  // What the view asks of the frame around it.
  struct Host {
    std::function<void()> close;                    // give the browser back
    // The pictures of the next/previous folder that has any, which the
    // browser then shows; empty when none has.
    std::function<std::vector<std::string>(bool next)> neighbourFolder;
    std::function<bool()> canStepFolders;  // there are sibling folders to move to
    std::function<void(bool done)> prefetchDone;    // the status bar's indicator (any thread)
    std::function<void(bool on)> fullScreen;        // the frame's full-screen placement
    std::function<void(const ViewerStatus&)> status;  // the status bar in viewer mode
    std::function<bool()> mediaLayout;                // the frame's media layout is on (no context menu)
    // The external editors' entries, put into the context menu at `position`.
    std::function<void(wxMenu* menu, int position)> editorItems;
    // A description was saved from the bar (the browser's copy follows).
    std::function<void(const std::string& path, const std::string& text)> descriptionSaved;
  };

  CViewerView(wxWindow* parent, appcore::CPreferences& prefs, Host host = {});
  ~CViewerView() override;

  // Shows `paths` from `current`; false for an empty list.
  bool Open(std::vector<std::string> paths, int current);
  void Close();
  // Puts the path before the current file and shows it.
  int OpenFile(const std::string& path);

  int GoNext(bool forceWrap);
  int GoPrevious(bool forceWrap);
  int GoFirst(bool sameOk);
  int GoLast(bool sameOk);
  // The first (last) picture of the next (previous) folder with pictures.
  int GoNextFolder();
  int GoPreviousFolder();
  int Redisplay(bool dropCached) override;
  // Takes the shown file out of the list (it is gone) and shows the one
  // that followed it; false when no file is left.
  bool RemoveCurrent() override;
  // The shown file was renamed to `path`: the list and the title follow,
  // and its read-ahead copy under the old name is dropped.
  bool RenameCurrent(const std::string& path) override;
  bool GetCurrentPath(std::string* path) const override;
  // The page count of the shown still picture and its current page
  // (1-based); 0 (and page 0) when no still picture is ready.
  int PageCount(int* current = nullptr) const override;
  // The page that printing the shown file prints: the current page of a
  // multi-page picture, 0 for a picture of one page.
  int PrintPage() const override;
  HWND DialogOwner() const override { return GetSafeHwnd(); }
  // The file shown when the viewer was closed last (empty: none).
  const std::string& LastPath() const { return m_lastPath; }
  // Inserts the paths before the current file and shows the first of them
  // (posted); answers its index, -1 for none.
  int InsertFiles(const std::vector<std::string>& paths) override;
  // Dropped files: the pictures among them are inserted; false when there
  // is none.
  bool DropFiles(const std::vector<std::string>& files) override;
  // The slide show (command 11001).
  void SetAutoAdvance(bool on);
  bool AutoAdvance() const { return m_bAutoAdvance; }
  void StopAutoAdvance() override;
  void StartAutoAdvance() override;
  // Full screen through the frame; the other background when one is kept
  // for full screen.
  void SetFullScreenMode(bool on);
  bool IsFullScreen() const { return m_bFullScreen; }
  // The cursor is parked out of sight (full screen).
  bool CursorParked() const { return m_parking.Parked(); }
  // The screen saver is asked to stay off: in full screen and while the
  // slide show runs.
  bool KeepsScreenAwake() const { return m_awake != nullptr; }
  // The description bar under the picture.
  void ShowDescriptionBar(bool show);
  bool IsDescriptionBarShown() const { return m_bDescBarShown; }
  CDescriptionBar* GetDescriptionBar() const { return m_descBar; }
  // The shown file's description read again (changed elsewhere).
  void ReloadDescription() override;
  // The context menu for the mode the view is in, before its items are
  // updated; null when the resource has none.
  std::unique_ptr<wxMenu> MakeContextMenu() const;
  // Where the context menu goes instead of the screen (tests); empty: shown
  // over the frame, whose command route then carries the chosen command.
  void SetPopupHook(std::function<void(wxMenu& menu, wxPoint at)> hook) { m_popupHook = std::move(hook); }
  // Reads the embedded viewer's state and hands it to the status bar.
  void UpdateStatus() override;
  // The navigator window at the mouse (flag 1) or away (0).
  void ForwardClick(int flag);
  // How the preferences dialog runs (the main window's command) and when
  // it cannot (`blocked`, may be empty); without it command 10815 is
  // disabled.
  void SetPreferencesCommand(std::function<void()> run, std::function<bool()> blocked = {}) override {
    m_runPreferences = std::move(run);
    m_preferencesBlocked = std::move(blocked);
  }
  // The background settings may have changed in place: the background
  // picture is made again at the next picture shown.
  void ForgetBackground() override { m_backgroundMadeFrom = nullptr; }

  const CViewerFileList& List() const override { return m_list; }
  CVCacheMgr& Prefetch() { return m_prefetch; }
  bool PictureReady() const override { return m_bReady; }
  bool IsOpen() const override { return m_bOpened; }
  // The shown picture's voice note: its length in whole seconds (0: none)
  // and whether it plays.
  UINT AudioSeconds() const { return m_nAudioSeconds; }
  bool AudioPlaying() const;
  // Whether the picture shown last was handed over from the read-ahead.
  bool LastFromPrefetch() const { return m_bLastFromCache; }

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  int ShowImage(int index);
  void StartPrefetch();
  int OnEndOfList(bool atEnd);
  int GoNeighbourFolder(bool next);
  void RegisterCommands();
  // The commands by kind: closing, the slide show, moving through the
  // pictures and folders, the full screen and the preferences; zooming;
  // the pages of a picture that has several.
  void RegisterMoveCommands();
  void RegisterZoomCommands();
  void RegisterPageCommands();
  // Every command that moves or changes the view holds the slide show back
  // while it runs.
  std::function<void()> HoldingAutoAdvance(std::function<void()> fn);
  const appcore::CBackgroundSetting* BackgroundInForce() const;
  void ZoomCommand(int code);
  // Command 10815: the dialog, then what changed for the viewer.
  void RunPreferences();
  bool StateOf(INVIEWSTATE* state) const;
  void OnTimer(UINT_PTR id);
  void StartClickTimer();
  void OnLeftDown();
  void OnLeftDouble(bool shift);
  void OnWheel(const MouseKeys& keys, bool away);
  void OnRightDown(const MouseKeys& keys, wxPoint at);
  void OnMouseMove();
  // The screen saver kept off while in full screen or in a slide show,
  // given back otherwise.
  void UpdateScreenSaver();
  void LayoutPicture();
  // The height the shown description bar takes from the picture (0: none).
  int DescriptionBarHeight() const;
  // The voice note of the picture (a related sound file its EXIF data
  // names, or the sound stored in it): its length in seconds, ready to play.
  UINT ExtractExifAudio(const std::string& listPath, const std::string& real);
  void StopSound();

  appcore::CPreferences& m_prefs;
  Host m_host;
  CViewerFileList m_list;
  CVCacheMgr m_prefetch{3};
  CClickTracker m_clicks;
  CCursorParking m_parking;
  std::unique_ptr<platform::ScreenSaverInhibitor> m_awake;
  CDescriptionBar* m_descBar = nullptr;
  bool m_bDescBarShown = true;
  std::function<void(wxMenu&, wxPoint)> m_popupHook;
  Dib m_background;
  const appcore::CBackgroundSetting* m_backgroundMadeFrom = nullptr;
  std::string m_shownRealPath;
  std::string m_lastPath;
  int m_nDirection = kForward;
  bool m_bOpened = false;
  bool m_bReady = false;
  bool m_bPrefetchPending = false;
  bool m_bLastFromCache = false;
  bool m_bFullScreen = false;
  bool m_bAutoAdvance = false;
  UINT m_nAudioSeconds = 0;
  std::string m_audioPath;  // where a stored voice note is extracted
  std::unique_ptr<preview::CMediaPlayer> m_sound;
  platform::ui::FileDropHandler m_dropHandler;
  std::function<void()> m_runPreferences;
  std::function<bool()> m_preferencesBlocked;
};

}  // namespace viewer
