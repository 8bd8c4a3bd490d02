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

class CMarkEditor;

// What the trim dialog's windows do around a scene detection.
class CSceneUi {
 public:
  virtual ~CSceneUi() = default;
  // Clips exist: may they be replaced by the scenes? (Yes true, No false.)
  virtual bool AskToReplaceClips() = 0;
  // The scanning look of the option panel, with the preview and the clip
  // list disabled while it is on.
  virtual void SetScanning(bool on) = 0;
  virtual void SetBusy(bool /*on*/) {}
  // The progress fill of the position slider (0 clears it).
  virtual void ShowProgress(int percent) = 0;
  // The run was stopped by the user.
  virtual void ReportStopped() = 0;
  // The scanner could not start: the system's text for `error`.
  virtual void ReportScanError(DWORD error) = 0;
};

// The scene detection command of the trim dialog and its handling of the
// worker's reports, without the windows: all calls on the user-interface
// thread. The dialog's sink hands the worker's reports across to OnMark,
// OnProgress, OnScanError and OnDone.
class CSceneSession {
 public:
  CSceneSession(CCutDocument& document, CMarkEditor& editor, CSceneUi& ui)
      : m_document(document), m_editor(editor), m_ui(ui) {}

  // The command: while idle, starts a run (asking first when clips exist:
  // they are deleted for the scenes); while running, asks it to stop.
  void OnSceneCommand(CSceneSink& sink);
  // OK or Cancel while a run goes on: it is asked to stop.
  void RequestStop() { m_detector.RequestStop(); }
  CSceneDetector::State GetState() const { return m_detector.GetState(); }

  void OnMark(int position);
  void OnProgress(int percent) { m_ui.ShowProgress(percent); }
  void OnScanError(DWORD error) { m_ui.ReportScanError(error); }
  void OnDone(int position, bool stopped);

 private:
  CCutDocument& m_document;
  CMarkEditor& m_editor;
  CSceneUi& m_ui;
  CSceneDetector m_detector;
};

}  // namespace klcutcf
