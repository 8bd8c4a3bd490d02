#pragma once
// The drawn scroll bar of the trim dialog's clip strip without a window: the
// places of its arrows, track and thumb, the range, page, line and position,
// the hit test and what a click, a drag, a key or the wheel does to the
// position. Each change answers the scroll code the bar's owner is told
// (0 line up or left .. 7 bottom), or -1 when nothing is sent.
namespace klcutcf {

struct SbRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
  bool operator==(const SbRect&) const = default;
};

class CScrollBarModel {
 public:
  // Parts of the bar, in the order the hit test tries them; the last two
  // are actions without a place (Home and End).
  enum Part { kNone = -1, kFirstArrow = 0, kSecondArrow = 1, kPageBefore = 2, kPageAfter = 3, kThumb = 4,
              kToMinimum = 5, kToMaximum = 6 };
  enum Code { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5,
              kTop = 6, kBottom = 7 };

  // Sizes of the skin's pieces, across and along the bar: the arrow cell,
  // the track's thickness (0: the whole bar), the thumb's thickness (0: the
  // track's) and the thumb's least length (its caps and one middle piece).
  struct Pieces {
    int arrowWidth = 0;
    int arrowHeight = 0;
    int trackThickness = 0;
    int thumbThickness = 0;
    int thumbMinLength = 0;
  };

  explicit CScrollBarModel(bool vertical = false) : m_vertical(vertical) {}

  bool Vertical() const { return m_vertical; }
  void SetPieces(const Pieces& pieces);
  void SetSize(int width, int height);

  // The position is clamped into the range and becomes the tracking
  // position too. Answers whether there is anything to scroll.
  bool SetRange(int minimum, int maximum, int position);
  bool SetPage(int page);
  void SetLine(int line) { m_line = line < 1 ? 1 : line; Layout(); }
  // Position and tracking position as given; answers the old position.
  int SetPosition(int position);

  int Minimum() const { return m_min; }
  int Maximum() const { return m_max; }
  int Page() const { return m_page; }
  int Line() const { return m_line; }
  int Position() const { return m_pos; }
  int TrackPosition() const { return m_trackPos; }
  int MaxPosition() const { return m_maxPos; }
  bool NothingToScroll() const { return m_nothingToScroll; }
  bool HasThumb() const { return m_hasThumb; }
  const SbRect& FirstArrow() const { return m_first; }
  const SbRect& SecondArrow() const { return m_second; }
  const SbRect& Track() const { return m_track; }
  const SbRect& Thumb() const { return m_thumb; }

  int HitTest(int x, int y) const;
  // Runs a part's action once (the thumb's starts nothing: dragging does).
  int Action(int part);
  // Dragging the thumb: the press, each move and the release. A release
  // after the thumb moved settles the position (code 4); without a move
  // nothing is sent.
  void BeginDrag(int x, int y);
  int DragTo(int x, int y);
  int EndDrag();
  bool Dragging() const { return m_dragging; }
  // One wheel turn of `delta` (120 a notch, positive away from the user).
  int Wheel(int delta);

 private:
  void Layout();
  void PlaceThumb();
  int Span() const { return m_max - m_min + 1; }
  int MoveTo(int position, int code);

  bool m_vertical;
  Pieces m_pieces;
  int m_width = 0;
  int m_height = 0;
  int m_min = 0;
  int m_max = 0;
  int m_page = 1;
  int m_line = 1;
  int m_pos = 0;
  int m_trackPos = 0;
  int m_maxPos = 0;
  bool m_nothingToScroll = true;
  bool m_hasThumb = false;
  SbRect m_first, m_second, m_track, m_thumb;
  bool m_dragging = false;
  bool m_dragMoved = false;
  SbRect m_thumbAtPress;
  int m_pressAlong = 0;
};

}  // namespace klcutcf
