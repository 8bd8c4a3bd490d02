#pragma once
// The effect settings library: the table of the engine's 36 effects as items
// that hosts list in their menus, the settings dialog of an effect, the
// conversion of older option blocks, and applying an effect through the
// engine (k32Fe/k32Fe.h) to one or several objects. Hosts call it by effect
// name (the item's name, compared case-sensitively); the library is loaded
// as "k32FeUI_s" from the program folder.
//
// Failures are recorded in the module error record of k32Comm
// (c32SetDLLErrInfo): 3200 for a bad name, count or flag set, 1001 when out
// of memory, 5200 when the user cancelled a dialog.

#include <cstddef>
#include <cstdint>

#include "k32Fe/k32Fe.h"
#include "kpibase/KpiProtocol.h"
#include "platform/WinTypes.h"

// ---- the item table ------------------------------------------------------------------

constexpr int FE_NAME_SIZE = 16;
constexpr int FE_MENU_TEXT_SIZE = 64;

// One effect item (200 bytes); its first 180 bytes are laid out like the
// plug-in item tagDSPiItem, so a host lists both alike.
struct DSFEITEM {
  char szName[FE_NAME_SIZE];            // 0: what hosts pass to the entry points
  char szMenuText[FE_MENU_TEXT_SIZE];   // 16
  char szMenuGroup[FE_MENU_TEXT_SIZE];  // 80
  int32_t nGroup;                       // 144: 0..7
  int32_t nOptionSize;                  // 148: bytes of the option block
  int32_t nImageTypeMask;               // 152: source types accepted
  int32_t nActionParam;                 // 156: handed back as the action parameter
  int32_t nEngineFlags;                 // 160: K32FE_FLAG_ACTION_EX
  int32_t nField164;                    // 164: 0
  int32_t nField168;                    // 168: 1
  int32_t nField172;                    // 172: 2
  int32_t nField176;                    // 176: 1
  int32_t nIndex;                       // 180: effect number 0..35
  BYTE reserved[16];                    // 184: 0
};
static_assert(sizeof(DSFEITEM) == 200);
static_assert(offsetof(DSFEITEM, nGroup) == 144 && offsetof(DSFEITEM, nEngineFlags) == 160 &&
              offsetof(DSFEITEM, nIndex) == 180 && offsetof(DSFEITEM, reserved) == 184);
static_assert(offsetof(DSFEITEM, nOptionSize) == offsetof(tagDSPiItem, nOptionSize) &&
              offsetof(DSFEITEM, nActionParam) == offsetof(tagDSPiItem, nActionParam));

constexpr int FE_ITEM_COUNT = K32FE_EFFECT_COUNT;

// Menu groups (the item's nGroup).
constexpr int FE_GROUP_FOCUS = 0;
constexpr int FE_GROUP_NOISE = 1;
constexpr int FE_GROUP_CAMERA_LENS = 2;
constexpr int FE_GROUP_2D = 3;
constexpr int FE_GROUP_3D = 4;
constexpr int FE_GROUP_PAINTING = 5;
constexpr int FE_GROUP_SPECIAL = 6;
constexpr int FE_GROUP_OTHERS = 7;

// One object of a multi-object apply (filled by the host through callback
// code 1009, or from its tagMultObj list of code 1006).
struct EFFECTMULTIOBJ {
  void* pSrcBuf;
  void* pSrcMask;
  void** ppDestBuf;   // receives the object's result
  void** ppDestMask;  // receives the object's result mask; null when the host takes none
};

// Action flags of k32FeDoAction (as the plug-in protocol's KPIACT_*).
constexpr int FE_ACTION_OPTIONS_ONLY = 1;  // settings dialog, no apply (with 8: Stylebox sample)
constexpr int FE_ACTION_APPLY = 2;         // apply without a dialog
constexpr int FE_ACTION_PREVIEW = 4;       // settings dialog whose OK applies
constexpr int FE_ACTION_STYLEBOX = 8;

// Host callback codes this library sends (beside the progress codes 1, 2, 4).
constexpr int FE_CB_OBJECT_COUNT = 1005;     // (0, 0, int* count)
constexpr int FE_CB_OBJECTS = 1006;          // (0, 0, tagMultObj* list)
constexpr int FE_CB_OBJECTS_EX = 1009;       // (0, 0, EFFECTMULTIOBJ* list)
constexpr int FE_CB_OPTIONS_CHANGED = 1015;  // (0, size, converted block)

// Error codes.
constexpr int FE_ERR_REFUSED = 3200;
constexpr int FE_ERR_NO_MEMORY = 1001;
constexpr int FE_ERR_CANCELLED = 5200;

// ---- entry points ----------------------------------------------------------------------

extern "C" {

// *table = the library's 36 items (read in place, never freed by the host);
// answers 36, or -1 when the table could not be built.
int k32FeQueryItems(DSFEITEM** table);

// Writes the default option block of effect `name` into `out`. a and b are
// not used. 1 on success, 0 for an unknown name (3200) or when the engine
// fails. "Warping" with an out block writes {1, 1}; "Custom Mapper" leaves
// the first 12 bytes of `out` as they were.
int k32FeDoGetInfo(const char* name, int a, int b, void* out);

// Runs the settings dialog and/or applies effect `name` (flags: FE_ACTION_*).
// `options` is the host's block of any release (converted into a copy when
// older; the host's block is not changed, it learns the new block through
// callback 1015 after a dialog). 1 on success, 0 on cancel or failure.
int k32FeDoAction(const char* name, HWND parent, int flags, int actionParam, void* options,
                  int imageType, void* source, void* mask, void** result, DSAIK32PCB* progress);

// Presets of effect `name`: with count 0 their number; else copies the first
// min(count, number) blocks back to back into `out` and answers how many.
int k32FeAskStyler(const char* name, int count, void* out);

// Variations around `options` of effect `name`: with count 0 how many the
// effect offers; else writes min(count, that) blocks into `out` and answers
// the position of the block that matches the given setting. `options` is
// never written.
int k32FeAskVariation(const char* name, void* options, int count, void* out);

// Scales the size-like field of the block of effect `index` (Facet, Puzzle,
// Tile, Blast, Windy) for a thumbnail of the image: in place when `out` is
// null, else into `out`. 1 when the effect has such a field.
int k32FeConvertToRatioOption(int index, int imageWidth, int imageHeight, int thumbWidth,
                              int thumbHeight, void* options, void* out);

// The object last picked in the thumbnail pick dialog (0 at load), kept
// between its runs: get answers it, set changes it and answers it.
int PickByThumbnail_get_CurrentPickIndex();
int PickByThumbnail_set_CurrentPickIndex(int index);

using PFN_k32FeQueryItems = int (*)(DSFEITEM**);
using PFN_k32FeDoGetInfo = int (*)(const char*, int, int, void*);
using PFN_k32FeDoAction = int (*)(const char*, HWND, int, int, void*, int, void*, void*, void**,
                                  DSAIK32PCB*);
using PFN_k32FeAskStyler = int (*)(const char*, int, void*);
using PFN_k32FeAskVariation = int (*)(const char*, void*, int, void*);
using PFN_k32FeConvertToRatioOption = int (*)(int, int, int, int, int, void*, void*);
}  // extern "C"
