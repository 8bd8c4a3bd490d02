#pragma once
// A view: a child window that shows its document. Commands reach the active
// view first, then its document. A view with a single child window and no
// sizer lets that child fill it (a list or tree as the whole view). Its HWND
// takes messages through its message map.

#include <wx/window.h>

#include "platform/ui/MessageTarget.h"
#include "platform/uiframe/CmdTarget.h"

class CDocument;
class CFrameWnd;

class CView : public wxWindow, public CCmdTarget, public platform::ui::MessageTarget {
 public:
  CView() = default;
  ~CView() override;

  // Creates the window (two-step: views are made by factories first).
  virtual BOOL Create(wxWindow* parent, wxWindowID id = wxID_ANY,
                      long style = wxBORDER_NONE | wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE);

  CDocument* GetDocument() const { return m_pDocument; }
  // The frame this view belongs to (the nearest frame among its parents).
  CFrameWnd* GetParentFrame() const;

  // First update after the document was made or opened; calls OnUpdate.
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  // The document changed; the default repaints.
  virtual void OnUpdate(CView* sender, LPARAM hint, void* hintObject);
  // Activation by the frame.
  virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {}

  // Own map, then the document.
  BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) override;
  // WM_COMMAND that no message map entry takes goes through OnCmdMsg.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class CDocument;
  void OnSizeFillChild(wxSizeEvent& event);
  CDocument* m_pDocument = nullptr;
};
