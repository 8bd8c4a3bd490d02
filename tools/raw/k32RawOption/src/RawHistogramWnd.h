#pragma once
// CRawHistogramWnd: the red, green and blue histograms of the developed
// preview in one black box. Bars of two channels mix (red and green give
// yellow, all three white); the space above the tallest bar of each bin is
// grey. The vertical scale is fixed by the first histogram painted.

#include <wx/window.h>

#include <cstdint>
#include <vector>

class CRawHistogramWnd : public wxWindow {
 public:
  CRawHistogramWnd(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);
  // The 768 counts (red, green, blue); owned by the development library.
  void SetHistogram(const int32_t* counts);
  int32_t LargestCount() const { return m_largest; }
  // The box's pixels (rows of width x 3 bytes), as painted.
  static std::vector<uint8_t> Render(const int32_t* counts, int32_t& largest, int width, int height);

 private:
  void OnPaint(wxPaintEvent& event);
  const int32_t* m_counts = nullptr;
  int32_t m_largest = 0;
};
