#pragma once
// Gui test fixture: the program's resource library as the process's
// resources, and a recorder that answers message boxes.

#include <gtest/gtest.h>

#include <memory>

#include "platform/ResourceLibrary.h"
#include "vmbuitest/UiTest.h"

class AppDialogsFixture : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    boxes_ = std::make_unique<vmbuitest::MessageBoxRecorder>();
  }
  void TearDown() override {
    boxes_.reset();
    ResourceUiTest::TearDown();
  }
  // The text of the last message box ("" when none was shown).
  std::string LastBox() const {
    const auto all = boxes_->Boxes();
    return all.empty() ? std::string() : all.back().text;
  }
  static std::string Text(UINT id) { return platform::LoadResourceString(AfxGetResourceHandle(), id); }

  std::unique_ptr<vmbuitest::MessageBoxRecorder> boxes_;
};
