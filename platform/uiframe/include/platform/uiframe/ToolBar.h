#pragma once
// A toolbar: buttons by command number with images cut from a bitmap strip,
// separators (number 0), check buttons, and the command states that the
// frame's route gives (enabled, checked). A dockable control bar of its frame.

#include <span>
#include <vector>

#include <wx/aui/auibar.h>

#include "platform/uiframe/CmdTarget.h"

constexpr UINT ID_SEPARATOR = 0;
constexpr UINT TBBS_BUTTON = 0x00;
constexpr UINT TBBS_CHECKBOX = 0x02;

class CToolBar : public wxAuiToolBar {
 public:
  CToolBar() = default;
  BOOL Create(wxWindow* parent, UINT nID = 0xE800);
  UINT GetDlgCtrlID() const { return m_nID; }

  // Cells of `cell` size, left to right then top to bottom.
  static std::vector<wxBitmap> SplitBitmapStrip(const wxBitmap& strip, SIZE cell);
  BOOL SetBitmapStrip(const wxBitmap& strip, SIZE cell);
  // Strip = bitmap `bitmapId` of the resource library.
  BOOL LoadBitmap(HINSTANCE lib, UINT bitmapId, SIZE cell);

  // Replaces the buttons. Button i takes the next image of the strip unless
  // images gives its image index (-1: none). Tooltips are the part after the
  // line feed of the command's text in `lib` (when given).
  BOOL SetButtons(std::span<const UINT> ids, std::span<const int> images = {},
                  HINSTANCE lib = nullptr);
  int GetCount() const { return static_cast<int>(GetToolCount()); }
  UINT GetItemID(int index) const;
  int CommandToIndex(UINT id) const;
  void SetButtonStyle(int index, UINT style);
  UINT GetButtonStyle(int index) const;
  void SetButtonText(int index, LPCSTR text);

  // Asks `target` for the state of every button and applies it.
  void UpdateCmdUI(CCmdTarget* target, BOOL autoDisable);

 private:
  UINT m_nID = 0;
  std::vector<wxBitmap> m_images;
};
