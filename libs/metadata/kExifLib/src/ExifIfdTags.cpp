#include "TiffOrder.h"

#include <array>
#include <cstdint>

namespace kexif {

namespace {

struct TagRange {
  int from, to;
};
constexpr TagRange kExifIfdRanges[] = {
    {33434, 33434}, {33437, 33437}, {34850, 34850}, {34852, 34852}, {34855, 34856},
    {36864, 36864}, {36867, 36868}, {37121, 37122}, {37377, 37386}, {37396, 37396},
    {37500, 37500}, {37510, 37510}, {37520, 37522}, {40960, 40965}, {41483, 41484},
    {41486, 41488}, {41492, 41493}, {41495, 41495}, {41728, 41730}, {41985, 41996},
    {42016, 42016}, {42034, 42034}};  // 42034: the lens's focal length and aperture range
constexpr int kFirst = kExifIfdRanges[0].from;
constexpr int kLast = std::end(kExifIfdRanges)[-1].to;

// One bit a tag number from the first to the last: every tag lookup asks.
constexpr auto kExifIfdBits = [] {
  std::array<uint64_t, (kLast - kFirst) / 64 + 1> bits{};
  for (const TagRange& r : kExifIfdRanges)
    for (int t = r.from; t <= r.to; ++t) bits[(t - kFirst) / 64] |= uint64_t{1} << ((t - kFirst) % 64);
  return bits;
}();

}  // namespace

bool IsExifIfdTag(int tag) {
  if (tag < kFirst || tag > kLast) return false;
  return (kExifIfdBits[(tag - kFirst) / 64] >> ((tag - kFirst) % 64)) & 1;
}

}  // namespace kexif
