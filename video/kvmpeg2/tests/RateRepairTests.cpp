#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "mpegcore/MpegInfo.h"
#include "mpegcore/RateRepair.h"
#include "testing/TestEnvironment.h"

using namespace kvmpeg2;

namespace {

std::string RateProbe(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// The highest rate the sequence header (and its extension) declares.
long DeclaredMaxRate(const std::string& path) {
  const std::string out = RateProbe("ffprobe -v error -select_streams v:0 -show_streams " + path);
  const auto at = out.find("max_bitrate=");
  return at == std::string::npos ? -1 : std::atol(out.c_str() + at + 12);
}

}  // namespace

TEST(RateRepair, DeclaredRateAgainstSizeAndLength) {
  struct Case {
    double declared;
    std::uint64_t size;
    int frames, rate;
    bool implausible;
  };
  // 10 s of 25 frames in 1,250,000 bytes: 1 Mbit/s, twice that allowed.
  const Case cases[] = {
      {2000000, 1250000, 250, 25000, false}, {2000001, 1250000, 250, 25000, true},
      {9000000, 1250000, 0, 25000, false},   {9000000, 1250000, 250, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DeclaredRateImplausible(c.declared, c.size, c.frames, c.rate, 2.0), c.implausible) << c.declared;
}

// Files that declare far more than they hold: the measure finds the real rate
// and the copy declares it in every sequence header, nothing else changed.
TEST(RateRepair, MeasureAndCopyDeclaringTheRealRate) {
  const auto dir = vmbtest::MakeScratchDir("rate");
  struct Kind {
    const char* name;
    const char* args;
  };
  const Kind kinds[] = {
      {"vcd.mpg", "-c:v mpeg1video -b:v 800k -maxrate 800k -bufsize 400k -f mpeg"},
      {"dvd.mpg", "-c:v mpeg2video -b:v 800k -maxrate 120M -bufsize 2M -f dvd"},
      {"clip.m2v", "-c:v mpeg2video -b:v 800k -maxrate 120M -bufsize 2M -f mpeg2video"},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    const std::string src = (dir / k.name).string();
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=duration=4:size=352x288:rate=25 -g 12 " +
                           std::string(k.args) + " " + src)
                              .c_str()),
              0);
    int steps = 0, kbps = 0;
    ASSERT_TRUE(MeasureVideoRate(src, 25000, [&](int) { return ++steps > 0; }, kbps));
    EXPECT_EQ(steps, 100);
    const auto size = std::filesystem::file_size(src);
    EXPECT_GT(kbps, 300);
    EXPECT_LE(kbps, static_cast<int>(size * 8 / 4 / 1000) + 1);  // never more than the whole file

    const std::string fixed = (dir / ("fixed-" + std::string(k.name))).string();
    ASSERT_TRUE(WriteWithDeclaredRate(src, fixed, 1300, 100, nullptr));
    // The prober reads the MPEG-2 rate with its extension bits.
    if (DeclaredMaxRate(src) > 0) {
      EXPECT_EQ(DeclaredMaxRate(fixed), 1300000);
    }
    MPEGINFO info;
    ASSERT_TRUE(ScanMpegFile(fixed, info));
    EXPECT_EQ(info.bitRate, 1300000);
    EXPECT_EQ(std::filesystem::file_size(fixed), size);
    EXPECT_EQ(RateProbe("ffmpeg -v error -i " + fixed + " -f null - 2>&1"), "");
    // Only the rate fields differ from the source.
    const std::string a = vmbtest::ReadFile(src), b = vmbtest::ReadFile(fixed);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.size(); ++i) changed += a[i] != b[i];
    EXPECT_GT(changed, 0u);
    EXPECT_LT(changed, 4u * 12);  // a few bytes in each of the headers
  }

  // The copy is another file; other kinds are refused and leave nothing.
  const std::string src = (dir / "dvd.mpg").string();
  std::string why;
  EXPECT_FALSE(WriteWithDeclaredRate(src, src, 1300, 100, nullptr, &why));
  EXPECT_FALSE(why.empty());
  const std::string ts = (dir / "clip.ts").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -y -i " + src + " -c copy -f mpegts " + ts).c_str()), 0);
  EXPECT_FALSE(WriteWithDeclaredRate(ts, (dir / "ts-fixed.mpg").string(), 1300, 100, nullptr));
  EXPECT_FALSE(std::filesystem::exists(dir / "ts-fixed.mpg"));
  // A cancelled measure answers nothing.
  int kbps = 0;
  EXPECT_FALSE(MeasureVideoRate(src, 25000, [](int done) { return done < 10; }, kbps));
}
