#pragma once
// The still capture dialog: the preview of a capture device and numbered
// pictures of its frames in a folder, one per click or one every few seconds
// or minutes while an automatic run lasts.

#include <memory>
#include <string>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "platform/ui/MessageTarget.h"
#include "vmbvideo/CaptureImageSettings.h"
#include "vmbvideo/CveCaptureManager.h"

class wxRadioButton;
class wxStaticText;
class wxButton;

namespace vmbvideo::ui {

enum : int {
  kIdManual = 501,
  kIdAutomatic = 502,
  kIdStillSettings = 581,
  kIdCapture = 582,
  kIdStopRun = 583,
  kIdCloseStill = 584,
  kIdStillHelp = 585,
  kIdRefresh = 586,
  kIdInterval = 601,
  kIdStillPreview = 605,
  kIdStillMenuSettings = 30002,
  kIdStillMenuVideoFormat = 30004,
  kIdStillMenuVideoSource = 30006,
};

class CveImageCaptureDialog : public wxDialog, private ICaptureDialog {
 public:
  CveImageCaptureDialog(wxWindow* parent, HWND owner, std::string folder);
  ~CveImageCaptureDialog() override;

  // Runs the dialog; -1 when it cannot start.
  int Run();
  void Command(int id);
  const CveCaptureImageSettings& Settings() const { return m_settings; }
  bool Running() const { return m_timer.IsRunning(); }

 private:
  void OnCaptureStarted() override {}
  void OnCaptureElapsed(DWORD) override {}
  void OnCloseRequest() override { CallAfter([this] { Command(kIdCloseStill); }); }

  bool Start();
  void UpdateInterval();
  bool TakeFormatId();
  // One picture; false with the error recorded.
  bool Snapshot();
  void StartRun();
  void StopRun();
  void EnableIdle(bool idle);
  void ShowSettingsMenu();

  HWND m_owner = nullptr;
  std::string m_folder;
  std::string m_ini;
  CveCaptureImageSettings m_settings;
  std::unique_ptr<CveCaptureManager> m_manager;
  std::string m_stem, m_ext;
  int m_formatId = 0;
  wxTimer m_timer;
  wxWindow* m_preview = nullptr;
  std::unique_ptr<platform::ui::MessageTarget> m_previewTarget;
  wxRadioButton* m_manual = nullptr;
  wxRadioButton* m_automatic = nullptr;
  wxStaticText* m_interval = nullptr;
};

}  // namespace vmbvideo::ui
