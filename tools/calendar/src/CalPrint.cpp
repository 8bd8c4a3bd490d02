/*
 * Converts page set-up data from millimetres to printer pixels and prints the calendar as a single
 * page. OnPrintPage wraps the device context in a graphics context and passes its size to
 * DrawPage, which lays the style out in the printable area of the set-up and scales the result to
 * the size it was given. CalPrintData holds the one set of print settings, from which JobPrinter
 * takes the printer name.
 */
#include "calendar/CalPrint.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/Printers.h"

#include <wx/dc.h>

namespace {

// An inch is 25.4 mm, hence the factors 10 and 254, with 127 added to round: 210 mm at 300 dpi
// give (630000 + 127) / 254 = 2480 pixels.
int MmToPixels(int mm, int dpi) { return static_cast<int>((static_cast<int64_t>(mm) * dpi * 10 + 127) / 254); }

}  // namespace

CALPAGESETUP DefaultPageSetup(bool portrait) {
  CALPAGESETUP s;
  if (!portrait) {
    s.paperWidth = 4209, s.paperHeight = 2976;
    s.printWidth = 3966, s.printHeight = 2882;
    s.orientation = 2;
  }
  return s;
}

CALPAGESETUP PageSetupFromData(const wxPageSetupDialogData& data, int dpi) {
  CALPAGESETUP s;
  s.dpiX = s.dpiY = dpi;
  wxSize mm = data.GetPaperSize();
  const bool landscape = data.GetPrintData().GetOrientation() == wxLANDSCAPE;
  // The paper size may be stated upright while the orientation says landscape. Then 210 x 297
  // becomes 297 x 210, so width and height agree with the orientation.
  if (landscape != (mm.x > mm.y)) std::swap(mm.x, mm.y);
  s.orientation = landscape ? 2 : 1;
  s.paperWidth = MmToPixels(mm.x, dpi);
  s.paperHeight = MmToPixels(mm.y, dpi);
  const wxPoint tl = data.GetMarginTopLeft(), br = data.GetMarginBottomRight();
  s.offsetX = MmToPixels(tl.x, dpi);
  s.offsetY = MmToPixels(tl.y, dpi);
  // Margins wider than the paper would leave a negative area; one pixel is the least the layout
  // gets.
  s.printWidth = std::max(s.paperWidth - s.offsetX - MmToPixels(br.x, dpi), 1);
  s.printHeight = std::max(s.paperHeight - s.offsetY - MmToPixels(br.y, dpi), 1);
  return s;
}

std::string JobPrinter() {
  return platform::print::JobPrinter(std::string(CalPrintData().GetPrinterName().utf8_str()));
}

wxPrintData& CalPrintData() {
  // Handed out by reference, so settings changed by one caller are seen by the next. A4 is only
  // the starting value.
  static wxPrintData data = [] {
    wxPrintData d;
    d.SetPaperId(wxPAPER_A4);
    return d;
  }();
  return data;
}

CCalendarPrintout::CCalendarPrintout(const CALSTYLE& stored, const CALPAGESETUP& setup, const CalTexts& texts,
                                     const wxImage& picture, const std::string& title)
    : wxPrintout(wxString::FromUTF8(title)), m_stored(stored), m_setup(setup), m_texts(texts), m_picture(picture) {}

void CCalendarPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
  *minPage = *maxPage = *pageFrom = *pageTo = 1;
}

void CCalendarPrintout::DrawPage(wxGraphicsContext* gc, double paperWidth, double paperHeight) const {
  const CalLaidOut lay = LayoutCalendarStyle(m_stored, RECT{0, 0, m_setup.printWidth, m_setup.printHeight}, m_texts,
                                             m_picture.GetSize(), CalTarget::Output);
  const double sx = paperWidth / m_setup.paperWidth, sy = paperHeight / m_setup.paperHeight;
  // The shift comes before the scale, so the offset is multiplied by sx and sy here. After Scale,
  // drawing can use the set-up's pixels unchanged.
  gc->Translate(m_setup.offsetX * sx, m_setup.offsetY * sy);
  gc->Scale(sx, sy);
  // The background goes at a tenth of the printer's resolution.
  DrawCalendarPage(gc, lay, m_texts, m_picture, 10);
}

bool CCalendarPrintout::OnPrintPage(int page) {
  if (page != 1) return false;
  wxDC* dc = GetDC();
  if (!dc) return false;
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(*dc));
  if (!gc) return false;
  int w = 0, h = 0;
  dc->GetSize(&w, &h);
  DrawPage(gc.get(), w, h);
  return true;
}

