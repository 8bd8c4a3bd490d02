#include <clocale>
#include <gtest/gtest.h>
#include <string>

#include "platform/TextCodec.h"

using namespace platform;

TEST(TextCodec, Utf8ValidityRejectsMalformedSequences) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7"));
  for (const char* bad : {"\xE9", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
  }
}

TEST(TextCodec, WindowsTextIsReadAsCp1252) {
  // "Café €5 “quoted”" as the Windows program wrote it.
  EXPECT_EQ(ToUtf8Lenient("Caf\xE9 \x80" "5 \x93q\x94"), "Caf\xC3\xA9 \xE2\x82\xAC" "5 \xE2\x80\x9Cq\xE2\x80\x9D");
  // Valid UTF-8 stays as it is.
  EXPECT_EQ(ToUtf8Lenient("Caf\xC3\xA9"), "Caf\xC3\xA9");
  // Undefined bytes keep their value as C1 controls rather than vanish.
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xC2\x81");
}

TEST(TextCodec, Utf16RoundTripIncludingSurrogatePairs) {
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xB7";
  const std::u16string w = Utf8ToUtf16(s);
  EXPECT_EQ(w.size(), 5u);
  EXPECT_EQ(Utf16ToUtf8(w), s);
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(TextCodec, CompareNoCaseFoldsLettersOfCommonScripts) {
  EXPECT_TRUE(EqualsNoCase("KEYWORD.BAS", "keyword.bas"));
  EXPECT_TRUE(EqualsNoCase("\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"));          // ÉTÉ / été
  EXPECT_TRUE(EqualsNoCase("\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80"));  // МИР / мир
  EXPECT_FALSE(EqualsNoCase("a.jpg", "a.jpeg"));
  EXPECT_LT(CompareNoCase("a", "B"), 0);
  EXPECT_GT(CompareNoCase("ab", "A"), 0);
  // The folded key agrees with the comparison, malformed bytes included.
  const char* texts[] = {"KEYWORD.BAS", "keyword.bas", "\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89",
                         "\xD0\x9C\xD0\x98", "\xD0\xBC\xD0\xB8", "caf\xE9", "CAF\xFF", "a.jpeg"};
  for (const char* a : texts)
    for (const char* b : texts)
      EXPECT_EQ(EqualsNoCase(a, b), FoldNoCase(a) == FoldNoCase(b)) << a << " / " << b;
  EXPECT_TRUE(IsSevenBit(""));
  EXPECT_FALSE(IsSevenBit("\xC3\xA9"));
}

TEST(TextCodec, AsciiFoldingIgnoresTheLocale) {
  // Under a Turkish locale the C library folds 'i' to a dotted capital; the
  // program's own names (extensions, side files) must fold the same anywhere.
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  std::setlocale(LC_ALL, "tr_TR.UTF-8");
  EXPECT_EQ(platform::AsciiUpper("descript.ion"), "DESCRIPT.ION");
  EXPECT_EQ(platform::AsciiLower("JPG\xC3\x89"), "jpg\xC3\x89");
  EXPECT_TRUE(platform::EqualsNoCaseAscii("Index.TIF", "INDEX.tif"));
  EXPECT_FALSE(platform::EqualsNoCaseAscii("a", "ab"));
  std::setlocale(LC_ALL, saved.c_str());
}
