#pragma once
// The auto-enhancer: a small catalogue of one-click picture enhancements
// (levels, hue and saturation, brightness and contrast, colour balance)
// that the main program lists in its auto-enhance menu, and the means to run
// one on a picture, at once or on a worker thread. The corrections are
// computed by autoenh; texts and bitmaps live in the resource library
// "VmbAutoEnc_Res".

#include <string>
#include <vector>

#include "autoenh/autoenh.h"
#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"

// Statuses a worker run reports.
constexpr int AUTOENH_STATUS_STARTED = 1;
constexpr int AUTOENH_STATUS_FINISHED = 4;
constexpr int AUTOENH_STATUS_CANCELLED = 128;  // failed with the error 5200
constexpr int AUTOENH_STATUS_FAILED = -1;

// Results beside 1 and 0.
constexpr int AUTOENH_BAD_ARGUMENT = -3;
constexpr int AUTOENH_BUFFER_SMALL = -2;

// The caller's record of a worker run: the report function (enhancement
// id, status, caller data; non-zero goes on), the caller's busy flag, which
// the worker sets to 1 when it starts, and the caller data.
struct AUTOENHANCEREPORT {
  int (*pfnReport)(int id, int status, void* data);
  LONG* pBusy;
  void* pData;
};

// An entry's accelerator: the flags byte (0x0F: a virtual key with Shift
// and Ctrl) and the key.
struct AUTOENHANCESHORTCUT {
  BYTE flags;
  WORD key;
};

// Accelerator flags of the entries' shortcuts.
constexpr BYTE AUTOENH_FVIRTKEY = 0x01;
constexpr BYTE AUTOENH_FSHIFT = 0x04;
constexpr BYTE AUTOENH_FCONTROL = 0x08;

// One entry of the enhancement table.
#pragma pack(push, 1)
struct AUTOENHANCEENTRY {
  LONG id;
  LONG nameText;
  LONG menuText;
  LONG extraText;
  LONG titleText;
  LONG bitmap;
  LONG iconRow;
  LONG iconCell;
  BYTE flags;
  BYTE reserved;
  WORD shortcut;
  DWORD typeMask;
};
#pragma pack(pop)
static_assert(sizeof(AUTOENHANCEENTRY) == 40);

// Slots in order; every id is an id of the table.
class IImgAutoEnhancer {
 public:
  virtual int Release() = 0;
  virtual int GetCount() = 0;
  // -3 when the index is negative or not below the count.
  virtual int GetID(int index) = 0;
  // The text methods: a null buffer only with a length of 0 (a size query;
  // otherwise -3); 0 for an id not in the table; -2 with *length set to the
  // size needed (text and its zero) when the text does not fit; else 1.
  virtual int GetName(int id, char* buffer, int* length) = 0;
  virtual int GetMenuText(int id, char* buffer, int* length) = 0;
  virtual int GetExtraText(int id, char* buffer, int* length) = 0;
  virtual int GetTitle(int id, char* buffer, int* length) = 0;
  // 1 with a new 16 x 16 bitmap (the caller's, ddb32Delete), 0 when there is
  // none, -3 when *bitmap is not empty on entry.
  virtual int GetSmallIcon(int id, HBITMAP* bitmap) = 0;
  virtual int GetBitmap(int id, HBITMAP* bitmap) = 0;
  virtual int GetShortcut(int id, AUTOENHANCESHORTCUT* out) = 0;
  // Runs enhancement `id` on `source` into *destination (a buffer of the
  // source's shape is written into, an empty slot receives a new buffer; an
  // indexed picture's corrected palette goes to *destinationPalette). Without
  // `worker`: 1 when the correction succeeded, 0 when not (or for an unknown
  // id). With it: the run goes to a worker thread that reports through
  // `report` (required); 1 when the worker started. -3 when the source,
  // the destination slot or the progress record is missing.
  virtual int Apply(int id, HBUF32 source, HPALETTE palette, HBUF32 mask, DWORD imageType,
                    HBUF32* destination, HPALETTE* destinationPalette, DSAIK32PCB* progress,
                    BOOL worker, AUTOENHANCEREPORT* report) = 0;
  // 1 and the picture types the entry accepts (IMGTYPE_* bits), or 0.
  virtual int GetTypeMask(int id, DWORD* mask) = 0;

 protected:
  ~IImgAutoEnhancer() = default;  // through Release only
};

// Modes of OpenAutoEnhancerDB (the preference AutoFixAction).
constexpr int AUTOENH_MODE_OVERWRITE = 0;
constexpr int AUTOENH_MODE_ASK = 1;
constexpr int AUTOENH_MODE_NEW_NAME = 2;

extern "C" {

// A new enhancer (released through its slot 0), or null when its resource
// library cannot be loaded or memory is short.
IImgAutoEnhancer* CallCreateImgAutoEnhancer();

// Runs enhancement `id` over `files` (full paths; those that do not exist
// are removed after a message) in the modal auto-enhance dialog, saving
// each result as `mode` says. Answers 1.
int OpenAutoEnhancerDB(LPARAM hostId, HWND parent, IImgAutoEnhancer* enhancer, int id,
                       std::vector<std::string>* files, int mode);

}  // extern "C"
