/*
 * Runs the colour-picker plug-in for one pick and converts between the packed colour and the
 * plug-in's byte arrays. The return value tells whether the plug-in gave an answer, `result`
 * whether a colour was chosen, so a caller can open another dialog on false.
 */
#include "albumgen/ColorPicker.h"

#include <filesystem>
#include <system_error>

#include "platform/Modules.h"

namespace albumgen {

namespace {

using ShowColorPickerDlgFn = int (*)(COLORPICKERINFO* info, HWND owner);

}  // namespace

std::string ColorPickerPath(const std::string& folder) {
  const std::filesystem::path here = std::filesystem::path(folder) / kColorPickerFile;
  std::error_code ec;
  // The error_code overload keeps a failed lookup from throwing; the fallback path goes back
  // unchecked, and LoadLibrary decides.
  if (std::filesystem::exists(here, ec)) return here.string();
  return (std::filesystem::path(folder) / "PlugIn" / kColorPickerFile).string();
}

bool PickColorByPlugin(const std::string& folder, HWND owner, uint32_t& color, int& result) {
  result = kPickUnchanged;
  HMODULE library = LoadLibrary(ColorPickerPath(folder).c_str());
  if (!library) return false;
  auto show = reinterpret_cast<ShowColorPickerDlgFn>(GetProcAddress(library, "ShowColorPickerDlg"));
  if (!show) {
    FreeLibrary(library);
    return false;
  }
  COLORPICKERINFO info{};
  info.size = sizeof info;
  info.flags = 1;
  // Red is the low byte: 0x00332211 is passed as 0x11, 0x22, 0x33.
  info.current[0] = static_cast<uint8_t>(color & 0xFF);
  info.current[1] = static_cast<uint8_t>((color >> 8) & 0xFF);
  info.current[2] = static_cast<uint8_t>((color >> 16) & 0xFF);
  const int answer = show(&info, owner);
  FreeLibrary(library);
  if (answer == -1) return false;
  if (answer == 1) {
    color = static_cast<uint32_t>(info.chosen[0]) | static_cast<uint32_t>(info.chosen[1]) << 8 |
            static_cast<uint32_t>(info.chosen[2]) << 16;
    result = kPickChosen;
  }
  return true;
}

}  // namespace albumgen
