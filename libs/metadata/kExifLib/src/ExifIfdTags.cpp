#include "TiffOrder.h"

namespace kexif {

bool IsExifIfdTag(int tag) {
  static constexpr struct { int from, to; } kRanges[] = {
      {33434, 33434}, {33437, 33437}, {34850, 34850}, {34852, 34852}, {34855, 34856},
      {36864, 36864}, {36867, 36868}, {37121, 37122}, {37377, 37386}, {37396, 37396},
      {37500, 37500}, {37510, 37510}, {37520, 37522}, {40960, 40965}, {41483, 41484},
      {41486, 41488}, {41492, 41493}, {41495, 41495}, {41728, 41730}, {41985, 41996},
      {42016, 42016}, {42034, 42034}};  // 42034: the lens's focal length and aperture range
  for (const auto& r : kRanges)
    if (tag >= r.from && tag <= r.to) return true;
  return false;
}

}  // namespace kexif
