// The item table, the entry points that take an effect by name, option
// block conversion, the dialog hand-over and applying to several objects.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "kpibase/KpViewServer.h"
#include "EffectCore.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "k32FeUI_s/EffectDialogHost.h"
#include "k32FeUI_s/k32FeUI.h"

// The preview server calls the engine through its own function types.
static_assert(std::is_same_v<decltype(&k32FeAction), KPVIEW_EFFECT_FN>);
static_assert(std::is_same_v<decltype(&k32FeActionEx), KPVIEW_EFFECT_MASK_FN>);

namespace {

struct Error {
  int code, r1, r2, r3;
  bool operator==(const Error&) const = default;
};
// The module number is read but left out of the result, so a test cannot tell which module
// recorded an error. Comparing two Error values checks the code and all three details at once.
Error LastError() {
  Error e{};
  int module = 0;
  e.code = c32GetDLLErrorInfo(nullptr, 0, &module, &e.r1, &e.r2, &e.r3);
  return e;
}

// The bytes depend only on their position, so two pictures of the same size are identical. Byte 8,
// for example, is (296 ^ 1) cut to 8 bits, which is 41. The caller owns the buffer and has to free
// it.
HBUF32 Picture(int w, int h) {
  HBUF32 b = nullptr;
  buf32Alloc(&b, 24, w, h, BUF32_KIND_PLAIN, nullptr);
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 37) ^ (i / 7));
  buf32MergeMem(b, 0, 0, px.data(), w, h);
  return b;
}

// The third value from buf32GetWHU is used as bytes per pixel to size the copy. Width and height
// are not part of the result, so comparing two results compares bytes only, not dimensions.
std::vector<uint8_t> Pixels(void* buffer) {
  int w = 0, h = 0, bpp = 0;
  buf32GetWHU(static_cast<HBUF32>(buffer), &w, &h, &bpp);
  std::vector<uint8_t> v(size_t(w) * size_t(h) * size_t(bpp));
  buf32GetMem(static_cast<HBUF32>(buffer), 0, 0, w, h, v.data());
  return v;
}

// Takes the pointer by reference and clears it, so the variable can receive another result and a
// second call does nothing.
void Free(void*& b) {
  if (b) buf32Free(static_cast<HBUF32>(b));
  b = nullptr;
}

TEST(EffectTable, ItemsCarryTheirTextsGroupsAndEngineFacts) {
  DSFEITEM* table = nullptr;
  ASSERT_EQ(k32FeQueryItems(&table), 36);
  ASSERT_NE(table, nullptr);
  struct Row {
    int index;
    const char* name;
    const char* menu;
    const char* group;
    int groupNo, size;
  } rows[] = {
      {0, "Add Noise", "&Add Noise...", "&Noise", 1, 16},
      {4, "Custom Filter", "Custom &Filter...", "&Others", 7, 116},
      {6, "Emphasize Edge", "&Emphasize Edges", "&Focus", 0, 4},
      {17, "Ripple", "&Ripple...", "&2D", 3, 12},
      {19, "Sphere", "&Sphere...", "&3D", 4, 4},
      {22, "Custom Mapper", "Custom &Effect...", "&Others", 7, 340},
      {23, "Warping", "&Warping...", "&Others", 7, 8},
      {24, "Watercolor", "&Watercolor...", "&Natural Painting", 5, 8},
      {28, "Windy", "W&ind...", "&Special", 6, 20},
      {29, "Warm", "&Warm...", "&Camera Lens", 2, 8},
      {31, "Remove Moire", "&Remove Moir\u00e9", "&Noise", 1, 4},
      {34, "TwoColor", "&Duotone Effect", "&Special", 6, 40},
      {35, "MonoChrome", "&Monochrome", "&Special", 6, 4},
  };
  for (const Row& r : rows) {
    const DSFEITEM& item = table[r.index];
    EXPECT_STREQ(item.szName, r.name);
    EXPECT_STREQ(item.szMenuText, r.menu);
    EXPECT_STREQ(item.szMenuGroup, r.group);
    EXPECT_EQ(item.nGroup, r.groupNo) << r.name;
    EXPECT_EQ(item.nOptionSize, r.size) << r.name;
  }
  // The rows above sample the texts; this loop covers the whole table. An item's position must be
  // the engine's effect number, because k32FeGetInfo is asked with the same index.
  for (int i = 0; i < 36; ++i) {
    int types = 0, param = 0, flags = 0;
    k32FeGetInfo(i, nullptr, nullptr, &types, &param, &flags);
    EXPECT_EQ(table[i].nImageTypeMask, types);
    EXPECT_EQ(table[i].nActionParam, param);
    EXPECT_EQ(table[i].nEngineFlags, flags);
  }
}

TEST(EffectTable, GoldenBytesOfOneItem) {
  DSFEITEM* table = nullptr;
  ASSERT_EQ(k32FeQueryItems(&table), 36);
  // Gaussian Blur: texts zero-padded, group 0, 16-byte block, both types,
  // parameter 0, applied with the extended action; then 0, 1, 2, 1, its
  // index and 16 zero bytes.
  std::vector<uint8_t> want(200, 0);
  // The name has 16 bytes from offset 0, the menu text 64 from offset 16 and the group 64 from
  // offset 80, so the numbers begin at 144. Terminators and padding come from the zero-filled
  // vector.
  std::memcpy(&want[0], "Gaussian Blur", 13);
  std::memcpy(&want[16], "&Gaussian Blur...", 17);
  std::memcpy(&want[80], "&Focus", 6);
  // Ten 32-bit values take 40 bytes, from 144 to 184, which leaves the last 16 of the 200 bytes
  // zero.
  const int32_t tail[] = {0, 16, 2 | 32, 0, 8, 0, 1, 2, 1, 11};
  std::memcpy(&want[144], tail, sizeof tail);
  std::vector<uint8_t> got(200);
  // Copying the raw item makes a changed field order, field width or text padding show up, even
  // where reading the fields by name would still work.
  std::memcpy(got.data(), &table[11], 200);
  EXPECT_EQ(got, want);
}

TEST(EffectTable, QueryWithoutATableAnswersMinusOne) {
  k32feui::FreeEffectTable();
  // A marker address that is never followed. It shows that a failed query leaves the caller's
  // pointer alone.
  DSFEITEM* untouched = reinterpret_cast<DSFEITEM*>(uintptr_t(0x1234));
  EXPECT_EQ(k32FeQueryItems(&untouched), -1);
  EXPECT_EQ(untouched, reinterpret_cast<DSFEITEM*>(uintptr_t(0x1234)));
  // The table is shared by the whole process, so it has to be rebuilt here or later tests that
  // query it would fail.
  ASSERT_TRUE(k32feui::BuildEffectTable());
  EXPECT_EQ(k32FeQueryItems(&untouched), 36);
}

TEST(EffectEntryPoints, NamesAreExactAndFlagsRequired) {
  int32_t block[4] = {};
  // Clears what earlier tests left behind. From here on each compared record must come from the
  // call just before it, which the differing last numbers make visible.
  c32ResetDLLErrInfo();
  EXPECT_EQ(k32FeDoGetInfo("add noise", 0, 0, block), 0);
  EXPECT_EQ(LastError(), (Error{3200, 2351, 400, 400}));
  void* result = nullptr;
  EXPECT_EQ(k32FeDoAction("add noise", nullptr, 2, 0, nullptr, 2, nullptr, nullptr, &result, nullptr), 0);
  EXPECT_EQ(LastError(), (Error{3200, 2351, 200, 200}));
  // The name is right this time and the action value 8 is what gets refused, so the details change
  // from 200 to 100.
  EXPECT_EQ(k32FeDoAction("Add Noise", nullptr, 8, 0, nullptr, 2, nullptr, nullptr, &result, nullptr), 0);
  EXPECT_EQ(LastError(), (Error{3200, 2351, 100, 100}));
  EXPECT_EQ(k32FeDoAction(nullptr, nullptr, 2, 0, nullptr, 2, nullptr, nullptr, &result, nullptr), 0);
  EXPECT_EQ(k32FeAskStyler("BLUR", 0, nullptr), 0);
  EXPECT_EQ(LastError(), (Error{3200, 2351, 600, 600}));
  EXPECT_EQ(k32FeAskStyler("Blur", -1, nullptr), 0);
  EXPECT_EQ(LastError(), (Error{3200, 2351, 500, 500}));
  // This entry point records 2351 one place later than the others, with 2300 in front of it. The
  // last number separates an unknown name (1100) from a refused value (1087).
  EXPECT_EQ(k32FeAskVariation("blur", block, 3, block), 0);
  EXPECT_EQ(LastError(), (Error{3200, 2300, 2351, 1100}));
  EXPECT_EQ(k32FeAskVariation("Blur", block, -1, block), 0);
  EXPECT_EQ(LastError(), (Error{3200, 2300, 2351, 1087}));
}

TEST(EffectEntryPoints, GetInfoWritesDefaults) {
  int32_t noise[4] = {};
  ASSERT_EQ(k32FeDoGetInfo("Add Noise", 0, 0, noise), 1);
  EXPECT_EQ(noise[0], 0x8010);
  // Starts with values other than the defaults, so the two ones checked below must have been
  // written by the call.
  int32_t warp[2] = {7, 7};
  ASSERT_EQ(k32FeDoGetInfo("Warping", 0, 0, warp), 1);
  EXPECT_EQ(warp[0], 1);
  EXPECT_EQ(warp[1], 1);
  CustomEffectOptions mapper{};
  mapper.nSize = 11;
  mapper.bShowPoints = 22;
  mapper.nPoints = 33;
  ASSERT_EQ(k32FeDoGetInfo("Custom Mapper", 0, 0, &mapper), 1);
  EXPECT_EQ(mapper.nSize, 11);  // the caller's first 12 bytes stay
  EXPECT_EQ(mapper.nPoints, 33);
  EXPECT_EQ(mapper.curve[200], 200);
  EXPECT_EQ(k32FeDoGetInfo("Despeckle", 0, 0, nullptr), 1);
}

// The index is state of the whole process, not of a dialog or a call. The test expects it to start
// at 0 and puts it back at the end, so that it also passes when repeated.
TEST(EffectEntryPoints, PickIndexOutlivesTheCall) {
  EXPECT_EQ(PickByThumbnail_get_CurrentPickIndex(), 0);
  EXPECT_EQ(PickByThumbnail_set_CurrentPickIndex(3), 3);
  EXPECT_EQ(PickByThumbnail_get_CurrentPickIndex(), 3);
  PickByThumbnail_set_CurrentPickIndex(0);
}

TEST(OptionConversion, OlderBlocksBecomeCurrentOnes) {
  // The first value decides whether a block is already current. For effect 0, {0x8010, 1, 30, 1}
  // is left alone, while {10, 30} gets 0x8010 in front and a 0 behind. Other rows also change
  // values: effect 11 turns 4 into 20 and 0 into 1, and effect 18 turns 3 into 60 and 6 into 100.
  // Effect 34 keeps its five old values, the leading 20 included, and gains five more.
  struct Case {
    int index;
    std::vector<int32_t> old;
    std::vector<int32_t> want;  // empty: used as it is
  } cases[] = {
      {0, {10, 30}, {0x8010, 10, 30, 0}},
      {0, {0x8010, 1, 30, 1}, {}},
      {8, {12, 40}, {2999, 12, 40, 0}},
      {8, {2999, 12, 40, 5}, {}},
      {11, {0}, {3999, 1, 0, 0}},
      {11, {4}, {3999, 20, 0, 0}},
      {11, {3999, 25, 1, 0}, {}},
      {16, {20, 0xFF}, {2999, 20, 0xFF, 0}},
      {18, {3}, {16, 60, 0, 1}},
      {18, {6}, {16, 100, 0, 1}},
      {18, {0}, {16, 1, 0, 1}},
      {18, {16, 40, 1, 3}, {}},
      {21, {20, 30, 0xFFFFFF}, {2999, 20, 30, 0xFFFFFF, 0}},
      {26, {1, 0, 30}, {2999, 1, 0, 30, 0}},
      {27, {0, 1, 0}, {2999, 0, 1, 0, 0}},
      {28, {0, 1, 25}, {2999, 0, 1, 25, 0}},
      {33, {50, 20}, {2999, 100, 50, 0}},
      {33, {2999, 100, 50, 0}, {}},
      {34, {20, 0xFF, 10, 0xFF00, 200}, {20, 0xFF, 10, 0xFF00, 200, 1, 0, 1, 0, -1}},
      {34, {40, 0xFF, 10, 0xFF00, 200, 1, 0, 1, 0, -1}, {}},
      {1, {5}, {}},
      {29, {1, 5}, {}},
  };
  for (const Case& c : cases) {
    // Starts as true, so the check below proves that the conversion itself cleared it.
    bool failed = true;
    const auto got = k32feui::ConvertOldOptions(c.index, c.old.data(), failed);
    EXPECT_FALSE(failed);
    // The converted block comes back as bytes and is compared as 32-bit fields. An empty result
    // means the host's block is used directly; the copy is then skipped, as an empty vector may
    // have no data pointer.
    std::vector<int32_t> fields(got.size() / 4);
    if (!got.empty()) std::memcpy(fields.data(), got.data(), got.size());
    EXPECT_EQ(fields, c.want) << "effect " << c.index << " from " << c.old[0];
  }
  // The old custom effect: the curve found at byte 12 moves into a full block.
  std::vector<uint8_t> old(268, 0);
  // The old block is 12 bytes of header and 256 bytes of curve, 268 in all. A falling curve cannot
  // be mistaken for a default one that maps each value to itself.
  for (int i = 0; i < 256; ++i) old[size_t(12 + i)] = uint8_t(255 - i);
  bool failed = false;
  const auto mapper = k32feui::ConvertOldOptions(22, old.data(), failed);
  ASSERT_EQ(mapper.size(), 340u);
  CustomEffectOptions o;
  std::memcpy(&o, mapper.data(), 340);
  EXPECT_EQ(o.nSize, 340);
  EXPECT_EQ(o.bShowPoints, 0);
  // The old bytes hold 0 here, so the 5 is filled in by the conversion. The full block is 12 + 256
  // + 9 * 8 = 340 bytes, which makes points[8] the last point.
  EXPECT_EQ(o.nPoints, 5);
  EXPECT_EQ(o.curve[0], 255);
  EXPECT_EQ(o.curve[255], 0);
  EXPECT_EQ(o.points[0].x, -1);
  EXPECT_EQ(o.points[8].y, 0);
}

// ---- apply and dialogs ------------------------------------------------------------

struct HostLog {
  std::vector<std::pair<int, int>> progress;  // code, value
  std::vector<int32_t> changed;               // the block of 1015
  // Number of objects the host reports when asked with 1005.
  int count = 1;
  std::vector<EFFECTMULTIOBJ> objects;  // handed out with 1009
  std::vector<tagMultObj> plain;        // handed out with 1006 instead
  std::vector<std::pair<LONG, LONG>> ranges;
  // Borrowed, not owned. While it is null, no percent ranges are noted.
  DSAIK32PCB* record = nullptr;
};

// The callback is a plain function and cannot carry a log of its own, so code -1 stores one in a
// static pointer first. Only the log set last receives calls, and it must outlive them.
int Host(int code, INT_PTR a, INT_PTR b, void* data) {
  static HostLog* log = nullptr;
  if (code == -1) {
    log = static_cast<HostLog*>(data);
    return 1;
  }
  switch (code) {
    case 1005: *static_cast<int*>(data) = log->count; break;
    case 1009:
      // With no fuller list the caller's memory stays as it was, which is how a host that only
      // knows the plain list of 1006 is played.
      if (!log->objects.empty())
        std::memcpy(data, log->objects.data(), log->objects.size() * sizeof(EFFECTMULTIOBJ));
      break;
    case 1006: std::memcpy(data, log->plain.data(), log->plain.size() * sizeof(tagMultObj)); break;
    case 1015:
      // b is the block's size in bytes and has to be a multiple of 4, since b / 4 fields are
      // reserved and b bytes copied. A 16-byte block gives four fields.
      log->changed.assign(size_t(b) / 4, 0);
      std::memcpy(log->changed.data(), data, size_t(b));
      break;
    default:
      log->progress.emplace_back(code, int(a));
      // Reads the live record during the call, because the percent range is changed for each
      // object and put back afterwards.
      if (code == 2 && log->record) log->ranges.emplace_back(log->record->lStartPercent, log->record->lEndPercent);
      break;
  }
  return 1;
}

// The static log pointer in Host and log.record both point into this object, so it must not be
// copied or moved. Creating a second one redirects Host to the new log, and the earlier one then
// records nothing more.
struct Hosted {
  HostLog log;
  DSAIK32PCB pcb{0, Host, nullptr, 0, 90};
  Hosted() {
    Host(-1, 0, 0, &log);
    log.record = &pcb;
  }
};

TEST(EffectApply, EffectWithoutDialogAppliesAtOnceWithTheConvertedBlock) {
  HBUF32 source = Picture(40, 30);
  // No dialog can open from here on, so a result for action 4, which opens a dialog for other
  // effects, shows that Despeckle was applied directly.
  k32feui::SetDialogRunner(nullptr);
  void* result = nullptr;
  ASSERT_EQ(k32FeDoAction("Despeckle", nullptr, 4, 0, nullptr, IMGTYPE_RGB24, source, nullptr, &result, nullptr), 1);
  ASSERT_NE(result, nullptr);
  Free(result);
  // An old Gaussian block {4} applies as {3999, 20, 0, 0}.
  int32_t old = 4;
  GaussianBlurOptions current{3999, 20, 0, 0};
  void* expected = nullptr;
  ASSERT_EQ(k32FeDoAction("Gaussian Blur", nullptr, 2, 0, &old, IMGTYPE_RGB24, source, nullptr, &result, nullptr), 1);
  // Effect 11 is Gaussian Blur. Running the engine directly with the current block gives the
  // pixels that the converted old block has to match.
  ASSERT_EQ(k32FeAction(11, 0, &current, IMGTYPE_RGB24, source, nullptr, &expected, nullptr), 1);
  EXPECT_EQ(Pixels(result), Pixels(expected));
  EXPECT_EQ(old, 4);  // the host's block is not written
  Free(result);
  Free(expected);
  buf32Free(source);
}

// Global because the dialog runner is a plain function. Assigning {} before each case also sets
// the answer back to 1. The record is a shallow copy: its pointers may be compared after the call
// but not followed.
struct DialogSeen {
  int calls = 0;
  int index = -1;
  tagKPVIEWPARAM record{};
  bool optionsOnly = false;
  int styleboxMode = -1;
  INT_PTR answer = 1;
} g_dialog;

// Both mode queries are made while the dialog is running, since the options-only state is gone
// once the call returns. On answer 1 it changes the second field to 77, so the block needs at
// least two fields.
INT_PTR FakeDialog(int index, HWND, tagKPVIEWPARAM* record) {
  ++g_dialog.calls;
  g_dialog.index = index;
  g_dialog.record = *record;
  g_dialog.optionsOnly = k32feui::OptionsOnly();
  g_dialog.styleboxMode = k32feui::StyleboxMode();
  if (g_dialog.answer == 1 && record->pOptions) static_cast<int32_t*>(record->pOptions)[1] = 77;
  return g_dialog.answer;
}

TEST(EffectApply, DialogGetsTheStartRecordAndHostLearnsTheConvertedBlock) {
  k32feui::SetDialogRunner(FakeDialog);
  Hosted host;
  int32_t old[2] = {50, 20};  // an older Unsharp block
  void* result = nullptr;
  g_dialog = {};
  ASSERT_EQ(k32FeDoAction("Unsharp", reinterpret_cast<HWND>(uintptr_t(0x99)), 1, 7, old, IMGTYPE_GREY8, nullptr,
                          nullptr, &result, &host.pcb),
            1);
  EXPECT_EQ(g_dialog.index, 33);
  EXPECT_EQ(g_dialog.record.hWndParent, reinterpret_cast<HWND>(uintptr_t(0x99)));
  EXPECT_EQ(g_dialog.record.nQualityLevel, 7);
  EXPECT_EQ(g_dialog.record.nActionType, 1);
  EXPECT_EQ(g_dialog.record.nSrcImageType, IMGTYPE_GREY8);
  EXPECT_EQ(g_dialog.record.ppDestBuf, &result);
  EXPECT_EQ(g_dialog.record.pdsPCB, &host.pcb);
  EXPECT_EQ(g_dialog.record.bSupportMask, 0);
  EXPECT_TRUE(g_dialog.optionsOnly);
  EXPECT_EQ(g_dialog.styleboxMode, 1);
  EXPECT_FALSE(k32feui::OptionsOnly());
  // {50, 20} is converted to {2999, 100, 50, 0}, then the dialog replaces the 100 with 77. The
  // dialog works on the converted copy, which is why old still holds 50.
  EXPECT_EQ(host.log.changed, (std::vector<int32_t>{2999, 77, 50, 0}));
  EXPECT_EQ(old[0], 50);
  EXPECT_EQ(result, nullptr);  // options only: nothing applied

  // Cancel: no notice, and the call answers 0.
  Hosted cancelled;
  g_dialog = {};
  g_dialog.answer = 0;
  EXPECT_EQ(k32FeDoAction("Unsharp", nullptr, 1, 0, old, IMGTYPE_RGB24, nullptr, nullptr, &result, &cancelled.pcb), 0);
  EXPECT_TRUE(cancelled.log.changed.empty());
  g_dialog.answer = -1;
  EXPECT_EQ(k32FeDoAction("Blur", nullptr, 4, 0, nullptr, IMGTYPE_RGB24, nullptr, nullptr, &result, nullptr), 0);

  // Warping is never applied by the engine here: its dialog opens instead.
  g_dialog = {};
  int32_t warp[2] = {1, 1};
  // The action passed in is 2, yet the dialog's record must say 4 and the options-only state must
  // be off.
  EXPECT_EQ(k32FeDoAction("Warping", nullptr, 2, 0, warp, IMGTYPE_RGB24, nullptr, nullptr, &result, nullptr), 1);
  EXPECT_EQ(g_dialog.index, 23);
  EXPECT_EQ(g_dialog.record.nActionType, 4);
  EXPECT_FALSE(g_dialog.optionsOnly);
  // The runner is global; left in place, it would answer for dialogs in later tests.
  k32feui::SetDialogRunner(nullptr);
}

TEST(EffectApply, SeveralObjectsShareTheProgressRange) {
  HBUF32 a = Picture(30, 20), b = Picture(25, 25), c = Picture(20, 30);
  void* results[3] = {};
  void* masks[3] = {};
  Hosted host;
  host.log.count = 3;
  host.log.objects = {{a, nullptr, &results[0], &masks[0]},
                      {b, nullptr, &results[1], &masks[1]},
                      {c, nullptr, &results[2], nullptr}};
  void* unused = nullptr;
  ASSERT_EQ(k32FeDoAction("Whirlpool", nullptr, 2, 0, nullptr, IMGTYPE_RGB24, a, nullptr, &unused, &host.pcb), 1);
  for (void* r : results) EXPECT_NE(r, nullptr);
  // With several objects each result goes to the slot in the object's own entry, and the result
  // pointer of the call itself is not used.
  EXPECT_EQ(unused, nullptr);
  const auto& seen = host.log.progress;
  ASSERT_GE(seen.size(), 2u);
  // The whole run has one start notice and one end notice, with nothing but code 2 between them. A
  // start or end sent per object would break this.
  EXPECT_EQ(seen.front(), std::make_pair(1, 0));
  EXPECT_EQ(seen.back(), std::make_pair(4, 90));
  for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i].first, 2);
  // Each object's engine run saw its own third of 0..90.
  std::vector<std::pair<LONG, LONG>> ranges;
  // Repeated notices with the same range are folded into one, since the number of notices per
  // object is not fixed.
  for (auto r : host.log.ranges)
    if (ranges.empty() || ranges.back() != r) ranges.push_back(r);
  EXPECT_EQ(ranges, (std::vector<std::pair<LONG, LONG>>{{0, 30}, {30, 60}, {60, 90}}));
  EXPECT_EQ(host.pcb.lStartPercent, 0);
  EXPECT_EQ(host.pcb.lEndPercent, 90);
  EXPECT_EQ(host.pcb.pProcessCBFct, &Host);
  // Also clears the slots, which the next part uses again and expects to find null.
  for (void*& r : results) Free(r);

  // A host that only knows the plain object list; the second object fails:
  // the first one's result is freed again and nothing is left behind.
  Hosted plain;
  plain.log.count = 2;
  plain.log.plain = {{a, nullptr, &results[0]}, {nullptr, nullptr, &results[1]}};
  EXPECT_EQ(k32FeDoAction("Blur", nullptr, 2, 0, nullptr, IMGTYPE_RGB24, a, nullptr, &unused, &plain.pcb), 0);
  EXPECT_EQ(results[0], nullptr);
  EXPECT_EQ(results[1], nullptr);
  EXPECT_EQ(plain.pcb.pProcessCBFct, &Host);
  buf32Free(a);
  buf32Free(b);
  buf32Free(c);
}

#if defined(__SANITIZE_ADDRESS__)
}  // namespace
// Allocations beyond 1 GB fail instead of stopping the program, so the
// test below can see what the library does when its object list cannot be
// had.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=1024"; }
namespace {

TEST(EffectApply, ObjectListThatCannotBeHadIsAFailure) {
  HBUF32 a = Picture(10, 10);
  Hosted host;
  // Each list entry holds at least four pointers, 32 bytes on a 64-bit system, so 100 million of
  // them need about 3.2 GB, well over the 1 GB limit.
  host.log.count = 100'000'000;
  void* result = nullptr;
  c32ResetDLLErrInfo();
  EXPECT_EQ(k32FeDoAction("Blur", nullptr, 2, 0, nullptr, IMGTYPE_RGB24, a, nullptr, &result, &host.pcb), 0);
  EXPECT_EQ(LastError().code, 1001);
  EXPECT_EQ(result, nullptr);
  buf32Free(a);
}
#endif

}  // namespace
