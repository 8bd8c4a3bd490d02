/*
 * Implements the plug-in entry points once, driven by a KpiItemTable that holds what differs
 * between plug-ins. A host first has KpiItemQuery fill the item record, then passes the item's
 * name back to KpiItemGetInfo and KpiItemRunAction, which compare it with the table's own name
 * before doing anything. Texts are loaded from the table's resources on each call, and name or
 * flag refusals are recorded with a place from the table, so the host can read the error
 * afterwards.
 */
#include "kpibase/KpiExports.h"

#include <algorithm>
#include <cstring>

#include "k32Comm/ErrorRecord.h"
#include "k32Comm/PathHelpers.h"
#include "kpibase/KPIPlugin.h"
#include "platform/Modules.h"
#include "platform/ResourceLibrary.h"
#include "platform/TextCodec.h"

namespace {

constexpr char kItemHelpSuffix[] = ">m";

// Cuts the text to leave room for the terminator and zeroes the rest, so no old bytes remain in a
// reused record. In a field of 8, "Sharpening" becomes "Sharpen" and a null.
template <size_t N>
void CopyItemField(char (&field)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

std::string ItemText(const KpiItemTable& table, UINT id) {
  return platform::LoadResourceString(table.resources(), id);
}

void RefuseItem(const KpiItemTable& table, int code, KpiPlace at) {
  c32SetDLLErrInfo(nullptr, code, table.errorModule, 0, at.group, at.place);
}

bool ItemNameMatches(const KpiItemTable& table, const char* name) {
  return KpiNameMatches(ItemText(table, table.nameText), name);
}

// Writes exactly sizeof(KPIHELPINFO) bytes, so out must be at least that large. The folder comes
// from the module that contains marker; if it can't be found, the folder stays empty and "fx.chm"
// is stored as "fx.chm>m".
void WriteItemHelp(const KpiItemTable& table, void (*marker)(), void* out) {
  KPIHELPINFO help{};
  char modulePath[MAX_PATH] = {};
  char folder[MAX_PATH] = {};
  HINSTANCE module = KpiOwnModule(marker);
  if (module && GetModuleFileName(module, modulePath, sizeof modulePath) > 0)
    kfdSplitPathname(modulePath, nullptr, folder);
  CopyItemField(help.szHelpFile, std::string(folder) + table.helpFile + kItemHelpSuffix);
  help.nHelpContext = table.helpContext;
  std::memcpy(out, &help, sizeof help);
}

}  // namespace

bool KpiNameMatches(const std::string& own, const char* name) {
  if (!name || own.empty()) return false;
  const size_t limit = KPI_NAME_SIZE - 1;
  // The own name is cut to the limit, so a name shortened to that length still matches. The given
  // name is read one character further: a longer one therefore differs in length and fails,
  // without scanning past that point.
  return platform::EqualsNoCaseAscii(std::string_view(name, strnlen(name, limit + 1)),
                                     std::string_view(own.data(), std::min(own.size(), limit)));
}

int KpiItemQuery(const KpiItemTable& table, tagDSPiItem** ppItem) {
  if (!ppItem) return 0;
  const std::string name = ItemText(table, table.nameText);
  // Tested before the allocation, so a refusal leaves no block behind.
  if (table.needsName && name.empty()) return 0;
  // With a null *ppItem the record is allocated here and the caller must release it with
  // GlobalFree. Otherwise the caller's own record is filled in place.
  if (!*ppItem) {
    *ppItem = static_cast<tagDSPiItem*>(GlobalAlloc(GMEM_ZEROINIT, sizeof(tagDSPiItem)));
    if (!*ppItem) {
      if (table.noItemMemory) RefuseItem(table, KPIERR_NO_MEMORY, *table.noItemMemory);
      return 0;
    }
  }
  tagDSPiItem& item = **ppItem;
  CopyItemField(item.szName, name);
  CopyItemField(item.szMenuText, ItemText(table, table.menuText));
  CopyItemField(item.szMenuGroup, ItemText(table, table.menuGroupText));
  item.nCategory = table.category;
  item.nOptionSize = table.optionSize;
  item.nImageTypeMask = table.imageTypeMask;
  item.nActionParam = table.actionParam;
  item.nCapsFlags = table.capsFlags;
  item.bFlagA = table.flagA;
  item.bFlagB = table.flagB;
  item.nKindFlags = table.kindFlags;
  item.nReserved = -1;
  return 1;
}

int KpiItemGetInfo(const KpiItemTable& table, void (*marker)(), const char* name, int flags,
                   void* out) {
  if (!ItemNameMatches(table, name)) {
    RefuseItem(table, KPIERR_REFUSED, table.infoName);
    return 0;
  }
  if (flags & KPIINFO_DEFAULT_OPTIONS) {
    // A null block is an error just for tables that set defaultsNeedBlock; for the others the call
    // goes on and still returns 1.
    if (out)
      table.setDefaults(out);
    else if (table.defaultsNeedBlock)
      return 0;
  }
  if ((flags & KPIINFO_HELP) && out && table.helpFile) WriteItemHelp(table, marker, out);
  return 1;
}

int KpiItemRunAction(const KpiItemTable& table, const char* name, HWND hwnd, int flags,
                     int actionParam, void* options, int imageType, void* src, void* srcMask,
                     void** ppDest, DSAIK32PCB* pcb) {
  // Each refusal records its own place, so the host can tell a missing action bit from a wrong
  // name. The bit is tested first, and the action's own return value is passed on unchanged.
  if (!(flags & KPIACT_ANY)) {
    RefuseItem(table, KPIERR_REFUSED, table.noActionBit);
    return 0;
  }
  if (!ItemNameMatches(table, name)) {
    RefuseItem(table, KPIERR_REFUSED, table.actionName);
    return 0;
  }
  return table.action(hwnd, flags, actionParam, options, imageType, src, srcMask, ppDest, pcb);
}
