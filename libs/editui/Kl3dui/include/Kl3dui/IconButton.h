#pragma once
// The icon buttons of the plug-in dialogs. A dialog template names it by the
// window class "KL32IconBtn" (the XRC object <object class="wxButton"
// subclass="KL32IconBtn">); its text names a bitmap and the cell of it that
// the button shows, "bitmap;x,y,width,height" (for example "101;16,0,16,15").
// The button sends BN_CLICKED as any push button does. The bitmap comes from
// the dialog's own resource library, which the dialog hands over once its
// controls exist (AttachIconButtons).

#include <optional>
#include <string_view>

#include <wx/button.h>
#include <wx/tglbtn.h>

#include "platform/WinTypes.h"

struct ICONCELL {
  UINT bitmap = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

// The cell a button's text names; nothing when the text is not of the form
// "bitmap;x,y,width,height" with a bitmap number, a cell inside the first
// quadrant and a width and height of 1 to 256.
std::optional<ICONCELL> ParseIconCell(std::string_view text);

class CIconButton : public wxButton {
 public:
  CIconButton() = default;

  // Shows the cell that the button's text names, of that bitmap of
  // `resources`. false (the button keeps its text) when the text names no
  // cell or the bitmap has no such cell.
  bool ShowCell(HINSTANCE resources);

  // The text the template gave the button.
  const wxString& CellText() const { return m_cellText; }

 private:
  wxString m_cellText;
  wxDECLARE_DYNAMIC_CLASS(CIconButton);
};

// The icon toggle: the same picture on a button that stays pressed or not,
// read and set as a check box is, sending BN_CLICKED on each change. Its
// XRC object is <object class="wxToggleButton" subclass="KL32IconToggle">.
class CIconToggle : public wxToggleButton {
 public:
  CIconToggle() = default;
  bool ShowCell(HINSTANCE resources);
  const wxString& CellText() const { return m_cellText; }

 private:
  wxString m_cellText;
  wxDECLARE_DYNAMIC_CLASS(CIconToggle);
};

// Gives every icon button and toggle inside `dialog` (any depth) its cell
// from the bitmaps of `resources`. Answers how many show their cell.
int AttachIconButtons(wxWindow* dialog, HINSTANCE resources);
