#pragma once
// The desktop's background picture: GNOME's background settings (through
// GIO's settings), else Xfce's desktop settings (xfconf-query, one picture
// per monitor and workspace).

#include <string>

// GIO's settings store (its own typedef, repeated here).
typedef struct _GSettingsBackend GSettingsBackend;

namespace platform {

enum class DesktopBackgroundResult {
  Set,
  NoDesktopSetting,  // neither the settings schema nor an Xfce desktop
  WriteFailed,       // the desktop's setting refused the value
};

// Shows the picture file (an absolute path) as the desktop background
// through the settings schema `schema` ("picture-uri", and "picture-uri-dark"
// where it has one). `uri` receives the address set. The value is read back
// once the settings store has written it: a store that takes the value and
// then loses it (its service cannot be reached) is a refusal too, and
// `reason` says why the value was refused. `backend` is the settings store
// (null: the desktop's own).
DesktopBackgroundResult SetGnomeBackground(const std::string& file, const char* schema,
                                           std::string* uri = nullptr, std::string* reason = nullptr,
                                           GSettingsBackend* backend = nullptr);
// The same on an Xfce desktop ($XDG_CURRENT_DESKTOP names XFCE); no setting
// elsewhere.
DesktopBackgroundResult SetXfceBackground(const std::string& file);

}  // namespace platform
