/*
 * Draws the small pictures for the preview bars' buttons in code, one for each command id.
 * PreviewGlyph looks in its cache first; on a miss it paints a 16 by 16 bitmap through Draw, which
 * uses the shape helpers, and keeps the result until the program ends. The cache has no lock, so
 * calls have to stay on one thread.
 */
#include "previewui/PreviewGlyphs.h"

#include <map>

#include <wx/dcmemory.h>

#include "preview/PanelRules.h"
#include "previewui/PreviewPanel.h"

using namespace preview;

namespace {

// Draws a triangle with an upright base, pointing right or left inside the given box. For 4, 2, 9,
// 12 pointing right the corners are (4, 2), (13, 8) and (4, 14).
void Triangle(wxDC& dc, int x, int y, int w, int h, bool right) {
  const wxPoint p[3] = {right ? wxPoint(x, y) : wxPoint(x + w, y), right ? wxPoint(x + w, y + h / 2) : wxPoint(x, y + h / 2),
                        right ? wxPoint(x, y + h) : wxPoint(x + w, y + h)};
  dc.DrawPolygon(3, p);
}

// A plus sign is the minus line with an upright line added, so any sign other than '+' gives a
// minus. Pen and brush are left changed.
void Magnifier(wxDC& dc, char sign) {
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.SetPen(wxPen(wxColour(40, 40, 40), 2));
  dc.DrawCircle(6, 6, 5);
  dc.DrawLine(10, 10, 15, 15);
  dc.SetPen(wxPen(wxColour(0, 0, 160), 1));
  dc.DrawLine(3, 6, 10, 6);
  if (sign == '+') dc.DrawLine(6, 3, 6, 10);
}

void Arrow(wxDC& dc, bool clockwise) {
  dc.SetPen(wxPen(wxColour(0, 90, 170), 2));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // Angles run counterclockwise in degrees from three o'clock: one arc spans 240 degrees from -60
  // to 180, the other 300 degrees from 60 to 360. The arrowhead goes on the left or the right side
  // to match.
  dc.DrawEllipticArc(3, 3, 10, 10, clockwise ? -60 : 60, clockwise ? 180 : 360);
  dc.SetBrush(wxBrush(wxColour(0, 90, 170)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  Triangle(dc, clockwise ? 0 : 11, 6, 5, 6, clockwise);
}

// Starts with a dark pen and brush; a case that needs other colours sets its own. An id without a
// case draws nothing, which leaves a plain background.
void Draw(wxDC& dc, UINT id) {
  const wxColour dark(30, 30, 30);
  dc.SetPen(wxPen(dark));
  dc.SetBrush(wxBrush(dark));
  switch (id) {
    case cmd::kZoomIn: Magnifier(dc, '+'); break;
    case cmd::kZoomOut: Magnifier(dc, '-'); break;
    case cmd::kActualSize:
      dc.SetFont(wxFont(wxFontInfo(7).Bold()));
      dc.DrawText("1:1", 0, 2);
      break;
    case cmd::kFitToWindow:
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(1, 1, 14, 14);
      dc.DrawRectangle(4, 4, 8, 8);
      break;
    case cmd::kRotateLeft: Arrow(dc, false); break;
    case cmd::kRotateRight: Arrow(dc, true); break;
    case cmd::kFlip:
      // Two triangles point away from each other, with the upright line at 8 running between their
      // bases at 7 and 9.
      Triangle(dc, 1, 3, 6, 10, false);
      Triangle(dc, 9, 3, 6, 10, true);
      dc.DrawLine(8, 1, 8, 15);
      break;
    case cmd::kImageProperties:
    case cmd::kMediaProperties:
      dc.SetBrush(wxBrush(wxColour(0, 90, 170)));
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.DrawCircle(8, 8, 7);
      dc.SetBrush(*wxWHITE_BRUSH);
      dc.DrawRectangle(7, 7, 2, 6);
      dc.DrawRectangle(7, 4, 2, 2);
      break;
    case cmd::kAdjustImage:
      // Three slider tracks at heights 3, 8 and 13, with knobs at 4, 7 and 10 so that they step to
      // the right.
      for (int i = 0; i < 3; ++i) {
        dc.DrawLine(2, 3 + 5 * i, 14, 3 + 5 * i);
        dc.DrawRectangle(4 + 3 * i, 1 + 5 * i, 3, 5);
      }
      break;
    case cmd::kRedEye:
      dc.SetBrush(*wxWHITE_BRUSH);
      dc.DrawEllipse(1, 4, 14, 8);
      dc.SetBrush(*wxRED_BRUSH);
      dc.DrawCircle(8, 8, 3);
      break;
    case cmd::kSoundNote:
      dc.DrawRectangle(2, 6, 4, 5);
      Triangle(dc, 3, 2, 6, 13, false);
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawEllipticArc(8, 4, 6, 8, -70, 70);
      break;
    case cmd::kPlay:
      dc.SetBrush(wxBrush(wxColour(0, 130, 0)));
      Triangle(dc, 4, 2, 9, 12, true);
      break;
    case cmd::kStop: dc.DrawRectangle(3, 3, 10, 10); break;
    case cmd::kPause:
      dc.DrawRectangle(3, 3, 4, 10);
      dc.DrawRectangle(9, 3, 4, 10);
      break;
    case cmd::kToStart:
      dc.DrawRectangle(2, 3, 2, 10);
      Triangle(dc, 5, 3, 8, 10, false);
      break;
    case cmd::kBack:
      Triangle(dc, 1, 3, 7, 10, false);
      Triangle(dc, 8, 3, 7, 10, false);
      break;
    case cmd::kForward:
      Triangle(dc, 1, 3, 7, 10, true);
      Triangle(dc, 8, 3, 7, 10, true);
      break;
    case cmd::kToEnd:
      Triangle(dc, 3, 3, 8, 10, true);
      dc.DrawRectangle(12, 3, 2, 10);
      break;
    case cmd::kLoop:
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.SetPen(wxPen(wxColour(0, 90, 170), 2));
      dc.DrawRoundedRectangle(2, 4, 12, 8, 3);
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(wxColour(0, 90, 170)));
      Triangle(dc, 8, 1, 4, 6, true);
      break;
    default: break;
  }
}

}  // namespace

// The background colour is painted into the cached bitmap, so a glyph keeps the colour it was
// first drawn with.
wxBitmap PreviewGlyph(UINT id) {
  static std::map<UINT, wxBitmap> cache;
  auto it = cache.find(id);
  if (it != cache.end()) return it->second;
  // Drawn on the bars' own colour, so smoothed edges blend into it.
  wxBitmap bmp(16, 16, 24);
  {
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(PreviewButtonFace()));
    dc.Clear();
    Draw(dc, id);
    // The bitmap is released from the drawing context before it is copied into the cache and
    // handed out.
    dc.SelectObject(wxNullBitmap);
  }
  cache[id] = bmp;
  return bmp;
}
