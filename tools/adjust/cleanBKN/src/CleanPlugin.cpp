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
#include "kpibase/KpiProtocol.h"
#include "platform/Modules.h"
#include "platform/ResourceLibrary.h"
#include "platform/TextCodec.h"
#include "cleanBKN/CleanBackground.h"

namespace {

constexpr UINT kNameText = 102;
constexpr UINT kMenuText = 103;
constexpr UINT kMenuGroupText = 104;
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

std::string Text(UINT id) { return platform::LoadResourceString(Resources(), id); }

template <size_t N>
void CopyField(char (&field)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

bool NameMatches(const char* name) {
  const std::string own = Text(kNameText);
  if (!name || own.empty()) return false;
  const size_t limit = KPI_NAME_SIZE - 1;
  return platform::EqualsNoCaseAscii(std::string_view(name, strnlen(name, limit + 1)),
                                     std::string_view(own.data(), std::min(own.size(), limit)));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int k32kPiQueryItems(tagDSPiItem** ppItem) {
  if (!ppItem) return 0;
  const std::string name = Text(kNameText);
  if (name.empty()) return 0;
  if (!*ppItem) {
    *ppItem = static_cast<tagDSPiItem*>(GlobalAlloc(GMEM_ZEROINIT, sizeof(tagDSPiItem)));
    if (!*ppItem) return 0;
  }
  tagDSPiItem& item = **ppItem;
  CopyField(item.szName, name);
  CopyField(item.szMenuText, Text(kMenuText));
  CopyField(item.szMenuGroup, Text(kMenuGroupText));
  item.nCategory = kCategory;
  item.nOptionSize = CLEANBKNOPTION_SIZE;
  item.nImageTypeMask = kImageTypeMask;
  item.nActionParam = kActionParam;
  item.nCapsFlags = KPI_CAPS_BASE;
  item.bFlagA = 1;
  item.bFlagB = 1;
  item.nKindFlags = KPI_KIND_FILTER;
  item.nReserved = -1;
  return 1;
}

extern "C" __attribute__((visibility("default"))) int k32kPiGetInfo(const char* name, HWND, int flags, void* out) {
  if (!NameMatches(name)) {
    Record(KPIERR_REFUSED, kPlaceInfoName);
    return 0;
  }
  if (flags & KPIINFO_DEFAULT_OPTIONS) {
    if (!out) return 0;
    SetDefaultCleanOption(static_cast<CLEANBKNOPTION*>(out));
  }
  return 1;
}

extern "C" __attribute__((visibility("default"))) void k32kPiSetUIStatus(int mailAvailable) {
  g_mailAvailable = mailAvailable != 0;
}

extern "C" __attribute__((visibility("default"))) void k32kPiGetUIParam(int* resultKind, int* sendByMail) {
  if (resultKind) *resultKind = g_keep.kind;
  if (sendByMail) *sendByMail = g_keep.sendByMail;
}

extern "C" __attribute__((visibility("default"))) int k32kPiAskStyler(const char*, int, void*) { return 0; }
extern "C" __attribute__((visibility("default"))) int k32kPiAskVariation(const char*, void*, int, void*) { return 0; }

extern "C" __attribute__((visibility("default"))) int k32kPiAction(const char* name, HWND hwnd, int flags, int,
                                                                   void* options, int imageType, void* src, void*,
                                                                   void** ppDest, DSAIK32PCB*) {
  if (!(flags & KPIACT_ANY)) {
    Record(KPIERR_REFUSED, kPlaceNoActionBit);
    return 0;
  }
  if (!NameMatches(name)) {
    Record(KPIERR_REFUSED, kPlaceActionName);
    return 0;
  }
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
