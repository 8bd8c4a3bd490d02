#pragma once
// A registry key opened for the component layer, closed with its scope, and
// the few reads and writes the layer makes.

#include <optional>
#include <string>
#include <utility>

#include "platform/Registry.h"

namespace platform::com_detail {

class RegKey {
 public:
  RegKey() = default;
  ~RegKey() {
    if (key_) RegCloseKey(key_);
  }
  RegKey(RegKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  RegKey& operator=(RegKey&&) = delete;
  RegKey(const RegKey&) = delete;

  static std::optional<RegKey> Open(HKEY parent, const std::string& path, REGSAM access) {
    RegKey k;
    if (RegOpenKeyEx(parent, path.c_str(), 0, access, &k.key_) != ERROR_SUCCESS) return std::nullopt;
    return k;
  }
  static std::optional<RegKey> Create(HKEY parent, const std::string& path) {
    RegKey k;
    if (RegCreateKeyEx(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                       nullptr, &k.key_, nullptr) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return k;
  }

  HKEY Get() const { return key_; }

  // A string value ("" names the default value); nullopt when missing or of
  // another type.
  std::optional<std::string> ReadString(const char* name) const {
    DWORD type = 0, size = 0;
    if (RegQueryValueEx(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
      return std::nullopt;
    }
    std::string value(size, '\0');
    if (RegQueryValueEx(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                        &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    value.resize(size);
    while (!value.empty() && value.back() == '\0') value.pop_back();
    return value;
  }

  bool WriteString(const char* name, const std::string& value) const {
    return RegSetValueEx(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
  }

 private:
  HKEY key_ = nullptr;
};

// The default value of HKCR\<path>, or nullopt.
inline std::optional<std::string> ReadClassesDefault(const std::string& path) {
  auto key = RegKey::Open(HKEY_CLASSES_ROOT, path, KEY_QUERY_VALUE);
  if (!key) return std::nullopt;
  return key->ReadString("");
}

}  // namespace platform::com_detail
