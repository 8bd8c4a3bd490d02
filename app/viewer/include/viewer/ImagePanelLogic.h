#pragma once
// The preview pane's picture panel without windows: the zoom slider's
// scale and the hand-over with the thumbnail loader, which stays paused
// while the panel's picture is being decoded.

#include <functional>

struct INVIEWSTATE;

namespace viewer {

// Slider positions 0..30: 15 is actual size, 30 sixteen times, 0 a
// sixteenth. Zooms n >= 1 enlarge n times, -n (n >= 2) reduce to 1/n.
constexpr int kZoomSliderMax = 30;
int ZoomOfSliderPosition(int position);
int SliderPositionOfZoom(int zoom);

// The zoom and scale factor the panel shows for a view's state.
struct PanelZoom {
  int zoom = 1;
  double factor = 1.0;
};
PanelZoom PanelZoomOfState(const INVIEWSTATE& state);

// Pictures handed to the embedded viewer whose decoding has not ended. The
// loader is paused when the first is handed over and woken when the last
// ends; a decode cancelled to let a file operation run is handed over again
// without counting twice.
class CPreviewDecodeTracker {
 public:
  CPreviewDecodeTracker(std::function<void()> pauseLoader, std::function<void()> wakeLoader);

  // A file was handed over. A file the viewer refused never reports its
  // end, so it ends here at once (the loader is never left paused).
  void HandedOver(bool accepted);
  // The viewer reported the end of a decode.
  void Decoded();
  // A file operation needs the file: the decode is cancelled.
  void Suspend();
  // After it: true when the file is to be handed over again (as a resumed
  // hand-over, which does not count).
  bool Resume();
  void Reset();

  bool Busy() const { return busy_; }
  int Pending() const { return pending_; }
  bool Suspended() const { return suspended_; }

 private:
  std::function<void()> pause_;
  std::function<void()> wake_;
  int pending_ = 0;
  bool busy_ = false;
  bool suspended_ = false;
  bool resuming_ = false;
};

}  // namespace viewer
