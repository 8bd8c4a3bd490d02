#pragma once
// The scanning library: scan sources (the SANE devices of the machine) by
// name, the current source, and acquisitions that hand each page to the
// caller as an image buffer. Functions answer non-zero for success.
//
// A page reaches the caller through the image callback of the initialisation
// record, on the thread that called k32ScanAcquire; the callback owns the
// buffer and the palette from then on. The activate callback comes before
// the first page, the done callback after the last.

#include <string>
#include <vector>

#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"

// Source types.
constexpr BYTE K32SCAN_TYPE_SCANNER = 1;
constexpr BYTE K32SCAN_TYPE_CAMERA = 2;

constexpr int K32SCAN_NAME_CHARS = 34;  // with the terminating zero

// One entry of the source list.
struct K32SCANSOURCE {
  char name[K32SCAN_NAME_CHARS];
  BYTE type;
  BYTE unused;
};
static_assert(sizeof(K32SCANSOURCE) == 36);

// The image callback: a page (buffer, palette or null, dpi, image type);
// answers 1 when the page was kept.
using K32SCANIMAGEPROC = int (*)(HBUF32 buffer, HPALETTE palette, int resolution, DWORD dataType);
using K32SCANNOTIFYPROC = int (*)();

// The initialisation record (zero it first).
struct K32SCANINIT {
  void* instance;
  HWND mainWindow;
  char manufacturer[K32SCAN_NAME_CHARS];
  char productFamily[K32SCAN_NAME_CHARS];
  char productName[K32SCAN_NAME_CHARS];
  DWORD protocolMajor;  // 6
  DWORD protocolMinor;  // 0
  DWORD supportedGroups;  // 1
  K32SCANNOTIFYPROC onDone;
  K32SCANIMAGEPROC onImage;
  K32SCANNOTIFYPROC onActivate;
};

// One device option of the current source as the options window shows it.
struct K32SCANOPTION {
  std::string name;    // the device's name of the option
  std::string title;   // what the device calls it for people
  std::string value;   // the current value as text
  std::vector<std::string> choices;  // the values it takes, when a list
  bool numeric = false;
  bool boolean = false;  // choices "0" and "1"
};

extern "C" {

BOOL k32ScanInit(const K32SCANINIT* init);
// Pages with 16 bits a channel are delivered as such (48-bit colour, 16-bit
// grey) when on; otherwise as 8 bits a channel.
BOOL k32ScanSet48Bit(BOOL on);
// Makes the source of that name (compared exactly) and type current.
BOOL k32ScanSetSource(const char* name, BYTE type, int reserved);
// The sources; *list receives an array that the caller frees with
// k32ScanFreeSourceList. Returns the count (0 when none; *list null).
int k32ScanEnumSource(K32SCANSOURCE** list);
void k32ScanFreeSourceList(K32SCANSOURCE* list);
// Shows the source choice when a chooser was installed, else keeps the
// current source; TRUE when a source is current afterwards.
BOOL k32ScanSelectSource();
// The window-side choice of a source: gets the list and the current name,
// returns the chosen index or -1. Installed by the window layer.
using K32SCANCHOOSEPROC = int (*)(const K32SCANSOURCE* list, int count, const char* current);
void k32ScanSetChooser(K32SCANCHOOSEPROC chooser);
// The current source's name (buffer of 35 bytes) when it has that type.
BOOL k32ScanGetSource(char* name, BYTE type);
BOOL k32ScanCloseSource();
// Scans one page from the current source and hands it to the callbacks.
BOOL k32ScanAcquire(int mode);
// Lets the library see a window message first; FALSE: not its message.
BOOL k32ScanMessageFilter(void* message);

// Device options of the current source by name (SANE option names such as
// "mode", "resolution"); a text value is given as it is shown. Kept for the
// next acquisitions of that source.
BOOL k32ScanSetOption(const char* name, const char* value);
// The settable options of the current source with their values (the ones
// set through k32ScanSetOption applied). FALSE when it cannot be opened.
BOOL k32ScanGetOptions(std::vector<K32SCANOPTION>* options);

}  // extern "C"
