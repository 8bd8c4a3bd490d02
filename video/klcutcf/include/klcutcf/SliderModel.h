#pragma once
// The geometry of the preview's position and mark slider without a window:
// where the thumb and the mark markers stand for a position, and which
// position a drag to a pixel gives. The window paints and routes the mouse;
// every pixel and position rule lives here.
//
// Guards: a slider of one position keeps its thumb at the left edge, and a
// client no wider than the thumb (or than two markers) never divides by
// zero: the parts then stay at the left edge and drags keep the values.
namespace klcutcf {

struct SliderSpan {
  int left = 0;
  int right = 0;
  bool operator==(const SliderSpan&) const = default;
};

class CSliderModel {
 public:
  // Client width, thumb width and mark-in and mark-out marker widths.
  void SetGeometry(int width, int thumbWidth, int markInWidth, int markOutWidth);
  // The number of positions (0: an empty slider); `keep` keeps the
  // position when it still fits (else the last position), without it the
  // position goes to 0. The marks become (0, count).
  void SetRange(int count, bool keep);
  int Count() const { return m_count; }
  // Puts the thumb on p (not clamped: callers clamp); false when nothing
  // changed (same position, not forced).
  bool SetPos(int p, bool force);
  // Clamps p to 0..count first; false for an empty or hidden slider.
  bool SetPosClamped(int p);
  int GetPos() const { return m_thumbVisible ? m_pos : -1; }
  void ShowThumb(bool on) { m_thumbVisible = on; }
  bool ThumbVisible() const { return m_thumbVisible; }
  // Sets both marks; false for an empty slider.
  bool SetMarks(int in, int out);
  int MarkIn() const { return m_markIn; }
  int MarkOut() const { return m_markOut; }
  void SetProgress(int percent);
  int Progress() const { return m_progress; }

  // A press on the thumb at x starts a drag holding it by its centre; a
  // click on the track holds it with grab 0 (the centre jumps there).
  void BeginThumbDrag(int x, bool onThumb);
  // The thumb follows the pointer at x; answers the new position.
  int DragThumb(int x);
  // A press on a marker (1 mark-in, 2 mark-out) at x.
  void BeginMarkDrag(int which, int x);
  // The dragged marker follows x; mark-in always stays before mark-out.
  void DragMark(int which, int x);

  const SliderSpan& Thumb() const { return m_thumb; }
  const SliderSpan& MarkInSpan() const { return m_markInSpan; }
  const SliderSpan& MarkOutSpan() const { return m_markOutSpan; }
  // The right edge of the progress fill, from the track's 11-pixel insets.
  int ProgressRight() const;

 private:
  int m_width = 0;
  int m_thumbWidth = 0;
  int m_markInWidth = 0;
  int m_markOutWidth = 0;
  int m_count = 0;
  int m_pos = 0;
  int m_markIn = 0;
  int m_markOut = 0;
  int m_progress = 0;
  int m_grab = 0;
  bool m_thumbVisible = true;
  SliderSpan m_thumb;
  SliderSpan m_markInSpan;
  SliderSpan m_markOutSpan;
};

}  // namespace klcutcf
