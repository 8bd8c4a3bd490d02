/*
 * Keeps settings by opening the chain Software, company, product and section afresh for a registry
 * call and closing it before returning, or by passing the call to the profile functions when an
 * ini file is named. Reads and writes of a registry value go through OpenSectionKey, which builds
 * on OpenProductKey; the read-only flag decides whether a missing key fails the open or is made. A
 * failed open ends as the caller's default or FALSE. Stores share one piece of changing state, the
 * default product key, which is guarded by a mutex.
 */
#include "settings/SettingsStore.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/Profile.h"

namespace {

constexpr char kCompanyKey[] = "Kavlo Systems";
// KEY_CREATE_SUB_KEY is needed at each level so that the next one can be made below it.
constexpr REGSAM kWritableRights = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
// Counts the terminating zero, so a 400-byte ini text comes back as its first 279 bytes.
constexpr DWORD kIniStringBuffer = 280;

// A static inside a function is built at first use, so a store used while other globals are being
// constructed still finds it ready.
std::mutex& DefaultKeyMutex() {
  static std::mutex m;
  return m;
}

// Hold DefaultKeyMutex for as long as the returned reference is used; another thread may replace
// the string.
std::string& DefaultKey() {
  static std::string key = CSettingsStore::kBuiltInProductKey;
  return key;
}

// Closes a key at the end of a scope.
struct KeyCloser {
  // Null means nothing to close, so a holder can be declared first and filled through &h by the
  // open call.
  HKEY h;
  ~KeyCloser() {
    if (h) RegCloseKey(h);
  }
};

HKEY Root(BOOL localMachine) { return localMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

}  // namespace

void CSettingsStore::SetDefaultProductKey(const char* productKey) {
  std::lock_guard<std::mutex> lock(DefaultKeyMutex());
  // Null is ruled out before the first character is read. The assignment copies the text, so the
  // caller's buffer need not outlive the call.
  DefaultKey() = productKey && *productKey ? productKey : kBuiltInProductKey;
}

std::string CSettingsStore::GetDefaultProductKey() {
  std::lock_guard<std::mutex> lock(DefaultKeyMutex());
  // The copy is made while the lock is held; handing out a reference would let callers read the
  // string unguarded.
  return DefaultKey();
}

CSettingsStore::CSettingsStore() : m_pszCompanyKey(kCompanyKey) {}

void CSettingsStore::SetProductKey(const char* productKey) {
  if (productKey) {
    m_productKey = productKey;
  } else {
    m_productKey.reset();
  }
}

std::string CSettingsStore::ProductKey() const {
  // The default is fetched at each use and not kept at construction, so an existing store follows
  // a later SetDefaultProductKey.
  return m_productKey ? *m_productKey : GetDefaultProductKey();
}

HKEY CSettingsStore::OpenProductKey(BOOL localMachine, BOOL readOnly) const {
  const std::string product = ProductKey();
  // "Software" is opened, never made.
  KeyCloser software{nullptr};
  if (RegOpenKeyEx(Root(localMachine), "Software", 0, readOnly ? KEY_READ : kWritableRights,
                   &software.h) != ERROR_SUCCESS) {
    return nullptr;
  }
  // Software and company are closed on every return path. The product handle stays valid without
  // them and passes to the caller.
  KeyCloser company{nullptr};
  HKEY productKey = nullptr;
  if (readOnly) {
    if (RegOpenKeyEx(software.h, m_pszCompanyKey, 0, KEY_READ, &company.h) != ERROR_SUCCESS ||
        RegOpenKeyEx(company.h, product.c_str(), 0, KEY_READ, &productKey) != ERROR_SUCCESS) {
      return nullptr;
    }
    return productKey;
  }
  DWORD disposition = 0;
  // RegCreateKeyEx opens a key that exists and makes one that doesn't, including levels in
  // between, so "Kavlo Vimbra\8.5" takes one call. If the product step fails, a company key just
  // made stays.
  if (RegCreateKeyEx(software.h, m_pszCompanyKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                     kWritableRights, nullptr, &company.h, &disposition) != ERROR_SUCCESS ||
      RegCreateKeyEx(company.h, product.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     kWritableRights, nullptr, &productKey, &disposition) != ERROR_SUCCESS) {
    return nullptr;
  }
  return productKey;
}

HKEY CSettingsStore::OpenSectionKey(const char* section, BOOL localMachine, BOOL readOnly) const {
  KeyCloser product{OpenProductKey(localMachine, readOnly)};
  if (product.h == nullptr) return nullptr;
  HKEY sectionKey = nullptr;
  LONG rc;
  if (readOnly) {
    rc = RegOpenKeyEx(product.h, section, 0, KEY_READ, &sectionKey);
  } else {
    DWORD disposition = 0;
    // RegCreateKeyEx needs a sub-key string where RegOpenKeyEx accepts null; with the empty
    // string, a null section means the product key itself in both modes.
    rc = RegCreateKeyEx(product.h, section ? section : "", 0, nullptr, REG_OPTION_NON_VOLATILE,
                        kWritableRights, nullptr, &sectionKey, &disposition);
  }
  return rc == ERROR_SUCCESS ? sectionKey : nullptr;
}

int CSettingsStore::GetInt(const char* section, const char* name, int defaultValue,
                           const char* iniFile, BOOL localMachine) const {
  if (iniFile) {
    // The profile function returns an unsigned number; the cast brings a stored -3 back from
    // 4294967293.
    return static_cast<int>(GetPrivateProfileInt(section, name, defaultValue, iniFile));
  }
  KeyCloser key{OpenSectionKey(section, localMachine, TRUE)};
  if (key.h == nullptr) return defaultValue;
  // A value shorter than four bytes leaves the rest of the buffer zero.
  BYTE bytes[4] = {0, 0, 0, 0};
  DWORD size = sizeof bytes;
  // On entry size is the buffer's capacity, so a value of five bytes or more fails here and gives
  // the default. The type is not asked for: the text "abc" with its zero reads as 0x00636261.
  if (RegQueryValueEx(key.h, name, nullptr, nullptr, bytes, &size) != ERROR_SUCCESS) {
    return defaultValue;
  }
  return static_cast<int>(platform::LoadLE32(bytes));
}

std::string CSettingsStore::GetString(const char* section, const char* name,
                                      const char* defaultText, const char* iniFile,
                                      BOOL localMachine) const {
  const char* def = defaultText ? defaultText : "";
  if (iniFile) {
    char buf[kIniStringBuffer];
    GetPrivateProfileString(section, name, def, buf, sizeof buf, iniFile);
    return std::string(buf);
  }
  KeyCloser key{OpenSectionKey(section, localMachine, TRUE)};
  if (key.h == nullptr) return def;
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key.h, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return def;
  // A value that exists but is empty gives empty text, not the default, which is for missing
  // values.
  if (size == 0) return std::string();
  std::vector<BYTE> buf(size);
  // A value that grew since the size query fails here and gives the default; for one that shrank,
  // size now holds the shorter length that bounds the search below.
  if (RegQueryValueEx(key.h, name, nullptr, &type, buf.data(), &size) != ERROR_SUCCESS) {
    return def;
  }
  // The text ends at its terminating zero, or at the end of the value when
  // it was stored without one.
  const char* text = reinterpret_cast<const char*>(buf.data());
  const void* zero = std::memchr(text, 0, size);
  return std::string(text, zero ? static_cast<const char*>(zero) - text : size);
}

BOOL CSettingsStore::WriteInt(const char* section, const char* name, int value,
                              const char* iniFile, BOOL localMachine) const {
  if (iniFile) {
    // The longest text, -2147483648, takes 11 characters and a zero.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return WritePrivateProfileString(section, name, text, iniFile);
  }
  KeyCloser key{OpenSectionKey(section, localMachine, FALSE)};
  if (key.h == nullptr) return FALSE;
  BYTE bytes[4];
  // The byte order is fixed to match LoadLE32 in GetInt, whatever the host: -120 is stored as 88
  // FF FF FF.
  platform::StoreLE32(bytes, static_cast<uint32_t>(value));
  return RegSetValueEx(key.h, name, 0, REG_DWORD, bytes, sizeof bytes) == ERROR_SUCCESS;
}

BOOL CSettingsStore::WriteString(const char* section, const char* name, const char* text,
                                 const char* iniFile, BOOL localMachine) const {
  // Null name and null text pass straight through, since the profile function gives them the same
  // deleting meaning.
  if (iniFile) return WritePrivateProfileString(section, name, text, iniFile);
  if (name == nullptr) {
    KeyCloser product{OpenProductKey(localMachine, FALSE)};
    if (product.h == nullptr || section == nullptr) return FALSE;
    // RegDeleteKey refuses a key that still has sub-keys, so such a section stays whole and the
    // answer is FALSE, as it is for a section that does not exist.
    return RegDeleteKey(product.h, section) == ERROR_SUCCESS;
  }
  KeyCloser key{OpenSectionKey(section, localMachine, FALSE)};
  if (key.h == nullptr) return FALSE;
  if (text == nullptr) return RegDeleteValue(key.h, name) == ERROR_SUCCESS;
  // The length includes the terminating zero, so an empty text is stored as one byte.
  return RegSetValueEx(key.h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

BOOL CSettingsStore::GetBinary(const char* section, const char* name, std::unique_ptr<BYTE[]>& data,
                               UINT& size, BOOL localMachine) const {
  // Cleared before anything can fail, so no early return leaves the caller's old buffer or size in
  // place.
  data.reset();
  size = 0;
  KeyCloser key{OpenSectionKey(section, localMachine, TRUE)};
  if (key.h == nullptr) return FALSE;
  DWORD type = 0, length = 0;
  if (RegQueryValueEx(key.h, name, nullptr, &type, nullptr, &length) != ERROR_SUCCESS ||
      type != REG_BINARY || length == 0) {
    return FALSE;
  }
  auto buf = std::make_unique<BYTE[]>(length);
  // The value may have changed since its size was asked: only what this read
  // delivers counts.
  DWORD got = length;
  // A value that grew no longer fits and fails; one that shrank from 5 bytes to 3 gives size 3 in
  // the 5-byte buffer. The type is checked again because it may have changed too.
  if (RegQueryValueEx(key.h, name, nullptr, &type, buf.get(), &got) != ERROR_SUCCESS ||
      type != REG_BINARY || got == 0) {
    return FALSE;
  }
  // The caller's pointer is set only after the last check, so a failed read never exposes a partly
  // filled buffer.
  data = std::move(buf);
  size = got;
  return TRUE;
}

BOOL CSettingsStore::WriteBinary(const char* section, const char* name, const BYTE* data, UINT size,
                                 BOOL localMachine) const {
  KeyCloser key{OpenSectionKey(section, localMachine, FALSE)};
  if (key.h == nullptr) return FALSE;
  return RegSetValueEx(key.h, name, 0, REG_BINARY, data, size) == ERROR_SUCCESS;
}
