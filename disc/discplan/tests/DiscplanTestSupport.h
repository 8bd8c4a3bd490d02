#pragma once
// A project to fill (the content centre's edit interface and the project
// container) and a stand-in for the wizard's slide list.

#include <gtest/gtest.h>

#include "ContentCenter.h"

namespace discplan {

// A content object with one reference, the caller's.
template <class T>
T* NewObject() {
  T* object = new T;
  object->AddRef();
  return object;
}

class DiscProject : public ::testing::Test {
 protected:
  void SetUp() override {
    KXContentCenter* centre = NewObject<KXContentCenter>();
    ASSERT_EQ(centre->QueryInterface(IID_IKXContentCenterEdit, reinterpret_cast<void**>(&edit)), S_OK);
    centre->Release();
    ASSERT_EQ(edit->GetContent(&content), S_OK);
  }
  void TearDown() override {
    if (content) content->Release();
    if (edit) {
      EXPECT_EQ(edit->Release(), 0u);
    }
    EXPECT_EQ(ModuleLock().Count(), 0) << "a content object was not released";
  }
  IKXContentCenterEdit* edit = nullptr;
  IKXContent* content = nullptr;
};

// The wizard's slide list, as far as a title uses it: its count.
class FakeSlideSource final : public IKXSlideSource {
 public:
  explicit FakeSlideSource(LONG count) : count_(count) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IKXSlideSource)) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  LONG SlideCount() override { return count_; }
  long refs = 1;  // the owner's, on the stack

 private:
  LONG count_;
};

}  // namespace discplan
