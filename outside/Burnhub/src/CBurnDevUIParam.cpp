/*
 * Keeps a burn device's settings in the registry, under a key made of module, version and section.
 * Init fixes the root and path and loads what is stored there; Save writes the same values back,
 * so it needs an Init before it. A value that is missing or has the wrong type leaves its field as
 * it was.
 */
#include "burnhub/CBurnDevUIParam.h"

#include <cstring>
#include <vector>

namespace burnhub {

namespace {

struct Key {
  HKEY key = nullptr;
  ~Key() {
    if (key) RegCloseKey(key);
  }
};

// A value of another type or size is ignored, so the caller's preset stands as the default.
void ReadDword(HKEY key, const char* name, LONG* value) {
  DWORD type = 0, data = 0, size = sizeof data;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof data) {
    *value = static_cast<LONG>(data);
  }
}

void ReadText(HKEY key, const char* name, std::string* value) {
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return;
  // The extra zero byte ends the text even when the stored value has no terminator of its own.
  std::vector<char> text(size + 1, '\0');
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) == ERROR_SUCCESS) {
    *value = text.data();
  }
}

bool WriteDword(HKEY key, const char* name, LONG value) {
  // The cast keeps the bits: -1 is stored as 0xFFFFFFFF, and ReadDword turns it back into -1.
  const DWORD data = static_cast<DWORD>(value);
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) == ERROR_SUCCESS;
}

bool WriteText(HKEY key, const char* name, const std::string& value) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace

void CBurnDevUIParam::Init(HKEY root, const char* module, const char* version, const char* section) {
  root_ = root;
  key_ = std::string("Software\\") + (module ? module : "") + "\\" + (version ? version : "") + "\\" +
         (section ? section : "");
  Key k;
  if (RegOpenKeyEx(root_, key_.c_str(), 0, KEY_READ, &k.key) != ERROR_SUCCESS) return;
  ReadDword(k.key, "RecordSpeed", &recordSpeed_);
  ReadDword(k.key, "BurnProof", &burnProof_);
  ReadDword(k.key, "ReformatDVDPlusRW", &reformat_);
  ReadDword(k.key, "Appendable", &appendable_);
  ReadDword(k.key, "TestWrite", &testWrite_);
  ReadText(k.key, "DiscLabel", &discLabel_);
  DWORD type = 0, size = sizeof generic_;
  // Read into a local copy first, so a block of the wrong type or size cannot leave generic_ half
  // overwritten.
  CGenericBurnDevParam generic;
  if (RegQueryValueEx(k.key, "GenericDevParam", nullptr, &type, reinterpret_cast<BYTE*>(&generic), &size) ==
          ERROR_SUCCESS &&
      type == REG_BINARY && size == sizeof generic) {
    generic_ = generic;
  }
}

bool CBurnDevUIParam::Save() const {
  if (root_ == nullptr) return false;
  Key k;
  if (RegCreateKeyEx(root_, key_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &k.key,
                     nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The chain stops at the first failed write; values written before it stay in the registry.
  bool ok = WriteDword(k.key, "RecordSpeed", recordSpeed_) && WriteDword(k.key, "BurnProof", burnProof_) &&
            WriteDword(k.key, "ReformatDVDPlusRW", reformat_) && WriteDword(k.key, "Appendable", appendable_) &&
            WriteDword(k.key, "TestWrite", testWrite_) && WriteText(k.key, "DiscLabel", discLabel_);
  ok = ok && RegSetValueEx(k.key, "GenericDevParam", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&generic_),
                           sizeof generic_) == ERROR_SUCCESS;
  return ok;
}

}  // namespace burnhub
