#pragma once
// The drawn scroll bar of the clip strip: arrows, track and thumb from skin
// bitmaps of the module's resource library, each merged through its 8-bit
// mask over the background. Clicks, thumb drags, held arrows, keys and the
// wheel move its position (CScrollBarModel); each change goes to the parent
// as a wxScrollEvent with the bar's id.
#include <array>
#include <utility>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "MouseHoverWnd.h"
#include "klcutcf/ScrollBarModel.h"

namespace klcutcf::ui {

struct ScrollBarSkin {
  // 1: the parent's background under the bar; otherwise `background` tiled
  // (0 for none).
  unsigned backgroundMode = 1;
  unsigned background = 0;
  // Image and mask ids (0 for none): arrows (2 columns by 4 state rows:
  // normal, pressed, disabled, hover), track start, middle and end, thumb
  // start, middle and end.
  std::array<std::pair<unsigned, unsigned>, 7> pieces{};
};

// The clip strip's horizontal bar.
ScrollBarSkin StripScrollBarSkin();

class CuScrollBarEx : public CuMouseHoverWnd {
 public:
  static constexpr int kFirstDelayMs = 500;
  static constexpr int kRepeatMs = 100;

  CuScrollBarEx(bool vertical, const wxRect& rect, wxWindow* parent, int id);
  void SetSkin(const ScrollBarSkin& skin);
  void SetRange(int minimum, int maximum, int position, bool redraw = true);
  void SetPage(int page, bool redraw = true);
  void SetLine(int line) { m_model.SetLine(line); }
  int SetPosition(int position, bool redraw = true);
  void SetNothingToScroll(bool nothing);
  const CScrollBarModel& Model() const { return m_model; }
  bool SkinReady() const { return m_skinReady; }
  int HoverPart() const { return m_hover; }
  int PressedPart() const { return m_pressed; }
  // The bar as it is drawn now.
  wxImage Render();

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnHoverEnter(const wxPoint& point) override;
  void OnHoverLeave() override;
  void OnMoved();
  bool LoadSkin();
  void FreeSkin();
  void ComposeThumb();
  void RunPart(int part);
  void Notify(int code);
  bool Blocked() const { return !IsEnabled() || m_model.NothingToScroll(); }

  CScrollBarModel m_model;
  ScrollBarSkin m_skin;
  bool m_skinReady = false;
  int m_pressed = -1;
  int m_hover = -1;
  bool m_capturing = false;
  wxWeakRef<wxWindow> m_focusBack;
  wxRect m_placed;
  wxTimer m_timer;
  bool m_repeating = false;
  // Background with the track drawn in, the pieces, and the thumb composed
  // at its length (picture and mask).
  wxImage m_background;
  std::array<wxImage, 7> m_images;
  std::array<wxImage, 7> m_masks;
  wxImage m_thumb;
  wxImage m_thumbMask;
};

}  // namespace klcutcf::ui
