#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "klcutcf/SkinDraw.h"

using namespace klcutcf;

TEST(SkinDraw, MergeRowWeightsMasksAndTheWhiteKey) {
  struct Case {
    const char* what;
    uint8_t src;
    uint8_t dst;
    int mask;  // -1 none
    bool weighted;
    uint8_t result;
  } cases[] = {
      {"plain copy", 40, 200, -1, false, 40},
      {"white copied without weights", 255, 10, -1, false, 255},
      {"mask 255: the source", 40, 200, 255, false, 40},
      {"mask 0: the destination", 40, 200, 0, false, 200},
      {"mask 51", 0, 255, 51, false, 204},          // (255 * 204 + 0) / 255
      {"weights 1 of 4", 100, 200, -1, true, 175},  // (100 + 200 * 3) / 4
      {"white skipped with weights", 255, 7, -1, true, 7},
      {"weights and mask 255", 100, 200, 255, true, 175},
      {"weights and mask 0", 100, 200, 0, true, 200},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> src(6, c.src), dst(6, c.dst);
    std::vector<uint8_t> mask(2, static_cast<uint8_t>(c.mask < 0 ? 0 : c.mask));
    const MergeWeights quarter{1, 4};
    MergeRow(dst.data(), src.data(), c.mask < 0 ? nullptr : mask.data(), 2, c.weighted ? &quarter : nullptr);
    EXPECT_EQ(dst, std::vector<uint8_t>(6, c.result)) << c.what;
  }
  // Only pure white is the key: one channel off is merged.
  std::vector<uint8_t> src{255, 255, 254}, dst{0, 0, 0};
  const MergeWeights half{1, 2};
  MergeRow(dst.data(), src.data(), nullptr, 1, &half);
  EXPECT_EQ(dst, (std::vector<uint8_t>{127, 127, 127}));
}

TEST(SkinDraw, TilesStartAtTheCornerAndTheLastAreCut) {
  EXPECT_EQ(TileCells({10, 20, 25, 12}, 10, 8),
            (std::vector<TileRect>{{10, 20, 10, 8}, {20, 20, 10, 8}, {30, 20, 5, 8},
                                   {10, 28, 10, 4}, {20, 28, 10, 4}, {30, 28, 5, 4}}));
  EXPECT_TRUE(TileCells({0, 0, 0, 10}, 4, 4).empty());
  EXPECT_TRUE(TileCells({0, 0, 10, 10}, 0, 4).empty());
}

TEST(SkinDraw, CacheLoadsOnceHolds256IdsAndForgetsFailures) {
  std::vector<unsigned> loads;
  CSkinCache<std::string> cache(
      [&](unsigned id) {
        loads.push_back(id);
        return id == 13 ? std::string() : "bitmap " + std::to_string(id);
      },
      [](const std::string& b) { return !b.empty(); });
  EXPECT_EQ(cache.Get(5), "bitmap 5");
  EXPECT_EQ(cache.Get(5), "bitmap 5");
  EXPECT_EQ(cache.Get(13), "");
  EXPECT_EQ(cache.Get(13), "");  // tried again
  EXPECT_EQ(loads, (std::vector<unsigned>{5, 13, 13}));
  for (unsigned id = 1000; cache.Count() < CSkinCache<std::string>::kSlots; ++id) cache.Get(id);
  loads.clear();
  EXPECT_EQ(cache.Get(99999), "");  // full: nothing is loaded
  EXPECT_TRUE(loads.empty());
  EXPECT_EQ(cache.Get(5), "bitmap 5");  // still served
  cache.Free();
  EXPECT_EQ(cache.Count(), 0);
}

// The OK and Cancel faces: a 24 x 24 cell in 8 x 8 pieces stretched to the
// button by tiling; every pixel of the button comes from the right piece
// and the right place within it.
TEST(SkinDraw, NineSliceKeepsCornersAndTilesEdgesAndCentre) {
  auto render = [](int w, int h) {
    // Source pixel value x + 100 y of the 24 x 24 cell.
    std::vector<int> out(static_cast<size_t>(w * h), -1);
    for (const SliceBlit& b : NineSliceBlits(24, 24, w, h)) {
      EXPECT_LE(b.src.width, 8);
      EXPECT_LE(b.src.height, 8);
      EXPECT_EQ(b.src.width, b.dst.width);
      EXPECT_EQ(b.src.height, b.dst.height);
      for (int y = 0; y < b.dst.height; ++y)
        for (int x = 0; x < b.dst.width; ++x) {
          const int dx = b.dst.x + x, dy = b.dst.y + y;
          if (dx >= 0 && dy >= 0 && dx < w && dy < h) out[dy * w + dx] = (b.src.x + x) + 100 * (b.src.y + y);
        }
    }
    return out;
  };
  const int w = 75, h = 30;
  const std::vector<int> px = render(w, h);
  auto at = [&](int x, int y) { return px[y * w + x]; };
  struct Case {
    int x, y, value;
  } cases[] = {
      {0, 0, 0},           {w - 1, 0, 23},        {0, h - 1, 2300},   {w - 1, h - 1, 2323},  // corners
      {w - 8, h - 8, 1616},                                                                // corner's own origin
      {8, 0, 8},           {16, 0, 8},            {15, 3, 315},                            // top edge, tiled
      {0, 8, 800},         {0, 16, 800},          {w - 1, 20, 1223},                       // left and right edges
      {8, h - 1, 2308},                                                                    // bottom edge
      {40, 12, 1208},      {w - 9, h - 9, 1310},                                           // centre, tiled
  };
  for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), c.value) << c.x << "," << c.y;
  for (int v : px) EXPECT_GE(v, 0);  // nothing left undrawn
  // A button smaller than two pieces still gets its corners, overlapping.
  const std::vector<int> small = render(10, 10);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(small[9 * 10 + 9], 2323);
  EXPECT_TRUE(NineSliceBlits(2, 24, 75, 30).empty());  // pieces of no width
}
