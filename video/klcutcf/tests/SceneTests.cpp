/*
 * Runs scene detection over short videos of plain colours and checks the clips left in the
 * document. A DetectionRun ties an editor, a recording user interface and a sink to one session.
 * The scene command starts the work, the sink passes marks and progress on to the session under a
 * mutex, and the end is only stored until the test's thread hands it over in Complete. After that
 * the session must be idle again. Other tests compare the scanner's raw cuts with ffmpeg and check
 * the clip thumbnails.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>

#include "K32VIDEO/K32Video.h"
#include "TestVideos.h"
#include "klcutcf/CutDocument.h"
#include "klcutcf/SceneDetector.h"
#include "testing/BusyMachine.h"
#include "testing/TestEnvironment.h"

using namespace klcutcf;
using klcutcftest::MakeSegments;

namespace {

// What the dialog's windows were told.
struct RecordingUi : CSceneUi {
  bool answer = true;
  int asked = 0;
  // Keeps the order of the calls, so {true, false} shows that the scanning look went on once and
  // came off again.
  std::vector<bool> looks;
  int lastProgress = -1;
  int stopped = 0;
  DWORD error = 0;
  bool AskToReplaceClips() override {
    ++asked;
    return answer;
  }
  void SetScanning(bool on) override { looks.push_back(on); }
  void ShowProgress(int percent) override { lastProgress = percent; }
  void ReportStopped() override { ++stopped; }
  void ReportScanError(DWORD e) override { error = e; }
};

// The dialog's side of the worker: each report is handed to the session
// one at a time (as the dialog's sends are); the end is posted, and the
// test's thread handles it as the dialog's loop would.
class SessionSink : public CSceneSink {
 public:
  // Must run before the scene command, since the callbacks use m_session unchecked. A stopAt of -1
  // means that no stop is requested.
  void Attach(CSceneSession* session, int stopAt = -1) {
    m_session = session;
    m_stopAt = stopAt;
  }
  void OnMark(int position, int) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_session->OnMark(position);
  }
  void OnProgress(int percent) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Progress has to rise strictly from 0, so a repeated percentage fails the test.
    EXPECT_GT(percent, m_progress);
    m_progress = percent;
    m_session->OnProgress(percent);
    // The command again while running: a stop.
    if (m_stopAt >= 0 && percent >= m_stopAt && !m_stopSent) {
      // Set before the request, so later reports above the limit do not ask again.
      m_stopSent = true;
      m_session->RequestStop();
    }
  }
  void OnScanError(DWORD error) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_session->OnScanError(error);
  }
  void OnDone(int position, bool stopped) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Does not call the session: the result is kept and the waiting thread woken, which leaves the
    // final step to Complete.
    m_end = position;
    m_stopped = stopped;
    m_done = true;
    m_cv.notify_all();
  }
  // Waits for the posted end and handles it.
  void Complete() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested before waiting too, so an end that came earlier is not missed.
    ASSERT_TRUE(m_cv.wait_for(lock, vmbtest::kBusyMachineLimit, [this] { return m_done; }));
    // The mutex is not recursive; releasing it first keeps the session's final step from running
    // under the sink's lock.
    lock.unlock();
    m_session->OnDone(m_end, m_stopped);
  }
  // Read without the lock, so these getters are meant for use after Complete.
  int End() const { return m_end; }
  bool Stopped() const { return m_stopped; }
  int Progress() const { return m_progress; }

 private:
  CSceneSession* m_session = nullptr;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  // Never set back, so a sink, and with it a DetectionRun, serves one run only.
  bool m_done = false;
  int m_end = -1;
  bool m_stopped = false;
  int m_progress = 0;
  int m_stopAt = -1;
  bool m_stopSent = false;
};

// One detection run over the document through the session; answers the
// marks.
struct DetectionRun {
  CMarkEditor editor;
  RecordingUi ui;
  SessionSink sink;
  CSceneSession session;
  // The session takes the editor and ui by reference, so both are declared, and therefore built,
  // before it.
  explicit DetectionRun(CCutDocument& doc, int stopAt = -1) : editor(doc.Marks()), session(doc, editor, ui) {
    sink.Attach(&session, stopAt);
  }
  std::vector<int> Go(CCutDocument& doc) {
    session.OnSceneCommand(sink);
    // When the user refuses, the session stays idle and no end will come; waiting for one would
    // run into the time limit.
    if (session.GetState() == CSceneDetector::kIdle) return doc.Marks().Marks();
    sink.Complete();
    EXPECT_EQ(session.GetState(), CSceneDetector::kIdle);
    EXPECT_FALSE(doc.Marks().IsScanning());
    // The session puts the shown progress back to 0 at the end, while the sink still holds the
    // last value reported, 100 after a full scan.
    EXPECT_EQ(ui.lastProgress, 0);
    return doc.Marks().Marks();
  }
};

std::vector<int> Detect(CCutDocument& doc) {
  DetectionRun run(doc);
  std::vector<int> marks = run.Go(doc);
  EXPECT_FALSE(run.sink.Stopped());
  EXPECT_EQ(run.sink.Progress(), 100);
  EXPECT_EQ(run.ui.looks, (std::vector<bool>{true, false}));
  EXPECT_TRUE(run.editor.SceneNextIsMarkIn());
  return marks;
}

// Frames where the scanner starts a new scene.
std::vector<int> ScannerCuts(const std::filesystem::path& path) {
  union {
    KVIDEOFILEINFO record;
    BYTE bytes[424];
  } info{};
  std::strcpy(info.record.szFileName, path.c_str());
  EXPECT_EQ(kVideoGetFileInfo(&info.record), 1);
  HANDLE scan = nullptr;
  EXPECT_EQ(kVideoScanSceneBegin(&info.record, &scan, 0), 1);
  std::vector<int> cuts;
  for (int i = 0;; ++i) {
    int cut = 0, at = -1;
    // The loop ends on the first answer other than 1. The cut's frame is taken from at, not from
    // the loop index.
    if (kVideoScanScene(&info.record, i, &cut, scan, &at) != 1) break;
    if (cut) cuts.push_back(at);
  }
  EXPECT_TRUE(kVideoScanSceneEnd(&info.record, scan));
  EXPECT_FALSE(kVideoScanSceneEnd(&info.record, scan));
  return cuts;
}

// The lengths add up to 240 frames, with new colours at 50, 120 and 180.
const std::vector<std::pair<const char*, int>> kThreeCuts = {
    {"black", 50}, {"white", 70}, {"blue", 60}, {"yellow", 60}};

}  // namespace

TEST(SceneDetection, ThreeHardCutsBecomeFourClips) {
  const auto path = MakeSegments(vmbtest::TempDir() / "cuts.avi", kThreeCuts);
  EXPECT_EQ(ScannerCuts(path), (std::vector<int>{0, 50, 120, 180}));
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 239, kTimeBase30, ""), 1);
  EXPECT_EQ(Detect(doc), (std::vector<int>{0, 49, 50, 119, 120, 179, 180, 239}));
  EXPECT_EQ(doc.ThumbCount(), 4);

  // The same cuts at 25 frames a second of time base.
  CCutDocument pal;
  // 240 frames at 30 a second last 8 seconds, which is 200 positions at 25. The cut at frame 50
  // falls at 50 * 25 / 30 = 41.67 and becomes 42, so the clip before it ends at 41; 120 and 180
  // become 100 and 150.
  ASSERT_EQ(pal.Open(path.string(), 0, 199, kTimeBase25, ""), 1);
  EXPECT_EQ(Detect(pal), (std::vector<int>{0, 41, 42, 99, 100, 149, 150, 199}));
}

TEST(SceneDetection, AgreesWithFfmpegSceneFilter) {
  const auto path = MakeSegments(vmbtest::TempDir() / "agree.avi", kThreeCuts);
  const std::string log = klcutcftest::Run("ffmpeg -hide_banner -i \"" + path.string() +
                                           "\" -vf \"select='gt(scene,0.4)',showinfo\" -f null -");
  std::set<int> theirs;
  const std::regex pts("pts_time:([0-9.]+)");
  // Turns seconds back into frames; adding 0.5 rounds to the nearest, so 1.66667 gives 50. The set
  // also sorts them for the comparison.
  for (std::sregex_iterator it(log.begin(), log.end(), pts), end; it != end; ++it)
    theirs.insert(static_cast<int>(std::stod((*it)[1]) * 30 + 0.5));
  ASSERT_FALSE(theirs.empty()) << log;
  std::vector<int> ours = ScannerCuts(path);
  ours.erase(ours.begin());  // the first frame always starts a scene here
  EXPECT_EQ(std::vector<int>(theirs.begin(), theirs.end()), ours);
}

TEST(SceneDetection, CutOnTheLastFrameClosesTheClip) {
  const auto path = MakeSegments(vmbtest::TempDir() / "last.avi", {{"black", 99}, {"white", 1}});
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 99, kTimeBase30, ""), 1);
  // The white frame is 99, the last of the range. It gets no clip of its own; the open clip runs
  // through it.
  EXPECT_EQ(Detect(doc), (std::vector<int>{0, 99}));
}

TEST(SceneDetection, StopEndsTheOpenClip) {
  const auto path = MakeSegments(vmbtest::TempDir() / "stop.avi", kThreeCuts);
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 239, kTimeBase30, ""), 1);
  // Stop once 75% (frame 179) was reported: the stop is seen on that frame.
  DetectionRun run(doc, 75);
  // The clip opened at 120 is closed at 178, the frame before the stop was seen, and the cut at
  // 180 is never reached.
  EXPECT_EQ(run.Go(doc), (std::vector<int>{0, 49, 50, 119, 120, 178}));
  EXPECT_TRUE(run.sink.Stopped());
  EXPECT_EQ(run.sink.End(), 178);
  EXPECT_EQ(run.ui.stopped, 1);
}

TEST(SceneDetection, ClipsAreReplacedOnlyWhenTheUserAgrees) {
  const auto path = MakeSegments(vmbtest::TempDir() / "ask.avi", kThreeCuts);
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 239, kTimeBase30, ""), 1);
  {
    // Scoped so that this editor is gone before a run puts its own on the same marks.
    CMarkEditor hand(doc.Marks());
    hand.MarkIn(10);
    hand.MarkOut(20);
  }
  DetectionRun no(doc);
  no.ui.answer = false;
  EXPECT_EQ(no.Go(doc), (std::vector<int>{10, 20}));
  EXPECT_EQ(no.ui.asked, 1);
  // Refusing comes before the scanning look is switched on, so nothing was recorded.
  EXPECT_TRUE(no.ui.looks.empty());
  DetectionRun yes(doc);
  EXPECT_EQ(yes.Go(doc), (std::vector<int>{0, 49, 50, 119, 120, 179, 180, 239}));
  EXPECT_EQ(yes.ui.asked, 1);
  EXPECT_EQ(doc.ThumbCount(), 4);
}

TEST(TrimDocument, ClipThumbnailsFollowTheirFrame) {
  const auto path = MakeSegments(vmbtest::TempDir() / "thumbs.avi", {{"black", 30}, {"white", 30}});
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 59, kTimeBase30, "second text"), 1);
  EXPECT_EQ(doc.Text(), "second text");
  EXPECT_EQ(doc.Clip()->Name(), "thumbs.avi");
  EXPECT_EQ(doc.Clip()->GetMarkOut(), 59);
  CMarkEditor editor(doc.Marks());
  editor.MarkIn(40);
  editor.MarkOut(50);
  // Marked second but placed first: clip 0 is now 0..10 and clip 1 is 40..50, which the thumbnail
  // indexes below rely on.
  editor.MarkIn(0);
  editor.MarkOut(10);
  ASSERT_EQ(doc.ThumbCount(), 2);
  // Two clips of 11 frames each, both ends counted, give 22 in the frames field.
  EXPECT_EQ(doc.FormatTotalLength(), "0:00:00:22");
  const auto brightness = [](void* buffer) {
    CBuf b(buffer);
    double average = -1;
    b.GetIntensityAverage(&average);
    int w = 0, h = 0;
    b.GetWHU(&w, &h, nullptr);
    b = nullptr;
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    return average;
  };
  void* white = doc.GetClipThumbnail(1, doc.GetMarkIn(1), 40, 30);
  ASSERT_NE(white, nullptr);
  EXPECT_GT(brightness(white), 200);
  // Asked again for the same frame: the same picture.
  EXPECT_EQ(doc.GetClipThumbnail(1, 40, 40, 30), white);
  void* black = doc.GetClipThumbnail(0, 0, 40, 30);
  EXPECT_LT(brightness(black), 50);
  // Clip 0 had a black picture for frame 0; asking for frame 35, in the white part, must give a
  // new one.
  EXPECT_GT(brightness(doc.GetClipThumbnail(0, 35, 40, 30)), 200);
  EXPECT_EQ(doc.GetClipThumbnail(2, 0, 40, 30), nullptr);
  doc.Marks().DeleteClip(0);
  EXPECT_EQ(doc.ThumbCount(), 1);
}

TEST(SceneDetection, FileGoneEndsAtOnce) {
  const auto path = MakeSegments(vmbtest::TempDir() / "gone.avi", kThreeCuts);
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 239, kTimeBase30, ""), 1);
  // Removed after Open, so the document is valid but the scan finds no file. The run still ends in
  // the normal way, at position 0 and not as a stop.
  std::filesystem::remove(path);
  DetectionRun run(doc);
  EXPECT_TRUE(run.Go(doc).empty());
  EXPECT_EQ(run.sink.End(), 0);
  EXPECT_FALSE(run.sink.Stopped());
  EXPECT_EQ(run.ui.stopped, 0);
  // A document without a video has nothing to scan: the look comes back.
  CCutDocument empty;
  DetectionRun none(empty);
  EXPECT_TRUE(none.Go(empty).empty());
  EXPECT_EQ(none.ui.looks, (std::vector<bool>{true, false}));
}
