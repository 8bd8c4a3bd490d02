#pragma once
// The drawn up-down buttons beside the trim dialog's step field: a face
// bitmap and an arrow strip of the module's resource library (16903 and
// 16901 upright, 16904 and 16902 side by side), a value in a range moved by
// one per press and again while held, told with wxSpinEvents like the
// toolkit's spin button.
#include <wx/bitmap.h>
#include <wx/timer.h>
#include <wx/window.h>

namespace klcutcf::ui {

class CuSpinButtonEx : public wxWindow {
 public:
  static constexpr int kFirstDelayMs = 400;
  static constexpr int kRepeatMs = 100;
  static constexpr unsigned kFaceVertical = 16903;
  static constexpr unsigned kArrowsVertical = 16901;
  static constexpr unsigned kFaceHorizontal = 16904;
  static constexpr unsigned kArrowsHorizontal = 16902;

  CuSpinButtonEx(wxWindow* parent, int id, bool vertical = true);
  // Loads the bitmaps and takes their size at (x, y); false (and hidden)
  // when either is missing.
  bool SetUp(int x, int y);
  void SetRange(int minimum, int maximum);
  void SetValue(int value);
  int GetValue() const { return m_value; }
  // 0 first (up or left) arrow pressed, 1 the second, -1 none.
  int Pressed() const { return m_pressed; }

 private:
  wxSize DoGetBestSize() const override;
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void Step();

  bool m_vertical;
  wxBitmap m_face;
  wxBitmap m_arrows;
  int m_cellW = 0;
  int m_cellH = 0;
  int m_min = 0;
  int m_max = 100;
  int m_value = 0;
  int m_pressed = -1;
  wxTimer m_timer;
  bool m_repeating = false;
};

}  // namespace klcutcf::ui
