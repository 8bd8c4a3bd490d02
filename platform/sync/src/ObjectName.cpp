#include "platform/ObjectName.h"

#include <cstdint>
#include <cstdio>

namespace platform {

namespace {
constexpr size_t kMaxEncoded = 200;
constexpr size_t kHeadWhenHashed = 160;

bool KeepsAsIs(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

uint64_t Fnv1a64(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}
}  // namespace

std::string EncodeObjectName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // A leading '.' is escaped too, so "." and ".." can never come out.
    if (KeepsAsIs(c) && !(i == 0 && c == '.')) {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  if (out.size() > kMaxEncoded) {
    // Cut at an escape boundary and add a hash of the whole name.
    size_t cut = kHeadWhenHashed;
    while (cut > 0 && (out[cut - 1] == '%' || (cut > 1 && out[cut - 2] == '%'))) --cut;
    char hash[20];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(Fnv1a64(name)));
    out = out.substr(0, cut) + hash;
  }
  return out;
}

}  // namespace platform
