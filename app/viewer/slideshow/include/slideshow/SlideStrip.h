#pragma once
// The slide strip of the order pane without its window: which slides show
// (the first visible index F and the visible end L, slides F..L-1), the
// cells they are laid in, the scroll range, the hit tests of a drop or pick
// position, and the selection changes of clicks and keys.

#include <vector>

#include "platform/WinTypes.h"
#include "slideshow/SlideEntry.h"

namespace slideshow {

class COrderPaneModel;

// Keys and scroll requests as the strip gets them.
namespace keys {
constexpr UINT kPageUp = 0x21;
constexpr UINT kPageDown = 0x22;
constexpr UINT kEnd = 0x23;
constexpr UINT kHome = 0x24;
constexpr UINT kLeft = 0x25;
constexpr UINT kRight = 0x27;
constexpr UINT kDelete = 0x2E;
}  // namespace keys
namespace scroll {
constexpr int kLineLeft = 0;
constexpr int kLineRight = 1;
constexpr int kPageLeft = 2;
constexpr int kPageRight = 3;
constexpr int kThumbPosition = 4;
constexpr int kThumbTrack = 5;
constexpr int kNone = -1;
}  // namespace scroll

// Zones of HitTestDrop.
constexpr int kZoneScrollLeft = 2000;
constexpr int kZoneGap = 2001;
constexpr int kZoneScrollRight = 2002;
// No insertion position.
constexpr int kNoInsertion = -2;
// Cells: 5 pixels in from the left and below the band, w + 18 apart.
constexpr int kCellGap = 18;
constexpr int kCellMargin = 5;
constexpr int kMusicStripHeight = 16;

struct StripRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

class CSlideStrip {
 public:
  // The number of cells that fit in a client width.
  static int Capacity(int clientWidth, int thumbWidth) { return (clientWidth + 8) / (thumbWidth + kCellGap); }

  // The visible range and the scroll range for a client width.
  void Layout(int clientWidth, int thumbWidth, int count);
  // The cells of the visible slides below a band ending at `top`; each
  // slide's item rectangle is set.
  void LayoutCells(std::vector<SLIDEENTRY>& slides, int top, int thumbWidth, int thumbHeight) const;
  // The music strip's rectangle under the cells.
  static StripRect MusicRect(int clientWidth, int bandHeight, int thumbHeight);

  // The visible slide whose cell holds the point, or -1.
  int SlideAt(const std::vector<SLIDEENTRY>& slides, int x, int y) const;
  // The zone under a point of the strip and the insertion index it gives.
  int HitTestDrop(const std::vector<SLIDEENTRY>& slides, const StripRect& strip, int x, int y,
                  int& insertion) const;

  // A left press on slide `hit` (-1: none) with the keys held.
  void Press(COrderPaneModel& model, int hit, bool ctrl, bool shift) const;
  // A right press: an unselected slide becomes the only selection.
  void RightPress(COrderPaneModel& model, int hit) const;
  // What a key asks of the strip after it changed the selection and focus.
  struct KeyResult {
    bool handled = false;        // one of the strip's keys
    int request = scroll::kNone;  // the scroll request it makes
    int position = 0;            // for a thumb request
    bool always = false;         // scroll even when the focused slide shows
    bool deleteSelected = false; // the selected slides are to be deleted
  };
  KeyResult Key(COrderPaneModel& model, UINT key, bool shift) const;
  // Whether a key's scroll request is to be carried out now.
  bool NeedsScroll(const KeyResult& r, int focused) const {
    return r.request != scroll::kNone && (r.always || focused < m_first || focused >= m_end);
  }
  // Carries out a scroll request over `count` slides; while `armed` a line
  // step moves the insertion index along. True when something moved.
  bool Scroll(int request, int position, int count, bool armed, int& insertion);
  // Scrolls so that the slide is visible.
  void EnsureVisible(int index, int count);

  int First() const { return m_first; }
  int End() const { return m_end; }
  int ScrollPos() const { return m_pos; }
  int ScrollMax() const { return m_max; }
  int ScrollPage() const { return m_page; }

 private:
  void MoveBy(int delta, int count);

  int m_first = 0;  // F
  int m_end = 0;    // L, exclusive
  int m_pos = 0;
  int m_max = 0;
  int m_page = 0;
  int m_capacity = 0;
};

}  // namespace slideshow
