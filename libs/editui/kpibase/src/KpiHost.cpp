/*
 * Loads a plug-in library and runs its one item from start to finish. KpiPluginPath turns a name
 * into a file path, and KpiRunPlugin takes such a path through query, default and saved options,
 * image check and action, collecting everything in a KPIHOSTRESULT. Small owner structs free the
 * library and the global blocks on each early return. KpiRegisterPreviewServer runs first so that
 * a plug-in dialog can find the preview server through COM.
 */
#include "kpibase/KpiHost.h"

#include <cstring>
#include <memory>

#include "k32Base/k32Base.h"
#include "kpibase/KpViewServer.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/KnownFolders.h"
#include "platform/Modules.h"

namespace {

constexpr char kPluginFolder[] = "plugin";
constexpr char kPluginSuffix[] = ".kpi";
// The preview server's module in the program folder.
constexpr char kPreviewServerModule[] = "Dualview";
// An option block beyond this is no option block.
constexpr int32_t kMaxOptionSize = 1 << 20;

// Unloads the library at scope end. KpiRunPlugin declares it before the memory blocks, so it is
// destroyed after them and the plug-in stays loaded until its record is freed.
struct Library {
  HMODULE h = nullptr;
  ~Library() {
    if (h) FreeLibrary(h);
  }
};

struct GlobalBlock {
  void* p = nullptr;
  ~GlobalBlock() {
    if (p) GlobalFree(p);
  }
};

template <class Fn>
Fn Resolve(HMODULE module, const char* name) {
  // Gives null when the export is missing. The cast can't be checked, so Fn has to match the
  // exported function exactly.
  return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

int Fail(KPIHOSTRESULT& out, int code, std::string why) {
  out.error = code;
  out.why = std::move(why);
  return code;
}

}  // namespace

// S_FALSE means the class can already be reached and nothing was done. Otherwise the module
// registers itself, and its own result is returned.
HRESULT KpiRegisterPreviewServer(const std::filesystem::path& module) {
  IClassFactory* factory = nullptr;
  if (SUCCEEDED(CoGetClassObject(CLSID_KpViewProxy, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                 reinterpret_cast<void**>(&factory))) &&
      factory) {
    factory->Release();
    return S_FALSE;
  }
  // A bare file name would make the loader search its folders, so anything but an absolute path is
  // turned down.
  if (module.empty() || !module.is_absolute()) return CO_E_DLLNOTFOUND;
  Library lib;
  lib.h = LoadLibrary(module.c_str());
  if (!lib.h) return CO_E_DLLNOTFOUND;
  auto reg = Resolve<DllRegisterServerFn>(lib.h, "DllRegisterServer");
  return reg ? reg() : CO_E_ERRORINDLL;
}

// "Blur" gives plugin/Blur.kpi under the program folder. Names with a separator or a null, and "."
// or "..", give an empty path, which KpiRunPlugin then refuses as not absolute.
std::filesystem::path KpiPluginPath(std::string_view name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of("/\\") != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return {};
  return platform::ProgramFolder() / kPluginFolder / (std::string(name) + kPluginSuffix);
}

int KpiRunPlugin(const std::filesystem::path& file, const KPIHOSTRUN& run, KPIHOSTRESULT& out) {
  out = KPIHOSTRESULT{};
  KpiRegisterPreviewServer(platform::ResolveModulePath(kPreviewServerModule));
  // 1. The library, by absolute path only.
  if (file.empty() || !file.is_absolute())
    return Fail(out, KPIERR_LOAD, "plug-in path is not absolute: " + file.string());
  Library lib;
  lib.h = LoadLibrary(file.c_str());
  if (!lib.h) return Fail(out, KPIERR_LOAD, platform::LastModuleErrorText());

  // 2. The item.
  auto query = Resolve<PFN_k32kPiQueryItems>(lib.h, KPI_EXPORT_QUERY_ITEMS);
  auto getInfo = Resolve<PFN_k32kPiGetInfo>(lib.h, KPI_EXPORT_GET_INFO);
  auto action = Resolve<PFN_k32kPiAction>(lib.h, KPI_EXPORT_ACTION);
  if (!query || !getInfo || !action)
    return Fail(out, KPIERR_ENTRY, file.filename().string() + " lacks a protocol entry point");
  GlobalBlock itemBlock;
  tagDSPiItem* item = nullptr;
  const int queried = query(&item);
  // Taken over before the result is checked, so a record left by a failing query is freed too. It
  // must live to the end, since szName is passed to the later calls.
  itemBlock.p = item;
  if (!queried || !item) return Fail(out, KPIERR_ENTRY, "the plug-in offers no item");
  // A record this host cannot read is refused before anything trusts it.
  if (!std::memchr(item->szName, 0, sizeof item->szName) || item->szName[0] == '\0')
    return Fail(out, KPIERR_ENTRY, "the plug-in's item name is not a name");
  if (item->nOptionSize < 0 || item->nOptionSize > kMaxOptionSize)
    return Fail(out, KPIERR_ENTRY, "the plug-in's option size is out of range");
  out.item = *item;

  // 3. Default options, then the saved settings when they fit.
  GlobalBlock options;
  // A size of 0 is valid and leaves options.p null for the action.
  if (item->nOptionSize > 0) {
    options.p = GlobalAlloc(GMEM_ZEROINIT, static_cast<size_t>(item->nOptionSize));
    if (!options.p) return Fail(out, KPIERR_NO_MEMORY, "no memory for the option block");
    getInfo(item->szName, run.owner, KPIINFO_DEFAULT_OPTIONS, options.p);
    // Saved settings count only if the size is exact: 60 saved bytes for a 64-byte block are
    // ignored and the defaults stay. The overlay comes last and can therefore change either.
    if (run.savedOptions.size() == static_cast<size_t>(item->nOptionSize))
      std::memcpy(options.p, run.savedOptions.data(), run.savedOptions.size());
    if (run.overlayOptions) run.overlayOptions(options.p, static_cast<size_t>(item->nOptionSize));
  }

  // 5. The image type (4: entry points were checked above).
  const bool onImage = run.onChosenPicture || (item->nKindFlags & (0x01 | 0x02 | 0x20)) != 0;
  int imageType = run.imageType;
  void* src = run.src;
  // Only a mask buffer goes in the mask's place: anything else (a palette
  // handle) would be read as pixels by the plug-in.
  void* mask = run.srcMask && buf32CheckValid(static_cast<HBUF32>(run.srcMask)) ? run.srcMask : nullptr;
  if (onImage) {
    // One shared bit is enough: type 4 fits a mask of 6, type 1 does not. A type of 0 never fits.
    if ((run.imageType & item->nImageTypeMask) == 0)
      return Fail(out, KPIERR_IMAGE_TYPE, "the plug-in does not take this kind of image");
  } else {
    imageType = (item->nKindFlags & 0xFFFF) == KPI_KIND_OWN_OUTPUT ? 2 : 0;
    src = nullptr;
    mask = nullptr;
  }

  // 6, 7. The callback record and the action.
  DSAIK32PCB pcb{run.interruptable, run.callback, run.callbackData, run.startPercent,
                 run.endPercent};
  // Optional export: a plug-in without it runs just the same. It is called before the action so
  // the status is known by then.
  if (auto setStatus = Resolve<PFN_k32kPiSetUIStatus>(lib.h, KPI_EXPORT_SET_UI_STATUS))
    setStatus(run.mailAvailable);
  void* dest = nullptr;
  // Clears the error record so that a failure can't be explained by an error from an earlier call.
  c32ResetDLLErrInfo();
  out.actionRan = true;
  out.actionResult = action(item->szName, run.owner, run.flags, item->nActionParam, options.p,
                            imageType, src, mask, run.wantResult && onImage ? &dest : nullptr, &pcb);
  // Copied before the result is judged, so the caller gets the options back even when the action
  // fails.
  if (options.p) {
    const auto* bytes = static_cast<const uint8_t*>(options.p);
    out.options.assign(bytes, bytes + item->nOptionSize);
  }
  if (out.actionResult != 1) {
    // A failed action hands nothing back; a result it left behind is freed.
    if (dest && buf32CheckValid(static_cast<HBUF32>(dest))) buf32Free(static_cast<HBUF32>(dest));
    out.dest = nullptr;
    // A failed action may have recorded no error. The return value is then 0, the same as for
    // success, so callers must look at actionResult to tell the two apart.
    const int code = c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    out.error = code;
    out.why = code ? "the plug-in reported error " + std::to_string(code) : std::string();
    return code;
  }
  // 8. What to do with the result.
  if (auto getParam = Resolve<PFN_k32kPiGetUIParam>(lib.h, KPI_EXPORT_GET_UI_PARAM))
    getParam(&out.resultKind, &out.showResult);
  // Ownership of the result buffer passes to the caller here; it is null if no result was
  // requested or produced.
  out.dest = dest;
  return 0;
}
