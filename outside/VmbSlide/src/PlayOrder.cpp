/*
 * Fills an index list in order and, for a random play, shuffles it and swaps the starting slide to
 * the front.
 */
#include "PlayOrder.h"

#include <algorithm>
#include <numeric>
#include <random>

namespace vmbslide {

std::vector<int> PlayOrder(int count, int first, bool random, uint32_t seed) {
  std::vector<int> order(size_t(std::max(count, 0)));
  std::iota(order.begin(), order.end(), 0);
  // Leaving early keeps the clamp below from an empty range.
  if (!random || order.size() < 2) return order;
  std::mt19937 rng(seed);
  std::shuffle(order.begin(), order.end(), rng);
  const auto start = std::find(order.begin(), order.end(), std::clamp(first, 0, count - 1));
  std::iter_swap(order.begin(), start);
  return order;
}

}  // namespace vmbslide
