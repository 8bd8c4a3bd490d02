// The red-eye removal plug-in: one item, "Red Eye", on 24-bit colour
// pictures. With a dialog flag the action opens the red-eye dialog, where
// the user marks the eyes and sets the strength (kept in the host's option
// block on OK); with the apply flag alone it corrects the eyes the option
// block marks.

#include <cstring>
#include <filesystem>
#include <string>

#include "../ui/RedEyeDialog.h"
#include "k32Base/k32Base.h"
#include "kpibase/KPIPlugin.h"
#include "kpibase/KpiExports.h"
#include "kpibase/KpiPixelFilter.h"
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
  REDEYEOPTION option;
  const KpiPixelFilter filter{
      .imageTypeMask = kImageTypeMask,
      .takesGrey = false,
      .minimumSide = kMinimumSide,
      .errorModule = kErrorModule,
      .placeTooSmall = kPlaceTooSmall,
      .placeNoResult = kPlaceNoResult,
      .prepare =
          [&](const KpiPixels& pixels) {
            SetDefaultRedEyeOption(&option);
            if (options) std::memcpy(&option, options, sizeof option);
            ClampRedEyeOption(option, pixels.width, pixels.height);
          },
      .dialog =
          [&](KpiPixels& pixels) {
            if (!RunRedEyeDialog(Resources(), hwnd, pixels.data.data(), pixels.width, pixels.height, option))
              return false;
            if (options) std::memcpy(options, &option, sizeof option);
            return true;
          },
      // Nothing marked or nothing red: there is no result to write.
      .apply =
          [&](KpiPixels& pixels) {
            return FixRedEyes(option, pixels.data.data(), pixels.width, pixels.height) != 0;
          },
  };
  return KpiRunPixelFilter(filter, flags, imageType, src, ppDest);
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
