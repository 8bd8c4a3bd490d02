/*
 * Checks GUID parsing and formatting, COM result codes and well-known ids, and newly made GUIDs.
 * The first test sends one value through both the platform helpers and the COM calls, which must
 * agree on the text form and on what they refuse. The tests share no state, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include "platform/Com.h"

namespace {

TEST(Guid, TextFormRoundTripsAndBadTextIsRefused) {
  constexpr GUID g = platform::GuidFromText("{7534617f-2e56-46b2-8f79-955b23a6c783}");
  static_assert(g.Data1 == 0x7534617F && g.Data2 == 0x2E56 && g.Data3 == 0x46B2);
  static_assert(g.Data4[0] == 0x8F && g.Data4[1] == 0x79 && g.Data4[7] == 0x83);
  EXPECT_EQ(platform::GuidToString(g), "{7534617F-2E56-46B2-8F79-955B23A6C783}");
  EXPECT_TRUE(IsEqualGUID(*platform::ParseGuid(platform::GuidToString(g)), g));
  EXPECT_FALSE(IsEqualGUID(g, GUID_NULL));

  char buffer[39];
  // 38 characters and the terminating null make 39, the count returned; with room for only 38 the
  // call gives 0.
  EXPECT_EQ(StringFromGUID2(g, buffer, sizeof buffer), 39);
  EXPECT_STREQ(buffer, "{7534617F-2E56-46B2-8F79-955B23A6C783}");
  EXPECT_EQ(StringFromGUID2(g, buffer, 38), 0);

  // Near misses, among them a missing brace pair, a digit too few, a wrong separator and a
  // trailing character; the leading plus catches number parsing that accepts a sign.
  for (const char* bad : {"", "7534617F-2E56-46B2-8F79-955B23A6C783",
                          "{7534617F-2E56-46B2-8F79-955B23A6C78}", "{7534617F-2E56-46B2-8F79+955B23A6C783}",
                          "{7534617G-2E56-46B2-8F79-955B23A6C783}", "{7534617F-2E56-46B2-8F79-955B23A6C783}x",
                          "{+534617F-2E56-46B2-8F79-955B23A6C783}"}) {
    EXPECT_FALSE(platform::ParseGuid(bad).has_value()) << bad;
    CLSID c;
    EXPECT_EQ(CLSIDFromString(bad, &c), CO_E_CLASSSTRING) << bad;
  }
}

TEST(Guid, HresultsAndWellKnownIds) {
  EXPECT_TRUE(SUCCEEDED(S_OK) && SUCCEEDED(S_FALSE));
  EXPECT_TRUE(FAILED(E_FAIL) && FAILED(REGDB_E_CLASSNOTREG) && FAILED(SELFREG_E_CLASS));
  EXPECT_EQ(static_cast<DWORD>(SELFREG_E_CLASS), 0x80040201u);
  EXPECT_EQ(static_cast<DWORD>(E_NOINTERFACE), 0x80004002u);
  EXPECT_EQ(platform::GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
  EXPECT_EQ(platform::GuidToString(IID_IClassFactory), "{00000001-0000-0000-C000-000000000046}");
}

}  // namespace

namespace {

TEST(Guid, NewIdsAreVersionFourAndDistinct) {
  GUID a{}, b{};
  ASSERT_EQ(CoCreateGuid(&a), S_OK);
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_FALSE(IsEqualGUID(a, b));
  EXPECT_EQ(a.Data3 >> 12, 4);
  // The top two bits must be 10, so this byte lies between 0x80 and 0xBF.
  EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
  EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
}

}  // namespace
