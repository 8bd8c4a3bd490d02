// The knob's angle of a point around its centre (screen y grows downwards).

#include <gtest/gtest.h>

#include "Kl3dui/Knob.h"

TEST(Knob, AngleOfAPoint) {
  struct Case {
    double dx, dy;
    int angle;
  };
  for (const Case& c : {Case{10, 0, 0}, Case{0, -10, 90}, Case{-10, 0, 180}, Case{0, 10, 270},
                        Case{10, 10, 315}, Case{-5, -5, 135}, Case{0, 0, 0}})
    EXPECT_EQ(KnobAngleAt(c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
}
