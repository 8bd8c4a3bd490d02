#include <gtest/gtest.h>

#include "platform/AcceleratorText.h"
#include "platform/ResourceBlob.h"
#include "platform/StringTable.h"

using namespace platform::res;

namespace {
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
}  // namespace

TEST(ResourceBlob, RoundTripsEntries) {
  const std::string a = "abc", b;
  const std::string blob = WriteBlob({{kTypeStrings, 0, "strings.txt", Bytes(a)},
                                      {kTypeBitmap, 130, "bitmaps/130.png", Bytes(b)}});
  std::vector<BlobEntry> out;
  ASSERT_TRUE(ReadBlob(Bytes(blob), out, nullptr));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].name, "strings.txt");
  EXPECT_EQ(std::string(out[0].data.begin(), out[0].data.end()), "abc");
  EXPECT_EQ(out[1].id, 130u);
  EXPECT_TRUE(out[1].data.empty());
}

TEST(ResourceBlob, RefusesEveryTruncationAndLyingLengths) {
  const std::string data = "0123456789";
  const std::string blob = WriteBlob({{kTypeXrc, 0, "a.xrc", Bytes(data)}});
  std::vector<BlobEntry> out;
  for (size_t n = 0; n < blob.size(); ++n) {
    EXPECT_FALSE(ReadBlob(Bytes(blob.substr(0, n)), out, nullptr)) << n;
  }
  std::string bad = blob;
  bad[8] = 100;  // entry count beyond the block
  EXPECT_FALSE(ReadBlob(Bytes(bad), out, nullptr));
  bad = blob;
  bad[12 + 12] = static_cast<char>(0xFF);  // data length beyond the block
  std::string error;
  EXPECT_FALSE(ReadBlob(Bytes(bad), out, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(ReadBlob(Bytes(blob + "x"), out, nullptr));
  bad = blob;
  bad[0] = 'X';
  EXPECT_FALSE(ReadBlob(Bytes(bad), out, nullptr));
}

TEST(StringTable, ParsesTextsQuotesEscapesAndEmptyTexts) {
  StringTable t;
  ASSERT_TRUE(t.Parse("\xEF\xBB\xBF# c\r\n1 Hello world  \r\n\n2 \"  x  \"\n3 a\\nb\\t\\\\\\\"\n"
                      "0x10 hex\n4\n65535 last",
                      nullptr));
  EXPECT_EQ(*t.Find(1), "Hello world");
  EXPECT_EQ(*t.Find(2), "  x  ");
  EXPECT_EQ(*t.Find(3), "a\nb\t\\\"");
  EXPECT_EQ(*t.Find(16), "hex");
  ASSERT_NE(t.Find(4), nullptr);
  EXPECT_EQ(*t.Find(4), "");
  EXPECT_EQ(*t.Find(65535), "last");
  EXPECT_EQ(t.Find(5), nullptr);
}

TEST(StringTable, RefusesBadLinesNamingTheLine) {
  const char* bad[] = {"1 a\n1 b", "x text", "70000 big", "-1 neg", "1 bad \\q escape",
                       "1 \xC3(", "1 \xED\xA0\x80 surrogate", "1 trailing\\"};
  for (const char* text : bad) {
    StringTable t;
    std::string error;
    EXPECT_FALSE(t.Parse(text, &error)) << text;
    EXPECT_EQ(t.size(), 0u);
    EXPECT_NE(error.find("line"), std::string::npos);
  }
}

TEST(Accelerators, ParsesKeysAndTables) {
  struct Case {
    const char* spec;
    BYTE flags;
    WORD key;
  } cases[] = {{"Ctrl+O", FVIRTKEY | FCONTROL, 'O'},
               {"ctrl+shift+f5", FVIRTKEY | FCONTROL | FSHIFT, 0x74},
               {"Alt+Enter", FVIRTKEY | FALT, 0x0D},
               {"Del", FVIRTKEY, 0x2E},
               {"Num7", FVIRTKEY, 0x67},
               {"F24", FVIRTKEY, 0x87},
               {"0x41", FVIRTKEY, 0x41},
               {"7", FVIRTKEY, '7'}};
  for (const Case& c : cases) {
    BYTE f = 0;
    WORD k = 0;
    ASSERT_TRUE(ParseKeySpec(c.spec, f, k)) << c.spec;
    EXPECT_EQ(f, c.flags) << c.spec;
    EXPECT_EQ(k, c.key) << c.spec;
  }
  for (const char* bad : {"", "Ctrl+", "Hyper+A", "F25", "F0", "Ctrl++", "Nothing"}) {
    BYTE f;
    WORD k;
    EXPECT_FALSE(ParseKeySpec(bad, f, k)) << bad;
  }
  AcceleratorTables t;
  ASSERT_TRUE(t.Parse("# x\n128 Ctrl+O 10251\n128 Del 10610\n5 F1 1\n", nullptr));
  ASSERT_NE(t.Find(128), nullptr);
  ASSERT_EQ(t.Find(128)->size(), 2u);
  EXPECT_EQ((*t.Find(128))[1].cmd, 10610);
  EXPECT_EQ(t.Find(6), nullptr);
  std::string error;
  EXPECT_FALSE(t.Parse("128 Ctrl+O\n", &error));
  EXPECT_FALSE(t.Parse("128 Ctrl+O 70000\n", &error));
  EXPECT_EQ(t.Find(5), nullptr);
}
