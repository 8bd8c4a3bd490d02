#pragma once
// The frame that the library makes inside a host window (window class
// "POPVIEW"): it holds the document and the one view, which fills it.

#include <memory>

#include <wx/window.h>

#include "platform/ui/MessageTarget.h"

namespace inview {

class CViewerDoc;
class CViewerView;

class CChildFrame : public wxWindow, public platform::ui::MessageTarget {
 public:
  CChildFrame(wxWindow* host, const wxRect& rect, std::shared_ptr<CViewerDoc> doc);
  ~CChildFrame() override;

  CViewerView* GetView() const { return view_; }
  // The host's next picture, shown in the same frame and view.
  void SetDocument(std::shared_ptr<CViewerDoc> doc);

 private:
  void OnSizeEvent(wxSizeEvent& event);

  std::shared_ptr<CViewerDoc> doc_;
  CViewerView* view_ = nullptr;  // a child window, destroyed with the frame
};

}  // namespace inview
