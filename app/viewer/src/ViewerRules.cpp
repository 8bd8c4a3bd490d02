/*
 * Holds the viewer's decisions apart from its window: which files to read ahead, how long a slide
 * stays, which command a mouse action gives and how a zoom state is expressed. Most are plain
 * functions of their arguments. CClickTracker and CCursorParking carry state between events, so
 * their calls must follow the order in which the events arrive.
 */
#include "viewer/ViewerRules.h"

#include <algorithm>

#include "Inview/Inview.h"
#include "appcore/FileKinds.h"
#include "viewer/ViewerFileList.h"

namespace viewer {

namespace {
constexpr UINT kShortestSlideMs = 500;
constexpr LONG kZoomLimit = 16;
constexpr float kNoScale = 0.00001f;
}  // namespace

std::vector<std::string> PrefetchWanted(const CViewerFileList& list, int direction) {
  const int count = list.Count();
  const int current = list.CurrentIndex();
  if (count <= 1 || current < 0 || current >= count) return {};
  const int previous = current == 0 ? count - 1 : current - 1;
  const int next = current == count - 1 ? 0 : current + 1;
  // The neighbour in the direction of travel comes first. The ends wrap, and with two files both
  // places name the same one.
  if (direction == kForward) return {list.At(next), list.At(previous)};
  if (direction == kBackward) return {list.At(previous), list.At(next)};
  return {};
}

std::vector<std::string> ImageFilesOf(const std::vector<std::string>& files) {
  std::vector<std::string> images;
  for (const std::string& f : files) {
    DWORD flags = 0;
    if (appcore::GetFileType(f.c_str(), &flags) == appcore::FILEKIND_IMAGE) images.push_back(f);
  }
  return images;
}

// The longer of sound and delay counts: 7 and 5 seconds give 7000 ms. If both are 0, the shortest
// interval keeps the timer from firing without pause.
UINT AdvanceIntervalMs(UINT audioSeconds, UINT delaySeconds) {
  const UINT seconds = std::max(audioSeconds, delaySeconds);
  return seconds == 0 ? kShortestSlideMs : seconds * 1000;
}

UINT AudioSeconds(uint64_t duration, uint32_t rate) {
  if (rate == 0) return 0;
  // Rounds up so that the sound is not cut off: 44101 units at a rate of 44100 give 2 seconds.
  return static_cast<UINT>((duration + rate - 1) / rate);
}

LONG ViewerZoomRatio(int stored) {
  if (stored == 0 || stored == -1) return 1;
  return std::clamp<LONG>(stored, -kZoomLimit, kZoomLimit);
}

UINT LeftButtonUpCommand(const MouseKeys& keys) {
  if (!keys.zoomKey) return 0;
  return keys.shift ? kCmdZoomOut : kCmdZoomIn;
}

UINT RightButtonUpCommand(const MouseKeys& keys) {
  if (keys.shift) return kCmdFitToggle;
  if (keys.zoomKey) return kCmdZoomOut;
  return 0;
}

UINT WheelCommand(const MouseKeys& keys, bool away) {
  if (keys.shift || keys.control || keys.zoomKey) return away ? kCmdZoomOut : kCmdZoomIn;
  return away ? kCmdPrevious : kCmdNext;
}

std::vector<UINT> CClickTracker::ButtonDown(bool fullScreen) {
  std::vector<UINT> now;
  // In full screen a second press first releases the click still waiting, so quick clicking loses
  // no step.
  if (fullScreen && pending_) now.push_back(kCmdNext);
  pending_ = true;
  return now;
}

UINT CClickTracker::TimerElapsed() {
  if (!pending_) return 0;
  pending_ = false;
  return kCmdNext;
}

// The double click uses up the waiting click, so a later TimerElapsed gives no command. With
// nothing waiting, asDown is set and no command is returned.
UINT CClickTracker::DoubleClick(bool shift, bool* asDown) {
  *asDown = !pending_;
  if (!pending_) return 0;
  pending_ = false;
  return shift ? kCmdFitToggle : kCmdClose;
}

int ZoomStep(const INVIEWSTATE& state) {
  if (state.nZoomMode == kZoomModeActual) return 1;
  if (state.bFit) {
    if (state.fScale >= 1) return static_cast<int>(state.fScale);
    // A scale near zero gets the largest reduction instead of a division by it. Otherwise 0.3
    // gives 1 / 0.3 = 3.33 and so step -3.
    if (state.fScale < kNoScale) return -kMaxZoomStep;
    return -static_cast<int>(1.0 / state.fScale);
  }
  return state.nZoomMode == kZoomModeReduced ? -state.nZoomFactor : state.nZoomFactor;
}

double ZoomPercent(const INVIEWSTATE& state) {
  // A result of -1 means that there is no percentage. A reduction by 4 gives 25, an enlargement by
  // 3 gives 300.
  if (state.fScale < kNoScale) return -1;
  if (state.nZoomMode == kZoomModeActual) return 100;
  if (state.bFit) return 100.0 * state.fScale;
  if (state.nZoomFactor == 0) return -1;
  return state.nZoomMode == kZoomModeEnlarged ? 100.0 * state.nZoomFactor : 100.0 / state.nZoomFactor;
}

namespace {
bool SamePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
}  // namespace

void CCursorParking::Park() {
  if (parked_) return;
  saved_ = get_();
  set_(kParkAt);
  // The position is read back because the cursor may not land exactly on kParkAt, and OnMouseMove
  // compares against where it really is.
  parkedAt_ = get_();
  parked_ = true;
}

void CCursorParking::Restore() {
  if (!parked_) return;
  // Cleared before the cursor moves, so a move reported from within set_ finds nothing left to
  // restore.
  parked_ = false;
  set_(saved_);
}

bool CCursorParking::OnMouseMove(bool pictureReady) {
  if (!parked_ || !pictureReady) return false;
  const POINT now = get_();
  // A cursor still at the saved or the parked position has not been moved by the user, so such
  // reports are ignored.
  if (SamePoint(now, saved_) || SamePoint(now, parkedAt_)) return false;
  Restore();
  return true;
}

}  // namespace viewer
