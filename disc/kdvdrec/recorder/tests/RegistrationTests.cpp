// The authoring context's registration rules, its order errors, and the
// progress pieces of the heavy steps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "kdvdrec/image/RecLog.h"
#include "kdvdrec/recorder/KdvdAuthoringContext.h"
#include "kdvdrec/recorder/ProgressTicker.h"
#include "kdvdrec/recorder/RecorderResult.h"
#include "testing/BusyMachine.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;

namespace {

using Placement = KdvdAuthoringContext::Placement;

// Builds a video title with one audio stream that a title set can accept. Tests vary the first
// video byte or the language to see which difference makes a set refuse it.
std::unique_ptr<KdvdAuthTitle> Title(std::uint8_t video0, std::uint16_t audioLanguage = 0x656E) {
  auto t = std::make_unique<KdvdAuthTitle>();
  t->kind = kTitleVideo;
  t->attrs.defined = true;
  t->attrs.video = true;
  t->attrs.video0 = video0;
  // The standard follows bit 0x10 of the video byte: 0x50 gives 1 and 0x40 gives 0, so titles
  // built with these two bytes differ in both fields.
  t->attrs.standard = (video0 & 0x10) ? 1 : 0;
  t->attrs.audio[0].used = true;
  t->attrs.audio[0].language = audioLanguage;
  t->attrs.audioCount = 1;
  return t;
}

// A commands-only menu keeps its attributes unset and so brings no picture to compare. The other
// kinds get standard 1 whatever the video byte, so 0x50 and 0x40 menus differ in that byte alone.
std::unique_ptr<KdvdAuthTitle> Menu(std::uint32_t kind, std::uint8_t video0 = 0x50) {
  auto m = std::make_unique<KdvdAuthTitle>();
  m->kind = kind;
  if (kind != kMenuCommandsOnly) {
    m->attrs.defined = true;
    m->attrs.video = true;
    m->attrs.video0 = video0;
    m->attrs.standard = 1;
  }
  // Two buttons make 2 the last valid button number and 3 the first invalid one.
  m->buttons.resize(2);
  return m;
}

// The recorder log of one test, read back.
class LogCapture {
public:
  LogCapture() {
    const auto dir = vmbtest::MakeScratchDir("reclog");
    m_path = (dir / "RecLog.txt").string();
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the log opens it.
    std::ofstream(m_path).put('\n');
    // RecLog() hands out one log shared by the tests and the context, so a log still open from
    // earlier is closed before it is pointed at this folder.
    RecLog().Close();
    // The log file is placed beside the module path given here, which is why that path lies in the
    // scratch folder. No such module has to exist.
    RecLog().Init((dir / "module.so").string(), "RecLog.txt", "");
    RecLog().Open("test");
  }
  ~LogCapture() { RecLog().Close(); }
  // Reads the file afresh on each call while the log is still open, so a line must have reached
  // the file by the time the logging call returns.
  std::string Text() const {
    std::ifstream in(m_path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

private:
  std::string m_path;
};

}  // namespace

TEST(Registration, FortyNineTitlesFitAndTheFiftiethIsRefused) {
  KdvdAuthoringContext context(nullptr);
  for (int i = 0; i < 49; ++i) {
    // Equal titles all fit the first set, so even FirstThatAccepts, which may open new sets, ends
    // with one set.
    ASSERT_EQ(context.AddBuiltTitle(Title(0x50), Placement::FirstThatAccepts, "", nullptr, nullptr), S_OK) << i;
  }
  EXPECT_EQ(context.CheckTitleAddable(), KDVD_E_TOOMANYTITLES);
  // The limit holds for the whole disc and for both placements. The refused title leaves the map
  // at 49 entries.
  EXPECT_EQ(context.AddBuiltTitle(Title(0x50), Placement::FirstSet, "", nullptr, nullptr), KDVD_E_TOOMANYTITLES);
  EXPECT_EQ(context.Data().titleMap.size(), 49u);
  EXPECT_EQ(context.Data().titleSets.size(), 1u);
}

TEST(Registration, TitleThatSetOneRefusesGoesToANewSetOnlyWhenAskedTo) {
  LogCapture log;
  KdvdAuthoringContext context(nullptr);
  DWORD set = 0, number = 0;
  ASSERT_EQ(context.AddBuiltTitle(Title(0x50), Placement::FirstSet, ", AddTitle", &set, &number), S_OK);
  EXPECT_EQ(set, 1u);
  // FirstSet tries set 1 and no other. The 0x40 title doesn't match its video, so it is refused
  // and no second set appears.
  EXPECT_EQ(context.AddBuiltTitle(Title(0x40), Placement::FirstSet, ", AddTitle", nullptr, nullptr), KDVD_E_MEDIA);
  EXPECT_EQ(context.Data().titleSets.size(), 1u);
  // With FirstThatAccepts the same kind of title gets a new set 2, where its number starts again
  // at 1.
  ASSERT_EQ(context.AddBuiltTitle(Title(0x40), Placement::FirstThatAccepts, ", still", &set, &number), S_OK);
  EXPECT_EQ(set, 2u);
  EXPECT_EQ(number, 1u);
  // A different audio language doesn't keep a title out of a set. Sets are tried from the first,
  // so this one becomes title 2 of set 1 although set 2 is newer.
  ASSERT_EQ(context.AddBuiltTitle(Title(0x50, 0x6672), Placement::FirstThatAccepts, "", &set, &number), S_OK);
  EXPECT_EQ(set, 1u);
  EXPECT_EQ(number, 2u);
  const auto& map = context.Data().titleMap;
  ASSERT_EQ(map.size(), 3u);
  // The map counts from 0 and the returned numbers from 1. The second title was reported as set 2
  // and is stored as set 1; the third was reported as number 2 and is stored as title 1.
  EXPECT_EQ(map[1].set, 1);
  EXPECT_EQ(map[2].title, 1);
  const std::string text = log.Text();
  // The text passed to AddBuiltTitle is appended as it stands, comma included, and an empty text
  // ends the line after the numbers.
  EXPECT_NE(text.find("Title 1: vts 1, vts_tt 1, AddTitle\n"), std::string::npos);
  EXPECT_NE(text.find("Title 2: vts 2, vts_tt 1, still\n"), std::string::npos);
  EXPECT_NE(text.find("Title 3: vts 1, vts_tt 2\n"), std::string::npos);
}

TEST(Registration, SetMadeForATitleThatRefusesItIsDropped) {
  KdvdAuthoringContext context(nullptr);
  auto bad = Title(0x50);
  bad->attrs.audio[0].streamNumber = 1;
  bad->attrs.audio[1] = bad->attrs.audio[0];  // stream 1 asked for twice
  // With no set yet, one is made to try the title in. When the title is refused that set must go
  // too, or an empty set would stay in the context.
  EXPECT_EQ(context.AddBuiltTitle(std::move(bad), Placement::FirstThatAccepts, "", nullptr, nullptr), KDVD_E_MEDIA);
  EXPECT_TRUE(context.Data().titleSets.empty());
  auto alsoBad = Title(0x50);
  alsoBad->attrs.audio[0].streamNumber = 9;  // beyond the eight streams
  // FirstSet also makes set 1 when there is none, so it needs the same clean-up.
  EXPECT_EQ(context.AddBuiltTitle(std::move(alsoBad), Placement::FirstSet, "", nullptr, nullptr), KDVD_E_MEDIA);
  EXPECT_TRUE(context.Data().titleSets.empty());
  EXPECT_TRUE(context.Data().titleMap.empty());
}

TEST(Registration, MenusJoinOnlyMatchingMenus) {
  LogCapture log;
  KdvdAuthoringContext context(nullptr);
  DWORD number = 0;
  ASSERT_EQ(context.AddBuiltVmgMenu(Menu(kMenuStill, 0x50), &number), S_OK);
  EXPECT_EQ(number, 1u);
  // Only the video byte differs from menu 1, and that is enough for a refusal.
  EXPECT_EQ(context.AddBuiltVmgMenu(Menu(kMenuStill, 0x40), &number), KDVD_E_SEQUENCE);
  ASSERT_EQ(context.AddBuiltVmgMenu(Menu(kMenuCommandsOnly), &number), S_OK);
  // The refused menu used up no number. The commands-only menu joins as number 2 but isn't counted
  // among the menus with video.
  EXPECT_EQ(number, 2u);
  EXPECT_EQ(context.Data().vmgMenusWithVideo, 1u);
  EXPECT_EQ(context.Data().vmgStandard, 1);

  // A title-set menu with a picture is refused, and the sets made for it go again.
  EXPECT_EQ(context.AddBuiltVtsMenu(3, Menu(kMenuStill), &number), KDVD_E_VTSMENUVIDEO);
  EXPECT_TRUE(context.Data().titleSets.empty());
  ASSERT_EQ(context.AddBuiltVtsMenu(2, Menu(kMenuCommandsOnly), &number), S_OK);
  // Asking for set 2 creates set 1 as well, because sets are numbered without gaps. Set 1 stays
  // without a menu, which a check below relies on.
  EXPECT_EQ(context.Data().titleSets.size(), 2u);
  EXPECT_EQ(number, 1u);
  EXPECT_EQ(context.AddBuiltVtsMenu(0, Menu(kMenuCommandsOnly), &number), E_INVALIDARG);

  const KdvdCommand jump{{0x30, 0x02, 0, 0, 0, 1, 0, 0}};
  EXPECT_EQ(context.SetVmgMenuButtonCommand(1, 2, &jump), S_OK);
  // Menu and button numbers count from 1, so menu 1, button 2 is found at vmgMenus[0] and
  // buttons[1].
  EXPECT_EQ(context.Data().vmgMenus[0]->buttons[1].command.bytes[0], 0x30);
  EXPECT_EQ(context.SetVmgMenuButtonCommand(1, 3, &jump), E_INVALIDARG);
  // The arguments are set, menu and button. Button 0 is out of range although set 2 and its menu 1
  // exist.
  EXPECT_EQ(context.SetVtsMenuButtonCommand(2, 1, 0, &jump), E_INVALIDARG);
  EXPECT_EQ(context.SetVtsMenuButtonCommand(1, 1, 1, &jump), E_INVALIDARG);  // set 1 has no menu

  const std::string text = log.Text();
  EXPECT_NE(text.find("VMG menu 1\n"), std::string::npos);
  EXPECT_NE(text.find("*Err: VMG menu properties mismatch for different menus\n"), std::string::npos);
  EXPECT_NE(text.find("VTS 2 menu 1\n"), std::string::npos);
}

TEST(Registration, EntryCommandsMakeACommandMenuOrSetMenuOne) {
  KdvdAuthoringContext context(nullptr);
  const KdvdCommand commands[2] = {{{0x30, 0x02, 0, 0, 0, 1, 0, 0}}, {{0x30, 0x06, 0, 0, 0, 1, 0, 0}}};
  // No menu exists yet, so a commands-only menu is made to carry the commands. The 7 ends up in
  // its flags and the 2 in its count of pre commands.
  ASSERT_EQ(context.SetVmgEntryCommands(7, 2, commands), S_OK);
  ASSERT_EQ(context.Data().vmgMenus.size(), 1u);
  const KdvdAuthTitle& menu = *context.Data().vmgMenus[0];
  EXPECT_EQ(menu.kind, kMenuCommandsOnly);
  EXPECT_EQ(menu.menuFlags, 7);
  EXPECT_EQ(menu.commands.pre, 2u);
  // Now menu 1 exists and is reused. Its commands are replaced, not extended: pre drops from 2 to
  // 1, and the first entry is the one with 0x06.
  ASSERT_EQ(context.SetVmgEntryCommands(0, 1, commands + 1), S_OK);
  EXPECT_EQ(context.Data().vmgMenus.size(), 1u);
  EXPECT_EQ(context.Data().vmgMenus[0]->commands.pre, 1u);
  EXPECT_EQ(context.Data().vmgMenus[0]->commands.commands[0].bytes[1], 0x06);
}

TEST(Registration, CommandsChaptersAndManagerBlocks) {
  KdvdAuthoringContext context(nullptr);
  ASSERT_EQ(context.AddBuiltTitle(Title(0x50), Placement::FirstSet, "", nullptr, nullptr), S_OK);
  // The first bytes 1, 2 and 3 mark the commands, so their order in the stored table can be
  // checked.
  const KdvdCommand commands[3] = {{{1}}, {{2}}, {{3}}};
  // Set 1, title 1, then three counts that split the array into groups of one command each. The
  // groups lie one after another in the table, so the third command is at index 2.
  ASSERT_EQ(context.SetTitleCommands(1, 1, 1, 1, 1, commands), S_OK);
  const auto& table = context.Data().titleSets[0].titles[0]->commands;
  EXPECT_EQ(table.post, 1u);
  EXPECT_EQ(table.commands[2].bytes[0], 3);
  // Set 1 has a single title, so title 2 is refused.
  EXPECT_EQ(context.SetTitleCommands(1, 2, 1, 0, 0, commands), E_INVALIDARG);

  std::vector<KdvdChapterEntry> chapters(100);
  // A title takes at most 99 chapters. A longer list is refused as a whole, while the same buffer
  // passes with a count of 99.
  EXPECT_EQ(context.SetChapterEntryFrames(1, 1, 100, chapters.data()), KDVD_E_CHAPTERS);
  chapters[1].entryFrame = 250;
  ASSERT_EQ(context.SetChapterEntryFrames(1, 1, 99, chapters.data()), S_OK);
  EXPECT_EQ(context.Data().titleSets[0].titles[0]->chapters.size(), 99u);

  // One byte more than the largest accepted block, so the call with 513 describes memory that
  // really exists.
  std::vector<std::uint8_t> block(513, 7);
  EXPECT_EQ(context.SetManagerBlock(1, block.data(), 0), E_INVALIDARG);
  EXPECT_EQ(context.SetManagerBlock(1, block.data(), 513), E_INVALIDARG);
  // The first argument picks the block: 2 fills block2. Sizes from 1 to 512 are in range, and 512
  // is stored whole.
  EXPECT_EQ(context.SetManagerBlock(2, block.data(), 512), S_OK);
  EXPECT_EQ(context.Data().manager.block2.size(), 512u);
  std::vector<std::uint8_t> list(150, 1);
  KdvdManagerInfoRecord info{"name", 1, nullptr, 0, 2, 30, list.data(), 150};
  ASSERT_EQ(context.SetManagerInfo(&info), S_OK);
  // Unlike the chapter list, a title list that is too long is cut: of 150 entries the first call
  // keeps 99 and still succeeds.
  EXPECT_EQ(context.Data().manager.titleList.size(), 99u);
  EXPECT_EQ(context.Data().manager.representativeFrame, 30u);
}

TEST(Registration, HeavyStepsOutOfOrderAreRefused) {
  LogCapture log;
  KdvdAuthoringContext context(nullptr);
  DWORD numbers[4] = {};
  EXPECT_EQ(context.CompleteDirectRecording(numbers), KDVD_E_SEQUENCE);
  EXPECT_EQ(context.UpdateMenus(0, "LABEL", nullptr), KDVD_E_SEQUENCE);
  // Both calls return the same code, so only the log tells the caller which earlier step is
  // missing.
  const std::string text = log.Text();
  EXPECT_NE(text.find("*Err: Need to call PrepareDiscForDirectRecording before calling CompleteDirectRecording\n"),
            std::string::npos);
  EXPECT_NE(text.find("*Err: Need to call UpdateTitles or CompleteDirectRecording before calling UpdateMenus\n"),
            std::string::npos);
}

namespace {

// A caller's progress sink that records what it is told.
class Sink final : public IKdvdProgressSink {
public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The tests keep the sink on the stack, so Release only counts and never deletes. The count
  // starts at 1 for the test itself, and a 2 shows that someone else holds the sink.
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  HRESULT Function(LONG status) override {
    // The ticker reports from its own thread while the test reads, so both lists are touched under
    // this lock.
    std::lock_guard<std::mutex> hold(lock);
    statuses.push_back(status);
    return S_OK;
  }
  HRESULT Progress(LONG percent, LONG* cancel) override {
    std::lock_guard<std::mutex> hold(lock);
    percents.push_back(percent);
    // The cancel pointer may be null. The default cancelAt of -1 never asks to cancel; with 50, a
    // report of 60 does.
    if (cancel && cancelAt >= 0 && percent >= cancelAt) *cancel = 1;
    return S_OK;
  }
  // Returns a copy made under the lock, so the caller can examine it while more ticks arrive.
  std::vector<LONG> Percents() {
    std::lock_guard<std::mutex> hold(lock);
    return percents;
  }
  std::atomic<int> refs{1};
  std::mutex lock;
  std::vector<LONG> statuses, percents;
  LONG cancelAt = -1;
};

}  // namespace

TEST(ProgressTicker, ExpectedClosingTimes) {
  struct Case {
    DWORD status, flags;
    int seconds;
  };
  // Both arguments count: status 0x100 gives 8 seconds with flag 0x200000 and 120 without it.
  const Case cases[] = {{0x100, 0x200000, 8}, {0x100, 0, 120}, {0x500, 0, 120}, {0x400, 0x200000, 160}, {0, 0, 240}};
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressTicker::ExpectedCloseSeconds(c.status, c.flags), c.seconds) << c.status << " " << c.flags;
  }
}

TEST(ProgressTicker, TicksTo99AndStopsWhenStopped) {
  Sink sink;
  ProgressTicker ticker;
  ticker.Start(&sink, 1);
  // The ticker holds its own reference while it runs, and Stop gives it back, as the count of 1
  // below shows.
  EXPECT_EQ(sink.refs, 2);
  // At 99 it goes on ticking 99, so three ticks come however late the
  // ticker's thread runs on a busy machine.
  (void)vmbtest::WaitUntil(  // checked below
      [&] {
        const auto percents = sink.Percents();
        return percents.size() >= 3 && percents.back() == 99;
      },
      "99 % after three ticks");
  ticker.Stop();
  const auto percents = sink.Percents();
  ASSERT_GE(percents.size(), 3u);
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 99);
  // Repeated values are allowed, since the ticker stays at 99, but progress must not go backwards.
  for (std::size_t i = 1; i < percents.size(); ++i) EXPECT_GE(percents[i], percents[i - 1]);
  EXPECT_FALSE(ticker.Running());
  EXPECT_EQ(sink.refs, 1);
  // Leaves time for a stray tick. The unchanged count shows that no report comes after Stop has
  // returned.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(sink.Percents().size(), percents.size());

  // Stopped at once, long before the expected time: the thread is joined all the same.
  ProgressTicker early;
  // With 240 seconds expected, Stop has to wake the thread instead of waiting for the time to run
  // out.
  early.Start(&sink, 240);
  early.Stop();
  EXPECT_FALSE(early.Running());
  EXPECT_EQ(sink.refs, 1);
}

TEST(ProgressLink, EngineStagesReachTheCallersSink) {
  Sink sink;
  sink.cancelAt = 50;
  {
    // The link lives in an inner block so that its destructor runs before the reference count is
    // checked.
    KdvdProgressLink link(&sink);
    EXPECT_EQ(sink.refs, 2);
    IKdvdProgress* engine = link.Engine();
    ASSERT_NE(engine, nullptr);
    engine->Stage(kStageImageWriter);
    int cancel = 0;
    // 10 is below cancelAt, so cancel stays 0. The 60 below reaches it, and the sink's request
    // comes back through the link to the engine's variable.
    engine->Progress(10, &cancel);
    EXPECT_EQ(cancel, 0);
    engine->Progress(60, &cancel);
    EXPECT_EQ(cancel, 1);
    // An engine may report without a cancel pointer; the percentage must still reach the sink.
    engine->Progress(100, nullptr);
  }
  EXPECT_EQ(sink.refs, 1);
  EXPECT_EQ(sink.statuses, std::vector<LONG>{kStageImageWriter});
  EXPECT_EQ(sink.percents, (std::vector<LONG>{10, 60, 100}));
  // Without a sink the link offers no engine interface but null, so code that uses Engine() has to
  // expect that.
  KdvdProgressLink none;
  EXPECT_EQ(none.Engine(), nullptr);
}
