#pragma once
// Printing and previewing chosen pictures in the four layouts: cards to
// fold, pictures one to six to a page, photo-lab package sheets and contact
// sheets. Each layout is a wxPrintout over the display-free geometry of
// print/PrintGeometry.h; the page setup (margins, header and footer) applies
// to the image layout and the contact sheet.

#include <memory>
#include <string>
#include <vector>

#include "print/PageSetup.h"
#include "print/PrintItemList.h"
#include "print/PrintOptions.h"

class wxPrintData;
class wxPrintout;
class wxWindow;

enum class PrintLayoutKind { kCard, kImage, kSpecial, kThumbnail };
enum class PrintAction { kPrint, kPreview };

// Prints the files in the layout with its stored options (straight to the
// application's printer, or the desktop's default printer, without the
// print dialog), or opens its preview window. Until the user chooses a
// paper, the page is the printer's default paper. False when nothing was
// started: no files, no printer or margins that do not fit the printer (the
// user has been told of both), or a preview that cannot start.
// `thumbnails`, when given, has the browser's ready thumbnails of the files
// (by their index), which a dense contact sheet previews instead of reading
// every file.
// With one file and `page` above 0 the job prints that page of the file
// (counted from 1).
bool RunPrintLayout(wxWindow* parent, PrintLayoutKind kind, const std::vector<std::string>& files,
                    PrintAction action, CPrintItemList::ThumbnailSource thumbnails = {}, int page = 0);

// The layout's printout over the files with the stored options (for tests
// and for callers with their own print loop); `page` as for RunPrintLayout.
std::unique_ptr<wxPrintout> MakePrintLayout(PrintLayoutKind kind,
                                            const std::vector<std::string>& files,
                                            CPrintItemList::ThumbnailSource thumbnails = {}, int page = 0);

// The printers the desktop lists (local and connected), and the text that
// tells the user there is none.
int PrinterCount();
inline constexpr unsigned kNoPrinterText = 27020;

// The application's printer and paper, shared by every job of the run.
wxPrintData& ApplicationPrintData();

// Whether the stored margins leave room on the page of the printer a job
// would go to (always, when there is no printer); tells the user over
// `parent` when they do not.
bool CheckPageMargins(wxWindow* parent);
// The same for the margins of `setup`.
bool CheckPageMargins(wxWindow* parent, const PAGESETUP& setup);

// The picture layout with options and a page setup of the caller's own (a
// program that keeps its print settings apart from these layouts'): its
// printout, and printing it straight to the printer as RunPrintLayout does.
std::unique_ptr<wxPrintout> MakeImagePrintout(const std::vector<std::string>& files,
                                              const ImageLayoutOptions& options, const PAGESETUP& setup);
bool PrintImageLayout(wxWindow* parent, const std::vector<std::string>& files,
                      const ImageLayoutOptions& options, const PAGESETUP& setup);
