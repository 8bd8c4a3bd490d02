#pragma once
// The toolkit's media control (video and sound through GStreamer), made the
// one way every player of video here makes it, so that playing a video never
// takes the program down or opens a window of its own, on X11 and on Wayland
// alike.
//
// On X11 the control hands GStreamer its window and the video shows in it;
// nothing is changed there. On Wayland the toolkit hands GStreamer the
// control's Wayland surface and leaves the X11 sinks out, and GStreamer's
// automatic video output tries the other installed sinks in rank order. None
// of them can show the video in our window: each is tried before the toolkit
// can give it our display connection, so the Wayland sink refuses our surface
// and opens a window of its own, the kernel's sink wants the whole screen,
// and DirectFB's crashes the program inside a Wayland session. So on Wayland
// the video goes to GStreamer's discarding sink instead, for the whole
// process: the control stays dark where the picture would be, the sound
// plays, and the play ends when the clip does.

class wxMediaCtrl;
class wxPoint;
class wxSize;
class wxWindow;

namespace platform::ui {

// A media control in `parent` at `at`, `size` large, with the window style
// `style`; null when the toolkit cannot make one (nothing is left behind).
wxMediaCtrl* CreateMediaControl(wxWindow* parent, const wxPoint& at, const wxSize& size, long style = 0);

}  // namespace platform::ui
