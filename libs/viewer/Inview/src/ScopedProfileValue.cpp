/*
 * The constructor saves the present value in kept_ before it writes the new one, and the
 * destructor writes kept_ back, so the order of read and write matters.
 */
#include "ScopedProfileValue.h"

#include <vector>

#include "k32Comm/SystemInfo.h"
#include "platform/Profile.h"

namespace inview {

ScopedProfileValue::ScopedProfileValue(std::string file, std::string section, std::string key,
                                       const std::string& defaultValue, const std::string& value)
    : file_(std::move(file)), section_(std::move(section)), key_(std::move(key)) {
  if (file_.empty()) return;
  std::vector<char> buffer(256);
  GetPrivateProfileString(section_.c_str(), key_.c_str(), defaultValue.c_str(), buffer.data(),
                          static_cast<DWORD>(buffer.size()), file_.c_str());
  // For a key that was absent this is defaultValue, which the destructor then writes.
  kept_ = buffer.data();
  WritePrivateProfileString(section_.c_str(), key_.c_str(), value.c_str(), file_.c_str());
}

ScopedProfileValue::~ScopedProfileValue() {
  if (file_.empty()) return;
  WritePrivateProfileString(section_.c_str(), key_.c_str(), kept_.c_str(), file_.c_str());
}

std::string CommonIniFile() {
  char path[MAX_PATH] = {};
  // The empty name given on failure makes a ScopedProfileValue do nothing.
  if (!k32GetKavloIniFileName(path, static_cast<int>(sizeof path))) return {};
  return path;
}

}  // namespace inview
