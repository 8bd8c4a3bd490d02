// The plug-in protocol through the sample plug-in: the item record, default
// options and help, the name check and the action flags, the host's order
// and refusals, progress over one and several objects, and interruption.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestBuffer.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "kpibase/KPIPlugin.h"
#include "kpibase/KpiHost.h"
#include "platform/Modules.h"

namespace {

BYTE FirstByte(void* buffer) {
  BYTE row[3] = {};
  buf32GetMem(static_cast<HBUF32>(buffer), 0, 0, 1, 1, row);
  return row[0];
}

// What the host's callback saw, and the objects it hands out.
struct HostLog {
  // Calls are kept in the order they arrive, since the tests check the sequence as well as the
  // values.
  std::vector<std::pair<int, INT_PTR>> calls;  // (code, p1)
  int objectCount = 1;
  std::vector<tagMultObj> objects;
  int answer(int code, INT_PTR p1, void* data) {
    calls.emplace_back(code, p1);
    if (code == KPICB_OBJECT_COUNT) *static_cast<int*>(data) = objectCount;
    // The whole list is copied into the caller's array and no size is passed along, so a test must
    // keep objects as long as objectCount says.
    if (code == KPICB_OBJECTS) std::copy(objects.begin(), objects.end(), static_cast<tagMultObj*>(data));
    return 1;
  }
  // Picks the first parameter of each call with this code, in call order. For the progress codes
  // that is the percentage.
  std::vector<INT_PTR> P1Of(int code) const {
    std::vector<INT_PTR> out;
    for (const auto& [c, p1] : calls)
      if (c == code) out.push_back(p1);
    return out;
  }
  static int Callback(int code, INT_PTR p1, INT_PTR, void* data) {
    // `data` is pData for the progress codes and the record otherwise; the
    // log is reached through a global for the others.
    return Current()->answer(code, p1, data);
  }
  static HostLog*& Current() {
    static HostLog* log = nullptr;
    return log;
  }
};

class PluginProtocol : public ::testing::Test {
 protected:
  // Works through the three exported functions alone, as a host would. The log is made current
  // before any action can call back, and the error record is cleared so that LastError speaks for
  // this test only.
  void SetUp() override {
    module_ = LoadLibrary(KpiPluginPath("kpisample").c_str());
    ASSERT_NE(module_, nullptr) << platform::LastModuleErrorText();
    query_ = reinterpret_cast<PFN_k32kPiQueryItems>(GetProcAddress(module_, KPI_EXPORT_QUERY_ITEMS));
    getInfo_ = reinterpret_cast<PFN_k32kPiGetInfo>(GetProcAddress(module_, KPI_EXPORT_GET_INFO));
    action_ = reinterpret_cast<PFN_k32kPiAction>(GetProcAddress(module_, KPI_EXPORT_ACTION));
    ASSERT_TRUE(query_ && getInfo_ && action_);
    HostLog::Current() = &log_;
    c32ResetDLLErrInfo();
  }
  void TearDown() override {
    HostLog::Current() = nullptr;
    // The probe is set through a global function and would otherwise still report Esc to the tests
    // that follow.
    SetEscapeKeyProbe(nullptr);
    if (module_) FreeLibrary(module_);
  }
  int LastError() { return c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr); }

  HMODULE module_ = nullptr;
  PFN_k32kPiQueryItems query_ = nullptr;
  PFN_k32kPiGetInfo getInfo_ = nullptr;
  PFN_k32kPiAction action_ = nullptr;
  HostLog log_;
};

TEST_F(PluginProtocol, ItemRecordIsAllocatedOrFilledInPlace) {
  tagDSPiItem* allocated = nullptr;
  ASSERT_EQ(query_(&allocated), 1);
  ASSERT_NE(allocated, nullptr);
  EXPECT_STREQ(allocated->szName, "Brighten");
  // Given a null pointer, the plug-in allocates the record and the caller frees it with
  // GlobalFree.
  GlobalFree(allocated);

  tagDSPiItem own;
  // Filled with a pattern instead of zeros, so a field the plug-in fails to write shows up in the
  // comparisons below, including those that expect 0.
  std::memset(&own, 0x5A, sizeof own);
  tagDSPiItem* mine = &own;
  ASSERT_EQ(query_(&mine), 1);
  EXPECT_EQ(mine, &own);  // nothing allocated
  EXPECT_STREQ(own.szName, "Brighten");
  EXPECT_STREQ(own.szMenuText, "&Brighten...");
  EXPECT_STREQ(own.szMenuGroup, "Test effects");
  // The plug-in answers 0 for the numbers it leaves to the defaults.
  const int32_t expected[] = {7, 8, 2, 6, 2, 0, 0, 1, -1};
  const int32_t got[] = {own.nCategory, own.nOptionSize, own.nImageTypeMask, own.nActionParam,
                         own.nCapsFlags, own.bFlagA, own.bFlagB, own.nKindFlags, own.nReserved};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(got[i], expected[i]) << "field " << i;
}

TEST_F(PluginProtocol, InfoGivesDefaultsAndHelpToTheRightName) {
  int32_t options[2] = {0, 0};
  // The odd casing is deliberate: the name is compared without regard to case.
  EXPECT_EQ(getInfo_("bRIGHTEN", nullptr, KPIINFO_DEFAULT_OPTIONS, options), 1);
  // The block starts with its own size, 8 bytes, followed by the default amount, 40.
  EXPECT_EQ(options[0], 8);
  EXPECT_EQ(options[1], 40);
  EXPECT_EQ(getInfo_("Brighten", nullptr, KPIINFO_DEFAULT_OPTIONS, nullptr), 0);
  EXPECT_EQ(LastError(), 0);  // a null block records nothing
  BYTE untouched[264];
  std::memset(untouched, 0xEE, sizeof untouched);
  // Request 0 is accepted for the right name but asks for nothing, so the pattern in the block
  // must survive.
  EXPECT_EQ(getInfo_("Brighten", nullptr, 0, untouched), 1);
  EXPECT_EQ(untouched[0], 0xEE);

  KPIHELPINFO help{};
  ASSERT_EQ(getInfo_("Brighten", nullptr, KPIINFO_HELP, &help), 1);
  EXPECT_EQ(help.nHelpContext, 10055);
  const std::string file = help.szHelpFile;
  EXPECT_EQ(file, KpiPluginPath("kpisample").parent_path().string() + "/kpi.hlp>m");

  EXPECT_EQ(getInfo_("Darken", nullptr, KPIINFO_DEFAULT_OPTIONS, options), 0);
  // Unlike the null block above, a name that is not the plug-in's own records an error.
  EXPECT_EQ(LastError(), KPIERR_REFUSED);
}

TEST_F(PluginProtocol, ActionsWithoutAnActionBitOrObjectsAreRefused) {
  TestBuffer src(24, 4, 4, 100);
  void* dest = nullptr;
  int32_t options[2] = {8, 10};
  DSAIK32PCB pcb{FALSE, &HostLog::Callback, nullptr, 0, 100};
  EXPECT_EQ(action_("Brighten", nullptr, KPIACT_STYLEBOX, 6, options, 2, src.h, nullptr, &dest, &pcb), 0);
  EXPECT_EQ(LastError(), KPIERR_REFUSED);
  // The refusal comes before the host is asked for anything, even for the object count.
  EXPECT_TRUE(log_.calls.empty());

  // Without a callback the base class has no object to process.
  c32ResetDLLErrInfo();
  DSAIK32PCB silent{FALSE, nullptr, nullptr, 0, 100};
  EXPECT_EQ(action_("Brighten", nullptr, KPIACT_APPLY, 6, options, 2, src.h, nullptr, &dest, &silent), 0);
  EXPECT_EQ(LastError(), KPIERR_REFUSED);
  EXPECT_EQ(dest, nullptr);
}

TEST_F(PluginProtocol, HostRunsThePluginInItsOrderWithProgress) {
  TestBuffer src(24, 8, 5, 100);
  KPIHOSTRUN run;
  // The result and the run settings are used again for each run below, so every destination is
  // freed before the next run replaces it.
  run.src = src.h;
  run.imageType = 2;
  run.flags = KPIACT_APPLY;
  run.callback = &HostLog::Callback;
  run.startPercent = 0;
  run.endPercent = 100;
  KPIHOSTRESULT result;
  ASSERT_EQ(KpiRunPlugin(KpiPluginPath("kpisample"), run, result), 0) << result.why;
  ASSERT_NE(result.dest, nullptr);
  // The source is a flat 100 and the default amount 40, which gives 140.
  EXPECT_EQ(FirstByte(result.dest), 140);  // the default amount
  buf32Free(static_cast<HBUF32>(result.dest));
  ASSERT_GE(log_.calls.size(), 4u);
  EXPECT_EQ(log_.calls.front().first, KPICB_OBJECT_COUNT);
  EXPECT_EQ(log_.calls[1], (std::pair<int, INT_PTR>(KPICB_BEGIN, 0)));
  // The picture has five rows and the range is 0 to 100, so each finished row adds 20.
  EXPECT_EQ(log_.P1Of(KPICB_PROGRESS), (std::vector<INT_PTR>{20, 40, 60, 80, 100}));
  EXPECT_EQ(log_.calls.back(), (std::pair<int, INT_PTR>(KPICB_END, 100)));

  // Saved settings of the item's size replace the defaults; others are ignored.
  run.savedOptions = {8, 0, 0, 0, 10, 0, 0, 0};
  ASSERT_EQ(KpiRunPlugin(KpiPluginPath("kpisample"), run, result), 0);
  EXPECT_EQ(FirstByte(result.dest), 110);
  buf32Free(static_cast<HBUF32>(result.dest));
  // Twelve bytes do not match the item's option size of 8, so the defaults apply and the result is
  // 140 again.
  run.savedOptions = {8, 0, 0, 0, 10, 0, 0, 0, 99, 99, 99, 99};
  ASSERT_EQ(KpiRunPlugin(KpiPluginPath("kpisample"), run, result), 0);
  EXPECT_EQ(FirstByte(result.dest), 140);
  buf32Free(static_cast<HBUF32>(result.dest));

  // A host that wants no result gets none; the action still runs.
  run.wantResult = false;
  ASSERT_EQ(KpiRunPlugin(KpiPluginPath("kpisample"), run, result), 0);
  EXPECT_TRUE(result.actionRan);
  EXPECT_EQ(result.dest, nullptr);
}

TEST_F(PluginProtocol, HostRefusesWhatItCannotRun) {
  TestBuffer src(24, 4, 4, 100);
  TestBuffer grey(8, 4, 4, 100);
  KPIHOSTRUN run;
  run.src = src.h;
  run.imageType = 2;
  run.callback = &HostLog::Callback;
  KPIHOSTRESULT result;
  // Each case must stop before the action runs and still give a reason in why, whichever step
  // refuses it.
  struct Case {
    std::filesystem::path file;
    int imageType;
    int expected;
  } const cases[] = {
      {KpiPluginPath("nosuchplugin"), 2, KPIERR_LOAD},
      {"plugin/kpisample.kpi", 2, KPIERR_LOAD},  // only absolute paths
      {KpiPluginPath("kpinoaction"), 2, KPIERR_ENTRY},
      {KpiPluginPath("kpibadname"), 2, KPIERR_ENTRY},
      {KpiPluginPath("kpisample"), 32, KPIERR_IMAGE_TYPE},
  };
  for (const Case& c : cases) {
    run.imageType = c.imageType;
    // The grey buffer goes with image type 32, so that type and picture agree and the refusal is
    // about the type the plug-in takes.
    run.src = c.imageType == 32 ? grey.h : src.h;
    EXPECT_EQ(KpiRunPlugin(c.file, run, result), c.expected) << c.file;
    EXPECT_FALSE(result.actionRan) << c.file;
    EXPECT_FALSE(result.why.empty()) << c.file;
  }
  // A plug-in name is a bare name: a path step or an empty name gives an empty path.
  EXPECT_TRUE(KpiPluginPath("../kpisample").empty());
  EXPECT_TRUE(KpiPluginPath("").empty());
}

TEST_F(PluginProtocol, SeveralObjectsShareTheProgressRange) {
  TestBuffer a(24, 4, 2, 10), b(24, 4, 2, 20), c(24, 4, 2, 30);
  void* dest[3] = {nullptr, nullptr, nullptr};
  log_.objectCount = 3;
  // The three sources come from this list, which is why the action below is called with a null
  // source and a null destination.
  log_.objects = {{a.h, nullptr, &dest[0]}, {b.h, nullptr, &dest[1]}, {c.h, nullptr, &dest[2]}};
  int32_t options[2] = {8, 5};
  DSAIK32PCB pcb{FALSE, &HostLog::Callback, nullptr, 10, 90};
  ASSERT_EQ(action_("Brighten", nullptr, KPIACT_APPLY, 6, options, 2, nullptr, nullptr, nullptr, &pcb), 1);
  // The range of 80 split among three objects gives 26 each in whole numbers: 10 to 36, 36 to 62,
  // and the last from 62. It ends at 90 and not at 88, so the rounding is made up at the end.
  EXPECT_EQ(log_.P1Of(KPICB_BEGIN), (std::vector<INT_PTR>{10, 36, 62}));
  EXPECT_EQ(log_.P1Of(KPICB_END), (std::vector<INT_PTR>{36, 62, 90}));
  // The caller's range is narrowed for each object during the action and has to be put back
  // afterwards.
  EXPECT_EQ(pcb.lStartPercent, 10);
  EXPECT_EQ(pcb.lEndPercent, 90);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(dest[i], nullptr);
    // Sources of 10, 20 and 30 with the amount 5 give 15, 25 and 35.
    EXPECT_EQ(FirstByte(dest[i]), 15 + 10 * i);
    buf32Free(static_cast<HBUF32>(dest[i]));
  }
}

// The second object is grey and fails after the first has been processed. The action is all or
// nothing, so the first object's finished result is taken back too.
TEST_F(PluginProtocol, AFailedObjectLeavesNoResultAndTheRangeAsItWas) {
  TestBuffer a(24, 4, 2, 10), notColour(8, 4, 2, 20), c(24, 4, 2, 30);
  void* dest[3] = {nullptr, nullptr, nullptr};
  log_.objectCount = 3;
  log_.objects = {{a.h, nullptr, &dest[0]}, {notColour.h, nullptr, &dest[1]}, {c.h, nullptr, &dest[2]}};
  int32_t options[2] = {8, 5};
  DSAIK32PCB pcb{FALSE, &HostLog::Callback, nullptr, 10, 90};
  EXPECT_EQ(action_("Brighten", nullptr, KPIACT_APPLY, 6, options, 2, nullptr, nullptr, nullptr, &pcb), 0);
  EXPECT_EQ(LastError(), 0);  // nothing recorded for a failed object
  for (void* d : dest) EXPECT_EQ(d, nullptr);
  EXPECT_EQ(pcb.lStartPercent, 10);
  EXPECT_EQ(pcb.lEndPercent, 90);
}

TEST_F(PluginProtocol, EscInterruptsAnInterruptibleAction) {
  TestBuffer src(24, 4, 4, 100);
  void* dest = nullptr;
  int32_t options[2] = {8, 5};
  // Replaces the real keyboard with an answer that Esc is held down, so the interruption does not
  // depend on a key press.
  SetEscapeKeyProbe([] { return true; });
  // The first member, TRUE, makes the action interruptible; the probe counts only then.
  DSAIK32PCB pcb{TRUE, &HostLog::Callback, nullptr, 0, 100};
  EXPECT_EQ(action_("Brighten", nullptr, KPIACT_APPLY, 6, options, 2, src.h, nullptr, &dest, &pcb), 0);
  EXPECT_EQ(dest, nullptr);
  // Not interruptible: Esc is not asked.
  DSAIK32PCB steady{FALSE, &HostLog::Callback, nullptr, 0, 100};
  SetEscapeKeyProbe([] { return false; });
  EXPECT_EQ(action_("Brighten", nullptr, KPIACT_APPLY, 6, options, 2, src.h, nullptr, &dest, &steady), 1);
  ResetBuf0(&dest);
  EXPECT_EQ(dest, nullptr);
}

TEST(KpiProgress, NestedRangesMapOutward) {
  std::vector<INT_PTR> seen;
  // The callback is a plain function pointer and cannot capture seen, so it reaches the list
  // through this static pointer, which is set again on each run.
  static std::vector<INT_PTR>* sink;
  sink = &seen;
  DSAIK32PCB pcb{FALSE, [](int code, INT_PTR p1, INT_PTR, void*) {
                   if (code == KPICB_PROGRESS) sink->push_back(p1);
                   return 1;
                 },
                 nullptr, 0, 100};
  IProgressBar bar(&pcb);
  bar.EnableInterrupt(1);
  bar.PopRange();  // nothing to pop: no report
  ASSERT_EQ(bar.Begin(), 1);
  bar.PushRange(10, 90);
  bar.PushRange(0, 50);
  bar.Doing(50);    // 25 inside 10..90: 30
  bar.PopRange();   // the inner range ends: 50 of 10..90
  bar.Doing(100);
  // The inner range 0 to 50 lies within 10 to 90: 10 + 80 * 25 / 100 = 30, then 10 + 80 * 50 / 100
  // = 50 when it ends, then 90 for the full outer range. Three entries also show that neither
  // PushRange nor the first PopRange reports progress.
  EXPECT_EQ(seen, (std::vector<INT_PTR>{30, 50, 90}));
  bar.EnableInterrupt(0);
  bar.Doing(10);  // disabled: nothing
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
