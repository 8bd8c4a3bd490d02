/*
 * Draws a button's face through the attached theme and falls back to CHoverButton when there is no
 * theme or it opens no handle.
 */
#include "appdialogs/ThemedButton.h"

void CThemedButton::DrawBackground(wxDC& dc, const wxRect& rect) {
  if (m_pTheme && m_pTheme->IsAppThemed()) {
    const HTHEME theme = m_pTheme->OpenThemeData(this, "TOOLBAR");
    if (theme) {
      m_pTheme->DrawThemeParentBackground(this, dc, rect);
      // Disabled wins over pressed, and pressed over hovered.
      const int state = m_bDisabled ? TS_DISABLED : m_bPressed ? TS_PRESSED : IsHovered() ? TS_HOT : TS_NORMAL;
      m_pTheme->DrawThemeBackground(theme, this, dc, TP_BUTTON, state, rect);
      m_pTheme->CloseThemeData(theme);
      return;
    }
  }
  CHoverButton::DrawBackground(dc, rect);
}

void CThemedButton::DrawBorder(wxDC& dc, const wxRect& rect) {
  if (m_pTheme && m_pTheme->IsAppThemed()) return;
  CHoverButton::DrawBorder(dc, rect);
}
