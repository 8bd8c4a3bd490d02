/*
 * Carries a host's request through a plug-in and returns 1 for success or 0 for failure. MyAction
 * checks the name, converts the options, runs the dialog if one is wanted, and then applies the
 * effect to one object or to a list. The host is reached through the callback in DSAIK32PCB, which
 * supplies the object count first and then the objects, takes progress, and hears about changed
 * options. A dialog comes back in through MyDoKpiActionEx and MyDoKpiActionExx while MyAction is
 * still running. The option copy, the progress bar and the offset arrays belong to the plug-in
 * object and are released in its destructor.
 */
#include "kpibase/KPIPlugin.h"

#include <cstring>
#include <filesystem>
#include <string>

#include <wx/app.h>
#include <wx/utils.h>

#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/PathHelpers.h"
#include "platform/Modules.h"
#include "platform/ResourceLibrary.h"
#include "platform/TextCodec.h"
#include "platform/ui/KeyState.h"

namespace {

// Error places of the base library.
constexpr int kPlaceNoActionBit = 168;
constexpr int kPlaceNoMaskObjects = 321;
constexpr int kPlaceMaskObjects = 400;
constexpr int kPlaceNameCheck = 497;
constexpr int kPlaceDoActionEx = 547;
constexpr int kPlaceDoActionExx = 598;
constexpr int kPlaceDialog = 170;
// Names are compared on at most this many characters.
constexpr size_t kNameCompare = 15;
constexpr char kHelpFile[] = "kpi.hlp";
// WinHelp takes the part after '>' as the name of the window that shows the topic.
constexpr char kHelpWindowSuffix[] = ">m";
constexpr char kSharedResources[] = "kpirc";

// The static is built on first use, so a probe can be set even while other globals are still being
// constructed. An empty function means that no probe is set.
std::function<bool()>& EscProbe() {
  static std::function<bool()> probe;
  return probe;
}

// Without a record or a callback this returns 0 and leaves data untouched, so callers must give
// data a sensible value beforehand.
int Report(DSAIK32PCB* pcb, int code, INT_PTR p1, INT_PTR p2, void* data) {
  if (!pcb || !pcb->pProcessCBFct) return 0;
  return pcb->pProcessCBFct(code, p1, p2, data);
}

// Copies text into a fixed field, cut to fit and always ended by a zero.
template <size_t N>
void CopyField(char (&field)[N], const std::string& text) {
  // One byte is kept for the zero: with N = 16 a text of 20 bytes is cut to 15. The memset clears
  // the whole tail, so nothing from an earlier, longer text stays in the record.
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

// Restores the callback record's range on every way out.
struct RangeKeeper {
  DSAIK32PCB* pcb;
  LONG start;
  LONG end;
  // The range is copied here because the loops that use this overwrite the record's fields. A null
  // record gives 0 to 0 and nothing to restore.
  explicit RangeKeeper(DSAIK32PCB* p) : pcb(p), start(p ? p->lStartPercent : 0), end(p ? p->lEndPercent : 0) {}
  ~RangeKeeper() {
    if (pcb) {
      pcb->lStartPercent = start;
      pcb->lEndPercent = end;
    }
  }
};

// A zero-filled array of `count` records, freed with GlobalFree.
template <class T>
struct ObjectArray {
  T* items = nullptr;
  explicit ObjectArray(int count) {
    // A count of zero or less, or of 2^24 and more, leaves items null just as a failed allocation
    // does, so one null test covers all three. The limit also keeps the size product small.
    // Without GMEM_MOVEABLE the returned handle is itself the pointer.
    if (count > 0 && static_cast<size_t>(count) < (1u << 24))
      items = static_cast<T*>(GlobalAlloc(GMEM_ZEROINIT, sizeof(T) * static_cast<size_t>(count)));
  }
  ~ObjectArray() {
    if (items) GlobalFree(items);
  }
  // A copy would free the same block a second time. Ownership is moved by swapping items instead.
  ObjectArray(const ObjectArray&) = delete;
  ObjectArray& operator=(const ObjectArray&) = delete;
};

}  // namespace

// ---- free functions ------------------------------------------------------------

bool k32IsEscPressed() {
  // A probe replaces the keyboard completely and also works where there is no GUI application.
  if (EscProbe()) return EscProbe()();
  if (!wxTheApp || !wxTheApp->IsGUI()) return false;
  return platform::ui::KeyHeld(WXK_ESCAPE);
}

// Passing an empty function brings the real keyboard back.
void SetEscapeKeyProbe(std::function<bool()> probe) { EscProbe() = std::move(probe); }

// Frees the buffer only if buf32CheckValid accepts it, but clears the slot in either case. Empty
// slots pass through unchanged, so cleanup loops can call this for objects whose effect never ran.
void ResetBuf0(void** ppBuf) {
  if (!ppBuf) return;
  if (*ppBuf && buf32CheckValid(static_cast<HBUF32>(*ppBuf))) buf32Free(static_cast<HBUF32>(*ppBuf));
  *ppBuf = nullptr;
}

void KpiRecordError(int code, int flag, int subLocation, int location) {
  c32SetDLLErrInfo(nullptr, code, KPI_MODULE_BASE, flag, subLocation, location);
}

HINSTANCE GetKPIRCInstance() {
  // Loaded once, on the first call. A failed load is remembered too, so a null result is not tried
  // again.
  static HINSTANCE shared = LoadResourceLibrary(kSharedResources);
  return shared;
}

// Finds a module from the address of a function inside it. GetModuleHandle takes no reference, so
// the caller must not free the result.
HINSTANCE KpiOwnModule(void (*address)()) {
  const std::filesystem::path path =
      platform::ModulePathOfAddress(reinterpret_cast<const void*>(address));
  return path.empty() ? nullptr : GetModuleHandle(path.c_str());
}

// ---- progress ---------------------------------------------------------------------

bool IProgressBar::EscInterrupts() const {
  // The key is looked at last, so a run that may not be interrupted does not poll it.
  return m_pcb && m_pcb->bInterruptable && k32IsEscPressed();
}

// Ranges are nested, with the innermost at the back, so the value is mapped from the inside out.
// With 0 to 50 pushed first and 50 to 100 inside it, 50 becomes 50 * 50 / 100 + 50 = 75, then 75 *
// 50 / 100 + 0 = 37. Division drops the fraction, and long long keeps the products from
// overflowing.
int IProgressBar::MapPercent(int percent) const {
  long long p = percent;
  for (auto it = m_ranges.rbegin(); it != m_ranges.rend(); ++it) p = p * it->length / 100 + it->start;
  return static_cast<int>(p);
}

// Returns 1 to go on and 0 when Esc stops the run. With no record or with progress turned off, the
// work goes on unreported.
int IProgressBar::Begin() {
  if (!m_pcb || !m_enable) return 1;
  // Must come before the Esc test below, which reads this flag from the record.
  m_pcb->bInterruptable = m_enable;
  // m_started keeps a second Begin from announcing the run again; End clears it.
  if (m_pcb->pProcessCBFct && !m_started) {
    m_pcb->pProcessCBFct(KPICB_BEGIN, m_pcb->lStartPercent, 0, m_pcb->pData);
    m_started = true;
  }
  return EscInterrupts() ? 0 : 1;
}

// Reports nothing until Begin has set m_started, but still answers 1 so the work can go on. Esc is
// tested before the callback and again after it, because the key may go down while the host draws.
int IProgressBar::Doing(int percent) {
  if (!m_pcb || !m_started || !m_enable) return 1;
  if (EscInterrupts()) return 0;
  if (m_pcb->pProcessCBFct)
    m_pcb->pProcessCBFct(KPICB_PROGRESS, MapPercent(percent), 0, m_pcb->pData);
  return EscInterrupts() ? 0 : 1;
}

void IProgressBar::End() {
  if (m_pcb && m_enable) {
    if (m_pcb->pProcessCBFct) {
      m_pcb->pProcessCBFct(KPICB_END, m_pcb->lEndPercent, 0, m_pcb->pData);
      m_started = false;
    }
  }
  // Done even when nothing is reported, so ranges left behind by a run that broke off do not
  // distort the next one.
  m_ranges.clear();
}

// start and end are percentages of the enclosing range, not of the whole run. The length is stored
// because that is what MapPercent multiplies by.
void IProgressBar::PushRange(int start, int end) { m_ranges.push_back({start, end - start}); }

void IProgressBar::PopRange() {
  if (m_ranges.empty()) return;
  const Range inner = m_ranges.back();
  // The range has to go before its end is reported, since that end is given in the outer range's
  // scale. For 20 to 60, Doing(60) is then right; with the range still in place it would become 60
  // * 40 / 100 + 20 = 44.
  m_ranges.pop_back();
  Doing(inner.start + inner.length);
}

// ---- CKPIPlugin -------------------------------------------------------------------

CKPIPlugin::CKPIPlugin() = default;

// Works on a clone, so the prototype stays with the caller and the destructor releases only the
// plug-in's own copy.
CKPIPlugin::CKPIPlugin(IOption& prototype) : m_pOption(prototype.Clone()) {}

CKPIPlugin::~CKPIPlugin() {
  if (m_pOption) m_pOption->Release();
  m_pOption = nullptr;
  if (m_pProgress) m_pProgress->Release();
  m_pProgress = nullptr;
  FreeOffsetInfo();
  if (m_hOwnResources) FreeResourceLibrary(m_hOwnResources);
}

BOOL CKPIPlugin::MyDllMain(HINSTANCE module, DWORD reason, void*) {
  // Reason 1 is DLL_PROCESS_ATTACH. The handle kept here is what GetRCInstance and MyGetInfo use
  // to find the plug-in's file and folder.
  if (reason == 1) m_hInstance = module;
  return TRUE;
}

// Default effect: hands back a duplicate of the source when the result slot is empty. A slot that
// is already filled is left alone, and a missing source or slot still counts as success.
int CKPIPlugin::vfnDoKpiActionEx(int, void*, int, void* src, void*, void** ppDest, void**, int*,
                                 int*, DSAIK32PCB*) {
  if (ppDest && !*ppDest && src) {
    HBUF32 copy = nullptr;
    if (!buf32DupBuf(static_cast<HBUF32>(src), &copy)) return 0;
    *ppDest = copy;
  }
  return 1;
}

// Default for the raw pixel form: changes nothing and succeeds if there is a data block.
int CKPIPlugin::vfnDoKpiActionExx(int, void*, int, void*, void*, unsigned char* data,
                                  unsigned char*, RECT, DSAIK32PCB*) {
  return data ? 1 : 0;
}

HINSTANCE CKPIPlugin::GetRCInstance() {
  if (!vfnGetItemValue(KPIV_OWN_RESOURCES)) return GetKPIRCInstance();
  // A plug-in's own texts and dialogs live in the resource library of its
  // own name ("lens.kpi": "lens").
  if (!m_hOwnResources) {
    // Found on first need and freed in the destructor. If the path or the library cannot be had,
    // the handle stays null and the next call tries again.
    char path[MAX_PATH] = {};
    if (m_hInstance && GetModuleFileName(m_hInstance, path, sizeof path) > 0) {
      const std::string stem = std::filesystem::path(path).stem().string();
      m_hOwnResources = LoadResourceLibrary(stem.c_str());
    }
  }
  return m_hOwnResources;
}

// Id 0 stands for "no text" and gives an empty string without touching the resources.
std::string CKPIPlugin::LoadRCString(UINT id) {
  return id ? platform::LoadResourceString(GetRCInstance(), id) : std::string();
}

// Compares the first 15 characters without regard to ASCII case, so "gaussian blur e" matches a
// plug-in called "Gaussian Blur Effect". A null name, or a plug-in whose own name cannot be
// loaded, is refused and recorded as an error.
int CKPIPlugin::CheckRefName(const char* name) {
  const std::string own = LoadRCString(static_cast<UINT>(vfnGetItemValue(KPIV_NAME_ID)));
  if (name && !own.empty()) {
    // strnlen stops after 15 bytes, so a full fixed field without a closing zero can be passed.
    const std::string_view given(name, strnlen(name, kNameCompare));
    const std::string_view mine(own.data(), std::min(own.size(), kNameCompare));
    if (platform::EqualsNoCaseAscii(given, mine)) return 1;
  }
  KpiRecordError(KPIERR_REFUSED, 0, 1, kPlaceNameCheck);
  return 0;
}

// Fills the caller's record, or allocates one with GlobalAlloc if the slot is empty. That record
// belongs to the caller, and it stays in the slot even when 0 is returned for an empty name.
int CKPIPlugin::MyQueryItems(tagDSPiItem** ppItem) {
  if (!ppItem) return 0;
  if (!*ppItem) {
    *ppItem = static_cast<tagDSPiItem*>(GlobalAlloc(GMEM_ZEROINIT, sizeof(tagDSPiItem)));
    if (!*ppItem) return 0;
  }
  tagDSPiItem& item = **ppItem;
  const std::string name = LoadRCString(static_cast<UINT>(vfnGetItemValue(KPIV_NAME_ID)));
  if (name.empty()) return 0;
  CopyField(item.szName, name);  // cut to the field: a longer name never overruns it
  CopyField(item.szMenuText, LoadRCString(static_cast<UINT>(vfnGetItemValue(KPIV_MENU_TEXT_ID))));
  CopyField(item.szMenuGroup, LoadRCString(static_cast<UINT>(vfnGetItemValue(KPIV_MENU_GROUP_ID))));
  item.nCategory = vfnGetItemValue(KPIV_CATEGORY);
  item.nOptionSize = GetOptionSize();
  const int mask = vfnGetItemValue(KPIV_IMAGE_TYPE_MASK);
  // For this and the fields below, an answer of 0 from vfnGetItemValue means "not stated" and is
  // replaced by a default. A plug-in therefore cannot ask for 0 here.
  item.nImageTypeMask = mask ? mask : 2;
  const int action = vfnGetItemValue(KPIV_ACTION_PARAM);
  item.nActionParam = action ? action : 6;
  const int caps = vfnGetItemValue(KPIV_CAPS_FLAGS);
  // The default depends on a second item: 10 for a plug-in that supports masks, otherwise 2.
  item.nCapsFlags = caps ? caps : (vfnGetItemValue(KPIV_SUPPORT_MASK) ? 10 : 2);
  item.bFlagA = vfnGetItemValue(KPIV_FLAG_A) ? 1 : 0;
  item.bFlagB = vfnGetItemValue(KPIV_FLAG_B) ? 1 : 0;
  const int kind = vfnGetItemValue(KPIV_KIND_FLAGS);
  item.nKindFlags = kind ? kind : 1;
  item.nReserved = -1;
  return 1;
}

int CKPIPlugin::MyGetInfo(const char* name, HWND, int flags, void* out) {
  if (!CheckRefName(name)) return 0;
  // Default options win when both flags are set. Here a missing out is a failure, while for help
  // it is passed over and the call still returns 1.
  if (flags & KPIINFO_DEFAULT_OPTIONS) return out ? vfnGetDefaultOption(out) : 0;
  if ((flags & KPIINFO_HELP) && out) {
    KPIHELPINFO help{};
    char modulePath[MAX_PATH] = {};
    char folder[MAX_PATH] = {};
    if (m_hInstance && GetModuleFileName(m_hInstance, modulePath, sizeof modulePath) > 0)
      kfdSplitPathname(modulePath, nullptr, folder);
    // If the module path is unknown the folder stays empty, and the name becomes just "kpi.hlp>m".
    const std::string file = std::string(folder) + kHelpFile + kHelpWindowSuffix;
    CopyField(help.szHelpFile, file);
    help.nHelpContext = vfnGetItemValue(KPIV_HELP_BASE) + 10000;
    // out is untyped, so the caller must provide room for a whole KPIHELPINFO.
    std::memcpy(out, &help, sizeof help);
  }
  return 1;
}

// A host that does not answer leaves count at 0, which the callers treat as a refusal.
int CKPIPlugin::AskObjectCount(DSAIK32PCB* pcb) {
  int count = 0;
  Report(pcb, KPICB_OBJECT_COUNT, 0, 0, &count);
  return count;
}

// The order matters: the checks come first, then the options are settled, because the dialog and
// the effect both receive the same options pointer. Any refusal or cancel returns 0 before the
// host is told about options.
int CKPIPlugin::MyAction(const char* name, HWND hwnd, int flags, int actionParam, void* options,
                         int imageType, void* src, void* srcMask, void** ppDest, DSAIK32PCB* pcb) {
  if (!CheckRefName(name)) return 0;
  if (!(flags & KPIACT_ANY)) {
    KpiRecordError(KPIERR_REFUSED, 0, 1, kPlaceNoActionBit);
    return 0;
  }
  m_pcb = pcb;
  bool converted = false;
  if (m_pOption) {
    // Defaults go in first, so whatever vfnConvertOption leaves alone still has a value. If it
    // succeeds, the rest of the call works on the plug-in's copy and not on the caller's block.
    vfnGetDefaultOption(m_pOption->GetData());
    if (vfnConvertOption(options, m_pOption->GetData())) {
      converted = true;
      options = m_pOption->GetData();
    }
  }
  // The bar of the last action lives until the next one starts, so it is released here and tied to
  // the new record.
  if (m_pProgress) m_pProgress->Release();
  m_pProgress = new IProgressBar(pcb);

  const int templ = vfnGetItemValue(KPIV_DIALOG_TEMPLATE);
  if ((flags & (KPIACT_DIALOG | KPIACT_PREVIEW)) && templ) {
    DLGTYPE type = DLGTYPE_WRAPPER;
    IKpiDialogInstance* dialog = vfnCreateDialogInstance(type);
    if (!dialog) {
      // A dialog that cannot be made is a failure, never a silent success.
      KpiRecordError(KPIERR_NO_MEMORY, 0, 1, kPlaceDialog);
      return 0;
    }
    tagKPVIEWPARAM param{};
    param.hWndParent = hwnd;
    param.pSrcBuf = src;
    param.pSrcMask = srcMask;
    param.ppDestBuf = ppDest;
    param.nSrcImageType = imageType;
    param.nQualityLevel = actionParam;
    param.nActionType = flags;
    param.pOptions = options;
    param.pdsPCB = pcb;
    param.bSupportMask = vfnGetItemValue(KPIV_SUPPORT_MASK);
    // This comes before the dialog is run; IKpViewDialog creates its dialog object on this call
    // and reuses it when run.
    if (dialog->IsPreviewDialog()) dialog->EnablePartialRender(vfnGetItemValue(KPIV_PARTIAL_RENDER));
    const INT_PTR result = dialog->RunPluginDialog(GetRCInstance(), static_cast<UINT>(templ), &param, hwnd);
    delete dialog;
    // 0 is a failure, -1 is what a modal dialog returns when it cannot be created, and 2 is
    // IDCANCEL. All three end the action without applying anything.
    if (result == 0 || result == -1 || result == 2) return 0;
  }
  // With a template, the effect runs here only if the apply bit is set. Without one there is no
  // dialog to do the work, so it runs whatever the bit says.
  if ((flags & KPIACT_APPLY) || !templ) {
    EnableProgressInterrupt(1);
    const int ok = vfnGetItemValue(KPIV_SUPPORT_MASK)
                       ? MyActionWithMask(actionParam, options, imageType, src, srcMask, ppDest, pcb)
                       : MyActionNoMask(actionParam, options, imageType, src, srcMask, ppDest, pcb);
    if (!ok) return 0;
  }
  // After a conversion the caller's block was not the one used, so the host gets the final options
  // through the callback. Plug-ins can also ask for this with KPIV_HAND_BACK_OPTIONS.
  if ((converted || vfnGetItemValue(KPIV_HAND_BACK_OPTIONS)) && m_pOption)
    Report(pcb, KPICB_OPTIONS_CHANGED, 0, m_pOption->GetSaveSize(), m_pOption->GetSaveData());
  return 1;
}

int CKPIPlugin::MyActionNoMask(int actionParam, void* options, int imageType, void* src,
                               void* srcMask, void** ppDest, DSAIK32PCB* pcb) {
  const int count = AskObjectCount(pcb);
  if (count <= 0) {
    KpiRecordError(KPIERR_REFUSED, 1, 1, kPlaceNoMaskObjects);
    return 0;
  }
  // A single object is fully described by the arguments, so the host is not asked for a list.
  if (count == 1) {
    void* dummyMask = nullptr;
    if (!vfnDoKpiActionEx(actionParam, options, imageType, src, srcMask, ppDest, &dummyMask,
                          nullptr, nullptr, pcb)) {
      ResetBuf0(ppDest);
      return 0;
    }
    return 1;
  }
  ObjectArray<tagMultObj> objects(count);
  if (!objects.items) {
    KpiRecordError(KPIERR_NO_MEMORY, 1, 1, kPlaceNoMaskObjects);
    return 0;
  }
  // The host writes into an array sized by its own earlier count, so it must not fill in more
  // records than it announced.
  Report(pcb, KPICB_OBJECTS, 0, 0, objects.items);
  if (!MyDoMOAction(0, imageType, options, pcb, objects.items, count, actionParam)) {
    // All or nothing: results already made for earlier objects are dropped as well, and slots not
    // yet reached are simply empty.
    for (int i = 0; i < count; ++i) ResetBuf0(objects.items[i].ppDestBuf);
    return 0;
  }
  return 1;
}

// Unlike MyActionNoMask, this asks for the list even for one object, because the slot for the
// result mask is found only there.
int CKPIPlugin::MyActionWithMask(int actionParam, void* options, int imageType, void* src,
                                 void* srcMask, void** ppDest, DSAIK32PCB* pcb) {
  const int count = AskObjectCount(pcb);
  if (count <= 0) {
    KpiRecordError(KPIERR_REFUSED, 1, 1, kPlaceMaskObjects);
    return 0;
  }
  ObjectArray<tagMultObj2> objects(count);
  if (!objects.items) {
    KpiRecordError(KPIERR_NO_MEMORY, 1, 1, kPlaceMaskObjects);
    return 0;
  }
  Report(pcb, KPICB_OBJECTS2, 0, 0, objects.items);
  if (count == 1) {
    void* dummyMask = nullptr;
    // The effect gets a usable mask slot even if the host supplied none.
    void** destMask = objects.items[0].ppDestMask ? objects.items[0].ppDestMask : &dummyMask;
    if (!vfnDoKpiActionEx(actionParam, options, imageType, src, srcMask, ppDest, destMask, nullptr,
                          nullptr, pcb)) {
      ResetBuf0(ppDest);
      return 0;
    }
  } else if (!MyDoMO2Action(0, imageType, options, pcb, objects.items, count, actionParam)) {
    for (int i = 0; i < count; ++i) {
      ResetBuf0(objects.items[i].ppDestBuf);
      ResetBuf0(objects.items[i].ppDestMask);
    }
    return 0;
  }
  // The offsets go out only after all objects have succeeded. They are freed right after the
  // callback, so the host must copy what it wants to keep.
  if (m_pOffsets) Report(pcb, KPICB_RESULT_WRITTEN, 0, reinterpret_cast<INT_PTR>(m_pOffsets), pcb ? pcb->pData : nullptr);
  FreeOffsetInfo();
  return 1;
}

// Gives each object an equal share of the progress range and stops at the first failure, leaving
// the results for the caller to clean up. RangeKeeper puts the full range back on either return.
int CKPIPlugin::MyDoMOAction(int, int imageType, void* options, DSAIK32PCB* pcb,
                             tagMultObj* objects, int count, int actionParam) {
  if (!objects || count <= 0) return 0;
  RangeKeeper keep(pcb);
  const LONG step = (keep.end - keep.start) / count;
  for (int i = 0; i < count; ++i) {
    if (pcb) {
      pcb->lStartPercent = keep.start + i * step;
      // The last object takes the remainder: 0 to 100 over 3 objects gives step 33 and the ranges
      // 0-33, 33-66 and 66-100. With more objects than percent the step is 0, and the whole range
      // falls to the last one.
      pcb->lEndPercent = i + 1 == count ? keep.end : keep.start + (i + 1) * step;
    }
    void* dummyMask = nullptr;
    if (!vfnDoKpiActionEx(actionParam, options, imageType, objects[i].pSrcBuf, objects[i].pSrcMask,
                          objects[i].ppDestBuf, &dummyMask, nullptr, nullptr, pcb))
      return 0;
  }
  return 1;
}

// Same split as MyDoMOAction, but the records carry a mask slot, so each object's result mask can
// reach the host.
int CKPIPlugin::MyDoMO2Action(int, int imageType, void* options, DSAIK32PCB* pcb,
                              tagMultObj2* objects, int count, int actionParam) {
  if (!objects || count <= 0) return 0;
  RangeKeeper keep(pcb);
  const LONG step = (keep.end - keep.start) / count;
  for (int i = 0; i < count; ++i) {
    if (pcb) {
      pcb->lStartPercent = keep.start + i * step;
      pcb->lEndPercent = i + 1 == count ? keep.end : keep.start + (i + 1) * step;
    }
    void* dummyMask = nullptr;
    void** destMask = objects[i].ppDestMask ? objects[i].ppDestMask : &dummyMask;
    if (!vfnDoKpiActionEx(actionParam, options, imageType, objects[i].pSrcBuf, objects[i].pSrcMask,
                          objects[i].ppDestBuf, destMask, nullptr, nullptr, pcb))
      return 0;
  }
  return 1;
}

// Entry for the preview dialog, which has its own source and result slots. The host's object list
// is fetched only to find where the result mask should go.
int CKPIPlugin::MyDoKpiActionEx(int actionParam, void* options, int imageType, void* src,
                                void* srcMask, void** ppDest, void** ppDestMask, int* result1,
                                int* result2, DSAIK32PCB* pcb) {
  ObjectArray<tagMultObj2> objects(0);
  if (vfnGetItemValue(KPIV_SUPPORT_MASK) && pcb) {
    const int count = AskObjectCount(pcb);
    if (count <= 0) {
      KpiRecordError(KPIERR_REFUSED, 0, 1, kPlaceDoActionEx);
      return 0;
    }
    ObjectArray<tagMultObj2> made(count);
    if (!made.items) {
      KpiRecordError(KPIERR_NO_MEMORY, 0, 1, kPlaceDoActionEx);
      return 0;
    }
    // Moves the array into the outer holder, so it outlives this block; made is left with null and
    // frees nothing.
    std::swap(objects.items, made.items);
    Report(pcb, KPICB_OBJECTS2, 0, 0, objects.items);
  }
  const int ok = vfnDoKpiActionEx(actionParam, options, imageType, src, srcMask, ppDest, ppDestMask,
                                  result1, result2, pcb);
  if (!ok) {
    ResetBuf0(ppDest);
    return 0;
  }
  // The mask goes to the host's slot only if the source mask is the first object's own. The handle
  // is copied, not the buffer, so both slots then name the same mask.
  if (objects.items && ppDestMask && *ppDestMask && srcMask == objects.items[0].pSrcMask &&
      objects.items[0].ppDestMask)
    *objects.items[0].ppDestMask = *ppDestMask;
  return ok;
}

// Raw pixel counterpart of MyDoKpiActionEx. A plug-in that supports masks is refused here too if
// the host reports no objects. data and data2 are plain memory and not buffer slots, so a failure
// has nothing to reset.
int CKPIPlugin::MyDoKpiActionExx(int actionParam, void* options, int imageType, void* src,
                                 void* srcMask, unsigned char* data, unsigned char* data2, RECT rect,
                                 DSAIK32PCB* pcb) {
  ObjectArray<tagMultObj2> objects(0);
  if (vfnGetItemValue(KPIV_SUPPORT_MASK) && pcb) {
    const int count = AskObjectCount(pcb);
    if (count <= 0) {
      KpiRecordError(KPIERR_REFUSED, 0, 1, kPlaceDoActionExx);
      return 0;
    }
    ObjectArray<tagMultObj2> made(count);
    if (!made.items) {
      KpiRecordError(KPIERR_NO_MEMORY, 0, 1, kPlaceDoActionExx);
      return 0;
    }
    std::swap(objects.items, made.items);
    Report(pcb, KPICB_OBJECTS2, 0, 0, objects.items);
  }
  return vfnDoKpiActionExx(actionParam, options, imageType, src, srcMask, data, data2, rect, pcb);
}

int CKPIPlugin::MyAskStyler(const char* name, int count, void* out) {
  if (!CheckRefName(name)) return 0;
  return vfnGetStylerOption(count, out);
}

int CKPIPlugin::MyAskVariation(const char* name, void* options, int count, void* out) {
  if (!CheckRefName(name)) return 0;
  return vfnGetVariationOption(options, count, out);
}

// Makes all three arrays or none, replacing any earlier set. A count outside 1 to 2^24 - 1 just
// leaves them cleared.
void CKPIPlugin::AllocOffsetInfo(int count) {
  FreeOffsetInfo();
  if (count <= 0 || count >= (1 << 24)) return;
  const size_t n = static_cast<size_t>(count);
  m_pOffsets = static_cast<POINT*>(GlobalAlloc(GMEM_ZEROINIT, sizeof(POINT) * n));
  m_pOffsets8 = GlobalAlloc(GMEM_ZEROINIT, 8 * n);
  m_pOffsets4 = GlobalAlloc(GMEM_ZEROINIT, 4 * n);
  if (!m_pOffsets || !m_pOffsets8 || !m_pOffsets4) FreeOffsetInfo();
}

// The pointers are cleared after freeing, so the destructor or a later AllocOffsetInfo can call
// this again without a double free.
void CKPIPlugin::FreeOffsetInfo() {
  if (m_pOffsets) GlobalFree(m_pOffsets);
  if (m_pOffsets8) GlobalFree(m_pOffsets8);
  if (m_pOffsets4) GlobalFree(m_pOffsets4);
  m_pOffsets = nullptr;
  m_pOffsets8 = nullptr;
  m_pOffsets4 = nullptr;
}
