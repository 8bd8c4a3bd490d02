#pragma once
// What a preference page's logic sees of its page: controls by number, the
// message boxes shown over it and its handle. The page procedures implement
// it over the page's window; tests implement it over a table of controls.

#include <string>

#include "platform/WinTypes.h"

namespace prefs {

class IPageControls {
 public:
  virtual ~IPageControls() = default;

  // Text of an edit or combo box. Setting an edit's text reports EN_CHANGE
  // to the page as typing would (once the page has opened).
  virtual std::string GetText(int id) = 0;
  virtual void SetText(int id, const std::string& text) = 0;
  virtual void LimitText(int id, int chars) = 0;
  // Check boxes and radio buttons.
  virtual bool IsChecked(int id) = 0;
  virtual void SetCheck(int id, bool checked) = 0;
  virtual void Enable(int id, bool enable) = 0;
  virtual void Show(int id, bool show) = 0;
  // Focuses the control with its whole text selected.
  virtual void Focus(int id) = 0;
  // Combo boxes and drop-down lists.
  virtual void ClearList(int id) = 0;
  virtual void AddListItem(int id, const std::string& text) = 0;
  virtual int GetSelection(int id) = 0;  // -1: none
  virtual void SetSelection(int id, int index) = 0;
  // Trackbars and spin buttons.
  virtual void SetRange(int id, int minimum, int maximum) = 0;
  virtual int GetPos(int id) = 0;
  virtual void SetPos(int id, int pos) = 0;
  // Repaints a control the page draws itself (a swatch, the preview).
  virtual void Redraw(int id) = 0;
  // Shows `text` (resource text `textId`, already formatted) in a message
  // box with `style` (under `caption`, or the program's); answers the button.
  virtual int Message(UINT textId, UINT style, const std::string& text, const std::string& caption = {}) = 0;
  // The page's handle, the owner of the dialogs it opens.
  virtual HWND Handle() = 0;
};

}  // namespace prefs
