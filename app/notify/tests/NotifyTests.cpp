// The frame's logic for source reports, busy brackets, history and drives.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "notify/BrowseHistory.h"
#include "notify/BusyBracket.h"
#include "notify/DeviceEvents.h"
#include "notify/SourceNotify.h"
#include "platform/Volumes.h"
#include "vfs/VfsTypes.h"

namespace {

// Time that moves only when the test changes it, so the three-second rule is checked without
// waiting.
struct Clock {
  int64_t now = 100000;
};

TEST(SourceNotifyTest, ElevenResultsInThreeSecondsGiveOnePostWithAllResults) {
  Clock clock;
  std::vector<SOURCENOTIFY> delivered;
  // The handler answers 7, so a 7 from Notify shows that the handler ran and its answer came back,
  // while 0 means the result waits.
  CSourceNotifier notifier("Search", [&](SOURCENOTIFY& r) { delivered.push_back(r); return 7; },
                           [&] { return clock.now; });
  int number = 0;
  auto fill = [&](SOURCENOTIFY& r) {
    r.text2 = "img" + std::to_string(number) + ".jpg";
    r.number = number;
  };
  for (number = 1; number <= 10; ++number) {
    EXPECT_EQ(notifier.Notify(VFS_SOURCE_SEARCH, kSearchFound, 0, nullptr, fill), 0);
    // Ten steps of 250 ms put the eleventh report 2500 ms after the first, inside the interval, so
    // only the count above ten can let it go on.
    clock.now += 250;
  }
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(notifier.Notify(VFS_SOURCE_SEARCH, kSearchFound, 0, nullptr, fill), 7);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].number, 11);
  // The delivered record names the last result alone; the ten held back before it are found in the
  // pending list, together with it.
  const std::vector<PendingResult> pending = notifier.TakePending();
  ASSERT_EQ(pending.size(), 11u);
  EXPECT_EQ(pending.front().path, "Search/img1.jpg");
  EXPECT_EQ(pending.back().number, 11u);
  EXPECT_EQ(notifier.PendingCount(), 0u);

  // One more after a quiet spell of over three seconds goes on at once.
  clock.now += 3001;
  // The mark moved to 102500 when the eleventh went on; the clock now reads 105501, and 3001 is
  // more than 3000, so a count of 1 is enough.
  ++number;
  EXPECT_EQ(notifier.Notify(VFS_SOURCE_SEARCH, kSearchFound, 0, nullptr, fill), 7);
  EXPECT_EQ(delivered.size(), 2u);
  // Other reports are never held back.
  EXPECT_EQ(notifier.Notify(VFS_SOURCE_ZIP, 0, VFS_ZIP_PASSWORD_NEEDED, nullptr), 7);
  EXPECT_EQ(notifier.Notify(VFS_SOURCE_SEARCH, 0, kSearchEnds, nullptr, fill), 7);
  EXPECT_EQ(delivered.size(), 4u);
}

// Reports from several workers at once each reach the handler whole.
TEST(SourceNotifyTest, ReportsFromThreadsAreSerialisedAndNoneLost) {
  // Atomic because the handler runs outside the notifier's lock, so several workers may be in it
  // at once.
  std::atomic<int> handled{0};
  CSourceNotifier notifier("Search", [&](SOURCENOTIFY& r) { handled += r.code; return 0; });
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&] {
      // Code 1 makes the sum count the calls: 4 threads times 50 reports give 200. Camera reports
      // do not pass the throttle, so none is held.
      for (int i = 0; i < 50; ++i) notifier.Notify(VFS_SOURCE_CAMERA, 1, 0, nullptr);
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(handled.load(), 200);
}

// A password that does not fit is never reported as given.
TEST(SourceNotifyTest, ZipPasswordFitsOrIsAskedAgain) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(TakeZipPassword(true, "1234567", buffer), PasswordStep::Given);
  EXPECT_STREQ(buffer, "1234567");
  // Eight characters need nine bytes; the refusal comes before the copy, so the earlier text is
  // still in the buffer.
  EXPECT_EQ(TakeZipPassword(true, "12345678", buffer), PasswordStep::AskAgain);
  EXPECT_STREQ(buffer, "1234567");
  EXPECT_EQ(TakeZipPassword(false, "a", buffer), PasswordStep::Cancelled);
  // An empty password counts as given: only its zero is written.
  EXPECT_EQ(TakeZipPassword(true, "", buffer), PasswordStep::Given);
  EXPECT_STREQ(buffer, "");
}

TEST(BusyBracketTest, OnlyTheOutermostBracketStopsAndResumes) {
  std::vector<std::string> calls;
  bool panel = false;
  CBusyBracket busy;
  // The hooks are matched to the members of Hooks by position, so their order here must follow the
  // struct.
  busy.SetHooks({[&] { calls.push_back("tip"); }, [&] { return panel; },
                 [&](BOOL) { calls.push_back("stop"); }, [&] { calls.push_back("resume"); },
                 [&] { calls.push_back("pause"); }, [&] { calls.push_back("wake"); }});
  EXPECT_EQ(busy.Begin(), 1);
  EXPECT_EQ(busy.Begin(), 0);
  EXPECT_FALSE(busy.IsIdle());
  busy.End();
  EXPECT_FALSE(busy.IsIdle());
  busy.End();
  EXPECT_TRUE(busy.IsIdle());
  EXPECT_EQ(calls, (std::vector<std::string>{"tip", "pause", "wake"}));
  // An unmatched close resumes nothing and leaves the count at 0.
  busy.End();
  EXPECT_EQ(busy.Count(), 0);
  EXPECT_EQ(calls.size(), 3u);
  // A loaded panel is stopped instead of the loader.
  panel = true;
  calls.clear();
  busy.Begin(TRUE);
  busy.End();
  EXPECT_EQ(calls, (std::vector<std::string>{"tip", "stop", "resume"}));
}

TEST(BrowseHistoryTest, KeepsAtMost99AndDropsForwardEntries) {
  CBrowseHistory history;
  // The hundredth folder pushes /f0 out; the index drops to 97 and rises to 98 again, so it still
  // marks the last entry.
  for (int i = 0; i < 100; ++i) history.Add("/f" + std::to_string(i), true);
  ASSERT_EQ(history.Entries().size(), 99u);
  EXPECT_EQ(history.Entries().front(), "/f1");
  EXPECT_EQ(history.Current(), 98);

  history.Add("/f99", true);  // the folder shown: nothing changes
  EXPECT_EQ(history.Entries().size(), 99u);
  EXPECT_EQ(history.Back(), "/f98");
  EXPECT_EQ(history.Back(), "/f97");
  // At /f97 the index is 96, so 97 entries stay, /f98 and /f99 go, and /new makes 98.
  history.Add("/new", true);
  EXPECT_EQ(history.Entries().size(), 98u);
  EXPECT_EQ(history.Entries().back(), "/new");
  EXPECT_FALSE(history.CanGoForward());
  history.Add("/NEW", true);  // another folder on this file system
  EXPECT_EQ(history.Entries().back(), "/NEW");

  history.Add("Search/a.jpg", false);  // no folder: browsed, not remembered
  EXPECT_EQ(history.Entries().back(), "/NEW");
  // The index stayed on /NEW when the path that is no folder was added, so one step back gives
  // /new.
  EXPECT_EQ(history.Back(), "/new");
  EXPECT_EQ(history.Forward(), "/NEW");
  EXPECT_EQ(history.Forward(), "");
}

TEST(DeviceEventsTest, Table) {
  struct Case {
    DeviceEvent event;
    UINT type;
    DeviceContext ctx;
    DeviceActions expected;
  };
  const DeviceContext idle;
  DeviceContext busy;
  busy.idle = false;
  DeviceContext atRoot;
  // The return to the drive needs both flags, as does the catalog question: noAsk below sets just
  // one of its two and expects no question.
  atRoot.rootSelected = atRoot.returnFlag = true;
  DeviceContext catalog;
  catalog.autoDetectCd = catalog.catalogExists = true;
  DeviceContext noAsk;
  noAsk.catalogExists = true;
  // The expected values go by the member order of DeviceActions: refresh, return, ask, removal,
  // posts. Empty braces mean that nothing is done.
  const Case cases[] = {
      {DeviceEvent::Arrival, DRIVE_CDROM, idle, {true, false, false, false, 0}},
      {DeviceEvent::Arrival, DRIVE_CDROM, atRoot, {true, true, false, false, 0}},
      {DeviceEvent::Arrival, DRIVE_CDROM, catalog, {true, false, true, false, 0}},
      {DeviceEvent::Arrival, DRIVE_CDROM, noAsk, {true, false, false, false, 0}},
      {DeviceEvent::Arrival, DRIVE_CDROM, busy, {}},
      {DeviceEvent::Arrival, DRIVE_REMOVABLE, idle, {false, false, false, false, 2}},
      {DeviceEvent::Arrival, DRIVE_RAMDISK, idle, {false, false, false, false, 2}},
      {DeviceEvent::Arrival, DRIVE_REMOVABLE, busy, {}},
  };
  for (const Case& c : cases) {
    // A new filter for each row keeps a kind remembered in one from deciding another.
    CDeviceEventFilter filter;
    const DeviceActions a = filter.OnEvent(c.event, "/media/x", c.type, c.ctx);
    EXPECT_EQ(a.refreshDriveItem, c.expected.refreshDriveItem) << c.type;
    EXPECT_EQ(a.returnToDrive, c.expected.returnToDrive) << c.type;
    EXPECT_EQ(a.askCatalog, c.expected.askCatalog) << c.type;
    EXPECT_EQ(a.treeRemoval, c.expected.treeRemoval) << c.type;
    EXPECT_EQ(a.rebuildPosts, c.expected.rebuildPosts) << c.type;
  }
  // A removal is judged by the kind the drive had: a disc that goes is
  // handed to the tree, a card that goes rebuilds it.
  CDeviceEventFilter filter;
  filter.Remember("/media/cd", DRIVE_CDROM);
  filter.OnEvent(DeviceEvent::Arrival, "/media/card", DRIVE_REMOVABLE, idle);
  // The reported DRIVE_NO_ROOT_DIR alone would lead to a rebuild; the remembered DRIVE_CDROM sends
  // the removal to the tree instead.
  EXPECT_TRUE(filter.OnEvent(DeviceEvent::Removal, "/media/cd", DRIVE_NO_ROOT_DIR, idle).treeRemoval);
  EXPECT_EQ(filter.OnEvent(DeviceEvent::Removal, "/media/card", DRIVE_NO_ROOT_DIR, idle).rebuildPosts, 2);
  // Nothing was remembered for this root, so the reported kind decides, and as it is not
  // DRIVE_UNKNOWN the tree is rebuilt.
  EXPECT_EQ(filter.OnEvent(DeviceEvent::Removal, "/media/unknown", DRIVE_NO_ROOT_DIR, idle).rebuildPosts, 2);
}

}  // namespace
