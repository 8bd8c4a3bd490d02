/*
 * Keeps the geometry and position of a scroll bar and turns presses, drags and wheel turns into
 * scroll codes, with -1 meaning that there is nothing to report. Changes of pieces, size, range or
 * page go through Layout, which recomputes the arrows, track, thumb length and last position, and
 * then PlaceThumb sets the thumb along the track. m_pos is the settled position, while m_trackPos
 * is the one shown and runs ahead of it during a drag. A drag is BeginDrag, then DragTo for each
 * move, then EndDrag.
 */
#include "klcutcf/ScrollBarModel.h"

#include <algorithm>
#include <cstdlib>

namespace klcutcf {

namespace {
// ceil(a / b * c) for non-negative a and c and positive b, in whole numbers.
int CeilScaled(long long a, long long b, long long c) { return static_cast<int>((a * c + b - 1) / b); }
}  // namespace

void CScrollBarModel::SetPieces(const Pieces& pieces) {
  m_pieces = pieces;
  Layout();
}

void CScrollBarModel::SetSize(int width, int height) {
  m_width = std::max(0, width);
  m_height = std::max(0, height);
  Layout();
}

bool CScrollBarModel::SetRange(int minimum, int maximum, int position) {
  m_min = minimum;
  m_max = maximum;
  // An inverted range falls back to the minimum, since std::clamp needs its lower bound not to
  // exceed the upper.
  m_pos = m_min <= m_max ? std::clamp(position, m_min, m_max) : m_min;
  m_trackPos = m_pos;
  Layout();
  return !m_nothingToScroll;
}

bool CScrollBarModel::SetPage(int page) {
  m_page = page < 1 ? 1 : page;
  Layout();
  return !m_nothingToScroll;
}

// Stores the position unclamped and returns the old one; PlaceThumb still keeps the thumb inside
// the track.
int CScrollBarModel::SetPosition(int position) {
  const int old = m_pos;
  m_pos = position;
  m_trackPos = position;
  PlaceThumb();
  return old;
}

void CScrollBarModel::Layout() {
  if (m_page < 1) m_page = 1;
  if (m_line < 1) m_line = 1;
  if (m_line == 1)
    m_maxPos = m_max - m_page + 1;
  else
    m_maxPos = (Span() + m_line - 1) / m_line * m_line - m_page;
  m_maxPos = std::max(0, m_maxPos);

  const int aw = m_pieces.arrowWidth;
  const int ah = m_pieces.arrowHeight;
  if (m_vertical) {
    m_first = {(m_width - aw) / 2, 0, aw, ah};
    m_second = {(m_width - aw) / 2, m_height - ah, aw, ah};
    const int thick = m_pieces.trackThickness > 0 ? std::min(m_pieces.trackThickness, m_width) : m_width;
    m_track = {(m_width - thick) / 2, ah, thick, std::max(0, m_height - 2 * ah)};
  } else {
    m_first = {0, (m_height - ah) / 2, aw, ah};
    m_second = {m_width - aw, (m_height - ah) / 2, aw, ah};
    const int thick = m_pieces.trackThickness > 0 ? std::min(m_pieces.trackThickness, m_height) : m_height;
    m_track = {aw, (m_height - thick) / 2, std::max(0, m_width - 2 * aw), thick};
  }

  m_hasThumb = m_min < m_max;
  if (m_hasThumb) {
    const int trackLength = m_vertical ? m_track.height : m_track.width;
    const int trackThick = m_vertical ? m_track.width : m_track.height;
    const int thick = m_pieces.thumbThickness > 0 ? m_pieces.thumbThickness : trackThick;
    // The thumb takes the page's share of the track: page 10 of span 100 on a 200 pixel track
    // gives 20. The product is formed in long long so that it cannot overflow an int.
    int length = static_cast<int>(static_cast<long long>(m_page) * trackLength / Span());
    // Never shorter than its pieces, never longer than the track.
    length = std::min(std::max(length, m_pieces.thumbMinLength), trackLength);
    if (m_vertical)
      m_thumb = {m_track.x + (m_track.width - thick) / 2, m_track.y, thick, length};
    else
      m_thumb = {m_track.x, m_track.y + (m_track.height - thick) / 2, length, thick};
    PlaceThumb();
  } else {
    m_thumb = {};
  }
  // A page that covers the span still has a thumb, but BeginDrag and Wheel then refuse to act.
  m_nothingToScroll = !(m_min < m_max && m_page < Span());
}

void CScrollBarModel::PlaceThumb() {
  if (!m_hasThumb) return;
  const int trackStart = m_vertical ? m_track.y : m_track.x;
  const int trackLength = m_vertical ? m_track.height : m_track.width;
  const int length = m_vertical ? m_thumb.height : m_thumb.width;
  // With minimum 0, span 100 and a 200 pixel track starting at 16, position 30 puts the thumb at
  // 16 + 60 = 76.
  int start = trackStart + CeilScaled(std::llabs(static_cast<long long>(m_trackPos) - m_min), Span(), trackLength);
  if (start + length > trackStart + trackLength) start = trackStart + trackLength - length;
  start = std::max(start, trackStart);
  (m_vertical ? m_thumb.y : m_thumb.x) = start;
}

int CScrollBarModel::HitTest(int x, int y) const {
  if (m_first.Contains(x, y)) return kFirstArrow;
  if (m_second.Contains(x, y)) return kSecondArrow;
  if (m_hasThumb && m_thumb.Contains(x, y)) return kThumb;
  if (!m_hasThumb || !m_track.Contains(x, y)) return kNone;
  const int along = m_vertical ? y : x;
  // The thumb itself was ruled out above, so a point at or past its start lies after it, or beside
  // it when the thumb is thinner than the track.
  return along >= (m_vertical ? m_thumb.y : m_thumb.x) ? kPageAfter : kPageBefore;
}

// Moves to the clamped position and hands back the given code, or -1 if the position does not
// change, as when a line step is made at the end.
int CScrollBarModel::MoveTo(int position, int code) {
  position = std::clamp(position, m_min, std::max(m_min, m_maxPos));
  if (position == m_pos) return -1;
  m_pos = position;
  m_trackPos = position;
  PlaceThumb();
  return code;
}

int CScrollBarModel::Action(int part) {
  switch (part) {
    case kFirstArrow: return MoveTo(m_pos - m_line, kLineUp);
    case kSecondArrow: return MoveTo(m_pos + m_line, kLineDown);
    case kPageBefore: return MoveTo(m_pos - m_page, kPageUp);
    case kPageAfter: return MoveTo(m_pos + m_page, kPageDown);
    case kToMinimum:
      SetPosition(m_min);
      return kTop;
    case kToMaximum:
      SetPosition(m_maxPos);
      return kBottom;
    default: return -1;
  }
}

void CScrollBarModel::BeginDrag(int x, int y) {
  // DragTo measures from the thumb and pointer saved here, so rounding does not build up over many
  // moves.
  m_thumbAtPress = m_thumb;
  m_pressAlong = m_vertical ? y : x;
  m_dragging = m_hasThumb && !m_nothingToScroll && m_thumb.Contains(x, y);
  m_dragMoved = false;
}

int CScrollBarModel::DragTo(int x, int y) {
  if (!m_dragging) return -1;
  const int trackStart = m_vertical ? m_track.y : m_track.x;
  const int trackLength = m_vertical ? m_track.height : m_track.width;
  const int length = m_vertical ? m_thumb.height : m_thumb.width;
  const int pressStart = m_vertical ? m_thumbAtPress.y : m_thumbAtPress.x;
  // The inner max keeps the upper bound from falling below the lower one, as std::clamp requires.
  const int start = std::clamp(pressStart + (m_vertical ? y : x) - m_pressAlong, trackStart,
                               std::max(trackStart, trackStart + trackLength - length));
  (m_vertical ? m_thumb.y : m_thumb.x) = start;
  if (start != pressStart) m_dragMoved = true;
  // This reverses PlaceThumb: a thumb at 96 on that same 200 pixel track from 16 gives 80 * 100 /
  // 200 = 40. Only m_trackPos changes, and m_pos waits for EndDrag.
  const int position = trackLength > 0 ? m_min + CeilScaled(start - trackStart, trackLength, Span()) : m_min;
  m_trackPos = std::clamp(position, m_min, std::max(m_min, m_maxPos));
  return kThumbTrack;
}

int CScrollBarModel::EndDrag() {
  // A press without movement leaves m_pos alone, but a thumb dragged away and back to its start
  // still counts as moved.
  const bool moved = m_dragging && m_dragMoved;
  m_dragging = false;
  m_dragMoved = false;
  if (!moved) return -1;
  m_pos = m_trackPos;
  PlaceThumb();
  return kThumbPosition;
}

int CScrollBarModel::Wheel(int delta) {
  if (m_nothingToScroll) return -1;
  // Turning by 120 gives -1, one line towards the minimum, and -240 gives 2 lines the other way.
  // Anything short of 120 divides to 0 and is dropped.
  const int steps = delta / -120;
  if (steps == 0 || (m_pos <= m_min && steps < 0) || (m_pos >= m_maxPos && steps > 0)) return -1;
  return MoveTo(m_pos + steps * m_line, steps < 0 ? kLineUp : kLineDown);
}

}  // namespace klcutcf
