#pragma once
// The binding of the desktop's visual styles: themed parts drawn by the
// native renderer of the toolkit. Without a renderer (or for a class it
// does not draw) every call falls back: OpenThemeData answers 0,
// IsAppThemed 0, and the drawing calls E_FAIL, so callers draw their own.

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/window.h>

#include "platform/WinTypes.h"

using HTHEME = uintptr_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);

// Toolbar button part and its states.
constexpr int TP_BUTTON = 1;
constexpr int TS_NORMAL = 1;
constexpr int TS_HOT = 2;
constexpr int TS_PRESSED = 3;
constexpr int TS_DISABLED = 4;

class CUxTheme {
 public:
  // The toolkit's native renderer; null binds nothing (every call falls back).
  explicit CUxTheme(wxRendererNative* renderer = &wxRendererNative::Get());
  virtual ~CUxTheme();
  CUxTheme(const CUxTheme&) = delete;
  CUxTheme& operator=(const CUxTheme&) = delete;

  bool IsLoaded() const { return m_hModule != nullptr; }

  // A theme handle for the class ("TOOLBAR"), 0 when there is none.
  HTHEME OpenThemeData(wxWindow* window, const char* classList);
  HRESULT CloseThemeData(HTHEME theme);
  HRESULT DrawThemeBackground(HTHEME theme, wxWindow* window, wxDC& dc, int part, int state,
                              const wxRect& rect);
  BOOL IsAppThemed();
  // Paints the parent's background behind the child's rectangle.
  HRESULT DrawThemeParentBackground(wxWindow* child, wxDC& dc, const wxRect& rect);

 private:
  wxRendererNative* m_hModule;
  int m_nOpen = 0;
};
