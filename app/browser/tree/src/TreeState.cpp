/*
 * Stores the open item's chain of paths under numbered keys: 0 holds the begin marker, 1 the root
 * path, and the chain follows from 2 up to an end marker.
 */
#include "browsertree/TreeState.h"

#include "platform/TextCodec.h"
#include "settings/SettingsStore.h"

namespace browsertree {

void SaveTreeState(const std::string& rootPath, const std::vector<std::string>& chain) {
  CSettingsStore store;
  int n = 0;
  auto put = [&](const std::string& text) { store.WriteString(kTreeStateSection, std::to_string(n++).c_str(), text.c_str()); };
  put(kTreeStateBegin);
  put(rootPath);
  for (const std::string& path : chain) put(path);
  put(kTreeStateEnd);
}

bool LoadTreeState(std::vector<std::string>& chain) {
  chain.clear();
  CSettingsStore store;
  if (!platform::EqualsNoCase(store.GetString(kTreeStateSection, "0", ""), kTreeStateBegin)) return false;
  // Stopping at the end marker hides higher keys left over from a longer chain saved earlier.
  for (int n = 2;; ++n) {
    std::string value = store.GetString(kTreeStateSection, std::to_string(n).c_str(), "");
    if (value.empty() || platform::EqualsNoCase(value, kTreeStateEnd)) break;
    chain.push_back(std::move(value));
  }
  return true;
}

}  // namespace browsertree
