#pragma once
// Scene detection of the trim: a worker thread walks the offered range of
// the video through the video library's scene scanner and reports each cut
// as marks in the time base. The dialog turns the marks alternately into
// mark-ins and mark-outs (CMarkEditor::SceneCut), so that the first cut
// opens the first clip, each later cut closes the open clip one frame
// before it and opens the next, and the end of the scan closes what is
// still open (CMarkEditor::SceneDone).

#include <atomic>
#include <string>
#include <thread>

#include "platform/WinTypes.h"

namespace klcutcf {

class CCutDocument;

// Where the worker reports. OnMark and OnProgress are called on the worker
// thread and must return only once the user-interface thread has handled
// them (the dialog sends them across); OnDone is the last call of a run.
class CSceneSink {
 public:
  virtual ~CSceneSink() = default;
  // A mark at `position`, found while frame `examined` was looked at (both
  // in time-base frames).
  virtual void OnMark(int position, int examined) = 0;
  virtual void OnProgress(int percent) = 0;
  // The scanner could not start; `error` is its last error code.
  virtual void OnScanError(DWORD /*error*/) {}
  // The scan ended at `position`; `stopped` when the user stopped it.
  virtual void OnDone(int position, bool stopped) = 0;
};

class CSceneDetector {
 public:
  enum State { kIdle = 0, kRunning = 1, kStopRequested = 2 };

  ~CSceneDetector();

  // Starts a run over the document's range; false (and still idle) when a
  // run is under way, the document has no clip or the thread cannot start.
  bool Start(const CCutDocument& document, CSceneSink& sink);
  // Asks a running scan to stop; it reports OnDone as usual.
  void RequestStop();
  // After OnDone was handled: waits for the thread and goes idle.
  void Finish();
  State GetState() const { return static_cast<State>(m_state.load()); }

 private:
  struct Job {
    std::string path;
    int rangeStart = 0;
    int rangeEnd = 0;
    double timeBaseRate = 30.0;
  };
  void Run(Job job, CSceneSink* sink);

  std::atomic<int> m_state{kIdle};
  std::thread m_thread;
};

}  // namespace klcutcf
