#pragma once
// The video dialog in trim mode: the preview of a video with its position
// slider, the trim selection's marks and texts, and saving the selection over
// the file or as a new file.

#include <memory>
#include <string>

#include <wx/bitmap.h>
#include <wx/dialog.h>

#include "platform/ui/MessageTarget.h"
#include "vmbvideo/CveCaptureManager.h"

class wxSlider;
class wxStaticText;
class wxToolBar;
class wxButton;
class wxCheckBox;

namespace vmbvideo::ui {

class CvePreviewPlayer;

// Control and command numbers.
enum : int {
  kIdRecordSound = 521,
  kIdSettings = 581,
  kIdMenuOptions = 30002,
  kIdMenuAudio = 30003,
  kIdMenuVideoFormat = 30004,
  kIdMenuCompression = 30005,
  kIdMenuVideoSource = 30006,
  kIdSave = 582,
  kIdSaveAs = 583,
  kIdClose = 584,
  kIdSelection = 601,
  kIdSize = 602,
  kIdMarkInText = 603,
  kIdMarkOutText = 604,
  kIdPreview = 605,
  kIdSlider = 641,
  kIdCaptureMode = 721,
  kIdRecord = 722,
  kIdStopRecord = 723,
  kIdPlay = 724,
  kIdPlaySelection = 725,
  kIdStop = 726,
  kIdPrevMark = 727,
  kIdPrevFrame = 728,
  kIdNextFrame = 729,
  kIdNextMark = 730,
  kIdMarkIn = 731,
  kIdMarkOut = 732,
};

class CveVideoDialog : public wxDialog, private ICaptureDialog {
 public:
  // `capture`: the dialog of the capture export (with the capture mode and
  // record buttons); else the trim export's.
  CveVideoDialog(wxWindow* parent, HWND owner, bool capture = false);
  ~CveVideoDialog() override;

  // Runs the dialog in capture mode; recordings are saved into `folder` by
  // default and the dialog stays open after each save.
  int RunCaptureMode(const std::string& folder);
  bool IsRecording() const { return m_manager && m_manager->IsCapturing(); }
  const std::string& TempCaptureFile() const { return m_tempFile; }

  // Runs the dialog on the file; 1 when the file was saved over itself and
  // the dialog ended with a non-zero result.
  int RunTrimMode(const std::string& path);

  void Command(int id);
  CvePreviewPlayer* Player() const { return m_player.get(); }
  wxSlider* Slider() const { return m_slider; }
  const std::string& CurrentFile() const { return m_file; }

 private:
  void OnCaptureStarted() override;
  void OnCaptureElapsed(DWORD elapsedMs) override;
  void OnCloseRequest() override;
  bool EnterCaptureMode();
  void Record();
  // Record (722) or, while recording, stop recording (723) in the same place.
  void SetRecordButton(bool recording);
  void CloseDialog();
  void ShowSettingsMenu();
  void MenuCommand(int id);
  void DeleteTempFile();
  bool EnterTrimMode();
  void UpdateTexts();
  void UpdateSlider();
  void SaveAs();
  void Save();
  // Saves the selection into `target`; false when the dialog stays open.
  void SaveRange(const std::string& target);
  bool ReopenPlayer(uint32_t markIn, uint32_t markOut);

  HWND m_owner = nullptr;
  bool m_captureExport = false;
  bool m_captureMode = false;
  bool m_stopWanted = false, m_closeWanted = false;
  std::string m_defaultFolder, m_tempFile;
  std::unique_ptr<CveCaptureManager> m_manager;
  std::unique_ptr<platform::ui::MessageTarget> m_previewTarget;
  wxCheckBox* m_recordSound = nullptr;
  wxButton* m_settings = nullptr;
  std::string m_file;
  bool m_stayOpen = false;
  bool m_savedInPlace = false;
  std::unique_ptr<CvePreviewPlayer> m_player;
  wxToolBar* m_toolbar = nullptr;
  wxBitmap m_toolStrip;
  wxWindow* m_preview = nullptr;
  wxSlider* m_slider = nullptr;
  wxStaticText* m_texts[4] = {};
  wxButton* m_save = nullptr;
  wxButton* m_saveAs = nullptr;
};

}  // namespace vmbvideo::ui
