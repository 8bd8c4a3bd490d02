/*
 * Locates the video module's ini file and moves single numbers in and out of it through the
 * profile API. The path from GetVideoIniPath is handed to the other functions, which keep no
 * state.
 */
#include "vmbvideo/VideoSettings.h"

#include <string>

#include "k32Comm/ErrorRecord.h"
#include "k32Comm/SystemInfo.h"
#include "platform/Profile.h"

namespace vmbvideo {

namespace {
constexpr int kSettingsSource = 19072;
constexpr size_t kMaxPath = 260;

bool WriteInt(const std::string& ini, const char* section, const char* key, long long value) {
  return WritePrivateProfileString(section, key, std::to_string(value).c_str(), ini.c_str()) != FALSE;
}
}  // namespace

std::string GetVideoIniPath() {
  char folder[kMaxPath + 1] = {};
  if (!k32GetAppDataFolder(folder, int(sizeof folder), 1, 1)) return {};
  std::string path = std::string(folder) + kIniName;
  // The folder can fit while folder plus file name does not. An empty string means there is no
  // usable path.
  if (path.size() > kMaxPath) {
    c32SetDLLErrInfo(nullptr, kErrPathTooLong, kErrorModule, kSettingsSource, 1, 0);
    return {};
  }
  return path;
}

DWORD ReadUnsigned(const std::string& ini, const char* section, const char* key, int fallback) {
  // A stored -1 comes back as 4294967295, so an upper limit alone catches negative values.
  return DWORD(GetPrivateProfileInt(section, key, fallback, ini.c_str()));
}

int ReadSaveAsIndex(const std::string& ini) { return int(ReadUnsigned(ini, kSaveAsSection, "Index", 0)); }

bool WriteSaveAsIndex(const std::string& ini, int index) { return WriteInt(ini, kSaveAsSection, "Index", index); }

}  // namespace vmbvideo
