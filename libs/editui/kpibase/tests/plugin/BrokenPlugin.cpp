// Plug-ins a host must refuse: one without an action entry point, one whose
// item name fills its field without an end.

#include <cstring>

#include "kpibase/KpiProtocol.h"
#include "platform/Export.h"

extern "C" VMB_EXPORT int k32kPiQueryItems(tagDSPiItem** ppItem) {
  if (!*ppItem) *ppItem = static_cast<tagDSPiItem*>(GlobalAlloc(GMEM_ZEROINIT, sizeof(tagDSPiItem)));
#ifdef KPI_BROKEN_NAME
  std::memset((*ppItem)->szName, 'A', sizeof (*ppItem)->szName);
  std::memset((*ppItem)->szMenuText, 'B', sizeof (*ppItem)->szMenuText);
#else
  std::strcpy((*ppItem)->szName, "NoAction");
#endif
  (*ppItem)->nImageTypeMask = 2;
  (*ppItem)->nKindFlags = 1;
  (*ppItem)->nReserved = -1;
  return 1;
}

extern "C" VMB_EXPORT int k32kPiGetInfo(const char*, HWND, int, void*) {
  return 1;
}

#ifdef KPI_BROKEN_NAME
extern "C" VMB_EXPORT int k32kPiAction(const char*, HWND, int, int,
                                                                   void*, int, void*, void*,
                                                                   void**, DSAIK32PCB*) {
  return 1;
}
#endif
