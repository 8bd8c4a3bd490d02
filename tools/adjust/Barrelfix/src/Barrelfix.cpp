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
#include "k32Comm/PathHelpers.h"
#include "kpibase/KPIPlugin.h"
#include "kpibase/KpiProtocol.h"
#include "platform/Modules.h"
#include "platform/ResourceLibrary.h"
#include "platform/TextCodec.h"

namespace {

constexpr UINT kNameText = 102;
constexpr UINT kMenuText = 103;
constexpr UINT kMenuGroupText = 104;
constexpr int kCategory = 3;
constexpr int kImageTypeMask = 2;
constexpr int kActionParam = 6;
constexpr int kHelpContext = 11191;
constexpr char kHelpFile[] = "kpi.hlp";
constexpr char kHelpWindowSuffix[] = ">m";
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

HINSTANCE OwnModule() {
  static HINSTANCE module = KpiOwnModule(&ModuleMarker);
  return module;
}

// The plug-in's texts and dialogs: the resource library of its own name.
HINSTANCE Resources() {
  static HINSTANCE resources = [] {
    const std::filesystem::path path =
        platform::ModulePathOfAddress(reinterpret_cast<const void*>(&ModuleMarker));
    return path.empty() ? nullptr : LoadResourceLibrary(path.stem().string().c_str());
  }();
  return resources;
}

std::string Text(UINT id) { return platform::LoadResourceString(Resources(), id); }

template <size_t N>
void CopyField(char (&field)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The item name, compared without case on the length of the item's field.
bool NameMatches(const char* name) {
  const std::string own = Text(kNameText);
  if (!name || own.empty()) return false;
  const size_t limit = KPI_NAME_SIZE - 1;
  return platform::EqualsNoCaseAscii(std::string_view(name, strnlen(name, limit + 1)),
                                     std::string_view(own.data(), std::min(own.size(), limit)));
}

int AskObjectCount(DSAIK32PCB* pcb) {
  int count = 1;
  if (pcb && pcb->pProcessCBFct) pcb->pProcessCBFct(KPICB_OBJECT_COUNT, 0, 0, &count);
  return count;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int k32kPiQueryItems(tagDSPiItem** ppItem) {
  if (!ppItem) return 0;
  if (!*ppItem) {
    *ppItem = static_cast<tagDSPiItem*>(GlobalAlloc(GMEM_ZEROINIT, sizeof(tagDSPiItem)));
    if (!*ppItem) return 0;
  }
  tagDSPiItem& item = **ppItem;
  CopyField(item.szName, Text(kNameText));
  CopyField(item.szMenuText, Text(kMenuText));
  CopyField(item.szMenuGroup, Text(kMenuGroupText));
  item.nCategory = kCategory;
  item.nOptionSize = LENSOPTION_SIZE;
  item.nImageTypeMask = kImageTypeMask;
  item.nActionParam = kActionParam;
  item.nCapsFlags = KPI_CAPS_BASE;
  item.bFlagA = 1;
  item.bFlagB = 1;
  item.nKindFlags = KPI_KIND_FILTER;
  item.nReserved = -1;
  return 1;
}

extern "C" __attribute__((visibility("default"))) int k32kPiGetInfo(const char* name, HWND,
                                                                    int flags, void* out) {
  if (!NameMatches(name)) {
    Record(KPIERR_REFUSED, kPlaceInfoName);
    return 0;
  }
  if ((flags & KPIINFO_DEFAULT_OPTIONS) && out) SetDefaultLensOption(static_cast<LENSOPTION*>(out));
  if ((flags & KPIINFO_HELP) && out) {
    KPIHELPINFO help{};
    char modulePath[MAX_PATH] = {};
    char folder[MAX_PATH] = {};
    if (OwnModule() && GetModuleFileName(OwnModule(), modulePath, sizeof modulePath) > 0)
      kfdSplitPathname(modulePath, nullptr, folder);
    CopyField(help.szHelpFile, std::string(folder) + kHelpFile + kHelpWindowSuffix);
    help.nHelpContext = kHelpContext;
    std::memcpy(out, &help, sizeof help);
  }
  return 1;
}

extern "C" __attribute__((visibility("default"))) int k32kPiAskStyler(const char*, int, void*) {
  return 0;
}
extern "C" __attribute__((visibility("default"))) int k32kPiAskVariation(const char*, void*, int,
                                                                         void*) {
  return 0;
}

extern "C" __attribute__((visibility("default"))) int k32kPiAction(
    const char* name, HWND hwnd, int flags, int actionParam, void* options, int imageType,
    void* src, void* srcMask, void** ppDest, DSAIK32PCB* pcb) {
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

  if (!(flags & KPIACT_ANY)) {
    Record(KPIERR_REFUSED, kPlaceNoActionBit);
    return 0;
  }
  if (!NameMatches(name)) {
    Record(KPIERR_REFUSED, kPlaceActionName);
    return 0;
  }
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
