#pragma once
// The calendar's outputs: the page set-up the layout refers to (paper and
// printable area in printer pixels), printing through the toolkit's printing
// (the desktop's print system), the desktop wallpaper and the clipboard.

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

// The calendar as a bitmap on the clipboard; false when the clipboard
// cannot be opened.
bool CopyCalendarImageToClipboard(const wxImage& image);

enum class DesktopResult { Set, NoDesktop, Failed };
// Keeps the picture as `fileName` in the program's settings folder and makes
// it the desktop's wallpaper: GNOME's background settings (through GIO),
// else Xfce's desktop settings (xfconf), else NoDesktop.
DesktopResult SetDesktopPicture(const wxImage& image, const std::string& fileName, std::string* where = nullptr);
