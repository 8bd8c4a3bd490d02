// The effect tabs' history records replayed without a window: focus by its
// value, two-colour by its block, artistic by id (whatever name it holds)
// and by name, each giving what the effect gives when run directly.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "Retouchkit/AdjustCore.h"
#include "Retouchkit/BasicEditing.h"
#include "Retouchkit/EffectPanelsCore.h"
#include "adjtools/EditTools.h"
#include "k32FeUI_s/k32FeUI.h"

namespace fs = std::filesystem;
using namespace retouch;

namespace {

// The three bytes of a pixel carry different patterns: a checker of 6-pixel squares with hard
// edges, a ramp down the rows and a ramp across the columns. The ramps peak at 31 * 7 = 217 and 47
// * 5 = 235, so neither wraps in a byte. The caller frees the buffer.
HBUF32 CheckerPicture() {
  HBUF32 b = nullptr;
  EXPECT_TRUE(buf32Alloc(&b, 24, 48, 32, 0, nullptr));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) {
      BYTE* p = buf32PointAddr(b, x, y);
      p[0] = BYTE((x / 6 + y / 6) % 2 ? 220 : 30);
      p[1] = BYTE(y * 7);
      p[2] = BYTE(x * 5);
    }
  return b;
}

// A null buffer or a size mismatch counts as different, so a replay that returned nothing fails
// the comparison. Rows are compared one at a time over width * 3 bytes, which presumes 24-bit
// pictures.
bool SameEffectPixels(HBUF32 a, HBUF32 b) {
  int aw, ah, bw, bh;
  if (!a || !b || !buf32GetWHU(a, &aw, &ah, nullptr) || !buf32GetWHU(b, &bw, &bh, nullptr) || aw != bw || ah != bh)
    return false;
  for (int y = 0; y < ah; ++y)
    if (std::memcmp(buf32PointAddr(a, 0, y), buf32PointAddr(b, 0, y), size_t(aw) * 3) != 0) return false;
  return true;
}

// The effect run directly, as the tabs run it.
HBUF32 Direct(const char* name, std::vector<uint8_t> options, HBUF32 source, int flags = FE_ACTION_APPLY) {
  void* out = nullptr;
  // An empty option vector is passed as a null block. The caller frees the picture returned.
  EXPECT_EQ(k32FeDoAction(name, nullptr, flags, 1, options.empty() ? nullptr : options.data(), IMGTYPE_RGB24, source,
                          nullptr, &out, nullptr),
            1)
      << name;
  return static_cast<HBUF32>(out);
}

// The effect's item entry gives the block size, then the info call gets a zeroed block of that
// size. An unknown name gives an empty vector, which callers must check before using the block.
std::vector<uint8_t> Defaults(const char* name) {
  DSFEITEM* items = nullptr;
  EXPECT_EQ(k32FeQueryItems(&items), FE_ITEM_COUNT);
  for (int i = 0; i < FE_ITEM_COUNT; ++i)
    if (std::strcmp(items[i].szName, name) == 0) {
      std::vector<uint8_t> block(size_t(items[i].nOptionSize));
      k32FeDoGetInfo(name, 0, 1, block.data());
      return block;
    }
  return {};
}

class EffectReplay : public ::testing::Test {
 protected:
  // Both registrations come before the lookup by ProgID. The picture is made last, so an earlier
  // failed assertion leaves it null for TearDown to skip.
  void SetUp() override {
    CoInitialize(nullptr);
    ASSERT_EQ(RegisterEditToolsIfMissing(), S_OK);
    ASSERT_EQ(RegisterAdjustToolsIfMissing(), S_OK);
    void* out = nullptr;
    ASSERT_EQ(platform::CoCreateInstanceByProgID(kBasicEditingProgId, nullptr, IAdjustTool::Iid(), &out), S_OK);
    tool = static_cast<IBasicEditing*>(out);
    source = CheckerPicture();
  }
  void TearDown() override {
    if (source) buf32Free(source);
    if (tool) tool->Release();
    CoUninitialize();
  }
  // Replays one record on the source.
  HBUF32 Replay(int tab, const uint8_t* state, size_t size) {
    HistoryRecord r;
    r.tab = tab;
    // The state must fit in the record's array; the copy itself checks nothing.
    std::memcpy(r.state.data(), state, size);
    EXPECT_TRUE(SaveHistory(HistoryPath(), {r}, tab));
    HBUF32 got = nullptr;
    EXPECT_EQ(tool->DoWizardEx(source, nullptr, &got, nullptr, 0), 1);
    return got;
  }
  IBasicEditing* tool = nullptr;
  HBUF32 source = nullptr;
};

TEST_F(EffectReplay, FocusAndTwoColourRecordsRunTheirEffects) {
  const auto focus = FocusState(30);
  HBUF32 sharpened = Replay(kTabFocus, focus.data(), focus.size());
  // The options are two little-endian 32-bit integers, 30 and 2, written out byte by byte.
  HBUF32 want = Direct("Unsharp", {30, 0, 0, 0, 2, 0, 0, 0}, source);
  EXPECT_TRUE(SameEffectPixels(sharpened, want));
  // Without this check, two runs that both did nothing would pass as equal.
  EXPECT_FALSE(SameEffectPixels(sharpened, source));

  std::vector<uint8_t> tint = Defaults("TwoColor");
  ASSERT_EQ(tint.size(), size_t(kTwoColourStateSize));
  ApplyTwoColourPreset(kTwoColourSepiaButton, tint.data());
  HBUF32 toned = Replay(kTabTwoColour, tint.data(), tint.size());
  HBUF32 wantToned = Direct("TwoColor", tint, source);
  EXPECT_TRUE(SameEffectPixels(toned, wantToned));
  EXPECT_FALSE(SameEffectPixels(toned, source));
  for (HBUF32 b : {sharpened, want, toned, wantToned})
    if (b) buf32Free(b);
}

TEST_F(EffectReplay, ArtisticReplaysByIdWhateverTheNameAndByName) {
  std::vector<uint8_t> emboss = Defaults("Emboss");
  ASSERT_FALSE(emboss.empty());
  HBUF32 want = Direct("Emboss", emboss, source);
  struct Case {
    // The first case pairs a valid id with a wrong name, so the id must win; the second has id 0,
    // so the name must decide.
    int id;
    const char* name;
  } cases[] = {{kArtisticFirstId + 7, "Not an effect"}, {0, "Emboss"}};
  for (const Case& c : cases) {
    ArtisticChoice choice{c.id, c.name, emboss};
    const auto state = ArtisticState(choice);
    HBUF32 got = Replay(kTabArtistic, state.data(), state.size());
    EXPECT_TRUE(SameEffectPixels(got, want)) << c.id << " " << c.name;
    if (got) buf32Free(got);
  }
  // A name that is neither an effect nor an installed plug-in changes nothing.
  ArtisticChoice missing{0, "Kavlo Nothing", {}};
  // Replay still expects a return of 1 here, and the result must be a real picture equal to the
  // source, not null.
  const auto state = ArtisticState(missing);
  HBUF32 got = Replay(kTabArtistic, state.data(), state.size());
  EXPECT_TRUE(SameEffectPixels(got, source));
  for (HBUF32 b : {want, got})
    if (b) buf32Free(b);
}

}  // namespace
