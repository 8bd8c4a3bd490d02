#pragma once
// CPluginPreview: the picture box of the picture plug-ins' dialogs. Shows a
// 24-bit or 8-bit grey picture scaled to fit and centred, tells the dialog
// where the user clicked or which box the user dragged (in the picture's
// own pixels), and lets the dialog draw over the picture.
// User-interface thread only.

#include <cstdint>
#include <functional>

#include <wx/bitmap.h>
#include <wx/window.h>

class wxDC;

class CPluginPreview : public wxWindow {
 public:
  CPluginPreview(wxWindow* parent, int id, const wxPoint& position, const wxSize& size);
  // Takes the place (number, position, size) of control `id` of `dialog`;
  // null when the dialog has no such control.
  static CPluginPreview* ReplaceControl(wxWindow* dialog, int id);

  // Shows the picture (rows top first, unpadded); `width` x `height` are the
  // picture's own pixels that clicks are reported in.
  void SetPicture(const uint8_t* pixels, int width, int height, int channels);

  // Picture pixel -> window point, and back (false outside the picture).
  wxPoint ToWindow(double x, double y) const;
  bool ToPicture(const wxPoint& point, int* x, int* y) const;

  // A click (x0 == x1, y0 == y1) or a dragged box, in picture pixels.
  std::function<void(int x0, int y0, int x1, int y1)> onMark;
  // Drawn over the picture.
  std::function<void(wxDC& dc)> overlay;

 private:
  void OnPaint();
  void OnLeftDown(const wxPoint& at);
  void OnLeftUp(const wxPoint& at);

  wxBitmap m_bitmap;
  int m_width = 0, m_height = 0;  // the picture's own size
  double m_scale = 1;
  wxPoint m_origin;
  bool m_dragging = false;
  wxPoint m_dragFrom;
  wxPoint m_dragTo;
};
