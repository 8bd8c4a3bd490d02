#pragma once
// How much larger the desktop draws text than at 96 dpi: 1.25 on a desktop
// set to 120 dpi (its font resolution, or GDK_DPI_SCALE), never less than 1.
// Window layouts given in pixels for 96 dpi grow by it so that their texts
// keep their room. User-interface thread, once the toolkit runs.

namespace platform::ui {

double TextScale();

}  // namespace platform::ui
