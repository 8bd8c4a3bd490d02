/*
 * Ties a host window to one document and its view, and keeps the view stretched over the frame's
 * whole client area.
 */
#include "CChildFrame.h"

#include "CViewerView.h"
#include "Inview/Inview.h"
#include "InviewLibrary.h"

namespace inview {

CChildFrame::CChildFrame(wxWindow* host, const wxRect& rect, std::shared_ptr<CViewerDoc> doc)
    : wxWindow(host, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE),
      platform::ui::MessageTarget(INVIEW_FRAME_CLASS),
      doc_(std::move(doc)) {
  AttachWindow(this);
  view_ = new CViewerView(this, doc_);  // owned by this window
  view_->SetSize(GetClientSize());
  Bind(wxEVT_SIZE, &CChildFrame::OnSizeEvent, this);
}

void CChildFrame::SetDocument(std::shared_ptr<CViewerDoc> doc) {
  doc_ = std::move(doc);
  // Frame and view are given the same document, so both must be switched together.
  if (view_) view_->SetDocument(doc_);
}

CChildFrame::~CChildFrame() { InviewLibrary::Get().FrameDestroyed(this); }

void CChildFrame::OnSizeEvent(wxSizeEvent& event) {
  if (view_) view_->SetSize(GetClientSize());
  // Skip lets the other size handlers run too.
  event.Skip();
}

}  // namespace inview
