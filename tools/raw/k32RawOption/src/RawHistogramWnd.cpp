// The histogram box, drawn into memory (bars or-ed into the pixels) and
// then shown as one bitmap.

#include "RawHistogramWnd.h"

#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>

// Paints three 256-bin colour histograms into a byte buffer and shows them as one bitmap.
// SetHistogram keeps only the pointer and asks for a repaint, so the counts must stay alive for as
// long as the window may paint. OnPaint then passes them to Render together with m_largest, which
// the first painting sets and later ones reuse, so bar heights stay comparable between repaints.
CRawHistogramWnd::CRawHistogramWnd(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE) {
  // wxAutoBufferedPaintDC in OnPaint requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CRawHistogramWnd::OnPaint, this);
}

void CRawHistogramWnd::SetHistogram(const int32_t* counts) {
  m_counts = counts;
  Refresh();
}

std::vector<uint8_t> CRawHistogramWnd::Render(const int32_t* counts, int32_t& largest, int width, int height) {
  std::vector<uint8_t> px(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 3, 0);
  if (width < 3 || height < 3) return px;
  auto orPixel = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &px[(static_cast<size_t>(y) * width + x) * 3];
    p[0] |= r, p[1] |= g, p[2] |= b;
  };
  // The frame (grey), inside it black.
  for (int x = 0; x < width; ++x) {
    orPixel(x, 0, 96, 96, 96);
    orPixel(x, height - 1, 96, 96, 96);
  }
  for (int y = 0; y < height; ++y) {
    orPixel(0, y, 96, 96, 96);
    orPixel(width - 1, y, 96, 96, 96);
  }
  if (!counts) return px;
  const int left = 1, top = 1, innerW = width - 2, innerH = height - 2, bottom = top + innerH;
  // Zero means that no scale has been chosen yet. The lower limit of 1 keeps the division below
  // valid when all 768 counts are zero.
  if (largest == 0) largest = std::max<int32_t>(1, *std::max_element(counts, counts + 768));
  const double scale = static_cast<double>(innerH) / largest;
  // With innerW 400, step is 1 and rest 144: 144 of the first 255 bins advance by two columns and
  // the others by one, which puts bin 255 exactly on the last inner column.
  const int step = (innerW - 1) / 255, rest = (innerW - 1) % 255;
  // Columns of each bin: from its x up to the next bin's, carried by an
  // accumulator of the remainder.
  std::vector<int> xs(257);
  int x = left, acc = 127;
  for (int bin = 0; bin < 256; ++bin) {
    xs[bin] = x;
    x += step;
    acc += rest;
    if (acc > 254) acc -= 255, ++x;
  }
  xs[256] = x;
  std::vector<int> tallest(256, 0);
  const uint8_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  auto bar = [&](int col, int from, int to, const uint8_t* c) {
    for (int y = from; y > to; --y) orPixel(col, y, c[0], c[1], c[2]);
  };
  for (int ch = 0; ch < 3; ++ch) {
    int previous = -1;
    for (int bin = 0; bin < 256; ++bin) {
      // Rounds to the nearest pixel. The cap is needed because a later histogram can exceed the
      // count that fixed the scale.
      const int h = std::min(innerH, static_cast<int>(counts[ch * 256 + bin] * scale + 0.5));
      tallest[bin] = std::max(tallest[bin], h);
      const int bx = xs[bin];
      // Fills the columns skipped since the previous bin: positions 10 and 13 give this bin
      // columns 11 to 13, so wide boxes show no gaps.
      const int first = (previous >= 0 && bx - previous > 1) ? previous + 1 : bx;
      for (int col = first; col <= bx; ++col) bar(col, bottom - 1, bottom - 1 - h, colours[ch]);
      previous = bx;
    }
  }
  const uint8_t grey[3] = {96, 96, 96};
  int previous = -1;
  for (int bin = 0; bin < 256; ++bin) {
    const int bx = xs[bin];
    const int first = (previous >= 0 && bx - previous > 1) ? previous + 1 : bx;
    for (int col = first; col <= bx; ++col) bar(col, bottom - 1 - tallest[bin], top - 1, grey);
    previous = bx;
  }
  return px;
}

void CRawHistogramWnd::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  if (!m_counts) {
    dc.SetBackground(GetParent()->GetBackgroundColour());
    dc.Clear();
    return;
  }
  std::vector<uint8_t> px = Render(m_counts, m_largest, size.x, size.y);
  if (px.empty()) return;
  // The last argument leaves the pixels owned by px, so px has to outlive image.
  wxImage image(size.x, size.y, px.data(), true);
  dc.DrawBitmap(wxBitmap(image), 0, 0);
}
