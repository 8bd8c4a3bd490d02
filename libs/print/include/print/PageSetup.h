#pragma once
// The page setup of the image and thumbnail index layouts: margins in
// inches, a header and a footer with macros, kept in the settings store
// under "Print\PageSetup". Logic only; the dialog lives in PageSetupDlg.

#include <ctime>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

inline constexpr char kPageSetupSection[] = "Print\\PageSetup";

struct PAGESETUP {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  std::string header;
  std::string footer;
  BOOL enableHeader = FALSE;
  BOOL enableFooter = FALSE;
};

// Reads the eight values from `section` of the settings store; a missing or
// non-numeric margin reads as 0, a flag other than 0 as 1.
PAGESETUP ReadPageSetup(const char* section = kPageSetupSection);
// Writes them in the order Left, Top, Right, Bottom, EnableHeader, Header,
// EnableFooter, Footer; margins with "%f".
void WritePageSetup(const PAGESETUP& setup, const char* section = kPageSetupSection);

// The margins leave more than 30 mm of a page of horzSizeMm x vertSizeMm in
// each direction. Compared in tenths of a millimetre, as the printer
// reports whole millimetres.
bool PageMarginsFit(const PAGESETUP& setup, int horzSizeMm, int vertSizeMm);

// What the header and footer macros stand for on one page.
struct HeaderFooterValues {
  std::string folderPath;  // &p
  std::string today;       // &h
  int count = 0;           // &c: pictures in the job
  int page = 0;            // &n
  int lastPage = 0;        // &s
};
// Today's date as the header shows it ("%B %d, %Y").
std::string FormatHeaderDate(std::time_t when);
// Expands &p, &h, &c, &n and &s in that order; an inserted value is never
// searched again for its own macro.
std::string FormatHeaderFooter(std::string_view text, const HeaderFooterValues& values);

// The bands a page's header, title and footer take, and the area that is
// left for the layout, all in device units.
struct HeaderFooterBands {
  RECT pageArea{};  // the drawing rectangle less the margins
  bool drawHeader = false;
  RECT header{};
  bool drawTitle = false;
  RECT title{};
  bool drawFooter = false;
  RECT footer{};
  RECT content{};  // what is left below the header and title, above the footer
};
// Each band is two lines high; a band is used only when it is switched on
// and its text is not empty (the title: when hasTitle).
HeaderFooterBands LayoutHeaderFooter(const RECT& drawingRect, const PAGESETUP& setup, int dpiX,
                                     int dpiY, int lineHeight, bool hasTitle);
