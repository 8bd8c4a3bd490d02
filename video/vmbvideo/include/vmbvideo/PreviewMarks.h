#pragma once
// The trim selection of the preview player: mark-in and mark-out frames of a
// file of `count` frames, and where the mark buttons go.

#include <cstdint>

namespace vmbvideo {

class CPreviewMarks {
 public:
  void Reset(uint32_t count) {
    m_count = count;
    m_in = 0;
    m_out = count ? count - 1 : 0;
  }
  uint32_t Count() const { return m_count; }
  uint32_t MarkIn() const { return m_in; }
  uint32_t MarkOut() const { return m_out; }
  void Restore(uint32_t in, uint32_t out) {
    m_in = in;
    m_out = out;
  }
  bool AllSelected() const { return m_in == 0 && m_count && m_out == m_count - 1; }

  void SetMarkIn(uint32_t position);
  uint32_t SetMarkOut(uint32_t position);
  // The next of 0, mark-in, mark-out, end beyond the position (0 when none).
  uint32_t NextMark(uint32_t position) const;
  // The previous of end, mark-out, mark-in, 0 before the position (the end
  // when none).
  uint32_t PrevMark(uint32_t position) const;
  // Where playing the selection starts.
  uint32_t SelectionStart() const;

 private:
  uint32_t m_count = 0, m_in = 0, m_out = 0;
};

// The preview window's place in a control of pw x ph for a video of w x h:
// fitted to the video's shape and centred.
struct FitRect {
  int x = 0, y = 0, width = 1, height = 1;
};
FitRect FitPreview(int w, int h, int pw, int ph);

}  // namespace vmbvideo
