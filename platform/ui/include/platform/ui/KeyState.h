#pragma once
// Whether a key is held down now, for any key. The toolkit's own answer
// comes from the X server's keymap; on Wayland, where it knows only the
// modifiers (Ctrl, Shift, Alt and the locks) and fails an assertion for any
// other key, the answer comes from the presses and releases that this
// process's windows have seen.

namespace platform::ui {

// `keyCode` as the toolkit's key events name it ('Z', WXK_ESCAPE). On
// Wayland a key counts from the first call on: one pressed before it, or
// while another program had the keyboard, counts as up.
bool KeyHeld(int keyCode);

}  // namespace platform::ui
