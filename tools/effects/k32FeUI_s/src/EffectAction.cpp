// k32FeDoAction: older option blocks converted, the settings dialog run,
// and the effect applied through the engine to one or several objects.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "EffectCore.h"
#include "k32Base/k32Base.h"
#include "k32FeUI_s/EffectDialogHost.h"

namespace k32feui {

namespace {

// The object lists come from calloc, so unique_ptr must release them with free rather than delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// Clearing the slot makes a second call harmless, which the failure paths rely on when they walk
// the same list twice. A handle that fails the validity check is not freed, but its slot is still
// cleared.
void FreeSlot(void** slot) {
  if (slot && *slot) {
    if (buf32CheckValid(static_cast<HBUF32>(*slot))) buf32Free(static_cast<HBUF32>(*slot));
    *slot = nullptr;
  }
}

int HostCall(DSAIK32PCB* pcb, int code, INT_PTR a, INT_PTR b, void* data) {
  if (!pcb || !pcb->pProcessCBFct) return 1;
  return pcb->pProcessCBFct(code, a, b, data);
}

// One engine call on one object, with the action the engine asks for.
int ApplyOne(int index, int actionParam, void* options, int imageType, void* source, void* mask,
             void** result, void** resultMask, DSAIK32PCB* progress) {
  int flags = 0;
  k32FeGetInfo(index, nullptr, nullptr, nullptr, nullptr, &flags);
  if (flags & K32FE_FLAG_ACTION_EX)
    return k32FeActionEx(index, actionParam, options, imageType, source, mask, result, resultMask,
                         nullptr, nullptr, progress);
  // The plain action has no parameter for a result mask, so resultMask stays as the caller set it.
  return k32FeAction(index, actionParam, options, imageType, source, mask, result, progress);
}

// The host's callback while ApplyEffectToObjects runs: the start, position
// and end of each object become positions of the whole run.
KPI_PROCESS_CB g_hostCallback = nullptr;

// The engine reports start, position and end for each object it processes. Codes 1 and 4 are
// passed on as 2, so the host sees a single start and end, which ApplyEffectToObjects sends
// itself. The callback is reached through g_hostCallback, which is set only during that run.
int ProgressRelay(int code, INT_PTR a, INT_PTR b, void* c) {
  if (!g_hostCallback) return 1;
  if (code == 1 || code == 2 || code == 4) return g_hostCallback(2, a, b, c);
  return g_hostCallback(code, a, b, c);
}

// Runs the dialog of effect `index` on the start record; 1 on OK.
int RunDialog(int index, HWND parent, int flags, int actionParam, void* options, int imageType,
              void* source, void* mask, void** result, DSAIK32PCB* progress) {
  DialogRunner runner = CurrentDialogRunner();
  tagKPVIEWPARAM record{};
  record.hWndParent = parent;
  record.pSrcBuf = source;
  record.pSrcMask = mask;
  record.ppDestBuf = result;
  record.nSrcImageType = imageType;
  record.nQualityLevel = actionParam;
  record.nActionType = flags;
  record.pOptions = options;
  record.pdsPCB = progress;
  record.bSupportMask = 0;
  record.pFormatParam = nullptr;
  const bool optionsOnly = (flags & FE_ACTION_OPTIONS_ONLY) != 0;
  // Both modes are set before the runner starts and reset after it, so an options-only run does
  // not affect the next dialog.
  SetOptionsOnly(optionsOnly);
  SetStyleboxMode(optionsOnly ? 1 : 0);
  // With no runner installed the answer is 0, which counts as cancelled, just like -1.
  const INT_PTR answer = runner ? runner(index, parent, &record) : 0;
  SetOptionsOnly(false);
  SetStyleboxMode(0);
  return answer == 0 || answer == -1 ? 0 : 1;
}

}  // namespace

// Returns a new block in the current layout, or an empty vector when the caller's block is to be
// used as it stands: no options, a block already recognised as current, or an effect without a
// conversion. An allocation failure also returns empty, so callers must check failed first.
std::vector<unsigned char> ConvertOldOptions(int index, const void* options, bool& failed) {
  failed = false;
  if (!options) return {};
  const int32_t o0 = BlockField(options, 0);
  std::vector<int32_t> fields;
  int place = 0;
  switch (index) {
    case K32FE_ADD_NOISE:
      // Here a bit in the first field marks a current block, where the other cases compare the
      // whole field with a tag.
      if (o0 & 0x8000) return {};
      fields = {K32FE_TAG_ADD_NOISE, o0, BlockField(options, 1), 0};
      place = 467;
      break;
    case K32FE_FACET:
    case K32FE_PUZZLE:
      if (o0 == K32FE_TAG_2999) return {};
      fields = {K32FE_TAG_2999, o0, BlockField(options, 1), 0};
      place = index == K32FE_FACET ? 500 : 574;
      break;
    case K32FE_GAUSSIAN_BLUR:
      if (o0 == K32FE_TAG_GAUSSIAN) return {};
      // The old value is scaled by 5 and kept at 1 or more: 3 becomes 15, and 0 becomes 1.
      fields = {K32FE_TAG_GAUSSIAN, std::max(o0 * 5, 1), 0, 0};
      place = 535;
      break;
    case K32FE_SHARPEN:
      if (o0 == K32FE_TAG_SHARPEN) return {};
      // Steps of 20 are held within 1 to 100: 3 becomes 60, 0 becomes 1, and 7 is cut to 100.
      fields = {K32FE_TAG_SHARPEN, std::clamp(o0 * 20, 1, 100), 0, 1};
      place = 657;
      break;
    case K32FE_TILE:
    case K32FE_BLAST:
    case K32FE_STAGGER:
    case K32FE_WINDY:
      if (o0 == K32FE_TAG_2999) return {};
      fields = {K32FE_TAG_2999, o0, BlockField(options, 1), BlockField(options, 2), 0};
      place = index == K32FE_TILE ? 607 : 737;
      break;
    case K32FE_CUSTOM_MAPPER: {
      if (o0 == K32FE_TAG_CUSTOM_MAPPER) return {};
      std::vector<unsigned char> block;
      try {
        block.assign(sizeof(CustomEffectOptions), 0);
      } catch (const std::bad_alloc&) {
        failed = true;
        RecordError(FE_ERR_NO_MEMORY, 2300, 2351, 699);
        return {};
      }
      const int32_t head[3] = {K32FE_TAG_CUSTOM_MAPPER, 0, 5};
      std::memcpy(block.data(), head, sizeof head);
      // The 256 bytes sit at offset 12 in both layouts, after three 4-byte fields. The -1 follows
      // directly at 268, and the rest of the block stays zero from the assign.
      std::memcpy(block.data() + 12, static_cast<const unsigned char*>(options) + 12, 256);
      const int32_t unset = -1;
      std::memcpy(block.data() + 268, &unset, 4);
      return block;
    }
    case K32FE_UNSHARP:
      if (o0 == K32FE_TAG_2999) return {};
      // The two old fields change places: the second, times 5, comes first after the tag, and the
      // old first field follows it.
      fields = {K32FE_TAG_2999, BlockField(options, 1) * 5, o0, 0};
      place = 637;
      break;
    case K32FE_TWO_COLOR:
      if (o0 == K32FE_TAG_TWO_COLOR) return {};
      // The five old fields keep their positions and the new ones are appended behind them.
      fields = {o0, BlockField(options, 1), BlockField(options, 2), BlockField(options, 3), BlockField(options, 4), 1, 0, 1, 0, -1};
      place = 766;
      break;
    default:
      return {};
  }
  std::vector<unsigned char> block;
  try {
    block.resize(fields.size() * 4);
  } catch (const std::bad_alloc&) {
    failed = true;
    RecordError(FE_ERR_NO_MEMORY, 2300, 2351, place);
    return {};
  }
  std::memcpy(block.data(), fields.data(), block.size());
  return block;
}

// Applies the effect to the objects in order and stops at the first failure. The run is all or
// nothing: results already made are released before 0 is returned. An empty or null list also
// returns 0.
int ApplyEffectToObjects(int index, int imageType, void* options, DSAIK32PCB* progress,
                         EFFECTMULTIOBJ* list, int count, int actionParam) {
  if (count < 1 || !list) return 0;
  // Without a progress block this zeroed one is used; its null callback makes HostCall simply
  // return 1.
  DSAIK32PCB none{};
  DSAIK32PCB* pcb = progress ? progress : &none;
  const LONG start = pcb->lStartPercent, end = pcb->lEndPercent;
  const KPI_PROCESS_CB saved = pcb->pProcessCBFct;
  // The start is sent before the relay is installed, so the host receives it as code 1.
  HostCall(pcb, 1, start, 0, pcb->pData);
  g_hostCallback = saved;
  pcb->pProcessCBFct = ProgressRelay;
  int ok = 1;
  for (int i = 0; i < count && ok; ++i) {
    const float span = float(end - start);
    pcb->lStartPercent = LONG(std::lround(start + i * span / float(count)));
    // Each object gets an equal slice of the range: 0 to 100 over three objects gives 0-33, 33-67
    // and 67-100. The last slice takes end itself, so rounding cannot miss it.
    pcb->lEndPercent = i == count - 1 ? end : LONG(std::lround(start + (i + 1) * span / float(count)));
    EFFECTMULTIOBJ& object = list[i];
    if (!ApplyOne(index, actionParam, options, imageType, object.pSrcBuf, object.pSrcMask,
                  object.ppDestBuf, object.ppDestMask, pcb)) {
      // Object i is included because a failed call may have left a partial result.
      for (int j = 0; j <= i; ++j) {
        FreeSlot(list[j].ppDestBuf);
        FreeSlot(list[j].ppDestMask);
      }
      ok = 0;
    }
  }
  // The host's callback and range are put back on success and failure alike, and before the
  // closing call, which would otherwise go through the relay and arrive as code 2.
  pcb->pProcessCBFct = saved;
  pcb->lStartPercent = start;
  pcb->lEndPercent = end;
  g_hostCallback = nullptr;
  HostCall(pcb, 4, end, 0, pcb->pData);
  return ok;
}

}  // namespace k32feui

extern "C" int k32FeDoAction(const char* name, HWND parent, int flags, int actionParam,
                             void* options, int imageType, void* source, void* mask, void** result,
                             DSAIK32PCB* progress) {
  using namespace k32feui;
  if (!(flags & (FE_ACTION_OPTIONS_ONLY | FE_ACTION_APPLY | FE_ACTION_PREVIEW))) {
    RecordError(FE_ERR_REFUSED, 2351, 100, 100);
    return 0;
  }
  const int index = FindEffect(name);
  if (index < 0 || !EffectTable()) {
    RecordError(FE_ERR_REFUSED, 2351, 200, 200);
    return 0;
  }
  // A block of an older release is read into a new block of today's layout;
  // the host's own block is never written.
  bool failed = false;
  std::vector<unsigned char> converted = ConvertOldOptions(index, options, failed);
  if (failed) return 0;
  // block may point into converted, so that vector has to live until the last engine call.
  void* block = converted.empty() ? options : converted.data();
  const bool hasDialog = TextOf(index).dialogTemplate != 0;

  auto dialog = [&](int dialogFlags) {
    if (!RunDialog(index, parent, dialogFlags, actionParam, block, imageType, source, mask, result,
                   progress))
      return 0;
    // The dialog edited the converted copy, so the host is handed its size and data. The memory
    // belongs to this function, and the host must copy what it wants to keep before the function
    // returns.
    if (!converted.empty() && progress)
      HostCall(progress, FE_CB_OPTIONS_CHANGED, 0, INT_PTR(converted.size()), converted.data());
    return 1;
  };

  if (flags & (FE_ACTION_OPTIONS_ONLY | FE_ACTION_PREVIEW)) {
    if (hasDialog) {
      if (!dialog(flags)) return 0;
    } else {
      // With no dialog to show, the effect is applied directly, even if only options or a preview
      // were requested.
      flags = FE_ACTION_APPLY;
    }
  }
  if (!(flags & FE_ACTION_APPLY)) return 1;
  if (index == K32FE_WARPING) return dialog(FE_ACTION_PREVIEW);  // its OK applies the mesh

  // Starting at 1 means that a host which leaves the count alone, or a missing progress block,
  // takes the single-object path. Beyond it progress is therefore not null.
  int count = 1;
  if (progress) HostCall(progress, FE_CB_OBJECT_COUNT, 0, 0, &count);
  if (count <= 1) {
    void* resultMask = nullptr;
    if (!ApplyOne(index, actionParam, block, imageType, source, mask, result, &resultMask, progress)) {
      FreeSlot(result);
      FreeSlot(&resultMask);
      return 0;
    }
    FreeSlot(&resultMask);  // the host takes no result mask here
    return 1;
  }
  // calloc leaves entries the host does not fill as null, which the pSrcBuf test and FreeSlot
  // depend on.
  std::unique_ptr<EFFECTMULTIOBJ, FreeDeleter> list(
      static_cast<EFFECTMULTIOBJ*>(std::calloc(size_t(count), sizeof(EFFECTMULTIOBJ))));
  if (!list) {
    // Nothing can be applied: the host must not take that for success.
    RecordError(FE_ERR_NO_MEMORY, 2300, 2351, 800);
    return 0;
  }
  HostCall(progress, FE_CB_OBJECTS_EX, 0, 0, list.get());
  // An empty first entry means the host did not fill the extended list, so the simpler one is
  // requested and copied over. It supplies no ppDestMask here, so those slots stay null.
  if (!list.get()[0].pSrcBuf) {
    std::unique_ptr<tagMultObj, FreeDeleter> objects(
        static_cast<tagMultObj*>(std::calloc(size_t(count), sizeof(tagMultObj))));
    if (!objects) {
      RecordError(FE_ERR_NO_MEMORY, 2300, 2351, 810);
      return 0;
    }
    HostCall(progress, FE_CB_OBJECTS, 0, 0, objects.get());
    for (int i = 0; i < count; ++i) {
      list.get()[i].pSrcBuf = objects.get()[i].pSrcBuf;
      list.get()[i].pSrcMask = objects.get()[i].pSrcMask;
      list.get()[i].ppDestBuf = objects.get()[i].ppDestBuf;
    }
  }
  if (!ApplyEffectToObjects(index, imageType, block, progress, list.get(), count, actionParam)) {
    // This also covers objects after the failed one, whose slots the host may have filled
    // beforehand. Slots already released are null and are skipped.
    for (int i = 0; i < count; ++i) {
      FreeSlot(list.get()[i].ppDestBuf);
      FreeSlot(list.get()[i].ppDestMask);
    }
    return 0;
  }
  return 1;
}
