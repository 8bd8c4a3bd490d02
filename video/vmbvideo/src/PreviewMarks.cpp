/*
 * Moves the trim marks of the preview player and fits its picture into the control, all in
 * whole-number arithmetic.
 */
#include "vmbvideo/PreviewMarks.h"

#include <algorithm>

namespace vmbvideo {

void CPreviewMarks::SetMarkIn(uint32_t position) {
  m_in = position;
  if (m_out < position) m_out = position;
  if (m_count && m_out >= m_count) m_out = m_count - 1;
}

uint32_t CPreviewMarks::SetMarkOut(uint32_t position) {
  m_out = (m_count && position >= m_count) ? m_count - 1 : position;
  if (m_in > m_out) m_in = m_out;
  return m_out;
}

uint32_t CPreviewMarks::NextMark(uint32_t position) const {
  // The list ascends while mark-in does not exceed mark-out, so the first hit is the nearest mark.
  for (uint32_t mark : {0u, m_in, m_out, m_count})
    if (mark > position) return mark;
  return 0;
}

uint32_t CPreviewMarks::PrevMark(uint32_t position) const {
  for (uint32_t mark : {m_count, m_out, m_in, 0u})
    if (mark < position) return mark;
  return m_count;
}

uint32_t CPreviewMarks::SelectionStart() const {
  // Leaves at least two frames to play: with 100 frames and mark-in at 99, playing starts at 98.
  if (m_in + 1 < m_count) return m_in;
  return m_count >= 2 ? m_count - 2 : 0;
}

FitRect FitPreview(int w, int h, int pw, int ph) {
  FitRect r;
  if (w <= 0 || h <= 0) return r;
  const long long widthAtFullHeight = (long long)ph * w / h;
  const long long heightAtFullWidth = (long long)pw * h / w;
  long long width, height;
  // A 640 x 480 video in a 400 x 400 control would be 533 wide at full height, so the width limits
  // it: 400 x 300, placed at y 50.
  if (widthAtFullHeight < pw) {
    width = widthAtFullHeight;
    height = width * h / w;
  } else {
    width = heightAtFullWidth * w / h;
    height = heightAtFullWidth;
  }
  r.width = int(std::max<long long>(1, width));
  r.height = int(std::max<long long>(1, height));
  r.x = std::max(0, (pw - r.width) / 2);
  r.y = std::max(0, (ph - r.height) / 2);
  return r;
}

}  // namespace vmbvideo
