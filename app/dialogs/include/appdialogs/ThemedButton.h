#pragma once
// A hover button that, while the desktop's visual styles are on, draws its
// face as a themed toolbar button through CUxTheme and no border of its own.

#include "appdialogs/HoverButton.h"
#include "appdialogs/UxTheme.h"

class CThemedButton : public CHoverButton {
 public:
  // The binding used for drawing (not owned; null draws like a hover button).
  void SetTheme(CUxTheme* theme) { m_pTheme = theme; }
  void DrawBackground(wxDC& dc, const wxRect& rect) override;
  void DrawBorder(wxDC& dc, const wxRect& rect) override;

 private:
  CUxTheme* m_pTheme = nullptr;
};
