/*
 * Resolves an effect by id or name and runs it, either through the effect library or, for a
 * plug-in file, through the plug-in host. Run is the entry point: it loads the library's table
 * through Build, resolves the item with Find, then takes one of two paths that both end in a new
 * 24-bit picture for the caller. Both paths share a per-process pool of option blocks, read and
 * updated through Stored when the caller brings no options.
 */
#include "EffectRegistry.h"

#include <cstring>

#include "Retouchkit/EffectPanelsCore.h"
#include "k32Comm/ColorChooser.h"
#include "k32Comm/ErrorRecord.h"
#include "kpibase/KpiHost.h"
#include "platform/Modules.h"

namespace retouch {
namespace {

constexpr int kFirstId = 33500;
// Effect dialogs of the tool: the help and Stylebox buttons are not offered.
constexpr int kDialogFlags = 0x270;

DSAIK32PCB RunRecord() { return DSAIK32PCB{TRUE, &EffectHostCallback, nullptr, 0, 100}; }

// The prefix keeps a plug-in and a library effect of the same name apart in the pool: "p:Blur" and
// "e:Blur" are two entries.
std::string Key(const EffectItem& item) { return (item.plugin ? "p:" : "e:") + item.name; }

}  // namespace

int EffectHostCallback(int code, INT_PTR value, INT_PTR, void* out) {
  switch (code) {
    case 8: return 0;
    case 1005:
      if (out) *static_cast<int*>(out) = 1;
      return 1;
    // The value is read as the owner window and out as the colour to edit; a null out or a chooser
    // that returns false answers 0.
    case 1029: return out && k32ChooseColor(reinterpret_cast<HWND>(value), static_cast<COLORREF*>(out)) ? 1 : 0;
    default: return 1;
  }
}

EffectRegistry& EffectRegistry::Instance() {
  static EffectRegistry registry;
  return registry;
}

bool EffectRegistry::Build() {
  // The table pointer is set on success only, so a failed query is tried again at the next run.
  if (m_items) return true;
  DSFEITEM* items = nullptr;
  if (k32FeQueryItems(&items) != FE_ITEM_COUNT || !items) return false;
  m_items = items;
  m_count = FE_ITEM_COUNT;
  return true;
}

std::optional<EffectItem> EffectRegistry::Find(int id, const std::string& name) const {
  auto effect = [this](int i) {
    EffectItem item;
    item.index = i;
    item.name = m_items[i].szName;
    item.optionSize = m_items[i].nOptionSize;
    return item;
  };
  // A nonzero id decides alone: when it is out of range the name is not tried. With 36 items the
  // ids run from 33500 to 33535, so 33512 gives index 12.
  if (id != 0) {
    if (m_items && id >= kFirstId && id < kFirstId + m_count) return effect(id - kFirstId);
    return std::nullopt;  // plug-ins carry no id
  }
  if (name.empty()) return std::nullopt;
  for (int i = 0; m_items && i < m_count; ++i)
    if (name == m_items[i].szName) return effect(i);
  const std::filesystem::path file = KpiPluginPath(name);
  std::error_code ec;
  // The error_code overload reports a bad path as "not a file" instead of throwing.
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  EffectItem item;
  item.plugin = true;
  item.name = name;
  item.file = file;
  return item;
}

// Returns a reference into the map, which stays valid as other entries are added, so Run can hand
// its data to the library to be changed in place. A plug-in's block stays empty until a run has
// stored one, as its size is not known before.
std::vector<uint8_t>& EffectRegistry::Stored(const EffectItem& item) {
  std::vector<uint8_t>& stored = m_pool[Key(item)];
  if (stored.empty() && !item.plugin && item.optionSize > 0) {
    // The block must have its full size before the library fills in the defaults, as it is passed
    // by bare pointer.
    stored.assign(size_t(item.optionSize), 0);
    k32FeDoGetInfo(item.name.c_str(), 0, 1, stored.data());
  }
  return stored;
}

bool EffectRegistry::Run(HWND owner, HBUF32 source, HBUF32* result, std::vector<uint8_t>* used, int id,
                         const std::string& name, int flags, const std::vector<uint8_t>* options) {
  // The early returns leave *result untouched; it is set to null only once the item is found.
  if (!Build() || !result) return false;
  const std::optional<EffectItem> item = Find(id, name);
  if (!item) return false;
  c32ResetDLLErrInfo();
  *result = nullptr;
  DSAIK32PCB record = RunRecord();
  if (item->plugin) {
    KPIHOSTRUN run;
    run.owner = owner;
    run.src = source;
    run.imageType = IMGTYPE_RGB24;
    run.flags = flags;
    run.callback = &EffectHostCallback;
    run.interruptable = TRUE;
    run.endPercent = 100;
    run.savedOptions = options ? *options : Stored(*item);
    KPIHOSTRESULT out;
    // Success needs both a zero return and a picture. One delivered along with an error is freed
    // here, because the caller then gets only null.
    if (KpiRunPlugin(item->file, run, out) != 0 || !out.dest) {
      if (out.dest) buf32Free(static_cast<HBUF32>(out.dest));
      return false;
    }
    // Options given by the caller are not stored, so such a run does not alter what the next run
    // without options starts from.
    if (!options) Stored(*item) = out.options;
    if (used) *used = out.options;
    *result = static_cast<HBUF32>(out.dest);
    return true;
  }
  KpiRegisterPreviewServer(platform::ResolveModulePath("Dualview"));
  std::vector<uint8_t> given;
  std::vector<uint8_t>* block = nullptr;
  if (item->optionSize > 0) {
    if (options) {
      // The caller's options are const and may not have this item's size, so the library works on
      // an adapted local copy.
      given = OptionsForItem(*options, item->optionSize);
      block = &given;
    } else {
      block = &Stored(*item);
    }
  }
  void* out = nullptr;
  const int ok = k32FeDoAction(item->name.c_str(), owner, flags | kDialogFlags, 1, block ? block->data() : nullptr,
                               IMGTYPE_RGB24, source, nullptr, &out, &record);
  if (ok != 1 || !out) {
    if (out) buf32Free(static_cast<HBUF32>(out));
    return false;
  }
  // Copied after the call, so that changes made in the dialog are included; an effect without
  // options reports an empty block.
  if (used) *used = block ? *block : std::vector<uint8_t>{};
  *result = static_cast<HBUF32>(out);
  return true;
}

}  // namespace retouch
