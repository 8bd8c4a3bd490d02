/*
 * Keeps the scrolling window of a horizontal strip of slides and turns mouse and key input into
 * selection, focus and scroll requests. The visible slides are those from m_first up to, but not
 * including, m_end; m_pos, m_max and m_page describe the scroll bar. Layout has to set the window
 * before LayoutCells gives the visible slides their rectangles, and the hit tests read those
 * rectangles. Key changes the selection but does not scroll: it returns a request in the terms
 * Scroll takes.
 */
#include "slideshow/SlideStrip.h"

#include <algorithm>
#include <cstdlib>

#include "slideshow/OrderPaneModel.h"

namespace slideshow {

namespace {

int CentreX(const SlideRect& r) { return (r.left + r.right) / 2; }

void ClearSelection(COrderPaneModel& model) {
  for (int i = 0; i < model.GetSlideCount(); ++i) model.Slide(i).bSelected = 0;
}

// Takes its ends in either order and cuts them to the existing slides. It only adds to the
// selection, so callers clear first when they want the range alone.
void SelectRange(COrderPaneModel& model, int from, int to) {
  if (from > to) std::swap(from, to);
  for (int i = std::max(from, 0); i <= to && i < model.GetSlideCount(); ++i) model.Slide(i).bSelected = 1;
}

}  // namespace

// Fits the window to the strip's width. With room for 4 of 10 slides, m_first 2 gives slides 2 to
// 5; m_first 8 would run past the end, so it is pulled back to 6. If all slides fit, the window
// starts at 0.
void CSlideStrip::Layout(int clientWidth, int thumbWidth, int count) {
  const int c = std::max(Capacity(clientWidth, thumbWidth), 0);
  m_capacity = c;
  if (c < count) {
    if (m_first + c < count) {
      m_end = m_first + c;
    } else {
      m_end = count;
      m_first = count - c;
    }
  } else {
    m_first = 0;
    m_end = count;
  }
  m_pos = m_first;
  m_max = count;
  // The divisor must not be zero, so thumbWidth may not cancel out kCellGap.
  m_page = std::max(clientWidth, 0) / (thumbWidth + kCellGap);
}

void CSlideStrip::LayoutCells(std::vector<SLIDEENTRY>& slides, int top, int thumbWidth, int thumbHeight) const {
  const int count = int(slides.size());
  // k counts columns on the screen while i counts slides. Slides outside the window keep their old
  // rectangles, which is why the hit tests stay within m_first and m_end.
  for (int i = m_first, k = 0; i < m_end && i < count; ++i, ++k) {
    SlideRect& r = slides[size_t(i)].rcItem;
    r.left = kCellMargin + k * (thumbWidth + kCellGap);
    r.top = top + kCellMargin;
    r.right = r.left + thumbWidth;
    r.bottom = r.top + thumbHeight + 12;
  }
}

StripRect CSlideStrip::MusicRect(int clientWidth, int bandHeight, int thumbHeight) {
  StripRect r;
  r.left = kCellMargin;
  r.top = bandHeight + thumbHeight + 17;
  r.right = clientWidth;
  r.bottom = r.top + kMusicStripHeight;
  return r;
}

int CSlideStrip::SlideAt(const std::vector<SLIDEENTRY>& slides, int x, int y) const {
  for (int i = m_first; i < m_end && i < int(slides.size()); ++i) {
    const SlideRect& r = slides[size_t(i)].rcItem;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

int CSlideStrip::HitTestDrop(const std::vector<SLIDEENTRY>& slides, const StripRect& strip, int x, int y,
                             int& insertion) const {
  const int count = int(slides.size());
  const bool inHeight = y >= strip.top && y < strip.bottom;
  // The scroll zones are tested before the gaps because they overlap them: the left half of the
  // first cell scrolls only while slides are hidden before it.
  if (inHeight && m_first > 0 && m_first < count) {
    const SlideRect& r = slides[size_t(m_first)].rcItem;
    if (x >= 0 && x < (r.right - r.left) / 2) {
      insertion = 0;
      return kZoneScrollLeft;
    }
  }
  if (inHeight && m_end > 0 && m_end < count) {
    if (x >= CentreX(slides[size_t(m_end - 1)].rcItem) && x < strip.right) {
      insertion = m_end;
      return kZoneScrollRight;
    }
  }
  if (inHeight) {
    // The loop includes m_end because n cells have n + 1 gaps. Each gap runs from one cell's
    // centre to the next, so with slides 0 to 2 visible a point between the centres of 0 and 1
    // inserts at 1.
    for (int i = m_first; i <= m_end && i <= count; ++i) {
      // The slide before the first visible one has no cell on the screen:
      // its gap starts at the left edge.
      const int left = i == m_first ? 0 : CentreX(slides[size_t(i - 1)].rcItem);
      const int right = i == m_end ? strip.right - strip.left : CentreX(slides[size_t(i)].rcItem);
      if (x >= left && x < right) {
        insertion = i;
        return kZoneGap;
      }
    }
  }
  insertion = 0;
  return kZoneGap;
}

void CSlideStrip::Press(COrderPaneModel& model, int hit, bool ctrl, bool shift) const {
  // Only the anchor moves at first. The focus keeps its old slide, which the shift branch needs as
  // the start of its range.
  model.SetFocus(model.FocusedIndex(), hit);
  if (hit < 0) {
    ClearSelection(model);
    return;
  }
  if (ctrl) {
    SLIDEENTRY& slide = model.Slide(hit);
    slide.bSelected = slide.bSelected ? 0 : 1;
    model.SetFocus(hit, hit);
  }
  if (shift) {
    if (model.FocusedIndex() < 0) model.SetFocus(hit, hit);
    ClearSelection(model);
    // The focus stays where it was, so a further shift press selects a new range from the same
    // slide.
    SelectRange(model, model.FocusedIndex(), hit);
  }
  if (!ctrl && !shift) {
    ClearSelection(model);
    model.Slide(hit).bSelected = 1;
    model.SetFocus(hit, hit);
  }
}

void CSlideStrip::RightPress(COrderPaneModel& model, int hit) const {
  if (hit < 0 || hit >= model.GetSlideCount()) return;
  // A press on a slide already selected keeps the whole selection; on any other slide it selects
  // that one alone.
  if (!model.Slide(hit).bSelected) ClearSelection(model);
  model.Slide(hit).bSelected = 1;
  model.SetFocus(hit, model.AnchorIndex());
}

CSlideStrip::KeyResult CSlideStrip::Key(COrderPaneModel& model, UINT key, bool shift) const {
  KeyResult r;
  const int count = model.GetSlideCount();
  const int focused = model.FocusedIndex();
  const int anchor = model.AnchorIndex();
  switch (key) {
    case keys::kPageUp:
    case keys::kPageDown:
      r.handled = true;
      r.request = key == keys::kPageUp ? scroll::kPageLeft : scroll::kPageRight;
      r.always = true;
      break;
    case keys::kEnd:
      r.handled = true;
      if (count == 0) break;
      ClearSelection(model);
      if (shift) SelectRange(model, focused >= 0 ? focused : 0, count - 2);
      model.Slide(count - 1).bSelected = 1;
      model.SetFocus(count - 1, anchor);
      r.request = scroll::kThumbPosition;
      r.position = m_max;
      break;
    case keys::kHome:
      r.handled = true;
      if (count == 0) break;
      ClearSelection(model);
      // Slide 0 is selected separately below. Without the test for focused >= 1, a focus on 0
      // would make the range 1 to 0, which SelectRange swaps, selecting slide 1 too.
      if (shift && focused >= 1) SelectRange(model, 1, focused);
      model.Slide(0).bSelected = 1;
      model.SetFocus(0, anchor);
      r.request = scroll::kThumbPosition;
      r.position = 0;
      break;
    case keys::kLeft:
    case keys::kRight: {
      r.handled = true;
      const bool left = key == keys::kLeft;
      // With no focus, or none left to step to, the key still counts as handled but changes
      // nothing.
      if (left ? !(focused > 0 && focused < count) : !(focused >= 0 && focused < count - 1)) break;
      if (!shift) ClearSelection(model);
      const int next = focused + (left ? -1 : 1);
      model.Slide(next).bSelected = 1;
      model.SetFocus(next, anchor);
      r.request = left ? scroll::kLineLeft : scroll::kLineRight;
      break;
    }
    case keys::kDelete:
      r.handled = true;
      r.deleteSelected = model.GetSelectedCount() > 0;
      break;
    default:
      break;
  }
  return r;
}

// Shifts the window without checking it, so callers must limit delta first. At either end m_pos
// snaps to 0 or m_max: moving slides 4 to 7 of 10 by 2 gives m_first 6, m_end 10 and m_pos 10.
void CSlideStrip::MoveBy(int delta, int count) {
  m_first += delta;
  m_end += delta;
  m_pos += delta;
  if (m_first <= 0) m_pos = 0;
  if (m_end >= count) m_pos = m_max;
}

bool CSlideStrip::Scroll(int request, int position, int count, bool armed, int& insertion) {
  switch (request) {
    case scroll::kLineLeft:
      if (m_first < 1) return false;
      MoveBy(-1, count);
      if (armed) insertion = std::max(m_first - 1, 0);
      return true;
    case scroll::kLineRight:
      if (m_end + 1 > count) return false;
      MoveBy(1, count);
      if (armed) insertion = m_end - 1;
      return true;
    case scroll::kPageLeft: {
      // The last page may be shorter: with m_page 4 and three slides hidden on the left, the step
      // is 3.
      const int step = std::min(m_page, m_first);
      if (step < 1) return false;
      MoveBy(-step, count);
      return true;
    }
    case scroll::kPageRight: {
      const int step = std::min(m_page, count - m_end);
      if (step < 1) return false;
      MoveBy(step, count);
      return true;
    }
    case scroll::kThumbPosition: {
      int d = std::abs(m_pos - position);
      // The extra step lets a thumb at its end stop reach the last slide. With slides 0 to 3 of 10
      // shown, m_page 5 and position 5, d grows from 5 to 6, just the six slides still hidden on
      // the right.
      if ((position == 0 || position + m_page >= m_max) && position != m_pos) ++d;
      if (d <= 0) return false;
      const int step = position < m_pos ? -std::min(d, m_first) : std::min(d, count - m_end);
      if (step == 0) return false;
      MoveBy(step, count);
      return true;
    }
    default:
      return false;
  }
}

void CSlideStrip::EnsureVisible(int index, int count) {
  if (index < 0 || index >= count) return;
  // Moves no further than needed. With slides 2 to 5 of 10 shown, index 7 gives a shift of 2,
  // making it the last visible one. An empty window is not moved to the right, since no shift
  // could show the slide.
  if (index < m_first) MoveBy(index - m_first, count);
  else if (index >= m_end && m_end > m_first) MoveBy(std::min(index - m_end + 1, count - m_end), count);
}

}  // namespace slideshow
