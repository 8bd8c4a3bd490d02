// The save options of the formats that have them: the JPEG writer's
// quality, chroma sampling and JFIF header, kept in the maker's common ini
// file that the writer reads.

#include <string>

#include "DialogModule.h"
#include "FileSink.h"
#include "k32Comm/SystemInfo.h"
#include "k32File/FormatInfo.h"
#include "platform/LastError.h"
#include "platform/Profile.h"

extern "C" int kfFileShowDlgSaveOption(HINSTANCE, HWND, HGLOBAL fileData, int) {
  if (!fileData) {
    platform::FailWith(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (static_cast<const IMAGEFILEINFO*>(fileData)->dwFormatId != static_cast<DWORD>(KF_FORMAT_JPG)) {
    platform::FailWith(ERROR_NOT_SUPPORTED);
    return -1;
  }
  const k32file::JpegOptions now = k32file::ReadJpegOptions();
  const k32file::DialogModule* ui = k32file::LoadDialogModule();
  if (!ui) return -1;
  int quality = now.quality, sample = now.sample, jfif = now.jfif ? 1 : 0;
  if (!ui->showJpegOptions(&quality, &sample, &jfif)) {
    platform::FailWith(ERROR_CANCELLED);
    return 0;
  }
  char ini[MAX_PATH] = "kavlo32.ini";
  k32GetKavloIniFileName(ini, static_cast<int>(sizeof ini));
  const auto put = [&](const char* key, int value) {
    return WritePrivateProfileString("KF_IJPG", key, std::to_string(value).c_str(), ini) != FALSE;
  };
  if (!put("Quality", quality < 1 ? 1 : quality > 100 ? 100 : quality) || !put("Sample", sample >= 0 && sample <= 2 ? sample : 2) ||
      !put("JFIF", jfif ? 1 : 0))
    return -1;
  return 1;
}
