/*
 * Checks MessageBox with no one at the screen: a recorder or a sink answers in place of a real
 * box, and the tests compare the button returned and the request that arrived. One test asks from
 * the test thread with an answer queued beforehand; the other asks from a worker, whose question
 * is answered while the test thread pumps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageTarget.h"
#include "vmbuitest/UiTest.h"

namespace {
class MessageBoxGui : public vmbuitest::UiTest {};
}  // namespace

TEST_F(MessageBoxGui, SinkRecordsAndAnswersWithTheApplicationNameAsCaption) {
  platform::ui::SetApplicationName("Photo Test");
  vmbuitest::MessageBoxRecorder boxes;
  // One answer serves two boxes: the first takes IDNO, and the MB_OK box after it gets IDOK with
  // nothing queued.
  boxes.QueueAnswer(IDNO);
  platform::ui::MessageTarget owner;
  EXPECT_EQ(MessageBox(owner.GetSafeHwnd(), "Delete 3 files?", nullptr,
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
            IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Done", "Own caption", MB_OK), IDOK);
  auto seen = boxes.Boxes();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].text, "Delete 3 files?");
  EXPECT_EQ(seen[0].caption, "Photo Test");
  EXPECT_EQ(seen[0].type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_EQ(seen[0].owner, owner.GetSafeHwnd());
  EXPECT_EQ(seen[1].caption, "Own caption");
  EXPECT_EQ(seen[1].owner, nullptr);
}

TEST_F(MessageBoxGui, AWorkerAsksThroughTheUiThread) {
  std::atomic<bool> onUiThread{false};
  auto previous = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    onUiThread = platform::ui::IsUiThread();
    return r.type == MB_RETRYCANCEL ? IDRETRY : IDCANCEL;
  });
  std::atomic<int> answer{0};
  std::thread worker([&] { answer = MessageBox(nullptr, "Disc not found", nullptr, MB_RETRYCANCEL); });
  // Pumping has to come before the join, since the worker stays inside MessageBox until the sink
  // has run on this thread.
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return answer.load() != 0; }, "the worker's question"));
  worker.join();
  EXPECT_EQ(answer.load(), IDRETRY);
  EXPECT_TRUE(onUiThread.load());
  platform::ui::SetMessageBoxSink(previous);
}
