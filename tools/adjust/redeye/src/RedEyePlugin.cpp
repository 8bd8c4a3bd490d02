// The red-eye removal plug-in: one item, "Red Eye", on 24-bit colour
// pictures. With a dialog flag the action opens the red-eye dialog, where
// the user marks the eyes and sets the strength (kept in the host's option
// block on OK); with the apply flag alone it corrects the eyes the option
// block marks.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../ui/RedEyeDialog.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "kpibase/KPIPlugin.h"
#include "kpibase/KpiExports.h"
#include "kpibase/KpiProtocol.h"
#include "platform/Modules.h"
#include "platform/ResourceLibrary.h"
#include "redeye/RedEyeFix.h"
#include "res/redeye.h"

namespace {

constexpr UINT kNameText = res::redeye::text::ItemName;
constexpr UINT kMenuText = res::redeye::text::MenuText;
constexpr UINT kMenuGroupText = res::redeye::text::MenuGroup;
constexpr int kCategory = 3;
constexpr int kImageTypeMask = 2;  // 24-bit colour
constexpr int kActionParam = 6;
constexpr int kErrorModule = 70720;
constexpr int kMinimumSide = 10;

// Error places.
constexpr int kPlaceInfoName = 10;
constexpr int kPlaceNoActionBit = 20;
constexpr int kPlaceActionName = 21;
constexpr int kPlaceTooSmall = 22;
constexpr int kPlaceNoResult = 23;

void Record(int code, int place) { c32SetDLLErrInfo(nullptr, code, kErrorModule, 0, 1, place); }

void ModuleMarker() {}

// The plug-in's texts and dialog: the resource library of its own name.
HINSTANCE Resources() {
  static HINSTANCE resources = [] {
    const std::filesystem::path path = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&ModuleMarker));
    return path.empty() ? nullptr : LoadResourceLibrary(path.stem().string().c_str());
  }();
  return resources;
}

void SetDefaults(void* block) { SetDefaultRedEyeOption(static_cast<REDEYEOPTION*>(block)); }

int RedEyeAction(HWND hwnd, int flags, int, void* options, int imageType, void* src, void*, void** ppDest,
                 DSAIK32PCB*) {
  auto* source = static_cast<HBUF32>(src);
  int width = 0, height = 0, bytes = 0;
  if (!source || !(imageType & kImageTypeMask) || !buf32GetWHU(source, &width, &height, &bytes) || bytes != 3)
    return 0;
  if (width < kMinimumSide || height < kMinimumSide) {
    Record(KPIERR_TOO_SMALL, kPlaceTooSmall);
    return 0;
  }
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
  if (!buf32GetMem(source, 0, 0, width, height, pixels.data())) return 0;

  // The action works on its own copy; the host's block changes only when
  // the dialog ends with OK.
  REDEYEOPTION option;
  SetDefaultRedEyeOption(&option);
  if (options) std::memcpy(&option, options, sizeof option);
  ClampRedEyeOption(option, width, height);
  if (flags & (KPIACT_DIALOG | KPIACT_PREVIEW)) {
    if (!RunRedEyeDialog(Resources(), hwnd, pixels.data(), width, height, option)) return 0;
    if (options) std::memcpy(options, &option, sizeof option);
    if (!(flags & (KPIACT_PREVIEW | KPIACT_APPLY))) return 1;
  }
  if (!ppDest) return 1;
  // Nothing marked or nothing red: there is no result to write.
  if (FixRedEyes(option, pixels.data(), width, height) == 0) return 0;
  auto** result = reinterpret_cast<HBUF32*>(ppDest);
  const bool allocated = !*result;
  if (allocated && !buf32Alloc(result, 24, width, height, BUF32_KIND_PLAIN, nullptr)) {
    Record(KPIERR_NO_MEMORY, kPlaceNoResult);
    return 0;
  }
  if (!buf32MergeMem(*result, 0, 0, pixels.data(), width, height)) {
    if (allocated) ResetBuf0(ppDest);
    return 0;
  }
  return 1;
}

const KpiItemTable kRedEyeItem{
    .resources = &Resources,
    .nameText = kNameText,
    .menuText = kMenuText,
    .menuGroupText = kMenuGroupText,
    .needsName = true,
    .category = kCategory,
    .optionSize = REDEYEOPTION_SIZE,
    .imageTypeMask = kImageTypeMask,
    .actionParam = kActionParam,
    .capsFlags = KPI_CAPS_BASE,
    .flagA = 1,
    .flagB = 1,
    .kindFlags = KPI_KIND_FILTER,
    .errorModule = kErrorModule,
    .infoName = {1, kPlaceInfoName},
    .noActionBit = {1, kPlaceNoActionBit},
    .actionName = {1, kPlaceActionName},
    .noItemMemory = nullptr,
    .setDefaults = &SetDefaults,
    .defaultsNeedBlock = true,
    .helpFile = nullptr,
    .helpContext = 0,
    .action = &RedEyeAction,
};

}  // namespace

KPI_ITEM_EXPORTS(kRedEyeItem)
