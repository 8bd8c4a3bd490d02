#pragma once
// The library-wide state of the embedded viewer: the list of hosts with
// their frames and documents, the one decode thread, the kept picture, the
// options, the display queue, the animation thread, the active view and the
// navigator. Everything here runs on the user-interface thread, except what
// the decode thread hands over through posted work.

#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <wx/bitmap.h>

#include "AnimationController.h"
#include "CViewerDoc.h"
#include "DecodeRunner.h"
#include "DisplayQueue.h"
#include "KeptPicture.h"
#include "ViewOptions.h"
#include "platform/WinTypes.h"

struct INVIEWPARAM;

namespace inview {

class CChildFrame;
class CViewerView;
class CGlobalViewer;

class InviewLibrary {
 public:
  static InviewLibrary& Get();

  // `shared`, when set, is the picture of param.hPicture, shared with the
  // host instead of copied; the open then fits it off the window's thread.
  int CreateEmbeddedView(const INVIEWPARAM& param, SharedBuffer shared = {});
  int DestroyView(HWND host);
  void StopDecodeThread();
  void RequestStop() { runner_.RequestStop(); }
  int Command(HWND host, int code, INT_PTR a, INT_PTR b);
  HANDLE ThreadHandle() const { return runner_.Token(); }
  int LastCode() const { return lastCode_; }

  ViewOptions& Options() { return options_; }
  KeptPicture& Kept() { return kept_; }
  DisplayQueue& Queue() { return queue_; }
  AnimationController& Animation() { return animation_; }
  int BorderX() const { return borderX_; }
  int BorderY() const { return borderY_; }

  CViewerView* ActiveView() const { return activeView_; }
  void Activate(CViewerView* view);
  void ViewCreated(CViewerView* view);
  void ViewDestroyed(CViewerView* view);
  // The view's document is about to give way to another: its animation,
  // pieces and navigator go.
  void DocumentLeaving(CViewerView* view);
  void FrameDestroyed(CChildFrame* frame);
  const wxBitmap& BackgroundBitmap(const CViewerDoc* doc);

  bool ShowNavigator(POINT at, bool show);
  bool NavigatorShown() const { return navigator_ != nullptr; }
  void NavigatorClosed(const CGlobalViewer* navigator) {
    if (navigator_ == navigator) navigator_ = nullptr;
  }
  // Kept for the callers; nothing reads them.
  void StoreSyncParams(int a, int b, int c, int d) {
    syncParams_[0] = a;
    syncParams_[1] = b;
    syncParams_[2] = c;
    syncParams_[3] = d;
  }

 private:
  InviewLibrary();
  ~InviewLibrary();

  struct HostEntry {
    HWND host = nullptr;
    CChildFrame* frame = nullptr;  // cleared when the frame goes by another way
    std::shared_ptr<CViewerDoc> doc;
  };
  HostEntry* Find(HWND host);
  void RemoveEntry(HWND host);
  // Removes the host's entry and answers its frame (null when it has none
  // any more) for the host's next picture.
  CChildFrame* TakeFrame(HWND host);
  CViewerView* ViewOf(const CViewerDoc* doc) const;
  void StartDecode(const std::shared_ptr<CViewerDoc>& doc);
  void DecodeHeaderArrived(const std::shared_ptr<CViewerDoc>& doc, const DecodeHeader& header);
  void DecodeFinished(const std::shared_ptr<CViewerDoc>& doc, DecodeOutcome&& outcome);
  // Fits the document's picture to `size` on the decode thread; the view
  // shows it once it is made (FitFinished), and the host hears 0x500F.
  void StartFit(const std::shared_ptr<CViewerDoc>& doc, SIZE size);
  void FitFinished(const std::shared_ptr<CViewerDoc>& doc, const HBUF32__* picture, std::vector<uint8_t>&& rgb,
                   SIZE size);
  void StartAnimation(CViewerDoc* doc, CViewerView* view);
  int FillState(HostEntry& entry, INVIEWSTATE* state);

  std::mutex listLock_;
  std::vector<HostEntry> hosts_;
  HWND previousHost_ = nullptr;
  CViewerView* lastView_ = nullptr;
  CViewerView* activeView_ = nullptr;
  int liveViews_ = 0;
  DecodeRunner runner_;
  std::atomic<int> lastCode_{0};
  KeptPicture kept_;
  ViewOptions options_;
  DisplayQueue queue_;
  AnimationController animation_;
  std::set<const CViewerDoc*> animatedDocs_;
  int borderX_ = 1, borderY_ = 1;
  int dpiX_ = 96, dpiY_ = 96;
  const void* backDibKey_ = nullptr;
  wxBitmap backBitmap_;
  CGlobalViewer* navigator_ = nullptr;
  int syncParams_[4] = {};
};

}  // namespace inview
