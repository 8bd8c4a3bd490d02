#include <gtest/gtest.h>

#include <thread>

#include "WarpTestImages.h"
#include "warp/GridLines.h"
#include "warp/WarpDriver.h"

using namespace warptest;

namespace {

struct Job {
  tagSPHERICALPARAM sp{};
  tagTRAPEZOIDPARAM tp{};
  Job() {
    sp.nSize = sizeof sp;
    sp.dCenterX = sp.dCenterY = 50;
    tp.nSize = sizeof tp;
    tp.nHorzLines = tp.nVertLines = 7;
    tp.dRefX = tp.dRefY = 50;
    tp.crBackground = 0x00FFFFFF;
    tp.bRescale = 1;
  }
  // Runs the job on src; answers the code, the result in *dest.
  int Run(HBUF32 src, HBUF32* dest, CWarpContext& ctx, DSAIK32PCB* pcb = nullptr,
          CPointQueue* horz = nullptr, CPointQueue* vert = nullptr) {
    tagWARPJOB job{src, dest, &sp, &tp, IMGTYPE_RGB24, pcb, horz, vert};
    return WarpDriver(ctx, &job);
  }
  int Run(HBUF32 src, HBUF32* dest) {
    CWarpContext ctx;
    return Run(src, dest, ctx);
  }
};

// A counter of progress reports whose Escape key goes down at report `at`.
struct Cancel {
  int reports = 0, at = 0;
  std::vector<long long> positions;
  DSAIK32PCB pcb{1, [](int code, INT_PTR p1, INT_PTR, void* d) {
                   auto* c = static_cast<Cancel*>(d);
                   ++c->reports;
                   c->positions.push_back(p1);
                   return 1;
                 },
                 this, 0, 100};
};

}  // namespace

TEST(WarpDriver, RefusesTinySourcesAndBadJobs) {
  Buf marker(MakeBuffer(Image{3, 3, {}}));
  for (auto [w, h] : {std::pair{4, 100}, std::pair{100, 4}, std::pair{4, 4}}) {
    Buf src(MakeBuffer(Image{w, h, {}}));
    HBUF32 dest = marker.get();
    EXPECT_EQ(Job().Run(src.get(), &dest), WARP_TOO_SMALL);
    EXPECT_EQ(dest, marker.get());
  }
  Buf src(MakeBuffer(Random(20, 20, 1)));
  HBUF32 dest = marker.get();
  Job job;
  CWarpContext ctx;
  tagWARPJOB bad{src.get(), &dest, &job.sp, &job.tp, 32, nullptr, nullptr, nullptr};
  EXPECT_EQ(WarpDriver(ctx, &bad), WARP_FAILED);  // only 24-bit colour
  bad.nPixelType = 2;
  bad.pSpherical = nullptr;
  EXPECT_EQ(WarpDriver(ctx, &bad), WARP_FAILED);
  EXPECT_EQ(WarpDriver(ctx, nullptr), WARP_FAILED);
  Buf grey(MakeBuffer(Image{20, 20, {}}, 8));
  EXPECT_EQ(job.Run(grey.get(), &dest), WARP_FAILED);
  job.tp.dSide = NAN;
  EXPECT_EQ(job.Run(src.get(), &dest), WARP_FAILED);
  job.tp.dSide = 0;
  job.sp.dAmountX = INFINITY;
  EXPECT_EQ(job.Run(src.get(), &dest), WARP_FAILED);
  // The right edge cannot narrow towards a row far above the picture.
  job.sp.dAmountX = 0;
  job.tp.dSide = 10;
  job.tp.dRefY = -500;
  EXPECT_EQ(job.Run(src.get(), &dest), WARP_FAILED);
  EXPECT_EQ(dest, marker.get());
}

// Extreme settings end in a result or a refusal, never in a hang or a crash.
TEST(WarpDriver, ExtremeSettingsEndCleanly) {
  Buf src(MakeBuffer(Smooth(40, 30)));
  const double amounts[] = {-500, -99, 99, 500, 1e12};
  const double refs[] = {-1e6, -50, 0, 50, 100, 150, 1e6};
  int results[3] = {};
  for (double side : amounts)
    for (double ref : refs)
      for (int keepWhole : {0, 1}) {
        SCOPED_TRACE(testing::Message() << side << " " << ref << " " << keepWhole);
        Job job;
        job.sp.dAmountX = side > 0 ? 60 : -60;
        job.tp.dSide = side;
        job.tp.dTopBottom = -side / 2;
        job.tp.dRefX = ref;
        job.tp.dRefY = 100 - ref;
        job.tp.bKeepWhole = keepWhole;
        Buf dest;
        const int code = job.Run(src.get(), dest.out());
        ASSERT_TRUE(code == WARP_OK || code == WARP_FAILED || code == WARP_NO_MEMORY) << code;
        ++results[code];
        EXPECT_EQ(code == WARP_OK, dest.get() != nullptr);
      }
  EXPECT_GT(results[WARP_OK], 0);
}

TEST(WarpDriver, ZeroAmountsGiveTheSourceBack) {
  const Image in = Random(41, 29, 9);
  Buf src(MakeBuffer(in));
  for (int keepWhole : {0, 1}) {
    Job job;
    job.tp.bKeepWhole = keepWhole;
    Buf dest(MakeBuffer(Image{2, 2, {}}));  // replaced and freed by the job
    ASSERT_EQ(job.Run(src.get(), dest.out()), WARP_OK);
    EXPECT_EQ(ReadBuffer(dest.get()).rgb, in.rgb);
  }
  EXPECT_EQ(ReadBuffer(src.get()).rgb, in.rgb);  // the source is untouched
}

TEST(WarpDriver, SizesOfCorrections) {
  const Image in = Smooth(200, 160);
  Buf src(MakeBuffer(in));
  struct Case {
    double amountX, amountY, side, topBottom;
    int keepWhole, rescale;
    int minW, maxW, minH, maxH;
  };
  const Case cases[] = {
      // The whole barrel-corrected picture is 10 % wider.
      {10, 0, 0, 0, 1, 0, 219, 221, 160, 160},
      // A pincushion correction pulls the corners in most: the covered area
      // is narrower than the 10 % of the outline.
      {-10, 0, 0, 0, 0, 0, 140, 179, 160, 160},
      {0, -10, 0, 0, 0, 0, 200, 200, 110, 143},
      // The side correction grows the height by 10 %; with the rescale the
      // width follows the height's growth and the height the width's.
      {0, 0, 10, 0, 1, 0, 200, 200, 175, 177},
      {0, 0, 10, 0, 1, 1, 219, 221, 175, 177},
      // The top/bottom correction grows the width; rescaled, both sides grow
      // and the proportions stay.
      {0, 0, 0, -10, 1, 0, 219, 221, 160, 160},
      {0, 0, 0, -10, 1, 1, 219, 221, 175, 177},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.amountX << " " << c.side << " " << c.rescale);
    Job job;
    job.sp.dAmountX = c.amountX;
    job.sp.dAmountY = c.amountY;
    job.tp.dSide = c.side;
    job.tp.dTopBottom = c.topBottom;
    job.tp.bKeepWhole = c.keepWhole;
    job.tp.bRescale = c.rescale;
    Buf dest;
    ASSERT_EQ(job.Run(src.get(), dest.out()), WARP_OK);
    int w, h;
    ASSERT_TRUE(buf32GetWHU(dest.get(), &w, &h, nullptr));
    EXPECT_TRUE(w >= c.minW && w <= c.maxW) << w;
    EXPECT_TRUE(h >= c.minH && h <= c.maxH) << h;
  }
}

TEST(WarpDriver, KeepWholeShowsTheBackgroundWhereNothingLands) {
  Buf src(MakeBuffer(Smooth(200, 160)));
  Job job;
  job.tp.dSide = 12;
  job.tp.bKeepWhole = 1;
  job.tp.bRescale = 0;
  job.tp.crBackground = 0x00302010;
  Buf whole, cropped;
  ASSERT_EQ(job.Run(src.get(), whole.out()), WARP_OK);
  job.tp.bKeepWhole = 0;
  ASSERT_EQ(job.Run(src.get(), cropped.out()), WARP_OK);
  const Image a = ReadBuffer(whole.get()), b = ReadBuffer(cropped.get());
  EXPECT_GT(a.h, b.h);
  // The right edge's quadrilateral was narrowed, so the picture's right edge
  // spreads to the full height and its left edge leaves the corners bare.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{0, a.h - 1}}) {
    EXPECT_EQ(a.At(x, y)[0], 0x10);
    EXPECT_EQ(a.At(x, y)[1], 0x20);
    EXPECT_EQ(a.At(x, y)[2], 0x30);
  }
}

TEST(WarpDriver, CancelReturnsThreeAndKeepsTheDestination) {
  Buf src(MakeBuffer(Smooth(60, 50)));
  Job job;
  job.sp.dAmountX = 5;
  // Count the reports of a whole job first.
  Cancel all;
  {
    CWarpContext ctx;
    Buf dest;
    ASSERT_EQ(job.Run(src.get(), dest.out(), ctx, &all.pcb), WARP_OK);
  }
  EXPECT_TRUE(std::is_sorted(all.positions.begin(), all.positions.end()));
  EXPECT_LE(all.positions.back(), 100);
  // Escape at the first report, inside the canvas maps, and in the warp.
  for (int at : {1, 100 + 60, all.reports - 3}) {
    SCOPED_TRACE(at);
    Cancel c;
    CWarpContext ctx;
    ctx.SetEscapeTest([&] { return c.reports + 1 >= at; });
    HBUF32 dest = nullptr;
    EXPECT_EQ(job.Run(src.get(), &dest, ctx, &c.pcb), WARP_CANCELLED);
    EXPECT_EQ(dest, nullptr);
  }
  // Without the interruptible flag the key is not asked.
  Cancel c;
  c.pcb.bInterruptable = 0;
  CWarpContext ctx;
  ctx.SetEscapeTest([] { return true; });
  Buf dest;
  EXPECT_EQ(job.Run(src.get(), dest.out(), ctx, &c.pcb), WARP_OK);
}

TEST(WarpDriver, GridLinesOnlyWithBothLists) {
  Buf src(MakeBuffer(Smooth(120, 90)));
  Job job;
  job.sp.dAmountX = 8;
  job.tp.nHorzLines = 3;
  job.tp.nVertLines = 4;
  std::vector<CPointQueue> horz(3), vert(4);
  CWarpContext ctx;
  Buf dest;
  ASSERT_EQ(job.Run(src.get(), dest.out(), ctx, nullptr, horz.data(), nullptr), WARP_OK);
  EXPECT_EQ(horz[0].Count(), 0);
  ASSERT_EQ(job.Run(src.get(), dest.out(), ctx, nullptr, horz.data(), vert.data()), WARP_OK);
  for (auto& q : horz) EXPECT_GT(q.Count(), 100);
  for (auto& q : vert) EXPECT_GT(q.Count(), 80);
}

TEST(WarpDriver, JobsOnTwoThreadsGiveThePixelsOfOne) {
  const Image a = Smooth(300, 200), b = Random(260, 240, 4);
  Buf srcA(MakeBuffer(a)), srcB(MakeBuffer(b));
  Job jobA, jobB;
  jobA.sp.dAmountX = 7;
  jobA.tp.dSide = -6;
  jobB.sp.dAmountY = -5;
  jobB.tp.dTopBottom = 8;
  jobB.tp.bKeepWhole = 1;
  Buf aloneA, aloneB;
  ASSERT_EQ(jobA.Run(srcA.get(), aloneA.out()), WARP_OK);
  ASSERT_EQ(jobB.Run(srcB.get(), aloneB.out()), WARP_OK);
  for (int round = 0; round < 3; ++round) {
    Buf outA, outB;
    int codeA = -1, codeB = -1;
    std::thread ta([&] { codeA = jobA.Run(srcA.get(), outA.out()); });
    std::thread tb([&] { codeB = jobB.Run(srcB.get(), outB.out()); });
    ta.join();
    tb.join();
    ASSERT_EQ(codeA, WARP_OK);
    ASSERT_EQ(codeB, WARP_OK);
    EXPECT_EQ(ReadBuffer(outA.get()).rgb, ReadBuffer(aloneA.get()).rgb);
    EXPECT_EQ(ReadBuffer(outB.get()).rgb, ReadBuffer(aloneB.get()).rgb);
  }
}
