#include <gtest/gtest.h>

#include "k32Fe/k32Fe.h"

TEST(k32FeInfo, EveryEffectDescribesItself) {
  for (int i = 0; i < K32FE_EFFECT_COUNT; ++i) {
    int size = 0, mask = 0, param = -1, flags = -1;
    ASSERT_EQ(k32FeGetInfo(i, &size, nullptr, &mask, &param, &flags), 1) << i;
    EXPECT_GE(size, 4) << i;
    EXPECT_NE(mask, 0) << i;
  }
  EXPECT_EQ(k32FeGetInfo(36, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}
