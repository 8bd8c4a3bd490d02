/*
 * Connects a window to its document and its frame. Commands go to the view's own handlers first
 * and then to the document, while messages pass through the message map before the default
 * handling. Focus inside the view reports it to the frame as active, and the destructor tells both
 * document and frame that it is going.
 */
#include "platform/uiframe/View.h"

#include "platform/uiframe/Document.h"
#include "platform/uiframe/FrameWnd.h"

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
  if (CFrameWnd* frame = GetParentFrame()) frame->OnViewGone(this);
}

BOOL CView::Create(wxWindow* parent, wxWindowID id, long style) {
  if (!wxWindow::Create(parent, id, wxDefaultPosition, wxDefaultSize, style)) return FALSE;
  AttachWindow(this);
  Bind(wxEVT_SIZE, &CView::OnSizeFillChild, this);
  // A click or focus inside the view makes it the frame's active view.
  Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& e) {
    e.Skip();
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() != this) frame->SetActiveView(this);
  });
  return TRUE;
}

CFrameWnd* CView::GetParentFrame() const {
  for (wxWindow* w = GetParent(); w; w = w->GetParent()) {
    if (auto* frame = dynamic_cast<CFrameWnd*>(w)) return frame;
  }
  return nullptr;
}

void CView::OnUpdate(CView*, LPARAM, void*) { Refresh(); }

BOOL CView::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) {
  if (DispatchOwn(nID, nCode, pCmdUI)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pCmdUI);
}

LRESULT CView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (DispatchFromMessageMap(msg, wParam, lParam, result)) return result;
  // The low word holds the command number; the result is 0 when someone handled it and 1
  // otherwise.
  if (msg == WM_COMMAND) return OnCmdMsg(LOWORD(wParam), CN_COMMAND, nullptr) ? 0 : 1;
  return DefWindowProc(msg, wParam, lParam);
}

void CView::OnSizeFillChild(wxSizeEvent& event) {
  event.Skip();
  // A lone child fills the view; with a sizer or several children the layout is left alone.
  if (GetSizer() || GetChildren().GetCount() != 1) return;
  GetChildren().GetFirst()->GetData()->SetSize(GetClientSize());
}
