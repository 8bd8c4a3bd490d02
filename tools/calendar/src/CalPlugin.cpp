// The calendar plug-in's entry points: one item, "Calendar", whose action
// opens the calendar designer on the host's picture. The plug-in returns no
// picture; the calendar leaves through printing, the wallpaper or the
// clipboard.

#include "CalPlugin.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "k32Comm/ErrorRecord.h"
#include "k32Comm/MessageBox.h"
#include "k32Comm/Strings.h"
#include "kpibase/KpiExports.h"
#include "kpibase/KpiProtocol.h"
#include "calendar/CalStyle.h"
#include "platform/InstallLayout.h"
#include "platform/Modules.h"
#include "platform/ResourceLibrary.h"
#include "res/Calendar_Res.h"

namespace {

constexpr UINT kNameText = res::Calendar_Res::text::ItemName;
constexpr UINT kMenuText = res::Calendar_Res::text::MenuText;
constexpr UINT kMenuGroupText = res::Calendar_Res::text::MenuGroup;
constexpr int kOptionSize = 180;
// The size is both announced in the item table and used by ClearOptions to zero the block, so a
// change to the struct must stop the build here.
static_assert(sizeof(CALENDAROPTION) == kOptionSize);

// Only its address matters: it lies inside this module, so looking up the module of that address
// finds the plug-in's own file and not the host program.
void ModuleMarker() {}

// The picture laid onto a white canvas of the mask's size through the mask:
// full mask keeps the pixel, empty mask leaves white, values between blend.
// 24-bit and 8-bit grey pictures with an 8-bit mask; null for anything else.
HBUF32 MergeMask(HBUF32 source, HBUF32 mask) {
  // The result has the mask's size and the source's depth, and it belongs to the caller, who must
  // free it. Both pictures are aligned at their top left corner.
  int sw = 0, sh = 0, sb = 0, mw = 0, mh = 0, mb = 0;
  if (!buf32GetWHU(source, &sw, &sh, &sb) || !buf32GetWHU(mask, &mw, &mh, &mb)) return nullptr;
  if ((sb != 3 && sb != 1) || mb != 1 || mw <= 0 || mh <= 0) return nullptr;
  const BYTE white[4] = {255, 255, 255, 0};
  HBUF32 result = nullptr;
  if (!buf32Alloc(&result, sb * 8, mw, mh, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  // White has to be in place before the loop, because every row of the result is read back as the
  // backdrop of the blend.
  buf32FillOneColor(result, white);
  std::vector<BYTE> src(static_cast<size_t>(sw) * sb), out(static_cast<size_t>(mw) * sb), m(static_cast<size_t>(mw));
  for (int y = 0; y < mh; ++y) {
    if (!buf32Line(mask, y, BUF32_LINE_READ, m.data()) || !buf32Line(result, y, BUF32_LINE_READ, out.data())) {
      buf32Free(result);
      return nullptr;
    }
    // Rows below the source, and rows that cannot be read from it, are written back white. Columns
    // to the right of the source stay white through the std::min below.
    if (y < sh && buf32Line(source, y, BUF32_LINE_READ, src.data())) {
      for (int x = 0; x < std::min(mw, sw); ++x)
        for (int c = 0; c < sb; ++c) {
          BYTE& o = out[static_cast<size_t>(x * sb + c)];
          const int a = m[static_cast<size_t>(x)];
          // The 127 rounds to the nearest value. A source of 100 under mask 128 on white gives
          // (100 * 128 + 255 * 127 + 127) / 255 = 177.
          o = static_cast<BYTE>((src[static_cast<size_t>(x * sb + c)] * a + o * (255 - a) + 127) / 255);
        }
    }
    if (!buf32Line(result, y, BUF32_LINE_WRITE, out.data())) {
      buf32Free(result);
      return nullptr;
    }
  }
  return result;
}

}  // namespace

HINSTANCE CalResources() {
  // Loaded on the first call and kept for all later ones. A failed load is remembered as well and
  // not tried again.
  static HINSTANCE resources = LoadResourceLibrary("Calendar_Res");
  return resources;
}

std::string CalText(UINT id) { return platform::LoadResourceString(CalResources(), id); }

std::filesystem::path CalPluginFolder() {
  return platform::ModulePathOfAddress(reinterpret_cast<const void*>(&ModuleMarker)).parent_path();
}

std::filesystem::path CalStyleFile() {
  // The plug-in lies in plugin/ of the program folder.
  const std::filesystem::path plugins = CalPluginFolder(), program = plugins.parent_path();
  const std::filesystem::path data = platform::DataFolderOf(program);
  // When the data folder is the program folder itself, the styles lie beside the plug-in;
  // otherwise they lie in the separate data folder.
  return (data == program ? plugins : data) / CAL_STYLE_FILE;
}

int ShowCalendarError(HWND owner, int id, int module, int place1, int place2, int keep) {
  std::string text;
  // The range must match the ids held in the plug-in's own resource library; any other id is
  // looked up in the common table.
  if (id >= 470 && id <= 499) {
    text = CalText(static_cast<UINT>(id));
  } else {
    char buffer[260] = {};
    c32GetString(id, buffer, sizeof buffer);
    text = buffer;
  }
  // Keeps the plug-in's own texts to the length that the 260-byte buffer above allows, its
  // terminator not counted.
  if (text.size() > 259) text.resize(259);
  const std::string title = CalText(kNameText);
  // This has to come before the box is shown, so that an old error is not pending while an
  // unrelated message is on screen.
  if (!keep) c32ResetDLLErrInfo();
  // The record only points at title and text, so both strings must stay alive until c32ShowMb
  // returns.
  SHOWMBPARAM mb{};
  mb.hwndOwner = owner;
  mb.caption = title.c_str();
  mb.style = 0x30;
  mb.text = text.c_str();
  mb.reserved = 1;
  mb.fixed = 1;
  mb.number1 = static_cast<DWORD>(module);
  mb.number2 = static_cast<DWORD>(place1);
  mb.number3 = static_cast<DWORD>(place2);
  mb.showPendingError = static_cast<DWORD>(keep);
  return c32ShowMb(&mb);
}

namespace {

// Runs the designer on the host's picture and returns 1 for success, 0 for failure. A call with
// neither bit 1 nor bit 4 in flags has nothing to do and counts as success.
int CalendarAction(HWND hwnd, int flags, int, void* options, int imageType, void* src, void* srcMask,
                   void** ppDest, DSAIK32PCB* pcb) {
  if (!(flags & 5)) return 1;
  auto* source = static_cast<HBUF32>(src);
  // Set before the checks, so the host gets its own picture back as the result even when the
  // designer does not run.
  if (ppDest) *ppDest = source;
  if (!source || !options) return 0;

  CALACTIONPARAM param{};
  param.hWndParent = hwnd;
  param.pOptions = static_cast<CALENDAROPTION*>(options);
  param.nImageType = imageType;
  param.crFill = 0xFFFFFF;
  if (pcb && pcb->pProcessCBFct) {
    // The block starts zeroed, so whatever the callback leaves unfilled reads as a null palette
    // and a resolution of 0. The values are copied out with memcpy because a byte buffer promises
    // no object of their type at those offsets.
    std::vector<uint8_t> answer(432, 0);
    pcb->pProcessCBFct(KPICB_SOURCE_INFO, 0, 0, answer.data());
    std::memcpy(&param.hPalette, answer.data(), sizeof param.hPalette);
    int32_t dpi[2] = {};
    std::memcpy(dpi, answer.data() + KPI_SOURCE_INFO_XDPI, sizeof dpi);
    param.nXResolution = dpi[0];
    param.nYResolution = dpi[1];
  }
  HBUF32 merged = srcMask ? MergeMask(source, static_cast<HBUF32>(srcMask)) : nullptr;
  // Without a mask, or with one that MergeMask cannot use, the designer works on the source
  // directly.
  param.hPicture = merged ? merged : source;
  param.hDisplay = param.hPicture;
  const int answer = RunCalendarDesigner(param);
  // Only the merged copy is ours to free, and only now, since param refers to it for as long as
  // the designer runs. The source stays with the host.
  if (merged) buf32Free(merged);
  // The designer's 0 and -1 both mean that it did not run properly.
  return answer != 0 && answer != -1 ? 1 : 0;
}

void ClearOptions(void* block) { std::memset(block, 0, kOptionSize); }

constexpr KpiPlace kNoItemMemory{0, 1};

const KpiItemTable kCalendarItem{
    .resources = &CalResources,
    .nameText = kNameText,
    .menuText = kMenuText,
    .menuGroupText = kMenuGroupText,
    .needsName = false,
    .category = 101,
    .optionSize = kOptionSize,
    .imageTypeMask = 382,
    .actionParam = 4,
    .capsFlags = KPI_CAPS_BASE,
    .flagA = 1,
    .flagB = 1,
    .kindFlags = 0x00100010,
    .errorModule = CALENDAR_ERROR_MODULE,
    .infoName = {1, 1},
    .noActionBit = {2, 1},
    .actionName = {2, 2},
    .noItemMemory = &kNoItemMemory,
    .setDefaults = &ClearOptions,
    .defaultsNeedBlock = false,
    .helpFile = nullptr,
    .helpContext = 0,
    .action = &CalendarAction,
};

}  // namespace

KPI_ITEM_EXPORTS(kCalendarItem)
