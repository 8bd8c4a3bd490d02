// The lens distortion plug-in: one item, "Lens Distortion", that rotates and
// straightens a 24-bit colour picture. With a dialog flag the action opens
// the lens dialog with its before/after preview; with the apply flag alone
// it applies the settings of the option block.

#include <cstring>
#include <filesystem>
#include <string>

#include "Barrelfix/LensDialogHost.h"
#include "Barrelfix/LensOption.h"
#include "Barrelfix/LensRun.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "kpibase/KPIPlugin.h"
#include "kpibase/KpiExports.h"
#include "kpibase/KpiProtocol.h"
#include "platform/Modules.h"
#include "platform/ResourceLibrary.h"
#include "res/Barrelfix.h"

namespace {

constexpr UINT kNameText = res::Barrelfix::text::ItemName;
constexpr UINT kMenuText = res::Barrelfix::text::MenuText;
constexpr UINT kMenuGroupText = res::Barrelfix::text::MenuGroup;
constexpr int kCategory = 3;
constexpr int kImageTypeMask = 2;
constexpr int kActionParam = 6;
constexpr int kHelpContext = 11191;
constexpr char kHelpFile[] = "kpi.hlp";
constexpr int kMinimumSide = 10;

// Error places.
constexpr int kPlaceInfoName = 330;
constexpr int kPlaceNoActionBit = 198;
constexpr int kPlaceActionName = 205;
constexpr int kPlaceTooSmall = 214;
constexpr int kPlaceNoResult = 221;

void Record(int code, int place) {
  c32SetDLLErrInfo(nullptr, code, LENS_ERROR_MODULE, 0, 1, place);
}

void ModuleMarker() {}

// The plug-in's texts and dialogs: the resource library of its own name.
HINSTANCE Resources() {
  static HINSTANCE resources = [] {
    const std::filesystem::path path =
        platform::ModulePathOfAddress(reinterpret_cast<const void*>(&ModuleMarker));
    return path.empty() ? nullptr : LoadResourceLibrary(path.stem().string().c_str());
  }();
  return resources;
}

int AskObjectCount(DSAIK32PCB* pcb) {
  int count = 1;
  if (pcb && pcb->pProcessCBFct) pcb->pProcessCBFct(KPICB_OBJECT_COUNT, 0, 0, &count);
  return count;
}

void SetDefaults(void* block) { SetDefaultLensOption(static_cast<LENSOPTION*>(block)); }

int LensAction(HWND hwnd, int flags, int actionParam, void* options, int imageType, void* src,
               void* srcMask, void** ppDest, DSAIK32PCB* pcb) {
  // The action always works on its own copy: a current block verbatim, an
  // older one converted. The host's block changes only when the dialog ends
  // with OK.
  LENSOPTION block{};
  int32_t hostSize = 0;
  if (options) std::memcpy(&hostSize, options, sizeof hostSize);
  const bool converted = hostSize != LENSOPTION_SIZE;
  if (options)
    ConvertLensOption(&block, options);
  else
    SetDefaultLensOption(&block);

  auto* source = static_cast<HBUF32>(src);
  auto** result = reinterpret_cast<HBUF32*>(ppDest);
  if (!source || !result) return 0;
  if (!*result) {
    BUFINFO info{};
    if (!buf32GetInfo(source, &info)) return 0;
    if (info.width < kMinimumSide || info.height < kMinimumSide) {
      Record(KPIERR_TOO_SMALL, kPlaceTooSmall);
      return 0;
    }
    if (!buf32Alloc(result, static_cast<int>(info.bitsPerPixel), info.width, info.height,
                    BUF32_KIND_PLAIN, nullptr)) {
      Record(KPIERR_NO_MEMORY, kPlaceNoResult);
      return 0;
    }
  }

  if (flags & (KPIACT_DIALOG | KPIACT_PREVIEW)) {
    block.bFitToFrame = 1;
    LENSDIALOGCALL call{hwnd,        source,  static_cast<HBUF32>(srcMask), result,
                        imageType,   actionParam, flags, &block,           pcb};
    const int answer = RunLensDialog(Resources(), call);
    if (answer == 0 || answer == -1) return 0;
    if (options && answer == 1) {
      ClearLensSlots(block);
      if (hostSize >= LENSOPTION_SIZE) std::memcpy(options, &block, sizeof block);
    }
    if (converted && pcb && pcb->pProcessCBFct)
      pcb->pProcessCBFct(KPICB_OPTIONS_CHANGED, 0, LENSOPTION_SIZE, &block);
    return 1;
  }

  // Apply without a dialog.
  if (pcb && AskObjectCount(pcb) > 1) return 0;
  block.nApplied = 0;
  block.bFitToFrame = 0;
  // A stored block never says that a rotation is pending, but this run has
  // no rotated picture yet: any angle must be applied.
  block.bRotationPending = block.dRotation != 0;
  LENSRUNTIME run;
  run.hSource = source;
  run.hWarp = source;
  int ok = RotateLensSource(actionParam, block, run, imageType, static_cast<HBUF32>(srcMask));
  if (ok) ok = RunLensCorrection(actionParam, block, run, imageType, result, pcb);
  DropWarpPicture(run);
  if (!ok) {
    ResetBuf0(ppDest);
    return 0;
  }
  return 1;
}

const KpiItemTable kLensItem{
    .resources = &Resources,
    .nameText = kNameText,
    .menuText = kMenuText,
    .menuGroupText = kMenuGroupText,
    .needsName = false,
    .category = kCategory,
    .optionSize = LENSOPTION_SIZE,
    .imageTypeMask = kImageTypeMask,
    .actionParam = kActionParam,
    .capsFlags = KPI_CAPS_BASE,
    .flagA = 1,
    .flagB = 1,
    .kindFlags = KPI_KIND_FILTER,
    .errorModule = LENS_ERROR_MODULE,
    .infoName = {1, kPlaceInfoName},
    .noActionBit = {1, kPlaceNoActionBit},
    .actionName = {1, kPlaceActionName},
    .noItemMemory = nullptr,
    .setDefaults = &SetDefaults,
    .defaultsNeedBlock = false,
    .helpFile = kHelpFile,
    .helpContext = kHelpContext,
    .action = &LensAction,
};

}  // namespace

KPI_ITEM_EXPORTS(kLensItem)
