#pragma once
// The panels of the Adjust Image dialog and the preview box they draw in.

#include <functional>
#include <memory>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "AdjustImageDlg.h"
#include "PanelActions.h"
#include "Retouchkit/CropFrame.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxSizer;
class wxSlider;
class wxSpinButton;
class wxTextCtrl;

namespace retouch {

// Control 1042: shows a buffer centred in the box; a panel may draw over
// it (the crop frame) and take the mouse.
class CPreviewBox : public wxPanel {
 public:
  static constexpr int kId = 1042;
  static constexpr int kWidth = 360;
  static constexpr int kHeight = 270;
  explicit CPreviewBox(wxWindow* parent);
  void Show24(HBUF32 buffer);
  wxPoint ImageOrigin() const;
  wxSize ImageSize() const { return m_bitmap.IsOk() ? m_bitmap.GetSize() : wxSize(0, 0); }
  std::function<void(wxDC&)> overlay;

 private:
  void OnPaint(wxPaintEvent& event);
  wxBitmap m_bitmap;
};

// A number field: edit `id` with spin button `spinId` beside it. Text is
// checked as it changes: a value out of the bounds brings message 61303
// with them and the field shows its last good value again, selected. The
// spin button steps the value by one within the bounds.
class CNumberField {
 public:
  struct Rules {
    double min, max;
    bool decimals;
    bool complainEmpty;
    bool complainLoneMinus;
  };
  CNumberField(wxWindow* parent, CAdjustImageDlg* owner, int id, int spinId, const Rules& rules);
  wxSizer* Sizer() const { return m_sizer; }
  wxTextCtrl* Edit() const { return m_edit; }
  double Value() const { return m_value; }
  int IntValue() const { return int(m_value); }
  // Shows a value; not a change.
  void SetValue(double value);
  void SetRange(double min, double max);
  void Enable(bool enable);
  // A leave check: a lone minus brings the message; true then.
  bool IsLoneMinus();
  // After the user's change was stored.
  std::function<void()> changed;

 private:
  void OnText();
  void OnSpin(int by);
  void Complain();
  CAdjustImageDlg* m_owner;
  Rules m_rules;
  wxSizer* m_sizer;
  wxTextCtrl* m_edit;
  wxSpinButton* m_spin;
  double m_value = 0;
};

// A 24-bit buffer as a toolkit image; empty when it is not one.
wxImage BufferToImage(HBUF32 buffer);

class CAdjustPanel : public wxPanel {
 public:
  CAdjustPanel(CAdjustImageDlg* owner, int tab);
  // false when a tool the panel needs is missing.
  virtual bool Init() { return true; }
  virtual bool Apply() { return true; }
  virtual void Reset() {}
  virtual bool CanLeave() { return true; }
  virtual void Shown();
  virtual void Hidden() {}

 protected:
  AdjustSession& S() const { return m_owner->Session(); }
  void ShowPreview(HBUF32 image = nullptr);
  void RefreshPreview();
  CAdjustImageDlg* m_owner;
  int m_tab;
  CPreviewBox* m_preview;
  wxSizer* m_controls;
};

class CRotatePanel : public CAdjustPanel {
 public:
  explicit CRotatePanel(CAdjustImageDlg* owner);
  ~CRotatePanel() override;
  bool Init() override;
  bool Apply() override;
  void Reset() override;
  void Shown() override;
  void Hidden() override;
  double Angle() const { return m_angle; }

 private:
  void Step(bool clockwise);
  void OnMode1(wxCommandEvent& event);
  void PreviewAngle();
  void ForgetSaved();
  ToolRef m_tool;
  std::unique_ptr<CNumberField> m_step;
  wxCheckBox* m_mode1;
  wxButton* m_left;
  wxButton* m_right;
  double m_angle = 0;
  HBUF32 m_savedImage = nullptr;
  HBUF32 m_savedMask = nullptr;
};

class CHueSatPanel : public CAdjustPanel {
 public:
  explicit CHueSatPanel(CAdjustImageDlg* owner);
  ~CHueSatPanel() override;
  bool Init() override;
  bool Apply() override;
  void Reset() override;
  void Shown() override;
  void Hidden() override;
  bool CanLeave() override;
  void SetValues(const HueSat& h);

 private:
  void UpdatePreview();
  void OnAuto(wxCommandEvent& event);
  void RestoreSaved();
  HueSat Values() const;
  wxSlider* m_sliders[3];
  std::unique_ptr<CNumberField> m_fields[3];
  wxCheckBox* m_auto;
  wxPanel* m_spectrumBar;
  wxPanel* m_adjustedBar;
  HBUF32 m_spectrum = nullptr;
  HBUF32 m_adjusted = nullptr;
  HBUF32 m_basePreview = nullptr;
  HBUF32 m_savedImage = nullptr;
  HBUF32 m_savedMask = nullptr;
};

class CCropPanel : public CAdjustPanel {
 public:
  static constexpr int kWizardButtonId = 1460;
  explicit CCropPanel(CAdjustImageDlg* owner);
  ~CCropPanel() override;
  bool Init() override;
  bool Apply() override;
  void Reset() override;
  bool CanLeave() override { return true; }
  void Shown() override;
  void Hidden() override;
  // The crop rectangle in picture pixels (empty: none).
  RECT ImageRect() const { return m_imageRect; }
  void SetImageRect(const RECT& r);
  // The frame over the preview, in the preview box's coordinates.
  const CropFrame& Frame() const { return m_frame; }
  bool RunCropWizard();

 private:
  bool CropNow();
  void OnEdit(CropField which);
  void OnKeepRatio(wxCommandEvent& event);
  void OnRatioChosen(wxCommandEvent& event);
  void OnCustomRatio(wxCommandEvent& event);
  void OnAutoCrop(wxCommandEvent& event);
  void OnMouse(wxMouseEvent& event);
  void SetCursorFor(wxPoint p);
  void FrameChanged();
  void DrawFrame(wxDC& dc);
  void ShowEdits();
  void ApplyRatio();
  RECT PictureArea() const;
  void ForgetAutoCrop();
  ToolRef m_tool;
  std::unique_ptr<CNumberField> m_x;
  std::unique_ptr<CNumberField> m_y;
  std::unique_ptr<CNumberField> m_width;
  std::unique_ptr<CNumberField> m_height;
  wxCheckBox* m_keepRatio;
  wxChoice* m_ratios;
  wxButton* m_customButton;
  wxCheckBox* m_autoCrop;
  CropFrame m_frame;
  RECT m_imageRect{0, 0, 0, 0};
  RECT m_beforeDrag{0, 0, 0, 0};
  double m_customRatio = 4.0 / 3.0;
  std::string m_customText = "4/3";
  double m_ratio = 0;
  HBUF32 m_autoImage = nullptr;
  HBUF32 m_autoMask = nullptr;
};

}  // namespace retouch
