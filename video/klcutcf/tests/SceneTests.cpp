#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>

#include "K32VIDEO/K32Video.h"
#include "TestVideos.h"
#include "klcutcf/CutDocument.h"
#include "klcutcf/SceneDetector.h"
#include "testing/TestEnvironment.h"

using namespace klcutcf;
using klcutcftest::MakeSegments;

namespace {

// Hands the worker's reports to the mark editor, one at a time, as the
// dialog does on its thread.
class EditorSink : public CSceneSink {
 public:
  explicit EditorSink(CMarkEditor& editor) : m_editor(editor) {}
  void OnMark(int position, int) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_editor.SceneCut(position);
  }
  void OnProgress(int percent) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    EXPECT_GT(percent, m_progress);
    m_progress = percent;
    if (m_stopAt >= 0 && percent >= m_stopAt && m_detector) m_detector->RequestStop();
  }
  void OnDone(int position, bool stopped) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_end = position;
    m_stopped = stopped;
    m_done = true;
    m_cv.notify_all();
  }
  // Waits for the end, then does what the dialog does on completion.
  void Complete(CSceneDetector& detector, CCutMarks& marks) {
    std::unique_lock<std::mutex> lock(m_mutex);
    ASSERT_TRUE(m_cv.wait_for(lock, std::chrono::seconds(60), [this] { return m_done; }));
    lock.unlock();
    detector.Finish();
    m_editor.SceneDone(m_end);
    marks.SetScanning(false);
  }
  void StopAt(int percent, CSceneDetector* detector) {
    m_stopAt = percent;
    m_detector = detector;
  }
  int End() const { return m_end; }
  bool Stopped() const { return m_stopped; }
  int Progress() const { return m_progress; }

 private:
  CMarkEditor& m_editor;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_done = false;
  int m_end = -1;
  bool m_stopped = false;
  int m_progress = 0;
  int m_stopAt = -1;
  CSceneDetector* m_detector = nullptr;
};

std::vector<int> Detect(CCutDocument& doc) {
  CMarkEditor editor(doc.Marks());
  EditorSink sink(editor);
  CSceneDetector detector;
  doc.Marks().SetScanning(true);
  EXPECT_TRUE(detector.Start(doc, sink));
  EXPECT_FALSE(detector.Start(doc, sink));  // one run at a time
  sink.Complete(detector, doc.Marks());
  EXPECT_EQ(detector.GetState(), CSceneDetector::kIdle);
  EXPECT_FALSE(sink.Stopped());
  EXPECT_EQ(sink.Progress(), 100);
  return doc.Marks().Marks();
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
    if (kVideoScanScene(&info.record, i, &cut, scan, &at) != 1) break;
    if (cut) cuts.push_back(at);
  }
  EXPECT_TRUE(kVideoScanSceneEnd(&info.record, scan));
  EXPECT_FALSE(kVideoScanSceneEnd(&info.record, scan));
  return cuts;
}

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
  ASSERT_EQ(pal.Open(path.string(), 0, 199, kTimeBase25, ""), 1);
  EXPECT_EQ(Detect(pal), (std::vector<int>{0, 41, 42, 99, 100, 149, 150, 199}));
}

TEST(SceneDetection, AgreesWithFfmpegSceneFilter) {
  const auto path = MakeSegments(vmbtest::TempDir() / "agree.avi", kThreeCuts);
  const std::string log = klcutcftest::Run("ffmpeg -hide_banner -i \"" + path.string() +
                                           "\" -vf \"select='gt(scene,0.4)',showinfo\" -f null -");
  std::set<int> theirs;
  const std::regex pts("pts_time:([0-9.]+)");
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
  EXPECT_EQ(Detect(doc), (std::vector<int>{0, 99}));
}

TEST(SceneDetection, StopEndsTheOpenClip) {
  const auto path = MakeSegments(vmbtest::TempDir() / "stop.avi", kThreeCuts);
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 239, kTimeBase30, ""), 1);
  CMarkEditor editor(doc.Marks());
  EditorSink sink(editor);
  CSceneDetector detector;
  // Stop once 75% (frame 179) was reported: the stop is seen on that frame.
  sink.StopAt(75, &detector);
  doc.Marks().SetScanning(true);
  ASSERT_TRUE(detector.Start(doc, sink));
  sink.Complete(detector, doc.Marks());
  EXPECT_TRUE(sink.Stopped());
  EXPECT_EQ(sink.End(), 178);
  EXPECT_EQ(doc.Marks().Marks(), (std::vector<int>{0, 49, 50, 119, 120, 178}));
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
  editor.MarkIn(0);
  editor.MarkOut(10);
  ASSERT_EQ(doc.ThumbCount(), 2);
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
  EXPECT_GT(brightness(doc.GetClipThumbnail(0, 35, 40, 30)), 200);
  EXPECT_EQ(doc.GetClipThumbnail(2, 0, 40, 30), nullptr);
  doc.Marks().DeleteClip(0);
  EXPECT_EQ(doc.ThumbCount(), 1);
}

TEST(SceneDetection, FileGoneEndsAtOnce) {
  const auto path = MakeSegments(vmbtest::TempDir() / "gone.avi", kThreeCuts);
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 239, kTimeBase30, ""), 1);
  std::filesystem::remove(path);
  CMarkEditor editor(doc.Marks());
  EditorSink sink(editor);
  CSceneDetector detector;
  doc.Marks().SetScanning(true);
  ASSERT_TRUE(detector.Start(doc, sink));
  sink.Complete(detector, doc.Marks());
  EXPECT_EQ(sink.End(), 0);
  EXPECT_FALSE(sink.Stopped());
  EXPECT_TRUE(doc.Marks().Marks().empty());
  // A document without a video has nothing to scan.
  CCutDocument empty;
  EXPECT_FALSE(detector.Start(empty, sink));
  EXPECT_EQ(detector.GetState(), CSceneDetector::kIdle);
}
