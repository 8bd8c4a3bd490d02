#pragma once
// The before/after view of the preview server: two image views side by side
// that zoom and scroll together, and a command bar under them.

#include <wx/panel.h>

#include "kpibase/KpViewServer.h"
#include "k32xView/k32xView.h"

namespace dualview {

// Selectors of CKpView::Set.
constexpr int KPVIEW_SET_BEFORE = 1;
constexpr int KPVIEW_SET_AFTER = 2;
constexpr int KPVIEW_SET_BOTH = 3;
// View actions.
constexpr int KPVIEW_REDRAW = 4;
constexpr int KPVIEW_GETVIEW = KPVIEW_ACTION_GETVIEW;
constexpr int KPVIEW_COLORINFO = 7;
constexpr int KPVIEW_INVALIDATE = 8;
constexpr int KPVIEW_SHOW = 10;
constexpr int KPVIEW_COLORINFO_RESIZED = 11;
// Command bar actions.
constexpr int KPBAR_EYEDROP_BUTTON = 1;
constexpr int KPBAR_EYEDROP = 2;
constexpr int KPBAR_SHOW = 3;
constexpr int KPBAR_WINDOW = 4;

class CKpView : public wxPanel {
 public:
  CKpView(wxWindow* parent, int id, const wxRect& rect, DWORD views);
  // Shows the before record, the after record or both (records[0] before,
  // records[1] after).
  bool Set(int selector, const KPVIEWIMAGE* records);
  // The after view takes its pixels tile by tile from `source`.
  void SetAfterSource(XVSourceProc source, const KPVIEWIMAGE& like);
  int Action(int id, WPARAM wParam, LPARAM lParam);
  HWND BeforeView() const { return m_before; }
  HWND AfterView() const { return m_after; }
  DWORD_PTR m_extra = 0;

 private:
  void ShowRecord(HWND view, const KPVIEWIMAGE& record, bool& first);
  void Follow(HWND from);
  static int Notify(INT_PTR user, int code, void* pointer, INT_PTR value);

  HWND m_before = nullptr;
  HWND m_after = nullptr;
  bool m_firstBefore = true;
  bool m_firstAfter = true;
  bool m_following = false;
  int m_colorInfo = 0;
};

class CKpCmdBar : public wxPanel {
 public:
  CKpCmdBar(wxWindow* parent, CKpView* view, const wxPoint& at, int width);
  int Action(int id, WPARAM wParam, LPARAM lParam);

 private:
  CKpView* m_view;
  wxWindow* m_eyeDrop = nullptr;
};

}  // namespace dualview
