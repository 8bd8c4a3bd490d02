#pragma once
// A drawn static text of the trim dialog, made from its state string
// "0;0;width;height;x;y;caption": the caption on a tiled skin bitmap or on
// what the parent's panel skin paints under it, grey while disabled, in the
// link colour when it acts as a link. A press on the caption tells the
// parent (wxEVT_BUTTON with the static's id); a press beside it goes to the
// parent as its own.
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/window.h>

namespace klcutcf::ui {

class CuStaticEx : public wxWindow {
 public:
  CuStaticEx(wxWindow* parent, int id, const wxString& state);
  // Background bitmap (0: the parent's), link look and a hand cursor for a
  // link when `cursor` is set.
  void InitStatic(unsigned backgroundId, bool link, const wxColour& linkColour, bool cursor);
  // The font the caption is drawn and measured with (the window's without).
  void SetDrawFont(const wxFont& font);
  // A new caption at the same place and size.
  void SetCaption(const wxString& text);
  wxString Caption() const { return m_caption; }
  wxString StateString() const { return m_state; }
  // Where the caption's text lies in the window.
  wxRect CaptionRect() const;
  // The colour the caption is drawn in now.
  wxColour CaptionColour() const;

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  wxFont DrawFont() const { return m_font.IsOk() ? m_font : GetFont(); }

  wxString m_state;
  wxString m_caption;
  wxSize m_stateSize;
  unsigned m_backgroundId = 0;
  bool m_link = false;
  wxColour m_linkColour;
  wxFont m_font;
};

}  // namespace klcutcf::ui
