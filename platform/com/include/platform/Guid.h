#pragma once
// GUIDs (class and interface ids) with their registry text form
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}". The in-memory layout is the
// system's: Data1..Data3 as numbers, Data4 as bytes in text order.

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);
using CLSID = GUID;
using IID = GUID;
using REFGUID = const GUID&;
using REFCLSID = const CLSID&;
using REFIID = const IID&;
using LPCLSID = CLSID*;

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}
constexpr bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
constexpr bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

constexpr GUID GUID_NULL{};

namespace platform {

namespace guid_detail {
constexpr int HexValue(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}
}  // namespace guid_detail

// Parses "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (braces required, hex digits
// in either case). Nothing else is accepted.
constexpr std::optional<GUID> ParseGuid(std::string_view text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
  for (size_t dash : {9u, 14u, 19u, 24u}) {
    if (text[dash] != '-') return std::nullopt;
  }
  // Reads `digits` hex digits at `pos`; -1 when one is not a hex digit.
  auto hex = [&](size_t pos, size_t digits) -> long long {
    long long v = 0;
    for (size_t i = 0; i < digits; ++i) {
      const int d = guid_detail::HexValue(text[pos + i]);
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    return v;
  };
  GUID g{};
  const long long d1 = hex(1, 8), d2 = hex(10, 4), d3 = hex(15, 4);
  if (d1 < 0 || d2 < 0 || d3 < 0) return std::nullopt;
  g.Data1 = static_cast<DWORD>(d1);
  g.Data2 = static_cast<WORD>(d2);
  g.Data3 = static_cast<WORD>(d3);
  constexpr size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    const long long b = hex(kBytePos[i], 2);
    if (b < 0) return std::nullopt;
    g.Data4[i] = static_cast<BYTE>(b);
  }
  return g;
}

// A GUID written in the source as its text; a bad text does not compile.
consteval GUID GuidFromText(std::string_view text) {
  const auto g = ParseGuid(text);
  if (!g) throw "not a GUID text";
  return *g;
}

// The registry form, upper-case hex: "{01234567-89AB-CDEF-0123-456789ABCDEF}".
std::string GuidToString(REFGUID guid);

}  // namespace platform
