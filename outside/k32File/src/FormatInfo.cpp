// The information block of each format: what its writer stores, read off
// the writers themselves (see their Write functions).

#include "k32File/FormatInfo.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Codec.h"
#include "platform/LastError.h"

namespace k32file {
namespace {

struct FormatFacts {
  int id;
  WORD capability;
  WORD capabilityEx;
  const char* description;
  bool saveOptions = false;  // kfFileShowDlgSaveOption has a dialog for it
};

// The JPEG writer takes 24-bit colour and 8-bit grey; PNG and TIFF every
// 1-, 8-, 24- and 32-bit layout and their 16-bit-a-channel forms; BMP the
// 1-, 8-, 24- and 32-bit layouts; GIF 1 and 8 bits. 16-bit colour (5-6-5)
// has no writer; camera RAW files are only read.
constexpr WORD kAll8 = KF_CAN_BILEVEL | KF_CAN_INDEX4 | KF_CAN_INDEX8 | KF_CAN_GREY8 | KF_CAN_RGB24 | KF_CAN_RGBA32;
constexpr FormatFacts kFacts[] = {
    {KF_FORMAT_JPG, KF_CAN_RGB24 | KF_CAN_GREY8, 0, "JPEG picture", true},
    {KF_FORMAT_TIF, kAll8, KF_CAN_GREY16 | KF_CAN_RGB48 | KF_CAN_RGBA64, "TIFF picture"},
    {KF_FORMAT_PNG, kAll8, KF_CAN_GREY16 | KF_CAN_RGB48 | KF_CAN_RGBA64, "PNG picture"},
    {KF_FORMAT_BMP, kAll8, 0, "Bitmap picture"},
    {KF_FORMAT_GIF, KF_CAN_BILEVEL | KF_CAN_INDEX4 | KF_CAN_INDEX8 | KF_CAN_GREY8, 0, "GIF picture"},
    {KF_FORMAT_RAW, 0, 0, "Camera RAW picture"},
};

void CopyText(char* to, size_t size, std::string_view text) {
  text = text.substr(0, size - 1);
  std::memcpy(to, text.data(), text.size());
  to[text.size()] = '\0';
}

}  // namespace
}  // namespace k32file

using namespace k32file;

extern "C" {

HGLOBAL kfFileGetFormatInfo(int formatId) {
  const Codec* codec = CodecById(formatId);
  if (!codec) {
    platform::FailWith(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* info = static_cast<KFFORMATINFO*>(std::calloc(1, sizeof(KFFORMATINFO)));
  if (!info) {
    platform::FailWith(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  info->dwFormatId = static_cast<DWORD>(formatId);
  CopyText(info->szExt, sizeof info->szExt, codec->name);
  for (const FormatFacts& f : kFacts) {
    if (f.id != formatId) continue;
    // A format without a writer stores nothing, whatever the table says.
    info->wCapability = codec->write ? f.capability : 0;
    info->wCapabilityEx = codec->write ? f.capabilityEx : 0;
    CopyText(info->szDescription, sizeof info->szDescription, f.description);
    info->bSaveOptions = f.saveOptions && codec->write ? 1 : 0;
  }
  if (codec->thumbnails) info->dwFeatures |= KF_FEATURE_THUMBNAIL;
  return info;
}

BOOL kfFileFreeFormatInfo(HGLOBAL info) {
  if (!info) return platform::FailWith(ERROR_INVALID_HANDLE);
  std::free(info);
  return TRUE;
}

}  // extern "C"
