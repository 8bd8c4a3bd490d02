#pragma once
// The window of an image view: mouse modes, hooks, timers, scroll bars and
// painting by tiles over the view object.

#include <memory>

#include <wx/bitmap.h>
#include <wx/scrolbar.h>
#include <wx/window.h>

#include "CxView.h"
#include "platform/ui/MessageTarget.h"

namespace xv {

constexpr UINT_PTR kHoldTimer = 200;   // the button held still for a second
constexpr UINT_PTR kRepeatTimer = 201; // continuous zoom every 100 ms
constexpr WPARAM kMkShift = 0x0004;
constexpr WPARAM kMkControl = 0x0008;
constexpr WPARAM kMkButtons = 0x0001 | 0x0002 | 0x0010;
constexpr COLORREF kFrameGrey = 0xC0C0C0;

class CXViewWnd : public wxWindow, public platform::ui::MessageTarget, public XvHost {
 public:
  CXViewWnd(wxWindow* parent, int id, const RECT& rect, bool border);
  ~CXViewWnd() override;

  CxView& View() { return *m_view; }
  // An owner's invalidation draws the picture again.
  void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // One message through hooks and the mouse mode, as the class procedure does.
  LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
  bool BorderTakenOver() const { return m_borderTaken; }
  COLORREF ResolvedBackground() const;

  // XvHost
  bool HostIsVisible() override { return IsShownOnScreen(); }
  void HostInvalidate(bool erase) override;
  void HostUpdate() override { Update(); }
  void HostCancelTiles() override {}
  void HostBarsChanged() override;
  void HostBackgroundChanged() override { HostInvalidate(true); }
  int HostDestroy() override;
  void HostOverview(POINT client, bool cornerKind) override;
  HWND HostHandle() override { return GetSafeHwnd(); }

 private:
  LRESULT ModeProc(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT CommonProc(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT PlainProc(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT ZoomProc(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT PanProc(UINT msg, WPARAM wParam, LPARAM lParam);
  void Paint();
  void RenderInto(wxDC& dc, const wxRect& area);
  void DrawBackground(wxDC& dc);
  void DrawBand(wxDC& dc);
  void SetBandTo(POINT to);
  void StartGesture(POINT p, bool zoomOut);
  void EndGesture(POINT p, WPARAM keys, bool right);
  void ZoomTick();

  void OnMouse(wxMouseEvent& event);
  void OnScrollBar(wxScrollEvent& event, bool vertical);
  WPARAM Keys(const wxMouseEvent& event) const;

  std::unique_ptr<CxView> m_view;
  wxScrollBar* m_hBar = nullptr;
  wxScrollBar* m_vBar = nullptr;
  wxBitmap m_back;       // what the view shows, tile by tile
  bool m_backDirty = true;
  bool m_borderTaken = false;
  bool m_band = false;
  bool m_overlayOnly = false;  // a refresh that only moves the rubber band   // a rubber band is shown from the anchor to the last point
  wxCursor m_savedCursor;
  bool m_destroying = false;
};

// The pointer of the view window behind a handle, or null.
CXViewWnd* ViewWindow(HWND hwnd);
// The crosshair of the corner box and the overview, the hand of the pan.
const wxCursor& CrossCursor();
const wxCursor& HandCursor();
// Opens the overview popup of `view` at client point `at`.
void OpenOverview(CXViewWnd* view, POINT at, bool cornerKind);

}  // namespace xv
