/*
 * Converts between slider positions, zoom steps and the Inview state, and keeps the loader paused
 * while previews decode. CPreviewDecodeTracker counts pictures up in HandedOver and down in
 * Decoded: the first one pauses the loader, the last one wakes it.
 */
#include "viewer/ImagePanelLogic.h"

#include <algorithm>

#include "Inview/Inview.h"
#include "viewer/ViewerRules.h"

namespace viewer {

namespace {
constexpr int kActualPosition = 15;
}  // namespace

int ZoomOfSliderPosition(int position) {
  position = std::clamp(position, 0, kZoomSliderMax);
  // Position 15 is zoom 1, 14 is -2 and 0 is -16. No position stands for 0 or -1, which
  // SliderPositionOfZoom sends to 15.
  return position >= kActualPosition ? position - (kActualPosition - 1) : position - 16;
}

int SliderPositionOfZoom(int zoom) {
  if (zoom < -1) return std::max(0, zoom + 16);
  return std::min(kZoomSliderMax, std::max(zoom, 1) + (kActualPosition - 1));
}

PanelZoom PanelZoomOfState(const INVIEWSTATE& state) {
  PanelZoom z;
  if (state.nZoomMode == kZoomModeActual) return z;
  if (state.bFit) {
    const double f = state.fScale;
    z.factor = f;
    // The cast cuts toward zero: a fit scale of 0.4 gives -2.5 and so zoom -2.
    z.zoom = f > 1 ? static_cast<int>(f) : (f > 0 ? static_cast<int>(-1.0 / f) : 0);
    return z;
  }
  const int n = state.nZoomFactor;
  if (state.nZoomMode == kZoomModeReduced) {
    z.zoom = -n;
    z.factor = n > 0 ? 1.0 / n : 0;
  } else {
    z.zoom = n;
    z.factor = n;
  }
  return z;
}

CPreviewDecodeTracker::CPreviewDecodeTracker(std::function<void()> pauseLoader, std::function<void()> wakeLoader)
    : pause_(std::move(pauseLoader)), wake_(std::move(wakeLoader)) {}

void CPreviewDecodeTracker::HandedOver(bool accepted) {
  busy_ = true;
  // A resumed picture was counted when it was first handed over, so it is not counted again and
  // does not pause the loader twice.
  if (!resuming_ && pending_++ == 0 && pause_) pause_();
  resuming_ = false;
  if (!accepted) Decoded();
}

void CPreviewDecodeTracker::Decoded() {
  if (suspended_) return;
  if (--pending_ <= 0) {
    pending_ = 0;
    busy_ = false;
    if (wake_) wake_();
  }
}

void CPreviewDecodeTracker::Suspend() {
  if (pending_ > 0) suspended_ = true;
}

bool CPreviewDecodeTracker::Resume() {
  if (!suspended_) return false;
  suspended_ = false;
  resuming_ = true;
  return true;
}

void CPreviewDecodeTracker::Reset() {
  pending_ = 0;
  suspended_ = false;
  resuming_ = false;
}

}  // namespace viewer
