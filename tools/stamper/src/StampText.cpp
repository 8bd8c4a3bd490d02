/*
 * Measures the stamp's text and draws it into an RGB block in memory. Both paths build the font
 * through StampFont and widen the measured text through TextBlockWidth, so a width asked for
 * beforehand agrees with the block drawn later, up to the caller's maxWidth.
 */
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>

#include <algorithm>

#include "stamper/StampDlg.h"

namespace stamper {

namespace {

wxFont StampFont(const StampStyle& style) {
  // The height is in pixels and is held to at least 1; the zero width leaves the proportions to
  // the font.
  wxFontInfo info(wxSize(0, std::max(1, style.size)));
  info.Bold(style.bold).Italic(style.italic).Underlined(style.underline);
  if (!style.face.empty()) info.FaceName(wxString::FromUTF8(style.face));
  return wxFont(info);
}

wxSize Measure(const StampStyle& style) {
  // A memory DC needs a bitmap selected to measure with; its size does not limit the extent.
  wxBitmap probe(1, 1, 24);
  wxMemoryDC dc(probe);
  dc.SetFont(StampFont(style));
  return dc.GetMultiLineTextExtent(wxString::FromUTF8(style.text));
}

}  // namespace

int MeasureStampWidth(const StampStyle& style) {
  if (style.text.empty()) return 0;
  // The huge limit means the width comes back uncut.
  return TextBlockWidth(Measure(style).x, style.size, style.italic, 1 << 30);
}

TextBlock RenderStampText(const StampStyle& style, int maxWidth, Rgb& drawnTextColor) {
  TextBlock block;
  // Set before the early returns, so the caller has a colour even with an empty block.
  drawnTextColor = style.textColor;
  if (style.text.empty() || maxWidth <= 0) return block;
  const wxFont font = StampFont(style);
  const wxString text = wxString::FromUTF8(style.text);
  const wxSize measured = Measure(style);
  const int cx = TextBlockWidth(measured.x, style.size, style.italic, maxWidth);
  const int cy = std::max(1, measured.y);
  if (cx <= 0) return block;
  // On a transparent background the text stands on its colour inverted, so
  // that the two are told apart when the block is copied.
  const Rgb back = style.transparent ? Rgb{uint8_t(255 - style.textColor.r), uint8_t(255 - style.textColor.g),
                                           uint8_t(255 - style.textColor.b)}
                                     : style.backColor;
  wxBitmap bitmap(cx, cy, 24);
  {
    // The inner scope ends the DC, which releases the bitmap before ConvertToImage reads it.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(back.r, back.g, back.b)));
    dc.Clear();
    dc.SetFont(font);
    dc.SetTextForeground(wxColour(style.textColor.r, style.textColor.g, style.textColor.b));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawLabel(text, wxRect(0, 0, cx, cy), wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP);
  }
  const wxImage image = bitmap.ConvertToImage();
  block.width = cx;
  block.height = cy;
  // wxImage rows have no padding: 103 by 24 pixels give 7416 bytes.
  block.rgb.assign(image.GetData(), image.GetData() + size_t(cx) * size_t(cy) * 3);
  return block;
}

}  // namespace stamper
