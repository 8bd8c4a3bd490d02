// The resource helper puts back the default it found, however it ends.
#include <gtest/gtest.h>

#include "vmbuitest/UiTest.h"

TEST(ProgramResources, MakesTheLibraryTheDefaultAndPutsTheOldOneBack) {
  const HINSTANCE before = AfxGetResourceHandle();
  vmbuitest::ProgramResources outer;
  ASSERT_TRUE(outer.Loaded());
  EXPECT_EQ(AfxGetResourceHandle(), outer.Handle());
  {
    vmbuitest::ProgramResources missing("NoSuchResources");
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(AfxGetResourceHandle(), outer.Handle()) << "a library that did not load changes nothing";
  }
  {
    vmbuitest::ProgramResources inner;
    ASSERT_TRUE(inner.Loaded());
    inner.Release();
    EXPECT_EQ(AfxGetResourceHandle(), outer.Handle());
    inner.Release();  // a second release, and the destructor's, do nothing
  }
  EXPECT_EQ(AfxGetResourceHandle(), outer.Handle());
  outer.Release();
  EXPECT_EQ(AfxGetResourceHandle(), before);
}
