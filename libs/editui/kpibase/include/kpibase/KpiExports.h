#pragma once
// The protocol's entry points for a plug-in that offers one item and does
// not derive from CKPIPlugin. The plug-in describes its item in a
// KpiItemTable (texts, item record, error places, default options, help)
// and hands over its action; KPI_ITEM_EXPORTS defines the exports over the
// table. The shared code answers the item query, the info request and the
// styler and variation questions, and refuses an action without an action
// bit or under a foreign name before the plug-in's own action runs.
//
// A plug-in whose host reads a choice back after the action (the UI status
// and UI parameter exports) adds KPI_UI_STATUS_EXPORTS with its two hooks.

#include <string>

#include "kpibase/KpiProtocol.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

// The two place numbers an error record carries beside the module.
struct KpiPlace {
  int group;
  int place;
};

// The plug-in's action once flags and name have been checked.
using KpiItemAction = int (*)(HWND hwnd, int flags, int actionParam, void* options, int imageType,
                              void* src, void* srcMask, void** ppDest, DSAIK32PCB* pcb);

struct KpiItemTable {
  // Texts: the item name, its menu text and sub-menu text in `resources`.
  HINSTANCE (*resources)();
  UINT nameText;
  UINT menuText;
  UINT menuGroupText;
  // Without its name text the plug-in offers no item.
  bool needsName;

  // The item record.
  int category;
  int optionSize;
  int imageTypeMask;
  int actionParam;
  int capsFlags;
  int flagA;
  int flagB;
  int kindFlags;

  // Errors are recorded under this module at these places.
  int errorModule;
  KpiPlace infoName;     // info asked under a foreign name
  KpiPlace noActionBit;  // action without an action bit
  KpiPlace actionName;   // action under a foreign name
  // Null: a failed item allocation is not recorded.
  const KpiPlace* noItemMemory;

  // Fills an option block with the defaults.
  void (*setDefaults)(void* block);
  // Asking for the defaults without a block fails instead of being ignored.
  bool defaultsNeedBlock;

  // The help record: this file (with its window suffix) in the plug-in's
  // folder and context. Null file: no help record.
  const char* helpFile;
  int helpContext;

  KpiItemAction action;
};

// Whether `name` is the item's name `own`, compared without case on the
// length of the item record's name field. An empty `own` matches nothing.
bool KpiNameMatches(const std::string& own, const char* name);

// The shared entry points; `marker` is an address inside the plug-in module.
int KpiItemQuery(const KpiItemTable& table, tagDSPiItem** ppItem);
int KpiItemGetInfo(const KpiItemTable& table, void (*marker)(), const char* name, int flags,
                   void* out);
int KpiItemRunAction(const KpiItemTable& table, const char* name, HWND hwnd, int flags,
                        int actionParam, void* options, int imageType, void* src, void* srcMask,
                     void** ppDest, DSAIK32PCB* pcb);

// Defines the five protocol exports over `table` (a KpiItemTable). Use once,
// in one source of the plug-in, after the table's definition.
#define KPI_ITEM_EXPORTS(table)                                                                   \
  namespace {                                                                                     \
  void KpiItemModuleMarker() {}                                                                   \
  }                                                                                               \
  extern "C" VMB_EXPORT int k32kPiQueryItems(tagDSPiItem** ppItem) {                              \
    return KpiItemQuery(table, ppItem);                                                           \
  }                                                                                               \
  extern "C" VMB_EXPORT int k32kPiGetInfo(const char* name, HWND, int flags, void* out) {         \
    return KpiItemGetInfo(table, &KpiItemModuleMarker, name, flags, out);                         \
  }                                                                                               \
  extern "C" VMB_EXPORT int k32kPiAction(const char* name, HWND hwnd, int flags, int actionParam, \
                                         void* options, int imageType, void* src, void* srcMask,  \
                                         void** ppDest, DSAIK32PCB* pcb) {                        \
    return KpiItemRunAction(table, name, hwnd, flags, actionParam, options, imageType, src,       \
                            srcMask, ppDest, pcb);                                                \
  }                                                                                               \
  extern "C" VMB_EXPORT int k32kPiAskStyler(const char*, int, void*) { return 0; }                \
  extern "C" VMB_EXPORT int k32kPiAskVariation(const char*, void*, int, void*) { return 0; }

// Defines the UI status exports over the plug-in's two hooks:
// void setStatus(int mailAvailable) and void getParam(int* resultKind, int* showResult).
#define KPI_UI_STATUS_EXPORTS(setStatus, getParam)                                              \
  extern "C" VMB_EXPORT void k32kPiSetUIStatus(int mailAvailable) { setStatus(mailAvailable); } \
  extern "C" VMB_EXPORT void k32kPiGetUIParam(int* resultKind, int* showResult) {               \
    getParam(resultKind, showResult);                                                           \
  }
