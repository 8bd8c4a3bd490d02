#include "vmbvideo/VideoSettings.h"

#include <string>

#include "k32Comm/ErrorRecord.h"
#include "k32Comm/SystemInfo.h"
#include "platform/Profile.h"

namespace vmbvideo {

namespace {
constexpr int kSettingsSource = 19072;
constexpr size_t kMaxPath = 260;

std::string ReadText(const std::string& ini, const char* section, const char* key, const std::string& fallback) {
  char buffer[kMaxPath + 2] = {};
  GetPrivateProfileString(section, key, fallback.c_str(), buffer, sizeof buffer, ini.c_str());
  return buffer;
}

bool WriteInt(const std::string& ini, const char* section, const char* key, long long value) {
  return WritePrivateProfileString(section, key, std::to_string(value).c_str(), ini.c_str()) != FALSE;
}
}  // namespace

std::string GetVideoIniPath() {
  char folder[kMaxPath + 1] = {};
  if (!k32GetAppDataFolder(folder, int(sizeof folder), 1, 1)) return {};
  std::string path = std::string(folder) + kIniName;
  if (path.size() > kMaxPath) {
    c32SetDLLErrInfo(nullptr, kErrPathTooLong, kErrorModule, kSettingsSource, 1, 0);
    return {};
  }
  return path;
}

DWORD ReadUnsigned(const std::string& ini, const char* section, const char* key, int fallback) {
  return DWORD(GetPrivateProfileInt(section, key, fallback, ini.c_str()));
}

void CaptureSettings::Load(const std::string& ini, const std::string& defaultFolder, bool hasWaveIn) {
  const char* s = kCaptureSection;
  workingFolder = ReadText(ini, s, "WorkingFolder", defaultFolder);
  if (workingFolder.empty()) workingFolder = defaultFolder;
  needAudio = hasWaveIn ? int(ReadUnsigned(ini, s, "NeedCaputreAudio", 1)) : 0;
  audioQuality = int(ReadUnsigned(ini, s, "AudioQuality", 1));
  curFrameRate = int(ReadUnsigned(ini, s, "CurFrameRate", 0));
  autoStop = int(ReadUnsigned(ini, s, "AutoStop", 0));
  limitTimeMs = ReadUnsigned(ini, s, "LimitTime", 10000);
  if (limitTimeMs > kMaxLimitTimeMs) limitTimeMs = kMaxLimitTimeMs;
  extraRates.clear();
  const DWORD count = ReadUnsigned(ini, s, "FrameRateNo", 0);
  for (DWORD i = 0; i < count && i < 1000; ++i) {
    const std::string key = "FrmaeRate" + std::to_string(i);
    const DWORD rate = ReadUnsigned(ini, s, key.c_str(), 0);
    if (rate == 0) break;
    extraRates.push_back(rate);
  }
}

void CaptureSettings::ClampRateIndex(int rateCount) {
  if (curFrameRate < 0 || curFrameRate > rateCount - 1) curFrameRate = 0;
}

bool CaptureSettings::Save(const std::string& ini) const {
  const char* s = kCaptureSection;
  bool ok = WritePrivateProfileString(s, "WorkingFolder", workingFolder.c_str(), ini.c_str()) != FALSE;
  ok = WriteInt(ini, s, "NeedCaputreAudio", needAudio) && ok;
  ok = WriteInt(ini, s, "AudioQuality", audioQuality) && ok;
  ok = WriteInt(ini, s, "CurFrameRate", curFrameRate) && ok;
  ok = WriteInt(ini, s, "AutoStop", autoStop) && ok;
  ok = WriteInt(ini, s, "LimitTime", int(limitTimeMs)) && ok;
  return ok;
}

int ReadSaveAsIndex(const std::string& ini) { return int(ReadUnsigned(ini, kSaveAsSection, "Index", 0)); }

bool WriteSaveAsIndex(const std::string& ini, int index) { return WriteInt(ini, kSaveAsSection, "Index", index); }

}  // namespace vmbvideo
