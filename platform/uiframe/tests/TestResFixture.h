#pragma once
// Gui test fixture with the test-only resource library TestRes loaded.

#include <gtest/gtest.h>

#include "platform/ResourceLibrary.h"
#include "vmbuitest/UiTest.h"

class TestResFixture : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_NE(lib_, nullptr);
  }
  void TearDown() override {
    UiTest::TearDown();
    if (lib_) FreeResourceLibrary(lib_);
  }
  HINSTANCE lib_ = LoadResourceLibrary("TestRes");
};
