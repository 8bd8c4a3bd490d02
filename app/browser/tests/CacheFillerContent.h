#pragma once
// The thumbnails that the cache filler stores: each names its folder, its
// file and the round that made it, and the rest of its bytes follow from
// those, so that a thumbnail read back can be checked against the item it is
// read for.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cachefiller {

constexpr size_t kIdentityBytes = 128;

inline uint32_t Hash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

inline std::string FileName(int i) { return "p" + std::to_string(i) + ".jpg"; }

// The thumbnail of `name` in `folder` made in `round`: 4 bytes of round, the
// identity "folder|name" padded with NULs, then incompressible bytes whose
// count (a few hundred to a few thousand) changes from round to round.
inline std::vector<uint8_t> Thumbnail(const std::string& folder, const std::string& name, uint32_t round) {
  const std::string identity = folder + "|" + name;
  uint32_t x = Hash(identity + "#" + std::to_string(round)) | 1u;
  const size_t noise = 300 + x % 5000;
  std::vector<uint8_t> dib(4 + kIdentityBytes + noise, 0);
  std::memcpy(dib.data(), &round, 4);
  std::memcpy(dib.data() + 4, identity.data(), std::min(identity.size(), kIdentityBytes - 1));
  for (size_t i = 4 + kIdentityBytes; i < dib.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    dib[i] = static_cast<uint8_t>(x);
  }
  return dib;
}

// Whether `dib` is a thumbnail that the filler made for `name` in `folder`
// (in whichever round).
inline bool IsThumbnailOf(const std::vector<uint8_t>& dib, const std::string& folder, const std::string& name) {
  if (dib.size() < 4 + kIdentityBytes) return false;
  uint32_t round = 0;
  std::memcpy(&round, dib.data(), 4);
  return dib == Thumbnail(folder, name, round);
}

}  // namespace cachefiller
