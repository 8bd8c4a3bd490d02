#pragma once
// The viewer's small rules without windows: which neighbours to read ahead,
// how long a slide stays, what a mouse gesture asks for and how the zoom
// is written in the status bar.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CViewerFileList;
struct INVIEWSTATE;

namespace viewer {

// Commands the viewer's mouse sends to itself.
constexpr UINT kCmdClose = 10801;
constexpr UINT kCmdPrevious = 11003;
constexpr UINT kCmdNext = 11004;
constexpr UINT kCmdZoomIn = 11008;
constexpr UINT kCmdZoomOut = 11009;
constexpr UINT kCmdFitToggle = 11010;
constexpr UINT kCmdAutoAdvance = 11001;

// Zoom modes of the embedded view's state.
constexpr LONG kZoomModeActual = 0;
constexpr LONG kZoomModeEnlarged = 1;
constexpr LONG kZoomModeReduced = 2;

// Direction of the last move.
constexpr int kForward = 0;
constexpr int kBackward = 1;

// The files to read ahead after a picture was shown: the next and the
// previous one (wrapping), in the order of the last move; nothing with one
// file or none.
std::vector<std::string> PrefetchWanted(const CViewerFileList& list, int direction);

// The pictures among dropped files, in their order.
std::vector<std::string> ImageFilesOf(const std::vector<std::string>& files);

// How long a slide stays, in milliseconds: the longer of its voice note and
// the delay; half a second when both are 0.
UINT AdvanceIntervalMs(UINT audioSeconds, UINT delaySeconds);

// A voice note's length in whole seconds, rounded up (0 without a rate).
UINT AudioSeconds(uint64_t duration, uint32_t rate);

// The stored zoom ratio as the viewer uses it: within -16..16, and 0 and -1
// read as 1.
LONG ViewerZoomRatio(int stored);

// Mouse gestures besides clicks: the command to post, 0 for none.
struct MouseKeys {
  bool shift = false;
  bool control = false;
  bool zoomKey = false;  // Z held
};
UINT LeftButtonUpCommand(const MouseKeys& keys);
UINT RightButtonUpCommand(const MouseKeys& keys);
// `away`: the wheel turned away from the user.
UINT WheelCommand(const MouseKeys& keys, bool away);

// Single click against double click: a single click waits for the
// double-click time and then moves on; a double click closes the viewer
// (with Shift: switches fitting).
class CClickTracker {
 public:
  // Left button down: the commands to post now (a pending click in full
  // screen is carried out at once). The caller then (re)starts the timer.
  std::vector<UINT> ButtonDown(bool fullScreen);
  // The click timer ran out.
  UINT TimerElapsed();
  // Left double click: with a pending click the command to post (the caller
  // kills the timer); without one it counts as a button down (`asDown`).
  UINT DoubleClick(bool shift, bool* asDown);
  bool Pending() const { return pending_; }

 private:
  bool pending_ = false;
};

// The mouse cursor moved out of sight while a picture fills the screen,
// and brought back where it was at the first real movement. The cursor is
// read and moved through the two functions (screen coordinates).
class CCursorParking {
 public:
  using GetFn = std::function<POINT()>;
  using SetFn = std::function<void(POINT)>;
  // Where the cursor is sent; the system keeps it on the screen, at its
  // edge.
  static constexpr POINT kParkAt{10000, 0};

  CCursorParking(GetFn get, SetFn set) : get_(std::move(get)), set_(std::move(set)) {}

  // Notes where the cursor is and sends it away; nothing when parked.
  void Park();
  // Puts the cursor back where it was; nothing when not parked.
  void Restore();
  // A mouse movement: while parked (and the picture shown), a cursor that
  // is neither where it was parked nor where it was taken from has been
  // moved by the user: it goes back to where it was taken from. True when
  // the parking ended so.
  bool OnMouseMove(bool pictureReady);
  bool Parked() const { return parked_; }

 private:
  GetFn get_;
  SetFn set_;
  bool parked_ = false;
  POINT saved_{};
  POINT parkedAt_{};
};

// The zoom step of a shown picture: 1 at actual size; when fitted the scale
// (a reduction as minus its inverse), truncated; else the zoom factor,
// negative for a reduction. Zooming goes no further than 16 steps either way.
constexpr int kMaxZoomStep = 16;
int ZoomStep(const INVIEWSTATE& state);

// The status bar's zoom text ("Zoom 50%" in the caller's words): the
// percentage, or a negative value when nothing is to be shown.
double ZoomPercent(const INVIEWSTATE& state);

}  // namespace viewer
