/*
 * Checks that slides play in their stored order unless random play is asked for, and that a random
 * order is a permutation beginning with the requested slide.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

#include "PlayOrder.h"

using vmbslide::PlayOrder;

TEST(PlayOrder, ShowsOwnOrderUnlessRandom) {
  EXPECT_EQ(PlayOrder(4, 2, false, 7), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(PlayOrder(0, 0, true, 7).empty());
  EXPECT_TRUE(PlayOrder(-3, 0, true, 7).empty());
  EXPECT_EQ(PlayOrder(1, 0, true, 7), (std::vector<int>{0}));
}

TEST(PlayOrder, RandomPlaysEverySlideOnceStartingOnTheFirstAsked) {
  std::vector<int> all(20);
  std::iota(all.begin(), all.end(), 0);
  std::set<std::vector<int>> orders;
  for (uint32_t seed = 0; seed < 8; ++seed) {
    // 25 lies past the last of the 20 slides and -1 before the first; they are expected to start
    // on slides 19 and 0.
    for (int first : {0, 13, 19, 25, -1}) {
      std::vector<int> order = PlayOrder(20, first, true, seed);
      ASSERT_EQ(order.size(), 20u);
      EXPECT_EQ(order.front(), std::clamp(first, 0, 19)) << "seed " << seed << " first " << first;
      orders.insert(order);
      std::sort(order.begin(), order.end());
      EXPECT_EQ(order, all) << "seed " << seed;
    }
  }
  EXPECT_GT(orders.size(), 8u) << "the seed changes the order";
}
