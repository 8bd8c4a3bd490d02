#include "appcommon/ColorSchemePreferences.h"

void CColorSchemePreferences::SetColors(COLORREF background, COLORREF thumbnail, COLORREF text,
                                        BOOL thumbnailIsColor, BOOL backgroundIsColor) {
  m_scheme.SetBackColor(&background);
  m_scheme.SetThumbColor(&thumbnail);
  m_scheme.SetTextColor(&text);
  m_scheme.SetUseThumbColor(thumbnailIsColor);
  m_scheme.SetUseBackColor(backgroundIsColor);
}
