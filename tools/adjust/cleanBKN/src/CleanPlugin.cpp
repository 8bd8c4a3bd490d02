// The background cleaning plug-in: one item, "Background", on 24-bit
// colour and 8-bit grey pictures (a scanned page, a photo of a document).
// With a dialog flag the action opens the cleaning dialog with its preview
// and strength (kept in the host's option block on OK); with the apply flag
// alone it cleans with the option block's settings. The dialog also asks how
// the host keeps the cleaned page (over the picture, as a grey TIF file or a
// black and white GIF file beside it) and whether it sends it by e-mail
// (offered only when the host said mail can be sent); the host reads that
// choice after the action.

#include <cstring>
#include <filesystem>
#include <string>

#include "../ui/CleanDialog.h"
#include "k32Base/k32Base.h"
#include "kpibase/KPIPlugin.h"
#include "kpibase/KpiExports.h"
#include "kpibase/KpiPixelFilter.h"
#include "kpibase/KpiProtocol.h"
#include "platform/Modules.h"
#include "platform/ResourceLibrary.h"
#include "cleanBKN/CleanBackground.h"
#include "res/cleanBKN.h"

namespace {

constexpr UINT kNameText = res::cleanBKN::text::ItemName;
constexpr UINT kMenuText = res::cleanBKN::text::MenuText;
constexpr UINT kMenuGroupText = res::cleanBKN::text::MenuGroup;
constexpr int kCategory = 3;
constexpr int kImageTypeMask = 2 | 32;  // 24-bit colour, 8-bit grey
constexpr int kActionParam = 6;
constexpr int kErrorModule = 70721;
constexpr int kMinimumSide = 10;

// Error places.
constexpr int kPlaceInfoName = 10;
constexpr int kPlaceNoActionBit = 20;
constexpr int kPlaceActionName = 21;
constexpr int kPlaceTooSmall = 22;
constexpr int kPlaceNoResult = 23;

void ModuleMarker() {}

// Whether the host can send mail, and the choice of the last dialog the
// host reads after the action.
int g_mailAvailable = 0;
CLEANKEEP g_keep{};

// The plug-in's texts and dialog: the resource library of its own name.
HINSTANCE Resources() {
  static HINSTANCE resources = [] {
    const std::filesystem::path path = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&ModuleMarker));
    return path.empty() ? nullptr : LoadResourceLibrary(path.stem().string().c_str());
  }();
  return resources;
}

void SetDefaults(void* block) { SetDefaultCleanOption(static_cast<CLEANBKNOPTION*>(block)); }

void SetUIStatus(int mailAvailable) { g_mailAvailable = mailAvailable != 0; }

void GetUIParam(int* resultKind, int* sendByMail) {
  if (resultKind) *resultKind = g_keep.kind;
  if (sendByMail) *sendByMail = g_keep.sendByMail;
}

int CleanAction(HWND hwnd, int flags, int, void* options, int imageType, void* src, void*, void** ppDest,
                DSAIK32PCB*) {
  CLEANBKNOPTION option{};
  const KpiPixelFilter filter{
      .imageTypeMask = kImageTypeMask,
      .takesGrey = true,
      .minimumSide = kMinimumSide,
      .errorModule = kErrorModule,
      .placeTooSmall = kPlaceTooSmall,
      .placeNoResult = kPlaceNoResult,
      .prepare =
          [&](const KpiPixels&) {
            option = ReadCleanOption(options);
            // A run without the dialog keeps the page in place.
            g_keep = CLEANKEEP{};
          },
      .dialog =
          [&](KpiPixels& pixels) {
            CLEANKEEP keep{};
            keep.mailAvailable = g_mailAvailable != 0;
            if (!RunCleanDialog(Resources(), hwnd, pixels.data.data(), pixels.width, pixels.height, pixels.bytes,
                                option, keep))
              return false;
            g_keep = keep;
            if (options) std::memcpy(options, &option, sizeof option);
            return true;
          },
      .apply =
          [&](KpiPixels& pixels) {
            return CleanBackground(option, pixels.data.data(), pixels.width, pixels.height, pixels.bytes);
          },
  };
  return KpiRunPixelFilter(filter, flags, imageType, src, ppDest);
}

const KpiItemTable kCleanItem{
    .resources = &Resources,
    .nameText = kNameText,
    .menuText = kMenuText,
    .menuGroupText = kMenuGroupText,
    .needsName = true,
    .category = kCategory,
    .optionSize = CLEANBKNOPTION_SIZE,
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
    .action = &CleanAction,
};

}  // namespace

KPI_ITEM_EXPORTS(kCleanItem)
KPI_UI_STATUS_EXPORTS(SetUIStatus, GetUIParam)
