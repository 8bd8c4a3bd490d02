#pragma once
// Printing a calendar page: the page set-up the layout refers to (paper and
// printable area in printer pixels, A4 at 360 dots per inch by default) and
// the printout that draws one page onto the toolkit's printer (or any
// device context of the paper's shape).

#include <string>

#include <wx/cmndata.h>
#include <wx/image.h>
#include <wx/print.h>

#include "calendar/CalRender.h"

// Paper and printable area in device pixels of the printer.
struct CALPAGESETUP {
  int dpiX = 360, dpiY = 360;
  int paperWidth = 2976, paperHeight = 4209;
  int printWidth = 2889, printHeight = 3959;
  int offsetX = 42, offsetY = 42;
  int orientation = 1;  // 1 portrait, 2 landscape
};
// A4 at 360 dots per inch in either orientation.
CALPAGESETUP DefaultPageSetup(bool portrait);
// The paper of a page set-up of the toolkit in pixels at the set-up's resolution.
CALPAGESETUP PageSetupFromData(const wxPageSetupDialogData& data, int dpi = 360);

// The process's printer settings (printer, paper, orientation).
wxPrintData& CalPrintData();
// The printer a page goes to: the one in the settings while the print server
// still lists it, else the desktop's default printer; empty without any.
std::string JobPrinter();

// One calendar page on a printer (or any device context): the style laid out
// on the printable area, the gradient at a tenth of the size and stretched,
// the picture and the texts.
class CCalendarPrintout : public wxPrintout {
 public:
  CCalendarPrintout(const CALSTYLE& stored, const CALPAGESETUP& setup, const CalTexts& texts,
                    const wxImage& picture, const std::string& title);
  bool OnPrintPage(int page) override;
  bool HasPage(int page) override { return page == 1; }
  void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
  // The page drawn onto a context whose size is the paper's (w × h).
  void DrawPage(wxGraphicsContext* gc, double paperWidth, double paperHeight) const;

 private:
  CALSTYLE m_stored;
  CALPAGESETUP m_setup;
  CalTexts m_texts;
  wxImage m_picture;
};

