#pragma once
// Drawing a slide record: a cell of the order pane's strip, and the slide
// in a rectangle of a dialog (the slide properties and audio note dialogs,
// the preview pane). The music strip under the cells draws itself from its
// sections. Pictures come from the resource library; the cell and strip
// colours from the program's colour scheme.

#include <wx/colour.h>
#include <wx/dc.h>

#include "res/Vmb_Res.h"
#include "slideshow/MusicSectionStrip.h"
#include "slideshow/SlideEntry.h"

namespace slideshowui {

// Resource numbers.
constexpr UINT kTextNoSlides = res::Vmb_Res::text::NoSlides;
constexpr UINT kTextBlankSlide = res::Vmb_Res::text::BlankSlide;
constexpr UINT kTextBandTitle = res::Vmb_Res::text::BandTitle;
constexpr UINT kIconNarration = 101;
constexpr UINT kIconVideo = 102;
constexpr UINT kBitmapSeparator = 66;
constexpr UINT kBitmapInsertMarker = 67;
constexpr UINT kIconMusicNote = 135;
constexpr UINT kIconSilent = 136;

// A bitmap or an icon of the resource library, loaded once.
const wxBitmap& SlideResourceBitmap(UINT id);
const wxBitmap& SlideResourceIcon(UINT id);

// One cell of the strip in `cell` (the cell rectangle of the slide), with
// the selection frame in `outer` and `inner`.
void DrawSlideItem(const slideshow::SLIDEENTRY& slide, wxDC& dc, const wxRect& cell, int thumbWidth,
                   int thumbHeight, const wxColour& outer, const wxColour& inner);
// The slide stretched over a rectangle (left, top, right, bottom).
void DrawPreviewItem(const slideshow::SLIDEENTRY& slide, wxDC& dc, int left, int top, int right, int bottom);
// The music strip in its rectangle, cell by cell over the visible slides;
// `slideCount` ends the track.
void PaintMusicStrip(const slideshow::CMusicSectionStrip& strip, wxDC& dc, int slideCount);

}  // namespace slideshowui
