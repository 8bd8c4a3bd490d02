/*
 * Stores a new JFIF setting in the ini file and returns the previous one, 1 if none was stored; an
 * unchanged value is not written.
 */
#include <string>

#include "k32Comm/SystemInfo.h"
#include "metadata/ImageBatchEngine.h"
#include "platform/Profile.h"

namespace metadata {

int SetJfifOption(int value) {
  char ini[MAX_PATH] = "kavlo32.ini";
  k32GetKavloIniFileName(ini, static_cast<int>(sizeof ini));
  const int previous = static_cast<int>(GetPrivateProfileInt("KF_IJPG", "JFIF", 1, ini));
  if (previous != value) WritePrivateProfileString("KF_IJPG", "JFIF", std::to_string(value).c_str(), ini);
  return previous;
}

}  // namespace metadata
