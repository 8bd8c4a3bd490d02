#pragma once
// The frame's status bar: panes by index, each with an indicator number;
// pane 0 stretches and shows the status texts of commands.

#include <span>
#include <string>
#include <vector>

#include <wx/statusbr.h>

#include "platform/WinTypes.h"

class CFrameWnd;

constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_STRETCH = 0x0800;

class CStatusBar : public wxStatusBar {
 public:
  CStatusBar() = default;
  // Creates the bar at the bottom of the frame and makes it the frame's.
  BOOL Create(CFrameWnd* frame, UINT nID = 0xE801);
  UINT GetDlgCtrlID() const { return m_nID; }

  // One pane per indicator; pane widths come from the indicator's text in
  // the frame's resource library (its length in characters), pane 0 stretches.
  BOOL SetIndicators(std::span<const UINT> ids);
  int GetCount() const { return GetFieldsCount(); }
  int CommandToIndex(UINT id) const;
  UINT GetItemID(int index) const;

  // With `update` the bar is painted at once (PaintNow), for work that
  // holds the event loop; a text that did not change paints nothing.
  BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
  std::string GetPaneText(int index) const;
  // Width in pixels; SBPS_STRETCH makes the pane take the free room.
  void SetPaneInfo(int index, UINT id, UINT style, int width);
  void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;

 protected:
  // A changed text is drawn with the window's next frame. The toolkit's
  // own bar paints at once, and with it everything else the window has
  // pending (a list filling with thumbnails), on every report of a running
  // task; SetPaneText's `update` is the way to paint at once.
  void DoUpdateStatusText(int number) override;

 private:
  void ApplyWidths();
  struct Pane {
    UINT id = 0;
    UINT style = SBPS_NORMAL;
    int width = 0;
  };
  UINT m_nID = 0;
  std::vector<Pane> m_panes;
  CFrameWnd* m_frame = nullptr;
};
