#include "platform/ui/TextScale.h"

#include <algorithm>

#include <gtk/gtk.h>

namespace platform::ui {

double TextScale() {
  // The toolkit keeps the desktop's font resolution, already multiplied by
  // GDK_DPI_SCALE, on the screen; -1 when the desktop sets none (96 then).
  GdkScreen* screen = gdk_screen_get_default();
  const double dpi = screen ? gdk_screen_get_resolution(screen) : -1.0;
  if (dpi <= 0) return 1.0;
  return std::max(1.0, dpi / 96.0);
}

}  // namespace platform::ui
