#pragma once
// The panels of the Adjust Image dialog and the preview box they draw in.

#include <functional>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "AdjustImageDlg.h"
#include "PanelActions.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxSlider;
class wxSpinCtrl;
class wxSpinCtrlDouble;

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
  wxSpinCtrlDouble* m_step;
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
  void SetValues(const HueSat& h);

 private:
  void UpdatePreview();
  void OnAuto(wxCommandEvent& event);
  void RestoreSaved();
  HueSat Values() const;
  wxSlider* m_sliders[3];
  wxSpinCtrl* m_fields[3];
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
  bool RunCropWizard();

 private:
  bool CropNow();
  void OnEdit(CropField which);
  void OnKeepRatio(wxCommandEvent& event);
  void OnRatioChosen(wxCommandEvent& event);
  void OnCustomRatio(wxCommandEvent& event);
  void OnAutoCrop(wxCommandEvent& event);
  void OnMouse(wxMouseEvent& event);
  void DrawFrame(wxDC& dc);
  void ShowEdits();
  double Ratio() const;
  wxRect PreviewRect() const;
  RECT PreviewToImage(const wxRect& r) const;
  void ForgetAutoCrop();
  ToolRef m_tool;
  wxSpinCtrl* m_x;
  wxSpinCtrl* m_y;
  wxSpinCtrl* m_width;
  wxSpinCtrl* m_height;
  wxCheckBox* m_keepRatio;
  wxChoice* m_ratios;
  wxButton* m_customButton;
  wxCheckBox* m_autoCrop;
  RECT m_imageRect{0, 0, 0, 0};
  RECT m_beforeDrag{0, 0, 0, 0};
  double m_customRatio = 4.0 / 3.0;
  std::string m_customText = "4/3";
  double m_ratio = 0;
  bool m_dragging = false;
  bool m_moving = false;
  wxPoint m_anchor;
  RECT m_moveStart{0, 0, 0, 0};
  HBUF32 m_autoImage = nullptr;
  HBUF32 m_autoMask = nullptr;
};

}  // namespace retouch
