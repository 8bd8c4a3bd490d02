#pragma once
// The order in which a play goes through a show's slides.

#include <cstdint>
#include <vector>

namespace vmbslide {

// Every slide index of a show of `count` slides once: in the show's own
// order, or (`random`) shuffled by `seed` with the slide `first` at the
// front, so that a play started on a slide begins there either way.
std::vector<int> PlayOrder(int count, int first, bool random, uint32_t seed);

}  // namespace vmbslide
