/*
 * Turns frame positions into pixel spans, and pointer positions back into frames, for a track with
 * a thumb, an in mark, an out mark and a progress value. SetGeometry and SetRange lay everything
 * out again through SetMarks and a forced SetPos. A drag starts with BeginThumbDrag or
 * BeginMarkDrag, which keep the grab offset in m_grab; DragThumb or DragMark then works from that
 * offset.
 */
#include "klcutcf/SliderModel.h"

#include <algorithm>

namespace klcutcf {

void CSliderModel::SetGeometry(int width, int thumbWidth, int markInWidth, int markOutWidth) {
  m_width = std::max(0, width);
  m_thumbWidth = std::max(0, thumbWidth);
  m_markInWidth = std::max(0, markInWidth);
  m_markOutWidth = std::max(0, markOutWidth);
  m_thumb = {0, m_thumbWidth};
  m_markInSpan = {0, m_markInWidth};
  m_markOutSpan = {m_markInWidth, m_markInWidth + m_markOutWidth};
  if (m_count > 0) {
    const int in = m_markIn;
    const int out = m_markOut;
    // With -1 in both marks SetMarks cannot take its early return for unchanged values, so both
    // spans are computed for the new widths.
    m_markIn = m_markOut = -1;
    SetMarks(in, out);
  }
  SetPos(m_pos, true);
}

// Puts the marks around the whole new range, 0 to count; keep holds the position as far as the new
// count allows, otherwise it goes back to 0.
void CSliderModel::SetRange(int count, bool keep) {
  if (!m_thumbVisible) return;
  m_count = std::max(0, count);
  if (m_count > 0) {
    m_markIn = m_markOut = -1;
    SetMarks(0, m_count);
  } else {
    m_pos = m_markIn = m_markOut = 0;
  }
  SetPos(keep ? std::min(m_count, m_pos) : 0, true);
}

// Spreads positions 0 to m_count - 1 over the free room: width 110, thumb 10 and 11 positions put
// p = 5 at 100 * 5 / 10 = 50. force recomputes the span when the widths or the count changed but p
// did not.
bool CSliderModel::SetPos(int p, bool force) {
  const int w = m_thumbWidth;
  const int W = m_width;
  if (p == m_pos && !force) {
    if (p == 0 && m_count == 0) m_thumb = {0, w};
    return false;
  }
  m_pos = p;
  const int room = W - w;
  // One position, or no room to move: the thumb stays at the left edge.
  const int left = m_count > 1 && room > 0 ? static_cast<int>(static_cast<long long>(room) * p / (m_count - 1)) : 0;
  m_thumb = {left, left + w};
  if (left < 0 || p <= 0 || m_count <= 1 || room <= 0)
    m_thumb = {0, w};
  else if (left + w > W || p >= m_count)
    m_thumb = {W - w, W};
  return true;
}

bool CSliderModel::SetPosClamped(int p) {
  if (m_count == 0 || !m_thumbVisible) return false;
  p = std::clamp(p, 0, m_count);
  return p != m_pos && SetPos(p, false);
}

bool CSliderModel::SetMarks(int in, int out) {
  if (m_count == 0) return false;
  if (in == m_markIn && out == m_markOut) return true;
  const int m = m_markInWidth;
  const int S = m_width - 2 * m;
  m_markIn = in;
  // An in mark ends where an out mark of the same value begins. With width 120, marks of 10 and 10
  // frames, in = 3 spans 30 to 40 and out = 6 spans 70 to 80.
  const int inLeft = in > 0 && S > 0 ? static_cast<int>(static_cast<long long>(in) * S / m_count) : 0;
  m_markInSpan = {inLeft, inLeft + m};
  if (out != m_markOut) {
    m_markOut = std::min(m_count, out);
    const int outLeft = m + (S > 0 ? static_cast<int>(static_cast<long long>(m_markOut) * S / m_count) : 0);
    m_markOutSpan = {outLeft, outLeft + m};
    if (m_markOutSpan.right > m_width || m_markOut == m_count) m_markOutSpan = {m_width - m, m_width};
  }
  return true;
}

void CSliderModel::SetProgress(int percent) { m_progress = std::clamp(percent, 0, 100); }

int CSliderModel::ProgressRight() const { return 11 + std::max(0, m_width - 22) * m_progress / 100; }

void CSliderModel::BeginThumbDrag(int x, bool onThumb) {
  // Off the thumb the offset is 0, so the first drag brings the thumb's centre to the pointer.
  m_grab = onThumb ? (m_thumb.left + m_thumb.right) / 2 - x : 0;
}

int CSliderModel::DragThumb(int x) {
  const int w = m_thumbWidth;
  const int W = m_width;
  const int half = w / 2;
  const int den = W - w;
  if (m_count == 0 || den <= 0) return m_pos;
  const long long num = static_cast<long long>(x + m_grab - half) * m_count;
  long long q = num / den;
  const long long r = num % den;
  // Rounds up on a large remainder: width 110, thumb 10, 10 frames and a left edge of 37 give 370
  // / 100 = 3, remainder 70, which reaches (110 - 5) / 2 = 52, so the position is 4.
  if (r >= (W - half) / 2) ++q;
  int position = static_cast<int>(std::clamp<long long>(q, 0, m_count));
  const int right = x + m_grab + half;
  // The thumb follows the pointer pixel by pixel; it is not snapped to the span SetPos would give
  // this position.
  m_thumb = {right - w, right};
  if (right > W) {
    m_thumb = {W - w, W};
    position = m_count - 1;
  } else if (right - w < 0) {
    m_thumb = {0, w};
    position = 0;
  }
  m_pos = position;
  return position;
}

void CSliderModel::BeginMarkDrag(int which, int x) {
  m_grab = which == 1 ? m_markInSpan.right - x : x - m_markOutSpan.left;
}

void CSliderModel::DragMark(int which, int x) {
  const int m = m_markInWidth;
  const int S = m_width - 2 * m;
  if (m_count <= 0 || S <= 0) return;
  const auto valueAt = [&](int pixels) {
    const long long num = static_cast<long long>(pixels) * m_count;
    long long v = num / S;
    if (num % S >= S / 2) ++v;
    return static_cast<int>(v);
  };
  if (which == 1) {
    const int left = x + m_grab - m;
    int value = valueAt(left);
    SliderSpan span{left, x + m_grab};
    if (span.right < m_markOutSpan.left && value < m_markOut) {
      if (left <= 0) {
        span = {0, m};
        value = 0;
      }
      m_markInSpan = span;
      m_markIn = value;
    } else {
      const int out = m_markOut;
      // The in mark has met the out mark, so it is put one frame before it; -1 makes SetMarks
      // recompute the in span even if the value is the same.
      m_markIn = -1;
      SetMarks(out - 1, out);
    }
  } else {
    const int left = x - m_grab;
    // The scale of the out mark starts one in-mark width from the left edge, so that width comes
    // off before converting.
    int value = valueAt(left - m);
    SliderSpan span{left, left + m_markOutWidth};
    if (m_markInSpan.right < span.left) {
      if (value <= m_markIn) {
        const int in = m_markIn;
        m_markOut = -1;
        SetMarks(in, in + 1);
        return;
      }
      if (span.right >= m_width) {
        value = m_count;
        span = {m_width - m, m_width};
      }
      m_markOutSpan = span;
      m_markOut = std::min(value, m_count);
    } else {
      const int in = m_markIn;
      m_markOut = -1;
      SetMarks(in, in + 1);
    }
  }
}

}  // namespace klcutcf
