/*
 * Stores a dialog's size and maximised state under a per-user registry key built from product
 * name, version and dialog name. The constructor prepares the path, SetResizeKeyName completes it,
 * and the first load or save opens the key. The handle is then kept until destruction, so the name
 * must be set before that first use.
 */
#include "ResizeKey.h"

#include <cstdint>
#include <cstring>

#include "k32Cfg/ProductInfo.h"

ResizeKey::ResizeKey() {
  char product[260] = {}, version[260] = {};
  klcProductKeyName(0, product, sizeof product);
  klcProductVersion(0, version, 20);
  std::string base = product;
  while (!base.empty() && base.back() == '\\') base.pop_back();
  base += '\\';
  base += version;
  m_resizePath = base + "\\FeUI_s\\Resize\\";
  m_fullPath = m_resizePath;
}

ResizeKey::~ResizeKey() {
  if (m_key) RegCloseKey(m_key);
}

void ResizeKey::SetResizeKeyName(const char* dialogKey) {
  m_fullPath = m_resizePath + (dialogKey ? dialogKey : "");
  // Keeps the path at 259 characters at most, which leaves room for a terminator in 260.
  if (m_fullPath.size() >= 260) m_fullPath.resize(259);
}

HKEY ResizeKey::OpenResizeKey() {
  if (m_key) return m_key;
  HKEY software = nullptr, maker = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ | KEY_WRITE | KEY_CREATE_SUB_KEY, &software) !=
      ERROR_SUCCESS)
    return nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyEx(software, "Kavlo Systems", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &maker, &disposition) !=
      ERROR_SUCCESS) {
    RegCloseKey(software);
    return nullptr;
  }
  HKEY key = nullptr;
  if (RegCreateKeyEx(maker, m_fullPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) ==
      ERROR_SUCCESS)
    m_key = key;
  // The parent handles are needed just to reach the subkey, whose own handle stays valid after
  // they close.
  RegCloseKey(maker);
  RegCloseKey(software);
  return m_key;
}

bool ResizeKey::LoadDialogSize(int& width, int& height, bool& maximized) {
  HKEY key = OpenResizeKey();
  if (!key) return false;
  int32_t size[2] = {};
  DWORD type = 0, bytes = sizeof size;
  if (RegQueryValueEx(key, "Resize", nullptr, &type, reinterpret_cast<LPBYTE>(size), &bytes) != ERROR_SUCCESS ||
      type != REG_BINARY || bytes != sizeof size)
    return false;
  DWORD max = 0;
  // The first query overwrote the count with the size it found, so it is set again for the 4-byte
  // value.
  bytes = sizeof max;
  if (RegQueryValueEx(key, "Max", nullptr, &type, reinterpret_cast<LPBYTE>(&max), &bytes) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return false;
  // Assigned after both values have passed their checks, so a false return leaves the caller's
  // defaults untouched.
  width = size[0];
  height = size[1];
  maximized = max == 1;
  return true;
}

bool ResizeKey::SaveDialogSize(int width, int height, bool maximized) {
  HKEY key = OpenResizeKey();
  if (!key) return false;
  const int32_t size[2] = {width, height};
  const DWORD max = maximized ? 1 : 0;
  return RegSetValueEx(key, "Resize", 0, REG_BINARY, reinterpret_cast<const BYTE*>(size), sizeof size) ==
             ERROR_SUCCESS &&
         RegSetValueEx(key, "Max", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&max), sizeof max) == ERROR_SUCCESS;
}
