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
#include <vector>

#include "../ui/CleanDialog.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "kpibase/KPIPlugin.h"
#include "kpibase/KpiExports.h"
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

void Record(int code, int place) { c32SetDLLErrInfo(nullptr, code, kErrorModule, 0, 1, place); }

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
  auto* source = static_cast<HBUF32>(src);
  int width = 0, height = 0, bytes = 0;
  if (!source || !(imageType & kImageTypeMask) || !buf32GetWHU(source, &width, &height, &bytes) ||
      (bytes != 3 && bytes != 1))
    return 0;
  if (width < kMinimumSide || height < kMinimumSide) {
    Record(KPIERR_TOO_SMALL, kPlaceTooSmall);
    return 0;
  }
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(bytes));
  if (!buf32GetMem(source, 0, 0, width, height, pixels.data())) return 0;

  // The action works on its own copy; the host's block changes only when
  // the dialog ends with OK.
  CLEANBKNOPTION option = ReadCleanOption(options);
  // A run without the dialog keeps the page in place.
  g_keep = CLEANKEEP{};
  if (flags & (KPIACT_DIALOG | KPIACT_PREVIEW)) {
    CLEANKEEP keep{};
    keep.mailAvailable = g_mailAvailable != 0;
    if (!RunCleanDialog(Resources(), hwnd, pixels.data(), width, height, bytes, option, keep)) return 0;
    g_keep = keep;
    if (options) std::memcpy(options, &option, sizeof option);
    if (!(flags & (KPIACT_PREVIEW | KPIACT_APPLY))) return 1;
  }
  if (!ppDest) return 1;
  if (!CleanBackground(option, pixels.data(), width, height, bytes)) return 0;
  auto** result = reinterpret_cast<HBUF32*>(ppDest);
  const bool allocated = !*result;
  if (allocated && !buf32Alloc(result, bytes * 8, width, height, BUF32_KIND_PLAIN, nullptr)) {
    Record(KPIERR_NO_MEMORY, kPlaceNoResult);
    return 0;
  }
  if (!buf32MergeMem(*result, 0, 0, pixels.data(), width, height)) {
    if (allocated) ResetBuf0(ppDest);
    return 0;
  }
  return 1;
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
