// The effect item table, the library's start and end, the effect texts and
// the module state shared with the settings dialogs.

#include <cstdlib>
#include <cstring>
#include <string>

#include "EffectCore.h"
#include "k32Comm/ErrorRecord.h"
#include "k32FeUI_s/EffectDialogHost.h"
#include "platform/Modules.h"
#include "res/k32FeUIRes.h"

namespace k32feui {

namespace {

// Each effect's dialog template, 0 for an effect applied without one.
namespace dlg = res::k32FeUIRes::dialog;

// The row number is the effect's index, passed to k32FeGetInfo and compared with the K32FE_
// constants, so rows must keep the engine's order. A row moved on its own would pair one effect's
// texts with another's engine data.
constexpr EffectText kTexts[FE_ITEM_COUNT] = {
    {"Add Noise", "&Add Noise...", "Add Noise", FE_GROUP_NOISE, dlg::AddNoiseDialog},
    {"Average", "&Average...", "Average", FE_GROUP_FOCUS, dlg::AverageDialog},
    {"Blur", "&Blur...", "Blur", FE_GROUP_FOCUS, dlg::BlurDialog},
    {"Cool", "&Cool...", "Cool", FE_GROUP_CAMERA_LENS, dlg::CoolDialog},
    {"Custom Filter", "Custom &Filter...", "Custom Filter", FE_GROUP_OTHERS, dlg::CustomFilterDialog},
    {"Despeckle", "&Despeckle", "Despeckle", FE_GROUP_NOISE, 0},
    {"Emphasize Edge", "&Emphasize Edges", "Emphasize Edges", FE_GROUP_FOCUS, dlg::EmphasizeEdgesDialog},
    {"Emboss", "&Emboss...", "Emboss", FE_GROUP_SPECIAL, dlg::EmbossDialog},
    {"Facet", "&Facet...", "Facet", FE_GROUP_CAMERA_LENS, dlg::FacetDialog},
    {"Fat", "&Fat...", "Fat", FE_GROUP_CAMERA_LENS, dlg::FatDialog},
    {"Find Edge", "&Find Edges", "Find Edges", FE_GROUP_FOCUS, 0},
    {"Gaussian Blur", "&Gaussian Blur...", "Gaussian Blur", FE_GROUP_FOCUS, dlg::GaussianBlurDialog},
    {"Mosaic", "&Mosaic...", "Mosaic", FE_GROUP_CAMERA_LENS, dlg::MosaicBlurDialog},
    {"Motion Blur", "&Motion Blur...", "Motion Blur", FE_GROUP_CAMERA_LENS, dlg::MotionBlurDialog},
    {"Pinch", "P&inch...", "Pinch", FE_GROUP_3D, dlg::PinchDialog},
    {"Punch", "P&unch...", "Punch", FE_GROUP_3D, dlg::PunchDialog},
    {"Puzzle", "&Puzzle...", "Puzzle", FE_GROUP_SPECIAL, dlg::PuzzleDialog},
    {"Ripple", "&Ripple...", "Ripple", FE_GROUP_2D, dlg::RippleDialog},
    {"Sharpen", "&Sharpen...", "Sharpen", FE_GROUP_FOCUS, dlg::SharpenDialog},
    {"Sphere", "&Sphere...", "Sphere", FE_GROUP_3D, dlg::SphereDialog},
    {"Thin", "&Thin...", "Thin", FE_GROUP_CAMERA_LENS, dlg::ThinDialog},
    {"Tile", "&Tile...", "Tile", FE_GROUP_SPECIAL, dlg::TileDialog},
    {"Custom Mapper", "Custom &Effect...", "Custom Effect", FE_GROUP_OTHERS, dlg::CustomEffectDialog},
    {"Warping", "&Warping...", "Warping", FE_GROUP_OTHERS, dlg::WarpWithGridDialog},
    {"Watercolor", "&Watercolor...", "Watercolor", FE_GROUP_PAINTING, dlg::WatercolorDialog},
    {"Whirlpool", "&Whirlpool...", "Whirlpool", FE_GROUP_2D, dlg::WhirlpoolDialog},
    {"Blast", "&Blast...", "Blast", FE_GROUP_SPECIAL, dlg::BlastDialog},
    {"Stagger", "Stagg&er...", "Stagger", FE_GROUP_SPECIAL, dlg::StaggerDialog},
    {"Windy", "W&ind...", "Wind", FE_GROUP_SPECIAL, dlg::WindDialog},
    {"Warm", "&Warm...", "Warm", FE_GROUP_CAMERA_LENS, dlg::WarmDialog},
    {"NTSC", "Adjust for &NTSC", "NTSC", FE_GROUP_OTHERS, 0},
    {"Remove Moire", "&Remove Moir\u00e9", "Remove Moir\u00e9", FE_GROUP_NOISE, 0},
    {"PAL", "Adjust for &PAL", "PAL", FE_GROUP_OTHERS, 0},
    {"Unsharp", "&Unsharp Mask...", "Unsharp Mask", FE_GROUP_FOCUS, dlg::UnsharpMaskDialog},
    {"TwoColor", "&Duotone Effect", "Duotone Effect", FE_GROUP_SPECIAL, dlg::DuotoneEffectDialog},
    {"MonoChrome", "&Monochrome", "Monochrome", FE_GROUP_SPECIAL, 0},
};

// Indexed directly by an FE_GROUP_ value through GroupText, so the order here has to follow those
// constants.
constexpr const char* kGroups[8] = {"&Focus",   "&Noise",  "&Camera Lens",       "&2D",
                                    "&3D",      "&Natural Painting", "&Special", "&Others"};

// Owned by this module and null until BuildEffectTable succeeds. k32FeQueryItems answers -1 while
// it is null.
DSFEITEM* g_table = nullptr;
DialogRunner g_runner = nullptr;
int g_styleboxMode = 0;
bool g_optionsOnly = false;
// Outlives a single pick dialog, so the next one can start on the object chosen last. It is stored
// unchecked, and the dialog clamps it to its own object count.
int g_pickIndex = 0;

// Cuts a text that is too long. strncpy adds no terminator when the text fills the space, so the
// last byte is set by hand; size must be at least 1.
void CopyText(char* field, size_t size, const char* text) {
  std::strncpy(field, text, size - 1);
  field[size - 1] = '\0';
}

// Lets the launcher's common library learn this module once at load, as it
// does for the program's other libraries. The library is taken from the
// program folder by its full path, never from a search path.
void TellCommonLibrary() {
  const std::string path = platform::ResolveModulePath("k32Comm").string();
  // A library that cannot be loaded is simply passed over, and this module goes on without telling
  // it anything.
  HMODULE common = LoadLibrary(path.c_str());
  if (!common) return;
  using Fn = void (*)(HMODULE);
  // The entry is looked up by name at run time and skipped when absent, so there is no link-time
  // dependency on it.
  if (auto fn = reinterpret_cast<Fn>(GetProcAddress(common, "LauncherSetInitMsgString")))
    fn(GetModuleHandle("k32FeUI_s"));
  // Gives back the reference taken by LoadLibrary above; a copy the program already holds stays
  // loaded.
  FreeLibrary(common);
}

// Process attach and detach.
struct Module {
  // Runs during static initialisation. g_table has a constant initialiser, so it is already null
  // when BuildEffectTable first frees it. The common library is told nothing when the table could
  // not be built.
  Module() {
    if (BuildEffectTable()) TellCommonLibrary();
  }
  ~Module() { FreeEffectTable(); }
} g_module;

}  // namespace

// There is no range check here: index must be from 0 to FE_ITEM_COUNT - 1, as FindEffect returns
// for a known name.
const EffectText& TextOf(int index) { return kTexts[index]; }
const char* GroupText(int group) { return group >= 0 && group < 8 ? kGroups[group] : ""; }

// Matches the first text of a row exactly, case included, not the menu text or title: "Emphasize
// Edge" is found, "Emphasize Edges" gives -1. Null gives -1 too.
int FindEffect(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < FE_ITEM_COUNT; ++i)
    if (std::strcmp(name, kTexts[i].name) == 0) return i;
  return -1;
}

void SetDialogRunner(DialogRunner runner) { g_runner = runner; }
DialogRunner CurrentDialogRunner() { return g_runner; }

bool OptionsOnly() { return g_optionsOnly; }
void SetOptionsOnly(bool on) { g_optionsOnly = on; }
int StyleboxMode() { return g_styleboxMode; }
void SetStyleboxMode(int mode) { g_styleboxMode = mode; }

void RecordError(int code, int ref1, int ref2, int ref3) {
  c32SetDLLErrInfo(nullptr, code, 0, ref1, ref2, ref3);
}

// Frees the old table first, so pointers handed out earlier by EffectTable or k32FeQueryItems are
// stale after a rebuild. When memory runs out the error is recorded and g_table stays null.
bool BuildEffectTable() {
  FreeEffectTable();
  auto* table = static_cast<DSFEITEM*>(std::calloc(FE_ITEM_COUNT, sizeof(DSFEITEM)));
  if (!table) {
    RecordError(FE_ERR_NO_MEMORY, 2351, 700, 700);
    return false;
  }
  for (int i = 0; i < FE_ITEM_COUNT; ++i) {
    DSFEITEM& item = table[i];
    const EffectText& text = kTexts[i];
    CopyText(item.szName, sizeof item.szName, text.name);
    CopyText(item.szMenuText, sizeof item.szMenuText, text.menuText);
    CopyText(item.szMenuGroup, sizeof item.szMenuGroup, GroupText(text.group));
    item.nGroup = text.group;
    // Zeroed for each item, so an output the engine leaves unwritten cannot carry over from the
    // effect before.
    int size = 0, types = 0, param = 0, flags = 0;
    k32FeGetInfo(i, &size, nullptr, &types, &param, &flags);
    // These two sizes replace whatever the engine reported. The 8 bytes for warping are the two
    // 32-bit values that k32FeDoGetInfo hands out as its defaults.
    if (i == K32FE_CUSTOM_MAPPER) size = 340;
    if (i == K32FE_WARPING) size = 8;
    item.nOptionSize = size;
    item.nImageTypeMask = types;
    item.nActionParam = param;
    item.nEngineFlags = flags;
    item.nField164 = 0;
    item.nField168 = 1;
    item.nField172 = 2;
    item.nField176 = 1;
    item.nIndex = i;
  }
  // Published after the last item is filled, so g_table never points at a half-built table.
  g_table = table;
  return true;
}

// Can be called repeatedly: free accepts null, and clearing the pointer keeps the destructor from
// freeing a table twice.
void FreeEffectTable() {
  std::free(g_table);
  g_table = nullptr;
}

DSFEITEM* EffectTable() { return g_table; }

}  // namespace k32feui

extern "C" {

// Returns the item count, or -1 with *table untouched. The caller gets the module's own table, not
// a copy, and must not free it.
int k32FeQueryItems(DSFEITEM** table) {
  if (!k32feui::g_table || !table) return -1;
  *table = k32feui::g_table;
  return FE_ITEM_COUNT;
}

// Fills out with an effect's default options and returns 1, or 0 on failure. The two unnamed
// numbers are ignored. With a null out, the special cases are passed over and the engine is asked
// directly.
int k32FeDoGetInfo(const char* name, int, int, void* out) {
  const int index = k32feui::FindEffect(name);
  if (index < 0) {
    k32feui::RecordError(FE_ERR_REFUSED, 2351, 400, 400);
    return 0;
  }
  if (index == K32FE_WARPING && out) {
    // Warping's defaults are set here without asking the engine; out needs room for 8 bytes.
    const int32_t values[2] = {1, 1};
    std::memcpy(out, values, sizeof values);
    return 1;
  }
  if (index == K32FE_CUSTOM_MAPPER && out) {
    // The caller's first three fields stay; the curve and points are the
    // engine's.
    CustomEffectOptions defaults{};
    // The engine fills a local block, so a failure returns before anything in the caller's block
    // has changed.
    if (!k32FeGetInfo(index, nullptr, &defaults, nullptr, nullptr, nullptr)) return 0;
    std::memcpy(static_cast<unsigned char*>(out) + 12, reinterpret_cast<unsigned char*>(&defaults) + 12,
                sizeof defaults - 12);
    return 1;
  }
  return k32FeGetInfo(index, nullptr, out, nullptr, nullptr, nullptr) ? 1 : 0;
}

int PickByThumbnail_get_CurrentPickIndex() { return k32feui::g_pickIndex; }

int PickByThumbnail_set_CurrentPickIndex(int index) {
  k32feui::g_pickIndex = index;
  return index;
}

}  // extern "C"
