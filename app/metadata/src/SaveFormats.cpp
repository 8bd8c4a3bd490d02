#include "metadata/SaveFormats.h"

#include <cstring>

#include "k32File/FormatInfo.h"

namespace metadata {

namespace {
constexpr unsigned kOrdinaryTypes = 0x7F;  // bits 0-6: 1 to 32 bits a pixel
constexpr unsigned kRgba32Only = 0x40;     // a writer of 32-bit colour alone is not offered
}  // namespace

std::vector<SaveFormatChoice> ListSaveFormats(const std::string& keepText) {
  std::vector<SaveFormatChoice> out{{keepText, kKeepFormat, false}};
  const int count = kfFileGetFileFmtNum();
  for (int id = 1; id <= count; ++id) {
    HGLOBAL block = kfFileGetFormatInfo(id);
    if (!block) continue;  // a format the library cannot describe is left out
    const auto* info = static_cast<const KFFORMATINFO*>(block);
    const std::string name(info->szExt, strnlen(info->szExt, sizeof info->szExt));
    const unsigned caps = info->wCapability;
    const bool hidden = (info->bFlags & KF_FORMAT_HIDDEN) != 0 && name != "CLP";
    if ((caps & kOrdinaryTypes) && !(caps & KF_NOT_OFFERED) && caps != kRgba32Only && !hidden) {
      const std::string description(info->szDescription, strnlen(info->szDescription, sizeof info->szDescription));
      out.push_back({name + " (" + description + ")", id, info->bSaveOptions != 0});
    }
    kfFileFreeFormatInfo(block);
  }
  return out;
}

}  // namespace metadata
