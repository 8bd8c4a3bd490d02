#pragma once
// Tab 6: highlight, midtone and shadow levels for the composite and each
// colour, applied live to the whole working image, which a zoomable view
// shows; three pickers take the white, grey and black points from a
// clicked pixel; the histogram shows the picture as it was when the tab
// was shown.

#include <array>

#include "AdjustPanels.h"
#include "HistogramWnd.h"
#include "Retouchkit/Tone.h"

class wxToggleButton;

namespace retouch {

class CTonePanel : public CAdjustPanel {
 public:
  static constexpr int kChannelId = 1308;
  static constexpr int kHighlightPickerId = 1032, kMidtonePickerId = 1033, kShadowPickerId = 1034;
  static constexpr int kZoomInId = 1403, kZoomOutId = 1404, kActualSizeId = 1405, kFitId = 1406, kCentreId = 1301;
  static constexpr int kViewId = 1041;

  explicit CTonePanel(CAdjustImageDlg* owner);
  ~CTonePanel() override;
  bool Apply() override;
  void Reset() override;
  void Shown() override;
  void Hidden() override;

  const ToneLevels& Levels() const { return m_levels; }
  HWND View() const { return m_view; }
  CHistogramWnd* Histogram() const { return m_histogram; }
  int PickerMode() const { return m_pickerMode; }
  // A level slider moved to `position` by the user.
  void OnSlider(int id, int position);
  // A click on the view at a point of its window.
  bool OnViewClick(int x, int y);

 private:
  static int ViewHook(HWND view, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  void OnChannel(wxCommandEvent& event);
  void OnPicker(int id);
  void OnPick(const BYTE rgb[3]);
  void OnCharHook(wxKeyEvent& event);
  void ShowLevels();
  bool ApplyTone();
  void SetViewImage(HBUF32 image, bool fit);
  void UpdateCursor();
  void FreeCopies();

  HWND m_view = nullptr;
  CHistogramWnd* m_histogram;
  wxChoice* m_channelList;
  std::array<wxSlider*, 3> m_sliders{};  // highlight, midtone, shadow
  std::array<wxToggleButton*, 3> m_pickers{};
  ToneLevels m_levels;
  int m_channel = 0;
  int m_pickerMode = 0;
  bool m_settingSliders = false;
  int m_fitZoom = 50000;
  wxPoint m_lastPick{-1, -1};
  BYTE m_pickedColour[3] = {0, 0, 0};
  HBUF32 m_unadjusted = nullptr;
  HBUF32 m_maskCopy = nullptr;
  HBUF32 m_previewCopy = nullptr;
};

}  // namespace retouch
