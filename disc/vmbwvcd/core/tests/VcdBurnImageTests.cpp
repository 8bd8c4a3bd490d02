// The Video CD writer's BIN and cue sheet turned into the burn engine's
// CD-XA image: the sheets that are read and those refused, and a real BIN
// from vcdimager converted byte for byte.

#include "vmbwvcd/VcdBurnImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "VcdFixture.h"
#include "burnhub/BurnSources.h"
#include "burnhub/CdxaImage.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace vmbwvcd;
using burnhub::BURN_E_BADSOURCE;

namespace {

// Sorted because a directory iterator gives names in no set order, and the callers compare the
// result with a fixed list or count it.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// The accepted sheet pins down the arithmetic and the refused ones each break a single rule, so a
// row that starts passing points to the check that was lost.
TEST(VcdBurnImage, CueSheetsGiveTheTrackStartsOrAreRefused) {
  // vcdimager's own form: gaps before the later tracks lie in the BIN.
  const std::string sheet =
      "FILE \"/work/x \"y\"/disc.bin\" BINARY\r\n"
      "  TRACK 01 MODE2/2352\r\n    FLAGS DCP\r\n    INDEX 01 00:00:00\r\n"
      "  TRACK 02 MODE2/2352\r\n    INDEX 00 00:04:00\r\n    INDEX 01 00:06:00\r\n"
      "  TRACK 03 MODE2/2352\r\n    INDEX 00 00:08:73\r\n    INDEX 01 00:10:73\r\n";
  // The quotes inside the path and the CRLF line ends are part of the test: neither may upset the
  // reader.
  std::vector<DWORD> starts;
  ASSERT_EQ(ReadCueTracks(sheet, 1196, &starts), S_OK);
  // An address mm:ss:ff is (mm * 60 + ss) * 75 + ff, so 00:06:00 gives 450 and 00:10:73 gives 823.
  // INDEX 00 at 300 and 673 is not reported, and the BIN's sector count closes the list, so three
  // tracks give four values.
  EXPECT_EQ(starts, (std::vector<DWORD>{0, 450, 823, 1196}));

  // A valid one-track sheet that many of the rows below extend with one fault.
  const std::string one = "FILE \"d.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n";
  std::string hundred = "FILE \"d.bin\" BINARY\n";
  for (int t = 1; t <= 100; ++t) {
    char line[64];
    // Track t starts at sector t, so track 75 is at 00:01:00 and the starts keep rising.
    std::snprintf(line, sizeof line, "TRACK %02d MODE2/2352\nINDEX 01 00:%02d:%02d\n", t, t / 75, t % 75);
    hundred += line;
  }
  // Track 1 came out at sector 1, which is refused in its own right. Moving it to 0 leaves the
  // number of tracks as the only fault.
  hundred.replace(hundred.find("00:00:01"), 8, "00:00:00");
  // The sector counts keep the other rules satisfied. 00:60:00 and 00:00:75 would come to sectors
  // 4500 and 75, well inside 100000, so only the range checks can refuse them. A start equal to
  // the count is already too far, as is a BIN of exactly kCdxaSectorLimit sectors.
  const struct {
    const char* what;
    std::string sheet;
    uint64_t sectors;
  } refused[] = {
      {"an empty BIN", one, 0},
      {"a BIN too long for the image's addresses", one, burnhub::kCdxaSectorLimit},
      {"no track", "FILE \"d.bin\" BINARY\n", 10},
      {"a track before the file", "TRACK 01 MODE2/2352\nINDEX 01 00:00:00\n", 10},
      {"two files", one + "FILE \"e.bin\" BINARY\nTRACK 02 MODE2/2352\nINDEX 01 00:00:05\n", 10},
      {"a WAVE file", "FILE \"d.wav\" WAVE\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n", 10},
      {"a file without a kind", "FILE\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n", 10},
      {"a data track", "FILE \"d.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n", 10},
      {"a skipped track number", one + "TRACK 03 MODE2/2352\nINDEX 01 00:00:05\n", 10},
      {"a track without index 01", one + "TRACK 02 MODE2/2352\nINDEX 00 00:00:05\n", 10},
      {"a first track after sector 0", "FILE \"d.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:01\n", 10},
      {"starts that fall", one + "TRACK 02 MODE2/2352\nINDEX 01 00:00:05\nTRACK 03 MODE2/2352\nINDEX 01 00:00:04\n",
       10},
      {"a start at the BIN's end", one + "TRACK 02 MODE2/2352\nINDEX 01 00:00:10\n", 10},
      {"seconds out of range", one + "TRACK 02 MODE2/2352\nINDEX 01 00:60:00\n", 100000},
      {"frames out of range", one + "TRACK 02 MODE2/2352\nINDEX 01 00:00:75\n", 100000},
      {"an address that is no address", one + "TRACK 02 MODE2/2352\nINDEX 01 0:5\n", 100000},
      {"a gap the BIN does not hold", one + "TRACK 02 MODE2/2352\nPREGAP 00:02:00\nINDEX 01 00:00:05\n", 10},
      {"an unknown command", one + "SOMETHING 1\n", 10},
      {"an open quote", one + "TITLE \"holiday\n", 10},
      {"a hundred tracks", hundred, 100000},
  };
  for (const auto& c : refused) {
    // A leftover value shows that a refusal empties the list and does not merely leave it
    // untouched.
    starts = {7};
    EXPECT_EQ(ReadCueTracks(c.sheet, c.sectors, &starts), BURN_E_BADSOURCE) << c.what;
    EXPECT_TRUE(starts.empty()) << c.what;
  }
}

TEST(VcdBurnImage, WritersBinBecomesTheEnginesImage) {
  const fs::path dir = vmbtest::MakeScratchDir("convert");
  const VcdFixture fixture = VcdFixture::Make();
  ASSERT_TRUE(fixture.made) << "ffmpeg and vcdimager make the fixture";
  const fs::path image = dir / "vmbAAAAA.ixa";
  fs::copy_file(fixture.bin, image);
  // ConvertVcdImage is given the image path alone, so the sheet has to lie beside it under the
  // same stem.
  vmbtest::WriteFile(dir / "vmbAAAAA.cue", vmbtest::ReadFile(fixture.cue));
  // Read before the conversion, which rewrites this very file.
  const std::string bin = vmbtest::ReadFile(image);

  ASSERT_EQ(ConvertVcdImage(image.string()), S_OK);
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"vmbAAAAA.ixa"}));  // the cue sheet went
  const std::string made = vmbtest::ReadFile(image);
  // One header sector of 2352 bytes goes in front and the BIN follows unchanged.
  ASSERT_EQ(made.size(), 2352 + bin.size());
  EXPECT_EQ(made.substr(2352), bin);
  // Three tracks: 00:02:00, then the index 01 of the sheet's later tracks
  // and the end, each 150 sectors on.
  std::vector<DWORD> starts;
  ASSERT_EQ(ReadCueTracks(vmbtest::ReadFile(fixture.cue), bin.size() / 2352, &starts), S_OK);
  ASSERT_EQ(starts.size(), 4u);
  // Eleven letters and a binary track count make 12 bytes, after which the address entries begin.
  EXPECT_EQ(made.substr(0, 12), std::string("KCDXAIMGtrk") + '\3');
  for (size_t k = 0; k < starts.size(); ++k) {
    const DWORD a = starts[k] + 150;
    // Each entry is a zero byte, then minute, second and frame as plain binary, not BCD. A start
    // of 823 becomes 973, stored as 0, 12, 73. The braces build the string from single characters,
    // so zero bytes are kept.
    const std::string entry{'\0', static_cast<char>(a / 4500), static_cast<char>(a / 75 % 60), static_cast<char>(a % 75)};
    EXPECT_EQ(made.substr(12 + 4 * k, 4), entry) << k;
  }
  // With three tracks the entries end at byte 12 + 4 * 4 = 28, and the other 2324 bytes of the
  // header sector must be zero.
  EXPECT_EQ(made.substr(12 + 4 * starts.size(), 2352 - 12 - 4 * starts.size()),
            std::string(2352 - 12 - 4 * starts.size(), '\0'));
  // The engine's image source reads it as raw sectors.
  burnhub::CDiscImageSource source;
  source.SetFilename(image.c_str());
  burnhub::ISectorSource* sectors = nullptr;
  ASSERT_EQ(source.CreateSource(&sectors), S_OK);
  DWORD mode = 0, count = 0;
  EXPECT_EQ(sectors->GetSectorMode(&mode), S_OK);
  EXPECT_EQ(sectors->GetSectorCount(&count), S_OK);
  EXPECT_EQ(mode, 1u);
  // The header sector is not counted as disc content.
  EXPECT_EQ(count, bin.size() / 2352);
  sectors->Release();
}

TEST(VcdBurnImage, AFailedOrStoppedConversionLeavesTheWritersFilesAlone) {
  const VcdFixture fixture = VcdFixture::Make();
  ASSERT_TRUE(fixture.made);
  const std::string bin = vmbtest::ReadFile(fixture.bin);
  const std::string sheet = vmbtest::ReadFile(fixture.cue);
  // Each BIN is cut to trip one check: 100 whole sectors end before the sheet's later tracks,
  // while one missing byte leaves a size that 2352 does not divide. An empty cue means that no
  // sheet is written at all.
  const struct {
    const char* what;
    std::string bin, cue;
    bool stop;
    HRESULT result;
  } cases[] = {
      {"stopped", bin, sheet, true, E_ABORT},
      {"a sheet past the BIN", bin.substr(0, 2352 * 100), sheet, false, BURN_E_BADSOURCE},
      {"a BIN of part sectors", bin.substr(0, bin.size() - 1), sheet, false, BURN_E_BADSOURCE},
      {"no sheet", bin, "", false, burnhub::BURN_E_OPEN},
  };
  for (const auto& c : cases) {
    const fs::path dir = vmbtest::MakeScratchDir("failed");
    const fs::path image = dir / "vmbBBBBB.ixa";
    vmbtest::WriteFile(image, c.bin);
    if (!c.cue.empty()) vmbtest::WriteFile(dir / "vmbBBBBB.cue", c.cue);
    // The callback is how a caller stops the work: returning true ends it with E_ABORT.
    EXPECT_EQ(ConvertVcdImage(image.string(), [&] { return c.stop; }), c.result) << c.what;
    EXPECT_EQ(vmbtest::ReadFile(image), c.bin) << c.what;
    // The count catches both a deleted sheet and a temporary file left behind.
    EXPECT_EQ(Listing(dir).size(), c.cue.empty() ? 1u : 2u) << c.what;
  }
}

// A FIFO or a device under the BIN's or the sheet's name is refused at once,
// without an open that waits for a writer; a link is not followed.
TEST(VcdBurnImage, FifosAndDevicesAreRefusedAtOnce) {
  // Four whole sectors form an acceptable BIN, so in the sheet cases the result can come only from
  // the sheet.
  const std::string sectors(2352 * 4, '\0');
  const struct {
    const char* what;
    bool binIsFifo, cueIsFifo, cueIsZeroLink;
    HRESULT result;
  } cases[] = {
      {"a FIFO for the BIN", true, false, false, burnhub::BURN_E_READ},
      {"a FIFO for the sheet", false, true, false, burnhub::BURN_E_READ},
      {"a link to /dev/zero for the sheet", false, false, true, burnhub::BURN_E_OPEN},
  };
  // A baseline for the check after the loop, since the counter covers more than these conversions.
  const uint64_t readBefore = vmbtest::BytesReadSoFar();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = vmbtest::MakeScratchDir("special");
    const fs::path image = dir / "vmbBBBBB.ixa";
    const fs::path cue = dir / "vmbBBBBB.cue";
    std::vector<fs::path> fifos;
    if (c.binIsFifo) {
      vmbtest::MakeFifo(image);
      fifos.push_back(image);
    } else {
      vmbtest::WriteFile(image, sectors);
    }
    if (c.cueIsFifo) {
      vmbtest::MakeFifo(cue);
      fifos.push_back(cue);
    } else if (c.cueIsZeroLink) {
      vmbtest::LinkToZeroDevice(cue);
    } else {
      // A valid sheet, so that the FIFO in the BIN's place is the only reason to refuse.
      vmbtest::WriteFile(cue, "FILE \"vmbBBBBB.ixa\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    }
    // No case expects S_OK, so a result that was never set fails the comparison.
    HRESULT result = S_OK;
    ASSERT_TRUE(vmbtest::EndsWithin(
        vmbtest::kBusyMachineLimit, [&] { result = ConvertVcdImage(image.string(), [] { return false; }); }, fifos));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Listing(dir).size(), 2u);  // nothing made beside them
  }
  // /dev/zero never ends, so reading through the link would run up a large count. The regular
  // files here hold under 10 KB each, which leaves 1 MiB as ample room for everything else.
  EXPECT_LT(vmbtest::BytesReadSoFar() - readBefore, uint64_t{1} << 20);
}
