#include "HostPreference.h"

#include <cstdio>

#include "k32Cfg/ProductInfo.h"
#include "settings/SettingsStore.h"

namespace vmbdesc {

int ReadUseJfifDescPreference(HINSTANCE host) {
  // The host's settings live under its own product key, "<product>\<version>".
  PRODUCTINFO info{};
  GetModuleInfo(host, &info, 0, 1);
  char productKey[MAX_PATH];
  std::snprintf(productKey, sizeof productKey, "%s\\%s", info.szProductKey, info.szVersionKey);
  CSettingsStore store;
  store.SetProductKey(productKey);
  return store.GetInt("Preference\\General\\Camera and Exif", "UseJFIFDescAsDefault", 1);
}

}  // namespace vmbdesc
