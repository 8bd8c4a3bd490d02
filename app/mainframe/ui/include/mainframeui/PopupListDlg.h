#pragma once
// The big borderless list of the media layout: rounded, semi-transparent,
// rows of large text; arrows or the mouse move the highlight, Return or a
// click chooses. The owner fills the settings and texts before each run.

#include <wx/dialog.h>

#include "mainframe/PopupModels.h"

class CPopupListWindow;

class CPopupListDlg : public CPopupListModel {
 public:
  // The window and its controls are built in code: no resource table names them.
  static constexpr UINT kTemplate = 245;
  // The chosen row, or -1 (cancelled, or no texts).
  int Run(wxWindow* parent);
  // The window of the run in progress, null between runs.
  CPopupListWindow* Window() const { return m_window; }

 private:
  CPopupListWindow* m_window = nullptr;
};

// The window of one run (named "CPopupListDlg").
class CPopupListWindow : public wxDialog {
 public:
  CPopupListWindow(wxWindow* parent, CPopupListModel& model);
  // A key press: true when it was the popup's own.
  bool HandleKey(UINT vk, bool ctrl, bool shift);

 private:
  void OnPaint(wxPaintEvent&);
  void BuildLook();
  CPopupListModel& m_model;
  bool m_built = false;
};

// Shapes a borderless popup: the rounded rectangle becomes its region and
// the window is placed top-most at `place`.
void ShapeRoundedPopup(wxWindow* w, wxSize size, wxPoint place, int cornerW, int cornerH);
// The icon-title font at a pixel height, extra bold.
wxFont PopupFont(int height);
// Text with the two shadows of the popups.
class wxDC;
void DrawShadowedText(wxDC& dc, const wxString& text, int x, int y);
UINT VirtualKeyOf(int wxKey);
