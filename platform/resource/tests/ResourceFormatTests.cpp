/*
 * Checks the text and binary formats behind resource libraries without loading a library. Blobs
 * are written and read back, then damaged byte by byte; string tables, XRC documents and key
 * specifications are parsed from literals held in the tests. For the ids header the tests follow
 * the path a build takes: names from a string table and from XRC gather in one ResourceIds, which
 * WriteIdsHeader turns into C++ constants or refuses with an empty result and a reason.
 */
#include <gtest/gtest.h>

#include "platform/AcceleratorText.h"
#include "platform/ResourceBlob.h"
#include "platform/ResourceIds.h"
#include "platform/StringTable.h"

using namespace platform::res;

namespace {
// Gives a view, not a copy, so the string must outlive its use. A temporary passed inside a
// ReadBlob call lives until that call has returned.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
}  // namespace

TEST(ResourceBlob, RoundTripsEntries) {
  // The empty b checks that an entry without data keeps its place and its number instead of being
  // dropped.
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
  // Tries each proper prefix, from no bytes at all to one byte short of the whole, so a cut inside
  // the header, an entry or the data must be noticed.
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
  // Extra bytes are refused as well as missing ones: the block has to end where its content ends.
  EXPECT_FALSE(ReadBlob(Bytes(blob + "x"), out, nullptr));
  bad = blob;
  bad[0] = 'X';
  EXPECT_FALSE(ReadBlob(Bytes(bad), out, nullptr));
}

TEST(StringTable, ParsesTextsQuotesEscapesAndEmptyTexts) {
  StringTable t;
  // One text holds the special cases: a byte order mark before a comment, both kinds of line end,
  // an empty line, blanks kept by quotes, a hexadecimal number, a number with no text, and a last
  // line without a line end. 65535 is the largest number Parse accepts.
  ASSERT_TRUE(t.Parse("\xEF\xBB\xBF# c\r\n1 Hello world  \r\n\n2 \"  x  \"\n3 a\\nb\\t\\\\\\\"\n"
                      "0x10 hex\n4\n65535 last",
                      nullptr));
  EXPECT_EQ(*t.Find(1), "Hello world");
  EXPECT_EQ(*t.Find(2), "  x  ");
  EXPECT_EQ(*t.Find(3), "a\nb\t\\\"");
  EXPECT_EQ(*t.Find(16), "hex");
  // Number 4 stands alone on its line. It must be found with an empty text, which differs from the
  // null that the absent number 5 gives.
  ASSERT_NE(t.Find(4), nullptr);
  EXPECT_EQ(*t.Find(4), "");
  EXPECT_EQ(*t.Find(65535), "last");
  EXPECT_EQ(t.Find(5), nullptr);
}

TEST(StringTable, RefusesBadLinesNamingTheLine) {
  // Each text breaks one rule: a number or a name used twice, a name that starts with a digit or
  // is empty, a number that is no number, too large or negative, an unknown escape, a lead byte
  // without its continuation, an encoded surrogate, and a backslash with nothing after it.
  const char* bad[] = {"1 a\n1 b", "1:A a\n2:A b", "1:2x text", "1: text", "x text", "70000 big", "-1 neg", "1 bad \\q escape",
                       "1 \xC3(", "1 \xED\xA0\x80 surrogate", "1 trailing\\"};
  for (const char* text : bad) {
    StringTable t;
    std::string error;
    EXPECT_FALSE(t.Parse(text, &error)) << text;
    // In the first text "1 a" was already stored when the second line failed, so this shows that
    // the table is emptied again.
    EXPECT_EQ(t.size(), 0u);
    EXPECT_NE(error.find("line"), std::string::npos);
  }
}

TEST(ResourceIds, NamesFromStringsAndXrcMakeTheHeader) {
  StringTable t;
  ASSERT_TRUE(t.Parse("7:Hello Hello there\n8 unnamed", nullptr));
  // The name ends at the first blank, so only the second "Hello" belongs to the text.
  EXPECT_EQ(*t.Find(7), "Hello there");
  ResourceIds ids;
  // Text names go in first; ReadXrcIds then adds its own to the same ids, and one header is made
  // from both.
  for (const auto& [name, id] : t.Names()) ids.texts.push_back({name, id});
  const char* xrc = R"(<resource>
  <!-- <object class="wxPanel" name="9" symbol="InAComment"> -->
  <object class="wxPanel" name="130" symbol="NamePage">
    <object class="sizeritem"><object class="wxTextCtrl" name="1016" symbol="Start"/></object>
    <object class="wxStaticText" name="1006" symbol="Preview"><label>x</label></object>
    <object class="wxButton" name="1"><label>same number, unnamed</label></object>
    <object class="wxButton" name="1"><label>twice is left alone</label></object>
  </object>
  <object class="wxMenu" name="17" symbol="ListMenu">
    <object class="wxMenuItem" name="10201" symbol="Open"/>
  </object>
  <object class="wxDialog" name="131"><object class="wxButton" name="1016"/></object>
  <object class="wxDialog" name="PROFILE" symbol="ProfileDialog">
    <object class="wxNotebook" name="742" symbol="Tabs">
      <object class="wxPanel" name="312" symbol="InfoPage"><object class="wxCheckBox" name="521" symbol="Exposure"/></object>
      <object class="wxPanel" name="313" symbol="ThumbPage"><object class="wxCheckBox" name="521" symbol="Renew"/></object>
    </object>
  </object>
</resource>)";
  std::string error;
  ASSERT_TRUE(ReadXrcIds(xrc, ids, &error)) << error;
  const std::string header = WriteIdsHeader(ids, "Lib", &error);
  for (const char* line : {"namespace res::Lib {", "inline constexpr unsigned Hello = 7;",
                           "inline constexpr unsigned NamePage = 130;", "inline constexpr unsigned ListMenu = 17;",
                           "namespace NamePage {\ninline constexpr int Start = 1016;\ninline constexpr int Preview = 1006;",
                           "namespace ListMenu {\ninline constexpr unsigned Open = 10201;"})
    EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
  // A symbol inside an XML comment must not become a constant.
  EXPECT_EQ(header.find("InAComment"), std::string::npos);
  // A dialog found by its own name names its controls, and is no number;
  // a number each page of a tab control names for itself is named twice.
  EXPECT_NE(header.find("namespace ProfileDialog {\ninline constexpr int Tabs = 742;"), std::string::npos) << header;
  // Pages get no namespace of their own here: both names for 521 stand in the dialog's namespace,
  // in the order of the document, with the second page's own constant between them.
  EXPECT_NE(header.find("inline constexpr int Exposure = 521;\ninline constexpr int ThumbPage = 313;\n"
                        "inline constexpr int Renew = 521;"),
            std::string::npos)
      << header;
  EXPECT_EQ(header.find("unsigned ProfileDialog"), std::string::npos) << header;
  // The dialog and the controls without a name, which the ids test refuses.
  EXPECT_EQ(ids.unnamed, (std::vector<std::string>{"control 1 of dialog 130", "control 1 of dialog 130",
                                                   "dialog 131", "control 1016 of dialog 131"}));
}

TEST(ResourceIds, RefusesNumbersAndNamesGivenTwiceAndBadSymbols) {
  const char* bad[] = {
      // A named number given to a second control of the same dialog.
      R"(<object class="wxDialog" name="5" symbol="D"><object name="6" symbol="A"/><object name="6"/></object>)",
      // A symbol that is not a name, or has no number.
      R"(<object class="wxDialog" name="5" symbol="2D"></object>)",
      R"(<object class="wxDialog" name="5" symbol="D"><object name="x" symbol="A"/></object>)",
      // A named number given to a second control, named or not, of a page
      // of the same dialog.
      R"(<object class="wxDialog" name="5" symbol="D"><object name="7"><object name="6" symbol="A"/></object><object name="8" symbol="P"><object name="6"/></object></object>)",
      // A named control inside a dialog without a name.
      R"(<object class="wxDialog" name="5"><object name="6" symbol="A"/></object>)",
      R"(<object class="wxDialog" name="5"><!-- unterminated </object>)",
  };
  for (const char* xrc : bad) {
    // Fresh ids for each document, since ReadXrcIds adds to what it is given and a clash could
    // otherwise come from an earlier case.
    ResourceIds ids;
    std::string error;
    EXPECT_FALSE(ReadXrcIds(xrc, ids, &error)) << xrc;
    EXPECT_FALSE(error.empty());
  }
  // Two controls of one dialog, or two dialogs, under one name.
  for (const char* xrc :
       {R"(<object class="wxDialog" name="5" symbol="D"><object name="6" symbol="A"/><object name="7" symbol="A"/></object>)",
        R"(<object class="wxDialog" name="5" symbol="D"/><object class="wxDialog" name="6" symbol="D"/>)"}) {
    ResourceIds ids;
    std::string error;
    // Reading accepts these documents. The clash of names shows only when the header is written,
    // which then returns an empty text and sets the error.
    ASSERT_TRUE(ReadXrcIds(xrc, ids, &error)) << error;
    EXPECT_EQ(WriteIdsHeader(ids, "Lib", &error), "") << xrc;
    EXPECT_NE(error.find("twice"), std::string::npos);
  }
  // A name that X11's headers define as a macro, for a text, a dialog or a
  // control: the preprocessor would replace it where those headers come first.
  for (const char* xrc :
       {R"(<object class="wxDialog" name="5" symbol="None"/>)",
        R"(<object class="wxDialog" name="5" symbol="D"><object name="6" symbol="Success"/></object>)"}) {
    ResourceIds ids;
    std::string error;
    ASSERT_TRUE(ReadXrcIds(xrc, ids, &error)) << error;
    EXPECT_EQ(WriteIdsHeader(ids, "Lib", &error), "") << xrc;
    EXPECT_NE(error.find("X11"), std::string::npos) << error;
  }
  ResourceIds texts;
  texts.texts.push_back({"Status", 7});
  std::string error;
  EXPECT_EQ(WriteIdsHeader(texts, "Lib", &error), "");
  // The name counts as a whole: XValue is taken, while Value alone stays free.
  EXPECT_TRUE(IsX11MacroName("Bool") && IsX11MacroName("XValue") && !IsX11MacroName("Value"));
}

TEST(Accelerators, ParsesKeysAndTables) {
  // Expected keys are Windows virtual key codes. Function keys count up from 0x70 for F1, so F5 is
  // 0x74 and F24 is 0x87; number pad digits start at 0x60, so Num7 is 0x67. A plain "7" means the
  // digit key, not code 7, whereas "0x41" gives the code itself.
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
  // Covers an empty text, a modifier without a key, an unknown modifier, function keys just
  // outside F1 to F24, and unknown key names.
  for (const char* bad : {"", "Ctrl+", "Hyper+A", "F25", "F0", "Ctrl++", "Nothing"}) {
    BYTE f;
    WORD k;
    EXPECT_FALSE(ParseKeySpec(bad, f, k)) << bad;
  }
  AcceleratorTables t;
  // Unlike in a string table, a repeated number is no error: both lines for 128 join one table and
  // keep their order, so Del is entry 1.
  ASSERT_TRUE(t.Parse("# x\n128 Ctrl+O 10251\n128 Del 10610\n5 F1 1\n", nullptr));
  ASSERT_NE(t.Find(128), nullptr);
  ASSERT_EQ(t.Find(128)->size(), 2u);
  EXPECT_EQ((*t.Find(128))[1].cmd, 10610);
  EXPECT_EQ(t.Find(6), nullptr);
  std::string error;
  // The first line lacks a command; the second has one that does not fit in 16 bits.
  EXPECT_FALSE(t.Parse("128 Ctrl+O\n", &error));
  EXPECT_FALSE(t.Parse("128 Ctrl+O 70000\n", &error));
  // Table 5 came from the earlier successful Parse, so a failed one must also drop what was there
  // before.
  EXPECT_EQ(t.Find(5), nullptr);
}
