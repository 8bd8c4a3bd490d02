/*
 * Scans a clip's source file for scene cuts on a worker thread and reports marks, progress and the
 * end to a sink. Start copies what the scan needs from the document into a Job, so Run never
 * touches the document itself. The two sides share m_state, which stays non-idle after Run has
 * ended until Finish joins the thread. CSceneSession turns one command into start or stop. Its
 * OnDone calls Finish, so it must not run on the worker, which cannot join itself.
 */
#include "klcutcf/SceneDetector.h"

#include <cstring>
#include <system_error>

#include "K32VIDEO/K32Video.h"
#include "klcutcf/CutDocument.h"
#include "klcutcf/CutMarks.h"
#include "platform/LastError.h"

namespace klcutcf {

namespace {

int Rounded(double v) { return static_cast<int>(v + 0.5); }

}  // namespace

CSceneDetector::~CSceneDetector() {
  RequestStop();
  Finish();
}

bool CSceneDetector::Start(const CCutDocument& document, CSceneSink& sink) {
  if (GetState() != kIdle || m_thread.joinable() || !document.Clip() || !document.Source()) return false;
  Job job;
  job.path = document.Source()->Path();
  job.rangeStart = document.RangeStart();
  job.rangeEnd = document.RangeEnd();
  job.timeBaseRate = document.TimeBaseRate();
  // Set before the thread exists, because Run gives up at the first frame where it does not read
  // kRunning.
  m_state = kRunning;
  try {
    m_thread = std::thread(&CSceneDetector::Run, this, std::move(job), &sink);
  } catch (const std::system_error&) {
    m_state = kIdle;
    return false;
  }
  return true;
}

void CSceneDetector::RequestStop() {
  // Only kRunning is exchanged, so a stop request on an idle detector leaves it idle and a later
  // Start still works.
  int running = kRunning;
  m_state.compare_exchange_strong(running, kStopRequested);
}

void CSceneDetector::Finish() {
  if (m_thread.joinable()) m_thread.join();
  m_state = kIdle;
}

void CSceneDetector::Run(Job job, CSceneSink* sink) {
  union {
    KVIDEOFILEINFO record;
    BYTE bytes[424];
  } info{};
  if (job.path.size() >= sizeof info.record.szFileName) {
    sink->OnDone(0, false);
    return;
  }
  std::memcpy(info.record.szFileName, job.path.c_str(), job.path.size() + 1);
  if (kVideoGetFileInfo(&info.record) <= 0) {
    sink->OnDone(0, false);
    return;
  }
  const double fileRate = info.record.dwFrameRate / 1000.0;
  const double tb = job.timeBaseRate;
  // At 25 file frames per second and a time base of 30, file frame 50 becomes 50 / 25 * 30 = 60.
  const auto toTimeBase = [&](int fileFrame) { return fileRate > 0 ? Rounded(fileFrame / fileRate * tb) : 0; };
  int endFrame = 0;
  bool stopped = false;
  HANDLE scan = nullptr;
  if (kVideoScanSceneBegin(&info.record, &scan, 0) <= 0) {
    sink->OnScanError(GetLastError());
  } else {
    const int first = fileRate > 0 ? Rounded(fileRate / tb * job.rangeStart) : 0;
    // A zero rate gives first 0 and last -1, so the loop with its division by count is skipped.
    const int last = fileRate > 0 ? Rounded(fileRate / tb * job.rangeEnd) : -1;
    const int count = last - first + 1;
    int i = first;
    bool firstCut = true;
    int progress = 0;
    for (; i <= last; ++i) {
      int cut = 0;
      int cutFrame = i;
      if (kVideoScanScene(&info.record, i, &cut, scan, &cutFrame) <= 0) break;
      const int percent = 100 * (i - first + 1) / count;
      if (percent > progress) {
        progress = percent;
        sink->OnProgress(percent);
      }
      if (cut) {
        const int m = cutFrame;
        // A later cut also marks the frame before it, the end of the previous scene: cuts at 10
        // and 40 send file frames 10, 39 and 40, converted.
        if (!firstCut && m != last) sink->OnMark(toTimeBase(m - 1), toTimeBase(i));
        sink->OnMark(toTimeBase(m), toTimeBase(i));
        firstCut = false;
      }
      if (m_state.load() != kRunning) {
        // The scan ends before the frame where the stop was seen.
        stopped = true;
        break;
      }
    }
    kVideoScanSceneEnd(&info.record, scan);
    // After a break, i is the frame that failed or saw the stop, so the end is the frame before
    // it.
    endFrame = i > last ? last : i - 1;
    if (endFrame < 0) endFrame = 0;
  }
  kVideoFreeFileInfo(&info.record);
  sink->OnDone(toTimeBase(endFrame), stopped);
}

void CSceneSession::OnSceneCommand(CSceneSink& sink) {
  if (m_detector.GetState() != CSceneDetector::kIdle) {
    m_detector.RequestStop();
    return;
  }
  CCutMarks& marks = m_document.Marks();
  if (marks.GetClipCount() > 0 && !m_ui.AskToReplaceClips()) return;
  m_ui.SetScanning(true);
  m_ui.SetBusy(true);
  marks.DeleteAllClips();
  marks.SetScanning(true);
  if (!m_detector.Start(m_document, sink)) {
    marks.SetScanning(false);
    m_ui.SetScanning(false);
  }
  m_ui.SetBusy(false);
}

void CSceneSession::OnMark(int position) {
  if (position >= 0) m_editor.SceneCut(position);
}

void CSceneSession::OnDone(int position, bool stopped) {
  m_detector.Finish();
  m_ui.ShowProgress(0);
  // The last scene ends where the scan ended.
  m_editor.SceneDone(position);
  m_editor.ClearPending();
  m_document.Marks().SetScanning(false);
  m_ui.SetScanning(false);
  if (stopped) m_ui.ReportStopped();
}

}  // namespace klcutcf
