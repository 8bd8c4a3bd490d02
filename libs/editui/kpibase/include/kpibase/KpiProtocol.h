#pragma once
// The image plug-in protocol. A plug-in is a shared object "<name>.kpi" in
// the "plugin" folder beside the program; it exports the entry points below
// (cdecl, by name). A host asks for the item the plug-in offers, gets a
// default option block and runs the action on an image or on a list of
// objects; during an action the plug-in calls back into the host for
// progress, object lists, resolution and palette, a colour chooser and
// changed settings.
//
// Records cross the protocol as raw memory in one process: the fields keep
// their names and order with native pointer sizes; the item record keeps its
// 180 bytes. Records handed from one side to the other are allocated with
// GlobalAlloc and freed with GlobalFree by the side each entry point names.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/GlobalMemory.h"
#include "platform/WinTypes.h"

// ---- memory handed between host and plug-in ---------------------------------

// A block of `bytes` (zero-filled with GMEM_ZEROINIT); null when out of memory.
inline HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  if (bytes == 0) bytes = 1;
  return (flags & GMEM_ZEROINIT) ? std::calloc(bytes, 1) : std::malloc(bytes);
}
// Frees a block of GlobalAlloc; answers null.
inline HGLOBAL GlobalFree(HGLOBAL block) {
  std::free(block);
  return nullptr;
}

// ---- records ------------------------------------------------------------------

constexpr int KPI_NAME_SIZE = 16;
constexpr int KPI_MENU_TEXT_SIZE = 64;

// The item a plug-in offers (180 bytes, filled by the plug-in).
struct tagDSPiItem {
  char szName[KPI_NAME_SIZE];            // 0: compared without case on every later call
  char szMenuText[KPI_MENU_TEXT_SIZE];   // 16: may hold an & accelerator
  char szMenuGroup[KPI_MENU_TEXT_SIZE];  // 80: sub-menu text
  int32_t nCategory;                     // 144
  int32_t nOptionSize;                   // 148: bytes of the option block
  int32_t nImageTypeMask;                // 152: buffer type codes accepted, as bits
  int32_t nActionParam;                  // 156: passed back as k32kPiAction's 4th argument
  int32_t nCapsFlags;                    // 160: 2, plus 8 when the action honours a mask
  int32_t bFlagA;                        // 164
  int32_t bFlagB;                        // 168
  int32_t nKindFlags;                    // 172: 1 filter; low 16 bits 16: makes its own output
  int32_t nReserved;                     // 176: -1
};
static_assert(sizeof(tagDSPiItem) == 180);
static_assert(offsetof(tagDSPiItem, nCategory) == 144 && offsetof(tagDSPiItem, nReserved) == 176);

constexpr int KPI_CAPS_BASE = 2;
constexpr int KPI_CAPS_MASK = 8;
constexpr int KPI_KIND_FILTER = 1;
constexpr int KPI_KIND_OWN_OUTPUT = 16;  // low 16 bits

// The host's callback: (code, p1, p2, data).
using KPI_PROCESS_CB = int (*)(int code, INT_PTR p1, INT_PTR p2, void* data);

// The host's progress and callback record, passed to every action.
struct DSAIK32PCB {
  BOOL bInterruptable;            // Esc may interrupt while progress is shown
  KPI_PROCESS_CB pProcessCBFct;   // may be null
  void* pData;                    // passed back with the progress codes
  LONG lStartPercent;             // this action's range of the overall progress
  LONG lEndPercent;
};

// One object of a multi-object action (filled by the host).
struct tagMultObj {
  void* pSrcBuf;
  void* pSrcMask;
  void** ppDestBuf;  // where the plug-in stores the object's result
};
struct tagMultObj2 {
  void* pSrcBuf;
  void* pSrcMask;
  void** ppDestBuf;
  void** ppDestMask;  // where the plug-in stores the object's result mask
};

// The help record written by k32kPiGetInfo with flag 4 (264 bytes).
struct KPIHELPINFO {
  char szHelpFile[260];
  int32_t nHelpContext;
};
static_assert(sizeof(KPIHELPINFO) == 264);

// ---- numbers --------------------------------------------------------------------

// Callback codes.
constexpr int KPICB_BEGIN = 1;
constexpr int KPICB_PROGRESS = 2;
constexpr int KPICB_END = 4;
constexpr int KPICB_RESULT_WRITTEN = 8;
constexpr int KPICB_ADD_DIALOG = 272;
constexpr int KPICB_PREVIEW_UNDO = 1002;
constexpr int KPICB_PREVIEW_REDO = 1003;
constexpr int KPICB_ADD_PRESET = 1004;
constexpr int KPICB_OBJECT_COUNT = 1005;
constexpr int KPICB_OBJECTS = 1006;
constexpr int KPICB_SOURCE_INFO = 1008;
constexpr int KPICB_OBJECTS2 = 1009;
constexpr int KPICB_OPTIONS_CHANGED = 1015;
constexpr int KPICB_CHOOSE_COLOR = 1029;
constexpr int KPICB_ADD_PRESET_DIRECT = 2003;
// Record of code 1008: palette handle at offset 0, resolutions at 328 and 332.
constexpr size_t KPI_SOURCE_INFO_SIZE = 336;
constexpr size_t KPI_SOURCE_INFO_XDPI = 328;
constexpr size_t KPI_SOURCE_INFO_YDPI = 332;

// Action flags (third argument of k32kPiAction).
constexpr int KPIACT_DIALOG = 1;    // settings dialog only (with 8: add to the preset palette)
constexpr int KPIACT_APPLY = 2;     // apply without a dialog
constexpr int KPIACT_PREVIEW = 4;   // settings dialog with preview; OK applies
constexpr int KPIACT_STYLEBOX = 8;
constexpr int KPIACT_ANY = KPIACT_DIALOG | KPIACT_APPLY | KPIACT_PREVIEW;

// k32kPiGetInfo flags.
constexpr int KPIINFO_DEFAULT_OPTIONS = 1;
constexpr int KPIINFO_HELP = 4;

// Error codes recorded by plug-ins and hosts.
constexpr int KPIERR_NONE = 0;
constexpr int KPIERR_REFUSED = 3200;      // name, no action bit, no object
constexpr int KPIERR_NO_MEMORY = 1001;
constexpr int KPIERR_TOO_SMALL = 5404;    // source under 10 pixels
constexpr int KPIERR_LOAD = 4029;         // host: plug-in library not loadable
constexpr int KPIERR_ENTRY = 21010;       // host: entry point, item or block missing
constexpr int KPIERR_IMAGE_TYPE = 21011;  // host: image type not accepted
constexpr int KPIERR_READ = 25064;        // host: image not readable
// Module number of the plug-in base library in error records.
constexpr int KPI_MODULE_BASE = 70707;

// k32kPiGetUIParam result kinds.
constexpr int KPI_RESULT_KEEP = 0;
constexpr int KPI_RESULT_TIF = 1;
constexpr int KPI_RESULT_GIF = 2;

// ---- entry points -----------------------------------------------------------------

extern "C" {
using PFN_k32kPiQueryItems = int (*)(tagDSPiItem** ppItem);
using PFN_k32kPiGetInfo = int (*)(const char* name, HWND hwnd, int flags, void* out);
using PFN_k32kPiAction = int (*)(const char* name, HWND hwnd, int flags, int nActionParam,
                                 void* options, int imageType, void* src, void* srcMask,
                                 void** ppDest, DSAIK32PCB* pcb);
using PFN_k32kPiAskStyler = int (*)(const char* name, int count, void* out);
using PFN_k32kPiAskVariation = int (*)(const char* name, void* options, int count, void* out);
using PFN_k32kPiSetUIStatus = void (*)(int mailAvailable);
using PFN_k32kPiGetUIParam = void (*)(int* resultKind, int* showResult);
}

inline constexpr char KPI_EXPORT_QUERY_ITEMS[] = "k32kPiQueryItems";
inline constexpr char KPI_EXPORT_GET_INFO[] = "k32kPiGetInfo";
inline constexpr char KPI_EXPORT_ACTION[] = "k32kPiAction";
inline constexpr char KPI_EXPORT_ASK_STYLER[] = "k32kPiAskStyler";
inline constexpr char KPI_EXPORT_ASK_VARIATION[] = "k32kPiAskVariation";
inline constexpr char KPI_EXPORT_SET_UI_STATUS[] = "k32kPiSetUIStatus";
inline constexpr char KPI_EXPORT_GET_UI_PARAM[] = "k32kPiGetUIParam";
