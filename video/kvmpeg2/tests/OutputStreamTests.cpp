#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "mpegcore/OutputStream.h"
#include "testing/TestEnvironment.h"

using namespace kvmpeg2;

namespace {

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t Big(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
         static_cast<unsigned char>(s[at + 3]);
}

}  // namespace

TEST(OutputStream, SplitNamesCountInTheFileNameOnly) {
  struct Case {
    const char* path;
    int splits;
    const char* want;
  };
  const Case cases[] = {
      {"/out/movie.mpg", 1, "/out/movie01.mpg"},   {"/out/movie.mpg", 2, "/out/movie02.mpg"},
      {"/out/movie.mpg", 10, "/out/movie10.mpg"},  {"/out/movie", 1, "/out/movie01"},
      {"/d2000/take.mpg", 1, "/d2000/take01.mpg"}, {"/d.v/take00x.mpg", 3, "/d.v/take03x.mpg"},
      {"movie.v.mpg", 1, "movie.v01.mpg"},
  };
  for (const Case& c : cases) {
    std::string p = c.path;
    std::size_t digits = std::string::npos;
    for (int i = 0; i < c.splits; ++i) p = NextSplitPath(p, digits);
    EXPECT_EQ(p, c.want) << c.path << " x" << c.splits;
  }
}

TEST(OutputStream, BufferedWritesSplitsAndByteCount) {
  const auto dir = vmbtest::MakeScratchDir("ostream");
  const auto path = (dir / "out.mpg").string();
  auto s = FileOutputStream::Open(path, 16);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->ChunkSize(), 16u);
  std::uint8_t* p = s->Request(10);
  ASSERT_NE(p, nullptr);
  std::memset(p, 'a', 10);
  s->Confirm(10);
  EXPECT_EQ(s->Usable(), 6u);
  p = s->Request(10);  // does not fit: the buffer is written out first
  ASSERT_NE(p, nullptr);
  std::memset(p, 'b', 10);
  s->Confirm(10);
  EXPECT_EQ(s->Request(17), nullptr);
  EXPECT_EQ(s->CopyBytes("cccccccccccccccccccc", 20), 20u);
  ASSERT_EQ(s->Split(), 0);
  EXPECT_EQ(s->CopyBytes("dd", 2), 2u);
  std::uint32_t count[2] = {};
  s->Information(kInfoByteCount, count, 8);
  EXPECT_EQ(count[0], 42u);
  EXPECT_TRUE(s->Done(false));
  EXPECT_EQ(Slurp(path), std::string(10, 'a') + std::string(10, 'b') + std::string(20, 'c'));
  EXPECT_EQ(Slurp(dir / "out01.mpg"), "dd");
  EXPECT_EQ(s->Files().size(), 2u);

  std::string reported;
  EXPECT_FALSE(FileOutputStream::Open((dir / "no/such/x.mpg").string(), 16,
                                      [&](const std::string& t) { reported = t; }));
  EXPECT_NE(reported.find("Unable to open file"), std::string::npos);
}

TEST(OutputStream, SearchPointersOfUnits) {
  // Twenty units of 0.6 s, seven sectors apart.
  std::vector<NavPack> u;
  for (std::uint32_t i = 0; i < 20; ++i) u.push_back({7 * i, 54000});
  const auto p = VobuSearchPointers(u, 5);
  EXPECT_EQ(p[0], 0x80000007u);   // next video unit
  EXPECT_EQ(p[1], 0x3FFFFFFFu);   // forward 120 s
  EXPECT_EQ(p[3], 0x3FFFFFFFu);   // forward 30 s: 10 s was not found either
  EXPECT_EQ(p[4], 0x7FFFFFFFu);   // forward 10 s past the end, 7.5 s found
  EXPECT_EQ(p[5], 0x80000054u);   // forward 7.5 s: 13 units on
  EXPECT_EQ(p[18], 0x80000007u);  // forward 1 s
  EXPECT_EQ(p[19], 0x80000000u);  // forward 0.5 s lies in this unit
  EXPECT_EQ(p[20], 0x80000007u);  // next unit
  EXPECT_EQ(p[21], 0x80000007u);  // previous unit
  EXPECT_EQ(p[22], 0x80000007u);  // backward 0.5 s
  EXPECT_EQ(p[27], 0x80000023u);  // backward 3 s: five units back
  EXPECT_EQ(p[28], 0x3FFFFFFFu);  // backward 3.5 s: before the first unit
  EXPECT_EQ(p[37], 0x3FFFFFFFu);  // backward 10 s
  EXPECT_EQ(p[41], 0x80000007u);  // previous video unit

  const auto last = VobuSearchPointers(u, 19);
  EXPECT_EQ(last[0], 0xBFFFFFFFu);
  EXPECT_EQ(last[20], 0x3FFFFFFFu);
  const auto first = VobuSearchPointers(u, 0);
  EXPECT_EQ(first[21], 0x3FFFFFFFu);
  EXPECT_EQ(first[41], 0xBFFFFFFFu);
  // Eighteen seconds of units forward: 10 s found with the long coding.
  const auto start = VobuSearchPointers(u, 0);
  EXPECT_EQ(start[4], 0xC0000000u | (7 * 16));
}

TEST(OutputStream, NavigationPacksArePatchedPerFile) {
  const auto dir = vmbtest::MakeScratchDir("navpatch");
  const auto path = (dir / "dvd.vob").string();
  auto s = FileOutputStream::Open(path, 4096);
  ASSERT_TRUE(s);
  s->Information(kInfoCollectNav, nullptr, 0);
  const std::string sector(2048, '\0');
  auto addUnit = [&](std::uint32_t sectorNo) {
    std::uint32_t v[2] = {sectorNo, 54000};
    s->Information(kInfoAddNav, v, 8);
    s->CopyBytes(sector.data(), sector.size());
  };
  addUnit(0);
  addUnit(1);
  std::uint32_t end = 0x01020304;
  s->Information(kInfoVideoEnd, &end, 4);
  ASSERT_EQ(s->Split(), 0);
  addUnit(0);
  end = 0x0A0B0C0D;
  s->Information(kInfoVideoEnd, &end, 4);
  ASSERT_TRUE(s->Done(false));

  const std::string a = Slurp(path), b = Slurp(dir / "dvd01.vob");
  ASSERT_EQ(a.size(), 4096u);
  EXPECT_EQ(Big(a, 1079), 0x01020304u);
  EXPECT_EQ(Big(a, 2048 + 1079), 0x01020304u);
  EXPECT_EQ(Big(a, 1265), 0x80000001u);         // next video unit
  EXPECT_EQ(Big(a, 2048 + 1265), 0xBFFFFFFFu);  // the file's last unit
  EXPECT_EQ(Big(b, 1079), 0x0A0B0C0Du);
  EXPECT_EQ(Big(b, 1265), 0xBFFFFFFFu);         // alone in its file
  EXPECT_EQ(Big(b, 1265 + 41 * 4), 0xBFFFFFFFu);

  // The index holds at most 50400 packs; switching patching off leaves the
  // file as written.
  const auto plain = (dir / "plain.vob").string();
  auto t = FileOutputStream::Open(plain, 4096);
  t->Information(kInfoCollectNav, nullptr, 0);
  for (std::size_t i = 0; i < kMaxNavPacks + 5; ++i) {
    std::uint32_t v[2] = {0, 45000};
    t->Information(kInfoAddNav, v, 8);
  }
  t->Information(kInfoNoPatch, nullptr, 0);
  t->CopyBytes(sector.data(), sector.size());
  EXPECT_TRUE(t->Done(false));
  EXPECT_EQ(Slurp(plain), sector);
}
