#include "platform/ui/Colors.h"

#include <wx/app.h>
#include <wx/settings.h>

COLORREF GetSysColor(int index) {
  // The wx system colour ids follow the COLOR_* numbering.
  static constexpr wxSystemColour kMap[] = {
      wxSYS_COLOUR_SCROLLBAR,       wxSYS_COLOUR_BACKGROUND,        wxSYS_COLOUR_ACTIVECAPTION,
      wxSYS_COLOUR_INACTIVECAPTION, wxSYS_COLOUR_MENU,              wxSYS_COLOUR_WINDOW,
      wxSYS_COLOUR_WINDOWFRAME,     wxSYS_COLOUR_MENUTEXT,          wxSYS_COLOUR_WINDOWTEXT,
      wxSYS_COLOUR_CAPTIONTEXT,     wxSYS_COLOUR_ACTIVEBORDER,      wxSYS_COLOUR_INACTIVEBORDER,
      wxSYS_COLOUR_APPWORKSPACE,    wxSYS_COLOUR_HIGHLIGHT,         wxSYS_COLOUR_HIGHLIGHTTEXT,
      wxSYS_COLOUR_BTNFACE,         wxSYS_COLOUR_BTNSHADOW,         wxSYS_COLOUR_GRAYTEXT,
      wxSYS_COLOUR_BTNTEXT,         wxSYS_COLOUR_INACTIVECAPTIONTEXT, wxSYS_COLOUR_BTNHIGHLIGHT,
      wxSYS_COLOUR_3DDKSHADOW,      wxSYS_COLOUR_3DLIGHT,           wxSYS_COLOUR_INFOTEXT,
      wxSYS_COLOUR_INFOBK,          wxSYS_COLOUR_LISTBOX,           wxSYS_COLOUR_HOTLIGHT,
      wxSYS_COLOUR_GRADIENTACTIVECAPTION, wxSYS_COLOUR_GRADIENTINACTIVECAPTION,
      wxSYS_COLOUR_MENUHILIGHT,     wxSYS_COLOUR_MENUBAR};
  static_assert(std::size(kMap) == 31);
  if (index < 0 || index >= static_cast<int>(std::size(kMap))) return 0;
  wxColour c = wxSystemSettings::GetColour(kMap[index]);
  return c.IsOk() ? platform::ui::ToColorref(c) : 0;
}

namespace {

// Code without windows asks for the desktop's colours through platform_base;
// this layer answers from the moment it is loaded. Before the toolkit's
// application exists there is no desktop to ask, and the fallback stands.
COLORREF SystemColorOfDesktop(int index, COLORREF fallback) {
  return wxTheApp ? GetSysColor(index) : fallback;
}

[[maybe_unused]] const bool g_systemColorsAnswered = (platform::SetSystemColorSource(&SystemColorOfDesktop), true);

}  // namespace
