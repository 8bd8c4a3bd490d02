#pragma once
// The modal trim dialog: the option panel at the top left, the preview at
// the top right, the clip list across the bottom, OK and Cancel below. It
// routes keys to the panels, runs the scene detection and decides what OK
// and Cancel mean.
#include <memory>

#include <wx/dialog.h>

#include "BalloonTip.h"

#include "klcutcf/CutMarks.h"
#include "klcutcf/SceneDetector.h"

namespace klcutcf {
class CCutDocument;
}

namespace klcutcf::ui {

class CuButtonEx;
class CuOptionPanel;
class CuPreviewWnd;
class CuContentPanel;

constexpr int kIdCutDialog = 5972;
constexpr int kIdOptionPanel = 5973;
constexpr int kIdClipPanel = 5978;

// Client size of the dialog and the band of the panels' top row.
constexpr int kClientWidth = 594;
constexpr int kClientHeight = 535;
constexpr int kTopRowHeight = 335;
constexpr int kClipListBottom = 499;
constexpr int kOptionPanelWidth = 235;
constexpr int kPreviewHeight = 360;
constexpr int kVideoWidth = 320;
constexpr int kVideoHeight = 240;
// OK and Cancel: their size, and their face of 24 x 24 state cells.
constexpr int kOkCancelWidth = 84;
constexpr int kOkCancelHeight = 26;
constexpr unsigned kOkCancelFace = 11207;
constexpr unsigned kOkCancelFaceMask = 11208;
constexpr int kOkCancelCell = 24;

class CCutDialog : public wxDialog,
                   private CSceneUi,
                   private CSceneSink,
                   private CMarkEditorListener,
                   private CCutMarksListener {
 public:
  CCutDialog(wxWindow* parent, CCutDocument& document);
  ~CCutDialog() override;

  CCutDocument& Document() { return m_document; }
  CMarkEditor& Editor() { return m_editor; }
  CSceneSession& Scenes() { return m_scenes; }
  CuPreviewWnd* Preview() const { return m_preview; }
  CuOptionPanel* Options() const { return m_options; }
  CuContentPanel* ClipList() const { return m_clips; }

  // The scene detection command (start, or stop a running one).
  void OnSceneCommand();
  void OnSceneOptions();
  // After a mark command: the mark bar, the clip list and the total length.
  void OnMarksChanged();
  // Clip play disables the option panel and the clip list's delete button.
  void EnterClipPlay(bool on);
  // The balloon tip of a control of the dialog.
  void SetTip(wxWindow* control, const wxString& text) { m_tips.Add(control, text); }
  CBalloonToolTip& Tips() { return m_tips; }

 private:
  void OnOk();
  void OnCancel();
  void OnCharHook(wxKeyEvent& event);

  // CSceneUi
  bool AskToReplaceClips() override;
  void SetScanning(bool on) override;
  void SetBusy(bool on) override;
  void ShowProgress(int percent) override;
  void ReportStopped() override;
  void ReportScanError(DWORD error) override;
  // CSceneSink: called on the worker, handed across to this thread.
  void OnMark(int position, int examined) override;
  void OnProgress(int percent) override;
  void OnScanError(DWORD error) override;
  void OnDone(int position, bool stopped) override;
  // CMarkEditorListener
  void ShowPendingMarker(int position) override;
  void EnableNormalMode(bool enable) override;
  void EnableCutOutMode(bool enable) override;
  void MoveTo(int position) override;
  // CCutMarksListener (through the document)
  void OnClipInserted(int clip) override;
  void OnClipDeleted(int clip) override;
  void OnClipSelected(int clip) override;

  // Runs `work` on the user-interface thread and waits for it.
  void RunOnUi(std::function<void()> work);

  CCutDocument& m_document;
  CBalloonToolTip m_tips{this};
  CMarkEditor m_editor;
  CSceneSession m_scenes;
  CuButtonEx* m_ok = nullptr;
  CuButtonEx* m_cancel = nullptr;
  CuOptionPanel* m_options = nullptr;
  CuPreviewWnd* m_preview = nullptr;
  CuContentPanel* m_clips = nullptr;
};

// Runs the dialog over an opened document; answers IDOK or IDCANCEL.
int RunCutDialog(void* parent, CCutDocument& document);

}  // namespace klcutcf::ui
