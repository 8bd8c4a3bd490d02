#pragma once
// The single-picture viewer: pages through a list of files with the
// embedded viewer, reads the neighbours ahead and hands a read-ahead picture
// over instead of decoding it again, and asks what to do at the ends of the
// list. The main frame makes it its main pane in viewer mode and gives it
// the list to show.

#include <functional>
#include <string>
#include <vector>

#include <wx/window.h>

#include "appcore/Preferences.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/MessageTarget.h"
#include "viewer/BackgroundPicture.h"
#include "viewer/VCacheMgr.h"
#include "viewer/ViewerFileList.h"
#include "viewer/ViewerRules.h"

namespace viewer {

// Posted to the view to show the file at wParam (-1: the current one again).
constexpr UINT kMsgShowIndex = 1134;

class CViewerView : public wxWindow, public platform::ui::MessageTarget {
 public:
  // What the view asks of the frame around it.
  struct Host {
    std::function<void()> close;                    // give the browser back
    std::function<bool(bool next)> neighbourFolder;  // load the next/previous folder's pictures
    std::function<void(bool done)> prefetchDone;    // the status bar's indicator (any thread)
  };

  CViewerView(wxWindow* parent, appcore::CPreferences& prefs, Host host = {});
  ~CViewerView() override;

  // Shows `paths` from `current`; false for an empty list.
  bool Open(std::vector<std::string> paths, int current);
  void Close();

  int GoNext(bool forceWrap);
  int GoPrevious(bool forceWrap);
  int GoFirst(bool sameOk);
  int GoLast(bool sameOk);
  int Redisplay(bool dropCached);
  bool GetCurrentPath(std::string* path) const;
  // Inserts the paths before the current file and shows the first of them
  // (posted); answers its index, -1 for none.
  int InsertFiles(const std::vector<std::string>& paths);
  // Dropped files: the pictures among them are inserted; false when there
  // is none.
  bool DropFiles(const std::vector<std::string>& files);
  // The slide show (command 11001).
  void SetAutoAdvance(bool on);
  bool AutoAdvance() const { return m_bAutoAdvance; }
  void StopAutoAdvance();
  void StartAutoAdvance();

  const CViewerFileList& List() const { return m_list; }
  CVCacheMgr& Prefetch() { return m_prefetch; }
  bool PictureReady() const { return m_bReady; }
  bool IsOpen() const { return m_bOpened; }
  // Whether the picture shown last was handed over from the read-ahead.
  bool LastFromPrefetch() const { return m_bLastFromCache; }

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  int ShowImage(int index);
  void StartPrefetch();
  int OnEndOfList(bool atEnd);
  void OnCommand(UINT id);
  void OnTimer(UINT_PTR id);
  void StartClickTimer();
  void OnLeftDown();
  void OnLeftDouble(bool shift);
  void OnWheel(const MouseKeys& keys, bool away);
  void LayoutPicture();

  appcore::CPreferences& m_prefs;
  Host m_host;
  CViewerFileList m_list;
  CVCacheMgr m_prefetch{3};
  CClickTracker m_clicks;
  Dib m_background;
  std::string m_shownRealPath;
  int m_nDirection = kForward;
  bool m_bOpened = false;
  bool m_bReady = false;
  bool m_bPrefetchPending = false;
  bool m_bLastFromCache = false;
  bool m_bFullScreen = false;
  bool m_bAutoAdvance = false;
  UINT m_nAudioSeconds = 0;
  platform::ui::FileDropHandler m_dropHandler;
};

}  // namespace viewer
