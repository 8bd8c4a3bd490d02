/*
 * Answers the product information from constants built into the library, whatever app, module or
 * flags are passed. Both record calls go through one fill routine and so give identical records.
 * The name calls copy from the same constants, cut to the caller's buffer.
 */
#include "k32Cfg/ProductInfo.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The product's registry names; the settings of every module live under
// "Software\<company>\<product>\<version>".
constexpr char kProductKeyName[] = "Kavlo Vimbra";
constexpr char kVersionKeyName[] = "8.5";

LOGFONT UiFont() {
  LOGFONT lf{};
  lf.lfHeight = -12;
  lf.lfWeight = 400;
  lf.lfCharSet = 1;  // DEFAULT_CHARSET
  std::strncpy(lf.lfFaceName, "Sans", LF_FACESIZE - 1);
  return lf;
}

void Fill(PRODUCTINFO* info) {
  // Clears the reserved bytes too, and supplies the ending zero of both names, since strncpy below
  // stops one byte short of each field.
  std::memset(info, 0, sizeof *info);
  std::strncpy(info->szProductKey, kProductKeyName, sizeof info->szProductKey - 1);
  std::strncpy(info->szVersionKey, kVersionKeyName, sizeof info->szVersionKey - 1);
  info->lfUiFont = UiFont();
}

int CopyName(std::string_view name, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // One byte is kept for the ending zero: a size of 3 gives "Ka", a size of 1 an empty text.
  const size_t n = std::min(name.size(), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace

extern "C" {

int klcGetInfo(LPARAM, int item, void* record) {
  if (!record) return 0;
  switch (item) {
    case KLC_INFO_PRODUCT:
      Fill(static_cast<PRODUCTINFO*>(record));
      return 1;
    case KLC_INFO_FONT: {
      const LOGFONT lf = UiFont();
      std::memcpy(record, &lf, sizeof lf);
      return 1;
    }
    default:
      return 0;
  }
}

int GetModuleInfo(HINSTANCE, PRODUCTINFO* info, int, int) {
  if (!info) return 0;
  Fill(info);
  return 1;
}

int klcProductKeyName(LPARAM, char* buffer, int size) { return CopyName(kProductKeyName, buffer, size); }

int klcProductVersion(LPARAM, char* buffer, int size) { return CopyName(kVersionKeyName, buffer, size); }
}
