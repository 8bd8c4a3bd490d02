#pragma once
// Tab 2: brightness and contrast through the tool "VMB85.BnC", with the
// grid of nine variations around the current setting that a watcher
// thread keeps current, a variation timer started by a click on the
// preview, and the tool's automatic correction.

#include <memory>

#include <wx/timer.h>

#include "AdjustPanels.h"
#include "Retouchkit/VariationWorker.h"
#include "VariationGrid.h"

class wxToggleButton;

namespace retouch {

class CBrightContrastPanel : public CAdjustPanel {
 public:
  static constexpr int kStepId = 1023, kStepSpinId = 1024, kStepSliderId = 1025;
  static constexpr int kBrightnessId = 1026, kBrightnessSpinId = 1027, kBrightnessSliderId = 1028;
  static constexpr int kContrastId = 1029, kContrastSpinId = 1030, kContrastSliderId = 1031;
  static constexpr int kAutoId = 1289, kOptionId = 1429;
  static constexpr int kTimerId = 100;
  static constexpr int kTimerPeriodMs = 1200;

  explicit CBrightContrastPanel(CAdjustImageDlg* owner);
  ~CBrightContrastPanel() override;
  bool Init() override;
  bool Apply() override;
  void Reset() override;
  void Shown() override;
  void Hidden() override;
  // Refused while brightness or contrast holds only a minus sign.
  bool CanLeave() override;

  BrightContrast Values() const { return m_values; }
  int Step() const { return m_step; }
  CVariationGrid* Grid() const { return m_grid; }
  VariationWorker& Worker() { return *m_worker; }
  bool TimerRunning() const { return m_timer.IsRunning(); }
  // A click on a grid cell, as the grid reports it.
  void OnCellClick(int cell);
  // A click on the large preview: starts the variation timer, or picks
  // the variation it shows.
  void OnPreviewClick();

 private:
  void OnWorkerRequest();
  void OnTimer(wxTimerEvent& event);
  void OnValueChanged(int id);
  void OnAuto(wxCommandEvent& event);
  void OnOption(wxCommandEvent& event);
  void MakeVariations();
  void ShowVariation(int cell);
  void ShowValues(int typedIn = 0);
  void EnableManual(bool enable);
  void StopTimer();
  bool Changed() const;
  bool LoneMinusTyped();
  bool ApplyNow();
  VariationWorker::Values WorkerValues() const;
  void FreeSaved();
  std::unique_ptr<VariationWorker> MakeWorker();

  ToolRef m_tool;
  CVariationGrid* m_grid;
  std::unique_ptr<CNumberField> m_stepField;
  wxSlider* m_stepSlider;
  std::unique_ptr<CNumberField> m_brightnessField;
  wxSlider* m_brightnessSlider;
  std::unique_ptr<CNumberField> m_contrastField;
  wxSlider* m_contrastSlider;
  wxCheckBox* m_auto;
  wxToggleButton* m_option;
  wxTimer m_timer;

  BrightContrast m_values;
  int m_step = kDefaultBrightnessStep;
  int m_mode = 1;
  BrightContrast m_base;
  int m_baseStep = kDefaultBrightnessStep;
  int m_baseMode = 1;
  int m_lastMode = -1;
  std::array<BrightContrastOffset, 9> m_offsets;
  int m_animationIndex = 0;
  bool m_refreshThumbnails = false;
  ThumbnailSources m_thumbs;
  HBUF32 m_shownPreview = nullptr;
  HBUF32 m_savedPreview = nullptr;
  HBUF32 m_savedMaskPreview = nullptr;
  // Made with the panel and again each time it is shown; stopped and
  // joined when it is hidden and when it goes (declared last: it ends
  // before anything it could reach).
  std::unique_ptr<VariationWorker> m_worker;
};

}  // namespace retouch
