#pragma once
// Playback handles over the toolkit's media control (GStreamer): the
// control sits in the play window (hidden for sound), positions are turned
// into milliseconds by the file's frame or sample rate, and the end of
// playback is sent to the notify window as the player expects it.

#include <wx/window.h>

#include "preview/MediaPlayer.h"

// Handles whose output goes into `host`; with `hidden` the control stays
// invisible (sound only).
preview::PlaybackFactory WxPlaybackFactory(wxWindow* host, bool hidden);
