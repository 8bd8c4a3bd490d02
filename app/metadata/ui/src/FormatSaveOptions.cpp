/*
 * Opens the k32File library's save options for one format, using a temporary file data record that
 * carries the format and the colour mode. The record and the format info come from the library and
 * are given back to it on each path that obtained them.
 */
#include "metadataui/FormatSaveOptions.h"

#include "appcore/MessageBoxes.h"
#include "platform/MessageBoxCodes.h"
#include "k32File/FormatInfo.h"
#include "k32File/k32File.h"
#include "metadata/BatchOptions.h"

namespace {

// The record field the library clears before it shows its options.
constexpr size_t kOptionsStateOffset = 684;

void ShowNoOptions(HWND owner) {
  appcore::ShowMessageBoxById(owner, kMsgNoSaveOptions, MB_OK | MB_ICONEXCLAMATION, appcore::kMbNumber1,
                              appcore::kMbNumber2, 0);
}

}  // namespace

void ShowFormatSaveOptions(HWND owner, int formatId, int colourMode) {
  HGLOBAL record = kfFileGetFileData(nullptr, nullptr);
  if (!record) {
    ShowNoOptions(owner);
    return;
  }
  // Format numbers run from 1 to kfFileGetFileFmtNum(). Any other, such as -1, ends the call
  // without a message.
  HGLOBAL info = formatId >= 1 && formatId <= kfFileGetFileFmtNum() ? kfFileGetFormatInfo(formatId) : nullptr;
  if (!info) {
    k32FileFreeFileData(record);
    return;
  }
  const unsigned capability = static_cast<const KFFORMATINFO*>(info)->wCapability;
  auto* data = static_cast<IMAGEFILEINFO*>(record);
  static_assert(offsetof(IMAGEFILEINFO, raw) == kOptionsStateOffset);
  data->raw.nBitsPerPixel = 0;
  data->dwFormatId = static_cast<DWORD>(formatId);
  // A colour mode of -1 means none was chosen, so the first one the format can write is used.
  data->image.nImageType = colourMode != -1 ? colourMode : metadata::FirstWritableMode(capability);
  if (kfFileShowDlgSaveOption(nullptr, owner, record, 1000) == -1) ShowNoOptions(owner);
  kfFileFreeFormatInfo(info);
  k32FileFreeFileData(record);
}
