#pragma once
// The desktop's printers, as the print server (CUPS) lists them: local
// queues and the connected printers it offers. For code that must know the
// paper before any print dialog runs (a layout's page, a margin check).
//
// Every call asks the server afresh (listing the printers may take a moment
// where the network announces printers of its own) and returns at once when
// no server answers: no printers, no default, and A4 paper. Display-free;
// call from any thread (the server is the one CUPS_SERVER or the user's
// client configuration names).

#include <string>
#include <vector>

namespace platform::print {

// A paper size in millimetres, portrait (width <= height for every
// standard size), with the server's name for it ("iso_a4_210x297mm").
struct PaperSize {
  double widthMm = 0;
  double heightMm = 0;
  std::string name;
};

// The size every caller falls back to when the printer tells nothing.
PaperSize A4Paper();

// The names of the printers the server lists; empty without a server.
std::vector<std::string> PrinterNames();

// The default printer: the one the user or the server chose, else the
// first one listed; empty when there is no printer.
std::string DefaultPrinter();

// The printer a job goes to: `chosen` while the server still lists it, else
// the default printer; empty when there is no printer. (Handing the toolkit a
// job without a printer it can find makes it wait for a server that may
// never answer.)
std::string JobPrinter(const std::string& chosen);

// The default paper of a printer (of the default printer when `printer` is
// empty); A4 when there is no such printer or it names no paper.
PaperSize DefaultPaperSize(const std::string& printer = {});

// The number the classic paper list gives a size (1 letter, 9 A4, ...),
// told by its server name, else by its dimensions within half a
// millimetre; 0 for any other (custom) size.
int PaperCode(const PaperSize& paper);

}  // namespace platform::print
