/*
 * Makes square button pictures. ThemedButtonImage asks the art provider for the icon, scaled to
 * the wanted side if need be, and falls back to LabelledButtonImage, which draws the badge on a
 * blue face. The hot and disabled pictures are derived from a finished normal one.
 */
#include "platform/ui/ThemedButtonImage.h"

#include <algorithm>
#include <memory>

#include <wx/artprov.h>
#include <wx/graphics.h>
#include <wx/image.h>

namespace platform::ui {

namespace {

wxBitmap ToSide(const wxBitmap& bmp, int side) {
  if (!bmp.IsOk() || (bmp.GetWidth() == side && bmp.GetHeight() == side)) return bmp;
  return wxBitmap(bmp.ConvertToImage().Scale(side, side, wxIMAGE_QUALITY_HIGH));
}

// A short label on a rounded button face, for a command the theme draws no
// picture of.
}  // namespace

wxBitmap LabelledButtonImage(std::string_view badge, int side) {
  wxImage img(side, side);
  img.InitAlpha();
  std::fill_n(img.GetAlpha(), side * side, 0);
  {
    // The context draws into the image's data and writes its result back when destroyed, so this
    // block must end before the image becomes a bitmap.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(img));
    if (!gc) return wxBitmap(img);
    const double inset = side / 16.0;
    gc->SetBrush(wxBrush(wxColour(52, 101, 164)));
    gc->SetPen(wxPen(wxColour(32, 74, 135), std::max(1, side / 16)));
    gc->DrawRoundedRectangle(inset, inset, side - 2 * inset, side - 2 * inset, side / 6.0);
    const wxString text = wxString::FromUTF8(badge.data(), badge.size());
    // The largest bold font whose text fits inside the face.
    for (int pt = side / 2; pt >= 5; --pt) {
      wxFont font(wxFontInfo().Bold());
      font.SetPixelSize(wxSize(0, pt));
      gc->SetFont(font, *wxWHITE);
      double w = 0, h = 0;
      gc->GetTextExtent(text, &w, &h);
      // For a side of 32 the inset is 2, so sizes from 16 down are tried until the text is at most
      // 24 wide. Size 5 is drawn even if the text is wider.
      if (w <= side - 4 * inset || pt == 5) {
        gc->DrawText(text, (side - w) / 2, (side - h) / 2);
        break;
      }
    }
  }
  return wxBitmap(img);
}

wxBitmap ThemedButtonImage(std::string_view icon, std::string_view badge, int side) {
  if (!icon.empty()) {
    const wxBitmap themed = ToSide(
        wxArtProvider::GetBitmap(wxString::FromUTF8(icon.data(), icon.size()), wxART_TOOLBAR, wxSize(side, side)),
        side);
    if (themed.IsOk()) return themed;
  }
  return LabelledButtonImage(badge, side);
}

wxBitmap HotButtonImage(const wxBitmap& normal) {
  if (!normal.IsOk()) return normal;
  // 100 would change nothing and 200 give white, so 125 goes a quarter of the way to white.
  return wxBitmap(normal.ConvertToImage().ChangeLightness(125));
}

wxBitmap DisabledButtonImage(const wxBitmap& normal) {
  if (!normal.IsOk()) return normal;
  return normal.ConvertToDisabled();
}

}  // namespace platform::ui
