#pragma once
// Tab 3: colour balance through the tool "VMB85.ClrBaln". The user picks
// among nine variations that move the red, green and blue levels one step
// toward eight hues, in the grid of thumbnails or on the swatch of hue
// directions beside it. Everything is recomputed at once on a change.

#include <memory>

#include <wx/timer.h>

#include "AdjustPanels.h"
#include "VariationGrid.h"

namespace retouch {

class CColorBalancePanel;

// Control 1021: the nine hue directions as colour cells; the current one
// outlined in blue.
class CColorBalanceSwatch : public wxPanel {
 public:
  static constexpr int kId = 1021;
  explicit CColorBalanceSwatch(CColorBalancePanel* owner);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  CColorBalancePanel* m_owner;
};

class CColorBalancePanel : public CAdjustPanel {
 public:
  static constexpr int kStepId = 1023, kStepSpinId = 1024, kStepSliderId = 1025;
  static constexpr int kTimerId = 100;
  static constexpr int kTimerPeriodMs = 1200;

  explicit CColorBalancePanel(CAdjustImageDlg* owner);
  ~CColorBalancePanel() override;
  bool Init() override;
  bool Apply() override;
  void Reset() override;
  void Shown() override;
  void Hidden() override;

  Levels CurrentLevels() const { return m_levels; }
  int Step() const { return m_step; }
  const std::array<LevelOffset, 9>& Offsets() const { return m_offsets; }
  CVariationGrid* Grid() const { return m_grid; }
  bool TimerRunning() const { return m_timer.IsRunning(); }
  // The cell the swatch outlines.
  int SwatchCell() const;
  void OnCellClick(int cell);
  void OnPreviewClick();

 private:
  // 1, 0 when the tool failed, -1 when the click was refused.
  int MakeVariations(int cell);
  void ShowVariation(int cell);
  void ShowResultOf(const Levels& levels);
  void OnStep(int id);
  void OnTimer(wxTimerEvent& event);
  bool Changed() const { return !(m_levels == m_base) || m_step != m_baseStep; }
  bool ApplyNow();

  ToolRef m_tool;
  CVariationGrid* m_grid;
  CColorBalanceSwatch* m_swatch;
  std::unique_ptr<CNumberField> m_stepField;
  wxSlider* m_stepSlider;
  wxTimer m_timer;
  Levels m_levels;
  Levels m_base;
  int m_step = kDefaultColourBalanceStep;
  int m_baseStep = kDefaultColourBalanceStep;
  int m_mode = 1;
  int m_baseMode = 1;
  int m_lastMode = -1;
  int m_animationIndex = 0;
  std::array<LevelOffset, 9> m_offsets;
  ThumbnailSources m_thumbs;
};

}  // namespace retouch
