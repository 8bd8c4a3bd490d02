// Custom filter and custom effect files: layouts, refusals and names.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "k32FeUI_s/FilterFiles.h"
#include "platform/AtomicFile.h"
#include "testing/FileSizeLimit.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

namespace {

using namespace k32feui;
namespace fs = std::filesystem;

// Lowest byte first, whatever the machine's own order. The value is made unsigned before shifting,
// so -3 gives FD FF FF FF.
std::string Le32(int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(char(uint8_t(uint32_t(v) >> (8 * i))));
  return s;
}
std::string Le16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }

// Nearly every weight differs, so cells stored in the wrong order would show. The corners hold
// -999 and 999, the outermost weights a file may carry, and the divisor -3 serves as a marker in
// the refusal test.
CustomFilterOptions SampleFilter() {
  CustomFilterOptions f{};
  f.nDivisor = -3;
  f.nOffset = 12;
  f.bInvert = 1;
  f.nSymmetry = 2;
  for (int i = 0; i < K32FE_KERNEL_CELLS; ++i) f.nKernel[i] = i - 12;
  f.nKernel[0] = -999;
  f.nKernel[24] = 999;
  return f;
}

TEST(CustomFilterFile, SavedFileIsTheTagAndTheBlock) {
  fs::path path = vmbtest::MakeScratchDir() / "Kernel.cfl";
  CustomFilterOptions f = SampleFilter();
  ASSERT_TRUE(WriteCustomFilterFile(path, f));
  std::string bytes = vmbtest::ReadFile(path);
  // 4 bytes of tag, four 4-byte fields and 25 weights of 4 bytes make 120.
  ASSERT_EQ(bytes.size(), 120u);
  std::string expected = Le32(232) + Le32(-3) + Le32(12) + Le32(1) + Le32(2);
  for (int w : f.nKernel) expected += Le32(w);
  EXPECT_EQ(bytes, expected);
  CustomFilterOptions back{};
  ASSERT_TRUE(ReadCustomFilterFile(path, back));
  EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0);
}

TEST(CustomFilterFile, OlderLayoutWidensWithTheSign) {
  // The older layout stores everything in 16 bits: five values and 25 weights, 60 bytes in all.
  // 0xFFFF must be read as -1, not 65535, and 0x03E7 is 999.
  std::string bytes = Le16(231) + Le16(0xFFFF) + Le16(0x03E7) + Le16(0) + Le16(1);
  for (int i = 0; i < 25; ++i) bytes += Le16(i == 24 ? 0xFFFF : i == 3 ? 0x03E7 : 0);
  fs::path path = vmbtest::MakeScratchDir() / "old.cfl";
  vmbtest::WriteFile(path, bytes);
  CustomFilterOptions f{};
  ASSERT_TRUE(ReadCustomFilterFile(path, f));
  EXPECT_EQ(f.nDivisor, -1);
  EXPECT_EQ(f.nOffset, 999);
  EXPECT_EQ(f.nSymmetry, 1);
  EXPECT_EQ(f.nKernel[3], 999);
  EXPECT_EQ(f.nKernel[24], -1);
}

TEST(CustomFilterFile, RefusesWrongSizesTagsAndValuesWithoutTouchingTheBlock) {
  auto current = [](int32_t tag, int32_t divisor, int32_t symmetry, int32_t weight) {
    std::string b = Le32(tag) + Le32(divisor) + Le32(0) + Le32(0) + Le32(symmetry);
    for (int i = 0; i < 25; ++i) b += Le32(i == 7 ? weight : 1);
    return b;
  };
  // The right length for the older layout but with the tag of the current one. Size and tag have
  // to agree.
  std::string old60 = Le16(232);
  old60.resize(60, '\0');
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"current size, old tag", current(231, 1, 0, 1)},
      {"old size, current tag", old60},
      {"one byte more", current(232, 1, 0, 1) + "x"},
      {"empty", ""},
      {"divisor 0", current(232, 0, 0, 1)},
      {"divisor 1000", current(232, 1000, 0, 1)},
      {"symmetry 99", current(232, 1, 99, 1)},
      {"weight -1000", current(232, 1, 0, -1000)},
  };
  fs::path dir = vmbtest::MakeScratchDir();
  for (const auto& c : cases) {
    fs::path path = dir / "k.cfl";
    vmbtest::WriteFile(path, c.bytes);
    // Filled before each read, so the divisor check shows that a refused file did not overwrite
    // the caller's block.
    CustomFilterOptions f = SampleFilter();
    EXPECT_FALSE(ReadCustomFilterFile(path, f)) << c.what;
    EXPECT_EQ(f.nDivisor, -3) << c.what;
  }
  CustomFilterOptions f = SampleFilter();
  EXPECT_FALSE(ReadCustomFilterFile(dir / "missing.cfl", f));
}

TEST(CustomFilterFile, FailedSaveLeavesTheOldFileWhole) {
  fs::path path = vmbtest::MakeScratchDir() / "Kernel.cfl";
  ASSERT_TRUE(WriteCustomFilterFile(path, SampleFilter()));
  std::string before = vmbtest::ReadFile(path);
  CustomFilterOptions other{};
  other.nDivisor = 1;
  {
    // 50 bytes is less than the 120 the file needs, so the save breaks off partway. The inner
    // scope lifts the limit again before the file is read back.
    const vmbtest::FileSizeLimit fullDisk(50);
    EXPECT_FALSE(WriteCustomFilterFile(path, other));
  }
  EXPECT_EQ(vmbtest::ReadFile(path), before);
  // Exactly one entry in the folder means that the failed save left no partial file beside the old
  // one.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
  EXPECT_FALSE(WriteCustomFilterFile(path.parent_path() / "no-such-folder" / "k.cfl", other));
}

// The points lie on the falling curve, y = 255 - x, so the second one is (63, 192). Their x values
// rise, as a readable file requires.
CustomEffectOptions SampleEffect() {
  CustomEffectOptions e{};
  e.nSize = 340;
  e.bShowPoints = 1;
  e.nPoints = 5;
  for (int i = 0; i < 256; ++i) e.curve[i] = uint8_t(255 - i);
  int xs[5] = {0, 63, 126, 189, 255};
  for (int i = 0; i < 5; ++i) e.points[i] = {xs[i], 255 - xs[i]};
  return e;
}

TEST(CustomEffectFile, SavedFileIsTheTagAndTheBlock) {
  fs::path path = vmbtest::MakeScratchDir() / "Curve.cef";
  CustomEffectOptions e = SampleEffect();
  ASSERT_TRUE(WriteCustomEffectFile(path, e));
  std::string bytes = vmbtest::ReadFile(path);
  ASSERT_EQ(bytes.size(), 344u);
  EXPECT_EQ(bytes.substr(0, 16), Le32(233) + Le32(340) + Le32(1) + Le32(5));
  EXPECT_EQ(uint8_t(bytes[16]), 255);
  // After the 4-byte tag come 12 bytes of fields, so the curve starts at 16 and ends at 272.
  // Points take 8 bytes each, which puts the second one at 280.
  EXPECT_EQ(bytes.substr(272 + 8, 8), Le32(63) + Le32(192));
  CustomEffectOptions back{};
  ASSERT_TRUE(ReadCustomEffectFile(path, back));
  EXPECT_EQ(std::memcmp(&back, &e, sizeof e), 0);
}

TEST(CustomEffectFile, OlderLayoutsGiveTheCurveWithAnUnsetPointList) {
  std::string curve;
  for (int i = 0; i < 256; ++i) curve.push_back(char(i / 2));
  // Tag, two fields and the curve: 12 + 256 = 268 bytes, with no point list.
  std::string short268 = Le32(233) + Le32(1) + Le32(7) + curve;
  // A 16-bit tag, two bytes whose value does not matter and the curve make 260 bytes. The third
  // case adds 768 bytes that are ignored. Neither form stores the two fields, so 0 and 5 are
  // expected for them.
  std::string old260 = Le16(155) + Le16(0x1234) + curve;
  struct Case {
    std::string bytes;
    int32_t shown, points;
  } cases[] = {{short268, 1, 7}, {old260, 0, 5}, {old260 + std::string(768, 'z'), 0, 5}};
  fs::path path = vmbtest::MakeScratchDir() / "old.cef";
  for (const auto& c : cases) {
    vmbtest::WriteFile(path, c.bytes);
    // Starts with a filled block, so the -1 in the first point must come from the reader and not
    // from an untouched structure.
    CustomEffectOptions e = SampleEffect();
    ASSERT_TRUE(ReadCustomEffectFile(path, e)) << c.bytes.size();
    EXPECT_EQ(e.nSize, 340);
    EXPECT_EQ(e.bShowPoints, c.shown);
    EXPECT_EQ(e.nPoints, c.points);
    EXPECT_EQ(e.points[0].x, -1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(e.curve), 256), curve);
  }
}

TEST(CustomEffectFile, RefusesWrongTagsCountsAndPoints) {
  // Changes only the tag, the count and the third point of a valid file. Its neighbours are at x
  // 63 and 189, so 63 is not an increase and 200 passes the next point. A y of 256 is one too
  // many, and 10 points exceed the nine slots.
  auto file = [](int32_t tag, int32_t points, int x2, int y2) {
    CustomEffectOptions e = SampleEffect();
    e.nPoints = points;
    e.points[2] = {x2, y2};
    std::string b = Le32(tag);
    b.append(reinterpret_cast<const char*>(&e), sizeof e);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"wrong tag", file(232, 5, 126, 9)},
      {"4 points", file(233, 4, 126, 9)},
      {"10 points", file(233, 10, 126, 9)},
      {"x not increasing", file(233, 5, 63, 9)},
      {"x beyond the next", file(233, 5, 200, 9)},
      {"y 256", file(233, 5, 126, 256)},
      {"old tag 155 at 344", Le16(155) + std::string(342, '\0')},
      {"268 with points 0", Le32(233) + Le32(0) + Le32(0) + std::string(256, '\0')},
      {"old layout wrong tag", Le16(154) + std::string(258, '\0')},
      {"odd size", std::string(300, '\0')},
  };
  fs::path path = vmbtest::MakeScratchDir() / "bad.cef";
  const CustomEffectOptions sample = SampleEffect();
  for (const auto& c : cases) {
    vmbtest::WriteFile(path, c.bytes);
    CustomEffectOptions e = SampleEffect();
    EXPECT_FALSE(ReadCustomEffectFile(path, e)) << c.what;
    EXPECT_EQ(std::memcmp(&e, &sample, sizeof e), 0) << c.what;
  }
}

// A FIFO or a device under the files' names is refused at once, and the
// caller's block stays as it was.
TEST(FilterFiles, FifosAndDevicesAreRefusedAtOnce) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::vector<fs::path> fifos = {dir / "pipe.cfl", dir / "pipe.cef"};
  // Opening a FIFO for reading normally waits for a writer, and the zero device never reaches an
  // end. A reader that opened or read them like ordinary files could hang, hence the time limit
  // below.
  for (const fs::path& fifo : fifos) vmbtest::MakeFifo(fifo);
  vmbtest::LinkToZeroDevice(dir / "zero.cfl");
  vmbtest::LinkToZeroDevice(dir / "zero.cef");
  const CustomFilterOptions filter = SampleFilter();
  const CustomEffectOptions effect = SampleEffect();
  for (const char* name : {"pipe", "zero"}) {
    SCOPED_TRACE(name);
    CustomFilterOptions f = filter;
    CustomEffectOptions e = effect;
    // Both start as true, so the later checks also prove that the two reads ran and answered.
    bool readFilter = true, readEffect = true;
    ASSERT_TRUE(vmbtest::EndsWithin(
        vmbtest::kBusyMachineLimit,
        [&] {
          readFilter = ReadCustomFilterFile(dir / (std::string(name) + ".cfl"), f);
          readEffect = ReadCustomEffectFile(dir / (std::string(name) + ".cef"), e);
        },
        fifos));
    EXPECT_FALSE(readFilter);
    EXPECT_FALSE(readEffect);
    EXPECT_EQ(std::memcmp(&f, &filter, sizeof f), 0);
    EXPECT_EQ(std::memcmp(&e, &effect, sizeof e), 0);
  }
}

// A short extension such as .txt is replaced and one in other letter case is normalised, but
// .Kernel counts as part of the name and is kept. Points in a folder name or at the start of the
// file name are no extension either.
TEST(FileNames, SavedNameGetsTheExtension) {
  struct Case {
    const char* chosen;
    const char* saved;
  } cases[] = {
      {"/p/Kernel.txt", "/p/Kernel.cfl"}, {"/p/Kernel.CFL", "/p/Kernel.cfl"},
      {"/p/Kernel.cfl", "/p/Kernel.cfl"}, {"/p/My.Kernel", "/p/My.Kernel.cfl"},
      {"/p/Kernel", "/p/Kernel.cfl"},     {"/my.folder/Kernel", "/my.folder/Kernel.cfl"},
      {"/p/.hidden", "/p/.hidden.cfl"},   {"/p/Kernel.", "/p/Kernel.cfl"},
  };
  for (const auto& c : cases) EXPECT_EQ(SavedFileName(c.chosen, "cfl"), c.saved) << c.chosen;
  EXPECT_EQ(SavedFileName("/p/Curve.Cef", "cef"), "/p/Curve.cef");
}

TEST(FileNames, EnsureFileExtension) {
  std::string p = "/my.folder/Kernel";
  EXPECT_TRUE(EnsureFileExtension(p, "cfl"));
  EXPECT_EQ(p, "/my.folder/Kernel");  // a point anywhere keeps the path
  p = "/p/Kernel";
  EXPECT_TRUE(EnsureFileExtension(p, "cef"));
  EXPECT_EQ(p, "/p/Kernel.cef");
  p = "";
  EXPECT_FALSE(EnsureFileExtension(p, "cef"));
  // 3 + 255 characters are too long already, so the call is refused.
  p = "/p/" + std::string(255, 'a');
  EXPECT_FALSE(EnsureFileExtension(p, "cef"));
  // Without an extension to add, the 301 characters are cut to 254 and the call still succeeds.
  p = std::string(200, 'd') + "/" + std::string(100, 'a');
  EXPECT_TRUE(EnsureFileExtension(p, nullptr));
  EXPECT_EQ(p.size(), 254u);
}

}  // namespace

#include "k32FeUI_s/CustomFilterModel.h"

namespace {

using namespace k32feui;

TEST(CustomFilterGrid, PartnersUnderEachSymmetry) {
  // Cells are numbered row by row from 0 to 24. Horizontal symmetry mirrors the column to 4 - c,
  // vertical the row to 4 - r. On a middle line the four-way partners are the quarter turns
  // instead, since mirroring would give fewer than three. The centre has no partner.
  auto cell = [](int r, int c) { return 5 * r + c; };
  struct Case {
    int cell, symmetry;
    std::vector<int> partners;
  } cases[] = {
      {cell(0, 0), kSymmetryFourWay, {cell(0, 4), cell(4, 0), cell(4, 4)}},
      {cell(1, 2), kSymmetryFourWay, {cell(2, 1), cell(2, 3), cell(3, 2)}},  // middle column
      {cell(2, 0), kSymmetryFourWay, {cell(0, 2), cell(4, 2), cell(2, 4)}},  // middle row
      {cell(2, 2), kSymmetryFourWay, {}},
      {cell(1, 3), kSymmetryHorizontal, {cell(1, 1)}},
      {cell(1, 3), kSymmetryVertical, {cell(3, 3)}},
      {cell(2, 2), kSymmetryHorizontal, {}},
      {cell(0, 1), kSymmetryNone, {}},
  };
  // The vectors are compared in order, so the sequence of the partners is checked along with the
  // cells.
  for (const auto& c : cases) EXPECT_EQ(PartnerCells(c.cell, c.symmetry), c.partners) << c.cell << "/" << c.symmetry;
}

TEST(CustomFilterGrid, DivisorIsTheClampedSumAndNeverZero) {
  // One cell is empty and one is the centre, so the sum is 23 * fill + centre. 23 - 23 = 0 becomes
  // 1, 23 * 50 = 1150 is held at 999 and 23 * -70 = -1610 at -999.
  auto divisor = [](int fill, int centre) {
    std::optional<int> cells[K32FE_KERNEL_CELLS];
    for (auto& v : cells) v = fill;
    cells[12] = centre;
    cells[0] = std::nullopt;  // a cell that holds no number counts as nothing
    return DivisorForKernel(cells);
  };
  EXPECT_EQ(divisor(1, 1), 24);
  EXPECT_EQ(divisor(1, -23), 1);
  EXPECT_EQ(divisor(50, 0), 999);
  EXPECT_EQ(divisor(-70, 0), -999);
  // Each built-in sample has to pass the validity check for custom filters.
  for (int i = 0; i < CF_SAMPLE_COUNT; ++i) EXPECT_TRUE(IsValidCustomFilter(CustomFilterSample(i))) << i;
  EXPECT_STREQ(CustomFilterSampleName(11), "Pale");
}

}  // namespace
