#pragma once
// The colour well: a small sunken field showing a colour. A click lets the
// user pick another, with the colour-picker plug-in when it is installed
// and the desktop's colour dialog otherwise; a change made by the user is
// posted to the parent as WM_COMMAND with the well's id and notification
// kColorChanged.

#include <cstdint>
#include <functional>
#include <string>

#include <wx/control.h>

#include "platform/WinTypes.h"

class CColorWnd : public wxControl {
 public:
  static constexpr WORD kColorChanged = 1;
  // The plug-in's file name and the size of the record it is handed.
  static constexpr const char* kPickerFile = "KCP1.KCP";
  static constexpr size_t kPickerRecordSize = 188;

  CColorWnd() = default;
  bool Create(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(48, 20));
  // Takes the place, number and tab position of control `id` of `parent`.
  BOOL SubclassDlgItem(int id, wxWindow* parent);

  void SetColor(COLORREF colour, BOOL redraw);
  COLORREF GetColor() const { return m_colour; }
  void SetToolTipText(const std::string& text);

  // The plug-in record with the colour filled in, and the colour it hands
  // back.
  static void FillPickerRecord(uint8_t (&record)[kPickerRecordSize], COLORREF colour);
  static COLORREF PickedColor(const uint8_t (&record)[kPickerRecordSize]);
  // The plug-in's path: beside the program, else in its "PlugIn" folder.
  static std::string PickerPath();

  // How the desktop's colour dialog is run (tests replace it): true with
  // the chosen colour.
  using DesktopDialogFn = std::function<bool(wxWindow* owner, COLORREF* colour)>;
  static DesktopDialogFn SetDesktopDialog(DesktopDialogFn fn);

  // What a click does (also called by tests).
  void PickColor();

 protected:
  wxSize DoGetBestSize() const override { return wxSize(48, 20); }
  bool AcceptsFocus() const override { return false; }

 private:
  // 1 chosen, 0 cancelled, -1 the plug-in is not available.
  int ShowPickerPlugin(COLORREF* colour);
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);

  COLORREF m_colour = 0;
  bool m_tooltip = false;
};
