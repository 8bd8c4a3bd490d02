#include <cstdio>

#include "platform/Com.h"

namespace platform {

std::string GuidToString(REFGUID g) {
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

}  // namespace platform

HRESULT CLSIDFromString(LPCSTR text, LPCLSID clsid) {
  if (clsid == nullptr) return E_INVALIDARG;
  const auto g = text ? platform::ParseGuid(text) : std::nullopt;
  if (!g) return CO_E_CLASSSTRING;
  *clsid = *g;
  return NOERROR;
}

int StringFromGUID2(REFGUID guid, LPSTR buffer, int cchMax) {
  const std::string text = platform::GuidToString(guid);
  if (buffer == nullptr || cchMax < static_cast<int>(text.size()) + 1) return 0;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size()) + 1;
}
