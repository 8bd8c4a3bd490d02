#pragma once
// The Adjust Image tabs that run effects: focus (sharpen or blur, or the
// automatic sharpening), two-colour (the Duotone tint) and artistic (an
// effect or plug-in chosen in its own settings dialog).

#include <memory>

#include <wx/statbmp.h>
#include <string>
#include <vector>

#include "AdjustPanels.h"
#include "Retouchkit/EffectPanelsCore.h"

class wxStaticBitmap;

struct DuotoneOptions;

class wxSlider;
class wxSpinCtrl;
class wxCheckBox;

namespace k32feui {
class CColourWell;
class CColourFieldPopup;
class CTintRamp;
}  // namespace k32feui

namespace retouch {

class CFocusPanel : public CAdjustPanel {
 public:
  explicit CFocusPanel(CAdjustImageDlg* owner);
  ~CFocusPanel() override;
  bool Apply() override;
  bool CanLeave() override;
  void Reset() override;
  void Shown() override;
  void Hidden() override;
  int Value() const { return m_value; }

 private:
  void SetValue(int value);
  void UpdatePreview();
  void OnAuto();
  void RestoreSaved();
  void EnableValue(bool enable);
  void ShowOriginal();
  wxSlider* m_slider;
  std::unique_ptr<CNumberField> m_field;
  wxStaticBitmap* m_original = nullptr;  // the picture before the change
  wxCheckBox* m_auto;
  int m_value = 0;
  int m_applied = 0;
  HBUF32 m_previewCopy = nullptr;
  HBUF32 m_savedImage = nullptr;
  HBUF32 m_savedMask = nullptr;
};

class CTwoColourPanel : public CAdjustPanel {
 public:
  explicit CTwoColourPanel(CAdjustImageDlg* owner);
  ~CTwoColourPanel() override;
  bool Init() override;
  bool Apply() override;
  void Reset() override;
  void Shown() override;
  void Hidden() override;
  const DuotoneOptions& Options() const { return *m_current; }
  void PressPreset(int button);
  void DragMarker(int which, int dx);
  k32feui::CColourFieldPopup* OpenField(int well);
  k32feui::CColourFieldPopup* Field() const { return m_field; }

 private:
  void ShowOptions();
  void UpdatePreview(bool enableReset);
  void SetColour(int well, uint32_t colour, bool enableReset);
  void OnWell(int well, const wxPoint& p);
  void OnFieldColour(int message, int well, uint32_t colour);
  wxSlider* m_sliders[2];
  wxSpinCtrl* m_fields[2];
  SpinAcceleration m_spinSpeed[2];  // the fields' held arrows
  wxCheckBox* m_enable;
  wxCheckBox* m_filter;
  k32feui::CColourWell* m_wells[2] = {nullptr, nullptr};
  k32feui::CTintRamp* m_ramp = nullptr;
  k32feui::CColourFieldPopup* m_field = nullptr;
  // The tint's option blocks: what the tab shows, what Esc in the colour
  // field goes back to, and the effect's defaults.
  std::unique_ptr<DuotoneOptions> m_current, m_backup, m_defaults;
  HBUF32 m_previewCopy = nullptr;
};

class CArtisticPanel : public CAdjustPanel {
 public:
  explicit CArtisticPanel(CAdjustImageDlg* owner);
  ~CArtisticPanel() override;
  bool Init() override;
  bool Apply() override;
  void Reset() override;
  void Shown() override;
  void Hidden() override;
  // A preset button (1032..1044): the item's dialog on the preview.
  bool RunPreset(int button);
  int PendingId() const { return m_pendingId; }

 private:
  HBUF32 m_previewCopy = nullptr;
  int m_pendingId = -1;
  std::string m_pendingName;
  std::vector<uint8_t> m_options;
  bool m_running = false;
  std::vector<wxStaticBitmap*> m_pictures;  // 1460.., in button order
};

// autoenh's automatic sharpening of a 24-bit picture (kept in a file of its
// own: autoenh's progress record and the effect library's differ).
bool SharpenAutomatically(HBUF32 source, HBUF32 mask, HBUF32* result);

// Replays of the three tabs' history records on a session without windows.
bool ApplyFocusRecord(AdjustSession& s, const uint8_t* state);
bool ApplyTwoColourRecord(AdjustSession& s, const uint8_t* state);
bool ApplyArtisticRecord(AdjustSession& s, const uint8_t* state);
// Whether the record is in range and names an item that can be found (an
// effect, or a plug-in still installed); true too when the effect table
// itself cannot be read, so that the replay fails there.
bool ArtisticRecordFindsItsItem(const uint8_t* state);

}  // namespace retouch
