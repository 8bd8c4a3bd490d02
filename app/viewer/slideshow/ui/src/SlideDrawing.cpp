/*
 * Paints slideshow items onto a caller's device context: a thumbnail cell with badge and selection
 * frame, a plain preview box, and the strip showing which slides lie under a music section. The
 * slide entry or the strip supplies all state and is only read here. Pictures come from DIB bytes
 * held in the slide entry, while badges and strip pieces come from program resources through two
 * caches that last as long as the process. Pen, brush and text settings of the device context are
 * left changed, so a caller must set its own afterwards.
 */
#include "slideshowui/SlideDrawing.h"

#include <algorithm>
#include <map>

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "appcommon/ColorScheme.h"
#include "appcore/AppResources.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "platform/ui/DibImage.h"
#include "slideshow/SlidePreview.h"

namespace slideshowui {

using slideshow::SLIDEENTRY;

namespace {

// A COLORREF keeps red in its lowest byte, so 0x00FF8000 gives red 0, green 128 and blue 255.
wxColour FromColorRef(COLORREF c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

// The first result for an id is kept for good, even a bitmap that failed to load, so callers test
// IsOk(). The returned reference stays valid because a std::map does not move its nodes when it
// grows. The map has no lock, so calls belong on one thread.
const wxBitmap& SlideResourceBitmap(UINT id) {
  static std::map<UINT, wxBitmap> cache;
  auto it = cache.find(id);
  if (it == cache.end()) it = cache.emplace(id, platform::LoadResourceBitmap(AfxGetResourceHandle(), id)).first;
  return it->second;
}

const wxBitmap& SlideResourceIcon(UINT id) {
  static std::map<UINT, wxBitmap> cache;
  auto it = cache.find(id);
  if (it == cache.end()) {
    wxIcon icon = platform::LoadResourceIcon(AfxGetResourceHandle(), id);
    // A failed icon is stored as an empty bitmap, which keeps later calls from loading it again.
    it = cache.emplace(id, icon.IsOk() ? wxBitmap(icon) : wxBitmap()).first;
  }
  return it->second;
}

namespace {

// DrawLine leaves out its end point and GetRight() is the last column inside the rectangle, hence
// the + 1 on the horizontal lines. The corners missed by the vertical lines are filled by the
// horizontal ones. Swapping light and dark turns a raised edge into a sunken one.
void DrawEdge(wxDC& dc, const wxRect& r, bool raised) {
  const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
  const wxColour dark = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
  dc.SetPen(wxPen(raised ? light : dark));
  dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
  dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetTop());
  dc.SetPen(wxPen(raised ? dark : light));
  dc.DrawLine(r.GetRight(), r.GetTop() + 1, r.GetRight(), r.GetBottom());
  dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetRight() + 1, r.GetBottom());
}

// The inset grows with the pen so that the thick ends stay inside the rectangle: 100 by 80 gives a
// pen of 8 and an inset of 12.
void DrawCross(wxDC& dc, const wxRect& r) {
  const int p = std::min(r.width, r.height) / 10;
  dc.SetPen(wxPen(wxColour(255, 0, 0), std::max(p, 1)));
  const int in = p + 4;
  dc.DrawLine(r.GetLeft() + in, r.GetTop() + in, r.GetRight() - in, r.GetBottom() - in);
  dc.DrawLine(r.GetRight() - in, r.GetTop() + in, r.GetLeft() + in, r.GetBottom() - in);
}

void DrawFrame(wxDC& dc, const wxRect& r, const wxColour& colour) {
  dc.SetPen(wxPen(colour));
  // Without the transparent brush, DrawRectangle would fill over what the frame surrounds.
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(r);
}

// The slide's icon string is used as an art provider id. An empty id or an unknown icon gives a
// bitmap that is not OK, which callers take as having no icon.
wxBitmap AudioIcon(const SLIDEENTRY& slide, int side) {
  if (slide.strIcon.empty()) return {};
  return wxArtProvider::GetBitmap(wxString::FromUTF8(slide.strIcon), wxART_OTHER, wxSize(side, side));
}

}  // namespace

// Draws from back to front: background, label, content, selection. The rectangle r starts as the
// whole cell and shrinks to what was really drawn, so the selection frame at the end follows the
// picture, or the full cell for an unavailable slide.
void DrawSlideItem(const SLIDEENTRY& slide, wxDC& dc, const wxRect& cell, int /*thumbWidth*/, int /*thumbHeight*/,
                   const wxColour& outer, const wxColour& inner) {
  const int m = std::max(5, cell.width / 11);
  const CColorScheme& scheme = CColorScheme::Instance();
  const BITMAPINFOHEADER* texture = scheme.GetThumbTexture();
  if (scheme.GetUseThumbColor() || !texture) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(FromColorRef(scheme.GetThumbColor())));
    dc.DrawRectangle(cell);
    DrawEdge(dc, cell, true);
  } else {
    // A DIB stored top-down has a negative biHeight, so the row count needs abs(). Header and rows
    // are taken as one continuous block starting at the header.
    const size_t size = CColorScheme::GetDibHeaderSize(texture) +
                        CColorScheme::GetDibRowSize(texture) * size_t(std::abs(texture->biHeight));
    platform::ui::DrawDib(dc, cell, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(texture), size));
  }
  dc.SetTextForeground(FromColorRef(scheme.GetTextColor()));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  if (slide.bBlank) dc.DrawText(wxString::FromUTF8(appcore::LoadAppStringOr(kTextBlankSlide, "Blank")), cell.x + m, cell.y + 1);
  wxRect r = cell;
  if (slide.bUnavailable) {
    DrawCross(dc, cell);
  } else {
    // For a cell of 132 by 120, m is 12 and the content box becomes 108 by 84, starting 12 from
    // the left and 24 from the top, below the label.
    r.x += m;
    r.width -= 2 * m;
    r.y += 2 * m;
    r.height -= 3 * m;
    if (slide.bBlank) {
      wxRect dark = r;
      dark.y += 2 * m;
      // With m at 12 and a box 84 high, the dark area is 84 - 35 = 49 high. In a low cell this can
      // fall to zero or less, and then nothing is drawn.
      dark.height -= 2 * m + 11;
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW)));
      if (dark.height > 0) dc.DrawRectangle(dark);
    }
    // Narration wins over video when a slide has both; 0 means no badge.
    const UINT badge = slide.bNarration ? kIconNarration : (slide.nKind == slideshow::kSlideVideo ? kIconVideo : 0);
    // This must come before r moves 11 to the right, so that the badge stands at the left edge of
    // the content box and the picture starts beside it.
    if (badge && SlideResourceIcon(badge).IsOk()) dc.DrawBitmap(SlideResourceIcon(badge), r.x, m / 2 + r.GetBottom() - 11, true);
    r.x += 11;
    r.width -= 11;
    if (!slide.preview.empty()) {
      r.height -= 4;
      platform::ui::DibInfo info;
      if (platform::ui::ParseDibHeader(slide.preview, info) && r.width > 0 && r.height > 0) {
        int fw = 0, fh = 0;
        slideshow::FitSizeInto(r.width, r.height, info.width, info.height, fw, fh);
        // A preview smaller than the box is shown larger, keeping its shape.
        if (fw == info.width && fh == info.height) {
          // A 40 by 30 preview in a 100 by 60 box gets the smaller of 2.5 and 2, so it is drawn at
          // 80 by 60.
          const double s = std::min(double(r.width) / info.width, double(r.height) / info.height);
          fw = std::max(1, int(info.width * s));
          fh = std::max(1, int(info.height * s));
        }
        const wxRect picture(r.x + (r.width - fw) / 2, r.y + (r.height - fh) / 2, fw, fh);
        platform::ui::DrawDib(dc, picture, slide.preview);
        DrawEdge(dc, wxRect(picture).Inflate(1), false);
        // From here on r is the picture itself, which makes the selection frame hug it instead of
        // the box.
        r = picture;
      }
    } else if (wxBitmap icon = AudioIcon(slide, 32); icon.IsOk()) {
      // Inflate on a non-const wxRect changes r too, so the selection frame of a slide with an
      // icon lies 8 pixels outside the content box.
      const wxRect grown = r.Inflate(4);
      dc.DrawBitmap(icon, grown.x + (grown.width - 32) / 2, grown.y + (grown.height - 32) / 2, true);
    }
  }
  if (slide.bSelected) {
    // Two one-pixel rectangles form the frame: the outer colour 4 pixels outside r, the inner
    // colour just within it.
    const wxRect frame = wxRect(r).Inflate(4);
    DrawFrame(dc, frame, outer);
    DrawFrame(dc, wxRect(frame).Deflate(1), inner);
  }
}

// The four numbers are left, top, right and bottom, with right and bottom just outside the box. A
// blank slide and an audio slide with an icon return early; the others show their preview, and a
// missing or undrawable one gives the red cross.
void DrawPreviewItem(const SLIDEENTRY& slide, wxDC& dc, int a, int b, int c, int d) {
  const wxRect rect(a, b, c - a, d - b);
  const int m = std::max(5, (c - a) / 11);
  if (slide.nKind == slideshow::kSlideBlank) {
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(wxString::FromUTF8(appcore::LoadAppStringOr(kTextBlankSlide, "Blank")), a + m, b + 1);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW)));
    if (rect.height > 3 * m) dc.DrawRectangle(a, b + 3 * m, rect.width, rect.height - 3 * m);
    return;
  }
  if (slide.nKind == slideshow::kSlideAudio) {
    // Only the width decides whether the full 32 pixels are used; a box of 20 by 40 gets an icon
    // of 20.
    const int side = rect.width >= 32 ? 32 : std::max(1, std::min(rect.width, rect.height));
    if (wxBitmap icon = AudioIcon(slide, side); icon.IsOk()) {
      dc.DrawBitmap(icon, a + (rect.width - side) / 2, b + (rect.height - side) / 2, true);
      return;
    }
  }
  if (!slide.preview.empty() && platform::ui::DrawDib(dc, rect, slide.preview)) return;
  DrawCross(dc, rect);
}

// Each visible cell is built in layers: the stretched middle, then the end pieces over it, then
// the icons. The last slide is limited to slideCount - 1, so an empty show gives -1 and returns
// before drawing.
void PaintMusicStrip(const slideshow::CMusicSectionStrip& strip, wxDC& dc, int slideCount) {
  const slideshow::StripRect& area = strip.Rect();
  const int last = std::min(strip.LastVisible(), slideCount - 1);
  if (last < strip.FirstVisible()) return;
  const int height = area.bottom - area.top;
  // A middle piece stretched from its columns 4 to 15 over the cell, the
  // start and end pieces over the cell's ends.
  auto middle = [&](UINT id, const wxRect& cell) {
    const wxBitmap& b = SlideResourceBitmap(id);
    if (!b.IsOk()) return;
    // wxMemoryDC needs a non-const bitmap, but the cached one is only read from here.
    wxMemoryDC source(const_cast<wxBitmap&>(b));
    dc.StretchBlit(cell.x, cell.y, cell.width, height, &source, 4, 0, 12, 16, wxCOPY, true);
  };
  auto end = [&](UINT id, int x, int y) {
    const wxBitmap& b = SlideResourceBitmap(id);
    if (!b.IsOk()) return;
    wxMemoryDC source(const_cast<wxBitmap&>(b));
    dc.StretchBlit(x, y, 16, height, &source, 0, 0, 16, 16, wxCOPY, true);
  };
  // The track without music starts at the strip's left end and once more
  // after the last section; gaps between sections only end before the next.
  int lastMusic = -1;
  // With no sections lastMusic stays -1, so lastMusic + 1 is slide 0 and the start piece lands
  // there.
  for (const slideshow::MUSICSECTION& s : strip.Sections()) lastMusic = std::max(lastMusic, s.last);
  for (int slide = strip.FirstVisible(); slide <= last; ++slide) {
    const slideshow::StripRect c = strip.CellRect(slide);
    // The right edge of a cell is inclusive: 0 to 99 is 100 wide.
    const wxRect cell(c.left, c.top, c.right - c.left + 1, height);
    const int position = strip.SectionOfSlide(slide);
    if (position < 0) {
      middle(181, cell);
      const bool beforeSection = strip.SectionOfSlide(slide + 1) >= 0 && slide + 1 <= last;
      if (slide == strip.FirstVisible() || slide == lastMusic + 1) end(180, cell.x, cell.y);
      // The end pieces are 16 wide, so right - 15 sets one flush with the edge: a cell ending at
      // 99 gets columns 84 to 99.
      if (beforeSection || slide == last) end(199, cell.GetRight() - 15, cell.y);
      continue;
    }
    const slideshow::MUSICSECTION& s = *strip.GetSection(position);
    const bool current = s.current != 0;
    middle(current ? 95 : 98, cell);
    // A section of a single slide passes both tests and gets its start and end pieces in the same
    // cell.
    if (slide == s.first) end(current ? 94 : 97, cell.x, cell.y);
    if (slide == s.last) end(current ? 96 : 99, cell.GetRight() - 15, cell.y);
    if (slide == s.first && SlideResourceIcon(kIconMusicNote).IsOk())
      dc.DrawBitmap(SlideResourceIcon(kIconMusicNote), cell.x, cell.y, true);
    if (strip.GetMusicFlag(slide) == 0 && SlideResourceIcon(kIconSilent).IsOk())
      dc.DrawBitmap(SlideResourceIcon(kIconSilent), cell.x + (cell.width - 16) / 2, cell.y, true);
  }
}

}  // namespace slideshowui
