#pragma once
// The navigator: a small popup that shows the whole picture of the active
// view as a thumbnail with a frame around the part the view shows. It opens
// with the frame under the mouse, follows the mouse while it moves (the view
// scrolls along), and closes when the left button is released, when it
// loses the activation or when asked; the mouse then goes back where it was.

#include <wx/bitmap.h>
#include <wx/frame.h>

#include "platform/ui/MessageTarget.h"

namespace inview {

class CViewerView;
class CPseudoView;

class CGlobalViewer : public wxFrame, public platform::ui::MessageTarget {
 public:
  // Made hidden, owned by the view's top-level window; null on failure.
  static CGlobalViewer* Create(CViewerView* owner);

  // Lays the thumbnail out for the view and opens at `at` (screen).
  void Open(CViewerView* view, POINT at);

  // For the child: the thumbnail, the frame and the mouse.
  const wxBitmap& Thumbnail() const { return thumbnail_; }
  RECT ThumbRect() const { return thumb_; }
  RECT FrameRect() const { return frame_; }
  void MouseMoved(wxPoint client);
  void LeftReleased();
  // The view is going away: nothing of it is touched any more.
  void ForgetView(const CViewerView* view) {
    if (view_ == view) view_ = nullptr;
  }
  ~CGlobalViewer() override;

 protected:
  void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  explicit CGlobalViewer(wxWindow* owner);
  void OnActivateEvent(wxActivateEvent& event);
  void OnCloseEvent(wxCloseEvent& event);

  CPseudoView* child_ = nullptr;
  CViewerView* view_ = nullptr;
  wxBitmap thumbnail_;
  RECT thumb_{};
  RECT frame_{};
  wxPoint last_;
  POINT openedAt_{};
  bool closing_ = false;
};

}  // namespace inview
