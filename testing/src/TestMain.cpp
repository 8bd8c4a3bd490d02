// Main of the unit test programs: GoogleTest with a private world per test.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "testing/TestEnvironment.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  vmbtest::InstallPrivateWorldListener();
  return RUN_ALL_TESTS();
}
