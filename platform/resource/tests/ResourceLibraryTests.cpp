// Loading the test-only resource library TestRes by name, as programs do.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/LastError.h"
#include "platform/ResourceLibrary.h"

namespace {

// Holds one reference to TestRes for the length of a test. The destructor gives it back even when
// a failed ASSERT leaves the test early, and skips a load that failed.
struct Loaded {
  HINSTANCE h = LoadResourceLibrary("TestRes");
  ~Loaded() {
    if (h) FreeResourceLibrary(h);
  }
};

}  // namespace

TEST(ResourceLibrary, LoadsByNameAndReadsTexts) {
  Loaded lib;
  ASSERT_NE(lib.h, nullptr) << GetLastError();
  EXPECT_EQ(platform::LoadResourceString(lib.h, 1), "Hello");
  EXPECT_EQ(platform::LoadResourceString(lib.h, 2), "  padded  ");
  EXPECT_EQ(platform::LoadResourceString(lib.h, 3), "Line one\nLine two");
  EXPECT_EQ(platform::LoadResourceString(lib.h, 5), "Grüße – ünïcode");
  // A ".dll" name finds the same library and counts a reference.
  HINSTANCE again = LoadResourceLibrary("TestRes.dll");
  EXPECT_EQ(again, lib.h);
  // Gives back only the second reference. The one in lib still keeps the library loaded, which the
  // next read proves.
  EXPECT_TRUE(FreeResourceLibrary(again));
  EXPECT_EQ(platform::LoadResourceString(lib.h, 1), "Hello");

  const auto* accel = platform::ResourceLibrary::FromHandle(lib.h)->FindAccelerators(128);
  ASSERT_NE(accel, nullptr);
  EXPECT_EQ(accel->size(), 3u);
}

TEST(ResourceLibrary, MissingTextsGiveEmptyTextNeverACrash) {
  Loaded lib;
  ASSERT_NE(lib.h, nullptr);
  EXPECT_EQ(platform::LoadResourceString(lib.h, 9999), "");
  EXPECT_EQ(platform::LoadResourceString(nullptr, 1), "");
  // A number that was never a handle has to be treated like a null handle.
  EXPECT_EQ(platform::LoadResourceString(reinterpret_cast<HINSTANCE>(0x1234), 1), "");

  char buf[8];
  // Filled with x so that the empty text checked below can only come from a terminator written by
  // LoadString.
  std::memset(buf, 'x', sizeof buf);
  SetLastError(0);
  EXPECT_EQ(LoadString(lib.h, 9999, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(GetLastError(), platform::ERROR_RESOURCE_NAME_NOT_FOUND);
  // Returns 0 just as a missing text does, so the count alone cannot tell the two apart.
  EXPECT_EQ(LoadString(lib.h, 4, buf, sizeof buf), 0);  // present but empty
  // Here the false handle is the address of real, readable memory, which must be refused all the
  // same.
  EXPECT_EQ(LoadString(reinterpret_cast<HINSTANCE>(buf), 1, buf, sizeof buf), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(LoadString(lib.h, 1, nullptr, 10), 0);
  EXPECT_EQ(LoadString(lib.h, 1, buf, 0), 0);
}

TEST(ResourceLibrary, LoadStringTruncatesWithoutCuttingACharacter) {
  Loaded lib;
  ASSERT_NE(lib.h, nullptr);
  char buf[64];
  EXPECT_EQ(LoadString(lib.h, 1, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "Hello");
  // A size of 3 leaves two bytes for text and one for the terminator.
  EXPECT_EQ(LoadString(lib.h, 1, buf, 3), 2);
  EXPECT_STREQ(buf, "He");
  // "Grüße": "Gr" then the two bytes of "ü"; room for 3 bytes keeps "Gr".
  EXPECT_EQ(LoadString(lib.h, 5, buf, 4), 2);
  EXPECT_STREQ(buf, "Gr");
  // One byte more makes room for the whole "ü". The result counts bytes, not characters, hence 4
  // for three letters.
  EXPECT_EQ(LoadString(lib.h, 5, buf, 5), 4);
  EXPECT_STREQ(buf, "Grü");
}

TEST(ResourceLibrary, MissingOrUnsafeNamesFailWithTheReason) {
  SetLastError(0);
  EXPECT_EQ(LoadResourceLibrary("NoSuchRes"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  for (const char* bad : {"", "../bin/TestRes", "/tmp/TestRes", "..", ".dll"}) {
    // Cleared on each round, so that the error left by the previous name cannot pass for this
    // one's.
    SetLastError(0);
    EXPECT_EQ(LoadResourceLibrary(bad), nullptr) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << bad;
  }
  EXPECT_EQ(LoadResourceLibrary(nullptr), nullptr);
  // A library that exports no resources (a platform library) is refused.
  EXPECT_EQ(LoadResourceLibrary("platform_base"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_FALSE(FreeResourceLibrary(nullptr));
  EXPECT_FALSE(FreeResourceLibrary(reinterpret_cast<HINSTANCE>(0x10)));
}

TEST(ResourceLibrary, DefaultHandleIsClearedWhenItsLibraryGoes) {
  HINSTANCE h = LoadResourceLibrary("TestRes");
  ASSERT_NE(h, nullptr);
  AfxSetResourceHandle(h);
  EXPECT_EQ(AfxGetResourceHandle(), h);
  // This was the only reference, so the library goes away while the default handle still names it.
  // The default must become null, and the old handle must read as empty.
  EXPECT_TRUE(FreeResourceLibrary(h));
  EXPECT_EQ(AfxGetResourceHandle(), nullptr);
  EXPECT_EQ(platform::LoadResourceString(h, 1), "");
}

TEST(ResourceLibrary, MalformedTablesInABlobAreRefused) {
  // The blob itself is well formed; only the string table inside repeats number 1. The refusal
  // therefore has to come from parsing the table, and its reason has to reach the caller.
  const std::string strings = "1 a\n1 b\n";
  const std::string blob = platform::res::WriteBlob(
      {{platform::res::kTypeStrings, 0, "strings.txt",
        {reinterpret_cast<const uint8_t*>(strings.data()), strings.size()}}});
  std::string error;
  auto lib = platform::ResourceLibrary::FromBlob(
      "x", {reinterpret_cast<const uint8_t*>(blob.data()), blob.size()}, &error);
  EXPECT_EQ(lib, nullptr);
  EXPECT_NE(error.find("duplicate"), std::string::npos);
}
