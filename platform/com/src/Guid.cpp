/*
 * Turns GUIDs into text and makes random ones; CLSIDFromString and StringFromGUID2 are C-style
 * fronts over ParseGuid and GuidToString.
 */
#include <sys/random.h>

#include <cstdio>

#include "platform/Com.h"

namespace platform {

std::string GuidToString(REFGUID g) {
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters, plus the terminating null.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

}  // namespace platform

HRESULT CLSIDFromString(LPCSTR text, LPCLSID clsid) {
  if (clsid == nullptr) return E_INVALIDARG;
  // Null text fails like malformed text, and clsid is then left unwritten.
  const auto g = text ? platform::ParseGuid(text) : std::nullopt;
  if (!g) return CO_E_CLASSSTRING;
  *clsid = *g;
  return NOERROR;
}

int StringFromGUID2(REFGUID guid, LPSTR buffer, int cchMax) {
  const std::string text = platform::GuidToString(guid);
  // The count includes the null: a buffer under 39 characters gets nothing written and 0 back.
  if (buffer == nullptr || cchMax < static_cast<int>(text.size()) + 1) return 0;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size()) + 1;
}

HRESULT CoCreateGuid(GUID* guid) {
  if (guid == nullptr) return E_POINTER;
  BYTE bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) return E_FAIL;
    got += static_cast<size_t>(n);
  }
  bytes[6] = static_cast<BYTE>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<BYTE>((bytes[8] & 0x3F) | 0x80);  // variant 1
  guid->Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
                static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
  // Bytes are joined high first, so the version bits in bytes[6] become the top digit of Data3:
  // 0xAB was turned into 0x4B, and the third group starts with 4.
  guid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
  guid->Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
  std::memcpy(guid->Data4, bytes + 8, 8);
  return S_OK;
}
