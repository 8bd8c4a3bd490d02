/*
 * Offers theme-style drawing calls on top of a wxRendererNative, with the toolbar button as the
 * one supported part. Without a renderer IsAppThemed answers FALSE and the other calls fail, which
 * lets a button fall back to its own drawing. OpenThemeData hands out one fixed handle and counts
 * the opens; CloseThemeData counts them back.
 */
#include "appdialogs/UxTheme.h"

#include <cstring>
#include "platform/TextCodec.h"

namespace {
constexpr HTHEME kToolbarTheme = 1;
}

CUxTheme::CUxTheme(wxRendererNative* renderer) : m_hModule(renderer) {}

CUxTheme::~CUxTheme() = default;

HTHEME CUxTheme::OpenThemeData(wxWindow* window, const char* classList) {
  if (!m_hModule || !window || !classList) return 0;
  if (!platform::EqualsNoCaseAscii(classList, "TOOLBAR")) return 0;
  ++m_nOpen;
  return kToolbarTheme;
}

HRESULT CUxTheme::CloseThemeData(HTHEME theme) {
  // A close without a matching open is refused, which keeps the count from dropping below 0.
  if (!m_hModule || theme != kToolbarTheme || m_nOpen == 0) return E_FAIL;
  --m_nOpen;
  return S_OK;
}

HRESULT CUxTheme::DrawThemeBackground(HTHEME theme, wxWindow* window, wxDC& dc, int part,
                                      int state, const wxRect& rect) {
  if (!m_hModule || theme != kToolbarTheme || part != TP_BUTTON || !window) return E_FAIL;
  int flags = 0;
  switch (state) {
    case TS_NORMAL: return S_OK;  // a toolbar button at rest shows no face
    case TS_HOT: flags = wxCONTROL_CURRENT; break;
    case TS_PRESSED: flags = wxCONTROL_PRESSED; break;
    case TS_DISABLED: flags = wxCONTROL_DISABLED; break;
    default: return E_FAIL;
  }
  m_hModule->DrawPushButton(window, dc, rect, flags);
  return S_OK;
}

BOOL CUxTheme::IsAppThemed() { return m_hModule ? TRUE : FALSE; }

HRESULT CUxTheme::DrawThemeParentBackground(wxWindow* child, wxDC& dc, const wxRect& rect) {
  if (!m_hModule || !child || !child->GetParent()) return E_FAIL;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(child->GetParent()->GetBackgroundColour()));
  dc.DrawRectangle(rect);
  return S_OK;
}
