/*
 * Reads and writes the still capture's settings and hands out numbered picture names. Load limits
 * most values before they reach the fields, while Save stores the fields as they stand.
 * NextStillName advances the counter in the settings object, so a caller that wants the numbering
 * to go on later has to call Save afterwards.
 */
#include "vmbvideo/CaptureImageSettings.h"

#include <cstdio>

#include "platform/Profile.h"
#include "platform/TextCodec.h"
#include "vmbvideo/VideoSettings.h"

namespace vmbvideo {

void CveCaptureImageSettings::Load(const std::string& ini) {
  const char* s = kImageSection;
  // The key's spelling has to match the one Save writes, or the stored choice is lost.
  automatic = int(ReadUnsigned(ini, s, "Atuo", 0));
  DWORD value = ReadUnsigned(ini, s, "Counter", 0);
  // A negative or oversized text reads as a huge unsigned value, so -5 becomes 99999 here and 999
  // for the interval below.
  counter = value >= DWORD(kMaxCounter + 1) ? kMaxCounter : int(value);
  value = ReadUnsigned(ini, s, "Time", 5);
  interval = value >= DWORD(kMaxInterval + 1) ? kMaxInterval : int(value);
  value = ReadUnsigned(ini, s, "Unit", 0);
  unit = value == 1 ? 1 : 0;
  value = ReadUnsigned(ini, s, "Format", kBmp);
  format = value <= 2 ? int(value) : kBmp;
  char buffer[512] = {};
  GetPrivateProfileString(s, "Prefix", kDefaultPrefix, buffer, sizeof buffer, ini.c_str());
  prefix = buffer;
  if (prefix.empty()) prefix = kDefaultPrefix;
  if (prefix.size() > kMaxPrefixLength) prefix.resize(kMaxPrefixLength);
}

bool CveCaptureImageSettings::Save(const std::string& ini) const {
  const char* s = kImageSection;
  const char* file = ini.c_str();
  bool ok = WritePrivateProfileString(s, "Format", std::to_string(format).c_str(), file) != FALSE;
  // The call stands left of ok, so one failed write does not keep the later keys from being
  // written.
  ok = WritePrivateProfileString(s, "Unit", std::to_string(unit).c_str(), file) && ok;
  ok = WritePrivateProfileString(s, "Time", std::to_string(interval).c_str(), file) && ok;
  ok = WritePrivateProfileString(s, "Counter", std::to_string(counter).c_str(), file) && ok;
  ok = WritePrivateProfileString(s, "Atuo", std::to_string(automatic).c_str(), file) && ok;
  ok = WritePrivateProfileString(s, "Prefix", prefix.c_str(), file) && ok;
  return ok;
}

void CveCaptureImageSettings::SetPrefix(const std::string& text) {
  // The comparison has to come before the assignment, which overwrites the old prefix.
  if (!platform::EqualsNoCaseAscii(text, prefix)) counter = 0;
  prefix = text.substr(0, kMaxPrefixLength);
}

int CveCaptureImageSettings::NextCounter() {
  const int current = counter;
  counter = (counter + 1) % kMaxCounter;
  return current;
}

const char* CveCaptureImageSettings::GetExtension(int format) {
  switch (format) {
    case kJpg: return "JPG";
    case kTif: return "TIF";
    default: return "BMP";
  }
}

std::string JoinStem(const std::string& folder, const std::string& prefix) {
  if (folder.empty()) return prefix;
  const char last = folder.back();
  if (last == '/' || last == '\\') return folder + prefix;
  return folder + '/' + prefix;
}

std::string NextStillName(CveCaptureImageSettings& settings, const std::string& stem, const std::string& ext,
                          const std::function<bool(const std::string&)>& exists) {
  for (int tries = 0; tries < kMaxCounter; ++tries) {
    char number[16];
    // Taken numbers are used up as well: with counter 7 and number 00007 on disk, the result
    // carries 00008 and the counter ends at 9.
    std::snprintf(number, sizeof number, "%05d", settings.NextCounter());
    std::string name = stem + number + "." + ext;
    if (!exists(name)) return name;
  }
  return {};
}

bool IsValidPrefix(const std::string& prefix) {
  // An empty prefix passes this test.
  return prefix.find_first_of("\\/:.*?<>|\"") == std::string::npos;
}

}  // namespace vmbvideo
