#pragma once
// The tone panel's histogram: one channel of the preview's distribution as
// it was when the panel was shown, drawn as grey bars with a vertical zoom
// of 1 to 16 powers of two.

#include <wx/panel.h>

#include "Retouchkit/Histogram.h"

namespace retouch {

class CHistogramWnd : public wxPanel {
 public:
  static constexpr int kId = 1419;
  CHistogramWnd(wxWindow* parent, const wxSize& size);
  // Counts the image (24-bit) through the mask (may be none); false when
  // no table results.
  bool Prepare(HBUF32 image, HBUF32 mask, int channel);
  void SetChannel(int channel);
  int Channel() const { return m_channel; }
  void ZoomIn();
  void ZoomOut();
  int Zoom() const { return m_zoom; }
  void Free();
  const HistogramTable& Table() const { return m_table; }

 private:
  void OnPaint(wxPaintEvent& event);
  int m_channel = 0;
  int m_zoom = 1;
  HistogramTable m_table;
};

}  // namespace retouch
