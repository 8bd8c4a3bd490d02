#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "AppCoreTestSupport.h"
#include "appcore/CommandLineText.h"
#include "appcore/CompactPath.h"
#include "appcore/NameOrder.h"
#include "appcore/Shortcut.h"
#include "appcore/SizeText.h"

using namespace appcore;

TEST(AppCoreSizeText, ByteSizeThresholds) {
  test::UseProgramResources();
  const std::pair<int64_t, std::string> cases[] = {
      {0, "0 bytes"},
      {1024, "1024 bytes"},
      {1025, "1.0 KB"},
      {1048575, "1024.0 KB"},
      {1048576, "1.0 MB"},
      {1073741823, "1024.0 MB"},
      {1073741824, "1.0 GB"},
      {5LL * 1073741824 / 2, "2.5 GB"},
      {-5, "-5 bytes"},
  };
  for (const auto& [size, text] : cases) EXPECT_EQ(FormatByteSize(size), text) << size;
}

TEST(AppCoreSizeText, ListColumnForms) {
  test::UseProgramResources();
  constexpr uint64_t M = 1048576;
  const struct {
    uint64_t size;
    char unit;
    const char* text;
  } cases[] = {
      {0, 'A', "0B"},
      {1023, 'A', "1023B"},
      {1024, 'A', "1 KB"},
      {1025, 'A', "2 KB"},
      {3 * M / 2, 'A', "1.5 MB"},
      {2 * M, 'A', "2 MB"},
      {10 * M + (M * 99) / 100, 'A', "10.9 MB"},
      {11 * M + 1, 'A', "12 MB"},
      {1048576000, 'K', "1,024,000 KB"},
      {1048576000, 'A', "1000 MB"},
      {0, 'K', "0K"},
      {0, 'M', "0K"},
      {1536, 'K', "2 KB"},
      {1000 * 1024, 'K', "1,000 KB"},
      {999 * 1024, 'K', "999 KB"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatSizeWithUnit(c.size, c.unit), c.text) << c.size << " " << c.unit;
}

TEST(AppCoreNameOrder, NaturalOrderCases) {
  const struct {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"img2", "img10", -1},
      {"img10", "img2", 1},
      {"IMG10.jpg", "img10.JPG", 0},
      {"a", "a.txt", -1},
      {"a1", "aa", -1},
      {"file7", "file007", 0},
      {"x.b.jpg", "x.a.png", 1},
      {"x.a.png", "x.b.jpg", -1},
      {"", "", 0},
      {"", "a", -1},
      {"b", "A", 1},
      {"\xC3\xA9", "z", -1},  // bytes of 128 and above sort before ASCII
      {"p9", "p\xD9", -1},    // a high byte is no digit
      // Runs beyond 32 bits still order by value.
      {"n99999999999", "n100000000000", -1},
      {"n4294967296", "n4294967295", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareNamesNatural(c.a, c.b), c.result) << c.a << " / " << c.b;
  EXPECT_EQ(CompareNameSegments("x.b", "x.a", '.'), 0);
  EXPECT_EQ(CompareCharNoCase('a', 'A'), 0);
  EXPECT_EQ(CompareCharNoCase('[', 'a'), 1);  // 'a' folds to 'A', below '['
}

TEST(AppCoreCompactPath, KeepsHeadAndNameAndCutsLongNames) {
  const std::string path = "/folder/sub1/sub2/picture.jpg";  // 29 characters
  const struct {
    size_t n;
    const char* result;
  } cases[] = {
      {29, "/folder/sub1/sub2/picture.jpg"},
      {28, "/folder/.../sub2/picture.jpg"},
      {27, "/folder/.../picture.jpg"},
      {23, "/folder/.../picture.jpg"},
      {22, "picture.jpg"},
      {11, "picture.jpg"},
      {10, "pictur..."},
      {9, "pict..."},
      {3, "..."},
  };
  for (const auto& c : cases) {
    std::string p = path;
    CompactPath(p, c.n);
    EXPECT_EQ(p, c.result) << c.n;
    EXPECT_LE(p.size(), std::max<size_t>(c.n, 3));
  }
  // A cut name keeps whole UTF-8 characters.
  std::string accented = "/p/\xC3\xA9t\xC3\xA9.jpg";  // "/p/" + 9 bytes
  CompactPath(accented, 8);
  EXPECT_EQ(accented, "\xC3\xA9t...");
  std::string longTail = "/a/bb/cccccc/dd/name.jpg";  // 24
  CompactPath(longTail, 20);
  EXPECT_EQ(longTail, "/a/.../dd/name.jpg");
  // A network path keeps its server and share.
  std::string unc = "//server/share/photos/2024/trip/beach.jpg";
  CompactPath(unc, 32);
  EXPECT_EQ(unc, "//server/share/.../beach.jpg");
}

namespace {

struct RecordingInfo : CCommandLineInfo {
  struct Call {
    std::string param;
    bool isSwitch;
    bool isLast;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  void ParseParam(const char* param, BOOL isSwitch, BOOL isLast) override {
    calls.push_back({param, isSwitch != 0, isLast != 0});
  }
};

using Calls = std::vector<RecordingInfo::Call>;

}  // namespace

TEST(AppCoreCommandLine, SplitsSwitchesQuotedPathsAndWords) {
  const struct {
    const char* line;
    Calls calls;
    const char* joined;
  } cases[] = {
      {"/FromMonitor \"E:\\DCIM\\100ABCDE\" word",
       {{"FromMonitor", true, false}, {"\"E:\\DCIM\\100ABCDE\"", false, false}, {"word", false, true}},
       "\"E:\\DCIM\\100ABCDE\" word"},
      // Backslashes are literal: a quoted drive root keeps its closing quote.
      {"\"D:\\\" next", {{"\"D:\\\"", false, false}, {"next", false, true}}, "\"D:\\\" next"},
      {"a\\\\\"b c", {{"a\\\\\"b", false, false}, {"c", false, true}}, "a\\\\\"b c"},
      // Quotes inside a switch group blanks and are dropped.
      {"-InvokeTwain:\"My Scanner\" x", {{"InvokeTwain:My Scanner", true, false}, {"x", false, true}}, "x"},
      // Leading and repeated blanks give no empty parameters.
      {"   one    two  ", {{"one", false, false}, {"two", false, true}}, "one two"},
      {"\"a b\"\"c d\"", {{"\"a b\"", false, false}, {"\"c d\"", false, true}}, "\"a b\" \"c d\""},
      // An unclosed quote runs to the end of the line and ends the split.
      {"\"/home/me/open", {{"\"/home/me/open", false, true}}, "\"/home/me/open"},
      // An absolute path of this system is no switch.
      {"/home/me/a.jpg /ZEDMO", {{"/home/me/a.jpg", false, false}, {"ZEDMO", true, true}}, "/home/me/a.jpg"},
      {"", {}, ""},
  };
  for (const auto& c : cases) {
    RecordingInfo info;
    std::string joined = "stale";
    ParseCommandLineText(c.line, info, &joined);
    EXPECT_EQ(info.calls, c.calls) << c.line;
    EXPECT_EQ(joined, c.joined) << c.line;
  }
}

TEST(AppCoreCommandLine, TakesAtMostAThousandTokens) {
  std::string line;
  for (int i = 0; i < 1200; ++i) line += "w" + std::to_string(i) + " ";
  RecordingInfo info;
  ParseCommandLineText(line, info);
  ASSERT_EQ(info.calls.size(), kMaxCommandLineTokens);
  EXPECT_EQ(info.calls.back().param, "w999");
  EXPECT_TRUE(info.calls.back().isLast);
}

TEST(AppCoreShortcut, SymbolicLinksAreOurLinks) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "links";
  fs::create_directories(dir / "sub");
  fs::create_symlink("sub/pic.jpg", dir / "rel.lnk");
  fs::create_symlink("/nowhere/else.jpg", dir / "abs");
  char target[MAX_PATH] = "x";
  EXPECT_EQ(GetShortcutTarget((dir / "rel.lnk").c_str(), target), 1);
  EXPECT_EQ(std::string(target), (dir / "sub/pic.jpg").string());  // not resolved further
  EXPECT_EQ(GetShortcutTarget((dir / "abs").c_str(), target), 1);
  EXPECT_STREQ(target, "/nowhere/else.jpg");

  // A file that is no shortcut: 0, with its own path left in the buffer.
  const fs::path plain = dir / "plain.lnk";
  std::ofstream(plain) << "not a shortcut";
  EXPECT_EQ(GetShortcutTarget(plain.c_str(), target), 0);
  EXPECT_EQ(std::string(target), plain.string());
  // A missing file leaves the buffer alone.
  EXPECT_EQ(GetShortcutTarget((dir / "missing.lnk").c_str(), target), 0);
  EXPECT_EQ(std::string(target), plain.string());
}

namespace {

void PutLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A shell link file: the 76-byte header, and, when `localPath` is given, a
// link information block with a volume and that local base path.
std::string MakeLnk(const char* localPath) {
  std::string out;
  PutLe32(out, 0x4C);
  const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  out.append(reinterpret_cast<const char*>(clsid), sizeof clsid);
  PutLe32(out, localPath ? 0x2 : 0x0);  // HasLinkInfo
  PutLe32(out, 0x20);                   // file attributes
  out.append(24, '\0');                 // the three file times
  PutLe32(out, 0);                      // file size
  PutLe32(out, 0);                      // icon index
  PutLe32(out, 1);                      // show command
  out.append(2 + 2 + 4 + 4, '\0');      // hot key, reserved
  if (localPath) {
    const std::string base = std::string(localPath) + '\0';
    const uint32_t volumeSize = 0x11;
    const uint32_t baseOffset = 0x1C + volumeSize;
    const uint32_t suffixOffset = baseOffset + static_cast<uint32_t>(base.size());
    const uint32_t total = suffixOffset + 1;
    PutLe32(out, total);
    PutLe32(out, 0x1C);
    PutLe32(out, 0x1);  // volume and local base path
    PutLe32(out, 0x1C);
    PutLe32(out, baseOffset);
    PutLe32(out, 0);
    PutLe32(out, suffixOffset);
    PutLe32(out, volumeSize);
    PutLe32(out, 3);  // fixed drive
    PutLe32(out, 0x1234);
    PutLe32(out, 0x10);
    out += '\0';  // empty label
    out += base;
    out += '\0';  // empty suffix
  }
  PutLe32(out, 0);  // terminal block
  return out;
}

}  // namespace

TEST(AppCoreShortcut, WindowsShortcutFiles) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path();
  const fs::path withPath = dir / "pic.lnk";
  std::ofstream(withPath, std::ios::binary) << MakeLnk("C:\\pics\\a.jpg");
  char target[MAX_PATH] = {};
  ASSERT_EQ(GetShortcutTarget(withPath.c_str(), target), 1);
  EXPECT_STREQ(target, "C:\\pics\\a.jpg");

  // A shortcut to an item without a path: 0, its own path in the buffer.
  const fs::path noPath = dir / "printers.lnk";
  std::ofstream(noPath, std::ios::binary) << MakeLnk(nullptr);
  EXPECT_EQ(GetShortcutTarget(noPath.c_str(), target), 0);
  EXPECT_EQ(std::string(target), noPath.string());

  // A cut-off shortcut is refused the same way.
  const std::string whole = MakeLnk("C:\\pics\\a.jpg");
  const fs::path cut = dir / "cut.lnk";
  std::ofstream(cut, std::ios::binary) << whole.substr(0, 90);
  EXPECT_EQ(GetShortcutTarget(cut.c_str(), target), 0);
  EXPECT_EQ(std::string(target), cut.string());
}
