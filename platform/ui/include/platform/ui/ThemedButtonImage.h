#pragma once
// Toolbar pictures from the desktop's icon theme: a freedesktop icon drawn
// at a button's size, or, where the theme has none, a short label on a
// rounded button face; and the hot and disabled forms of a picture. Every
// toolbar of the program draws its buttons through these.

#include <string_view>

#include <wx/bitmap.h>

namespace platform::ui {

// The theme's icon `icon` at side x side; the label `badge` on a button
// face when `icon` is empty or the theme lacks it.
wxBitmap ThemedButtonImage(std::string_view icon, std::string_view badge, int side);
// A short label on a rounded button face.
wxBitmap LabelledButtonImage(std::string_view badge, int side);
// The picture lighter, for the button under the pointer.
wxBitmap HotButtonImage(const wxBitmap& normal);
// The picture greyed, for a disabled button.
wxBitmap DisabledButtonImage(const wxBitmap& normal);

}  // namespace platform::ui
